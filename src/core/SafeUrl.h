#pragma once

#include <QUrl>

// An address that secrets may be sent to: https, or plain http to a loopback host (this
// computer: the tests' peers and the demo), where nobody else is on the wire. Needs a host.
bool isHttpsOrLoopbackUrl(const QUrl& url);
