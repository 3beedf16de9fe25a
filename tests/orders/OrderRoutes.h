#pragma once

#include "../backend/BackendSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

// The order list's route on the fake backend.
inline const QString listPath = BackendSession::apiPath(QStringLiteral("transaction/list"));

// A JSON value written inline in a test: an object or an array.
inline QJsonValue json(const char* text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}
