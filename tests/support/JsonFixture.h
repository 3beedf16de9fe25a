#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

// A JSON object written with single quotes, so fixtures read well inside C++ strings.
inline QJsonObject jsonFixture(const char* json)
{
    QByteArray text(json);
    text.replace('\'', '"');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", text.constData());
    return document.object();
}
