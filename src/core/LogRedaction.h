#pragma once

#include <QString>
#include <QUrl>

// Masks secrets that slipped into a log message: bearer tokens, values of
// token/password/secret keys, protected values, URL user info and query strings.
QString redactLogSecrets(const QString& message);
// False when redactLogSecrets would surely return the message as it is, as for most lines; found
// without allocating, so that a line can be written straight from the message.
bool mayHoldLogSecrets(QStringView message);

// An address as log lines show it: without user info, query and fragment.
QString loggableUrl(const QUrl& url);
