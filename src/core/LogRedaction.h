#pragma once

#include <QString>

// Masks secrets that slipped into a log message: bearer tokens, values of
// token/password/secret keys, protected values, URL user info and query strings.
QString redactLogSecrets(const QString& message);
