#pragma once

#include <QString>
#include <QUrl>

// Masks secrets that slipped into a log message: bearer tokens, values of secret keys (tokens,
// passwords, signatures, cookies, card data; card and phone numbers keep their last four), protected
// values, URL user info and query strings.
QString redactLogSecrets(const QString& message);
// False when redactLogSecrets would surely return the message as it is, as for most lines; found
// without allocating, so that a line can be written straight from the message.
bool mayHoldLogSecrets(QStringView message);

// What a key's value is to the log: nothing to hide, a secret, or a card or phone number whose
// last four characters may show.
enum class LogSecret { None, Whole, LastFour };
// The one rule for which keys name a secret, for log lines and for answers written into them.
LogSecret logSecretOfKey(QStringView key);
// "<redacted>", or for a card or phone number longer than eight characters "<redacted>" and its last four.
QString maskedLogValue(LogSecret secret, QStringView value);

// An address as log lines show it: without user info, query and fragment.
QString loggableUrl(const QUrl& url);
