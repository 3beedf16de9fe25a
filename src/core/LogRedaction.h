#pragma once

#include <QString>
#include <QUrl>

// Masks secrets that slipped into a log message: bearer tokens, values of
// token/password/secret keys, protected values, URL user info and query strings.
QString redactLogSecrets(const QString& message);

// An address as log lines show it: without user info, query and fragment.
QString loggableUrl(const QUrl& url);
