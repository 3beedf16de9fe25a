#pragma once

#include <QString>
#include <QUrl>

// Masks secrets that slipped into a log message: bearer tokens and bare JSON web tokens, values of
// secret keys (tokens, passwords, signatures, cookies, card data, payment and member codes, openids;
// card and phone numbers keep their last four), in plain, JSON, markup or URL-encoded text and under
// their Chinese names (with or without a separator), card numbers written in groups, mobile numbers
// alone, protected values, URL user info and query strings. A surrogate without its pair does not
// stop any of it.
QString redactLogSecrets(const QString& message);
// False when redactLogSecrets would surely return the message as it is, as for most lines; found
// without allocating, so that a line can be written straight from the message.
bool mayHoldLogSecrets(QStringView message);

// What a key's value is to the log: nothing to hide, a secret, a card or phone number whose
// last four characters may show, or a bare "code": a backend's result code, or a customer's payment
// code in a payment's answer.
enum class LogSecret { None, Whole, LastFour, Code };
// The one rule for which keys name a secret, for log lines and for answers written into them.
LogSecret logSecretOfKey(QStringView key);
// "<redacted>", or for a card or phone number longer than eight characters "<redacted>" and its last
// four; a code's value as it is when it is a result code (a word, or no more than six digits).
QString maskedLogValue(LogSecret secret, QStringView value);

// An address as log lines show it: without user info, query and fragment.
QString loggableUrl(const QUrl& url);
