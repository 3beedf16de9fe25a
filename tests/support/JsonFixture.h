#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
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

// A JSON object text kept as written (double quotes), for fixtures held in data tables.
inline QJsonObject jsonObjectFixture(const QString& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    return document.object();
}

inline QJsonObject jsonObjectFixture(const QByteArray& json)
{
    return jsonObjectFixture(QString::fromUtf8(json));
}
inline QJsonObject jsonObjectFixture(const char* json)
{
    return jsonObjectFixture(QString::fromUtf8(json));
}

// The compact text of a result, to compare it with one string.
inline QString compactJson(const QJsonObject& value)
{
    return QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
}

inline QString compactJson(const QJsonArray& value)
{
    return QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
}
