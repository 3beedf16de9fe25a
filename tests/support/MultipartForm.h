#pragma once

#include "FakeBackend.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRegularExpression>

// One part of a multipart/form-data body as the server received it.
struct FormPart {
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    // A parameter of Content-Disposition ("name", "filename"); quotation marks removed.
    QString dispositionValue(const QString& key) const
    {
        const QRegularExpression pattern(QStringLiteral(R"re((?:^|;)\s*%1="([^"]*)")re").arg(key));
        return pattern.match(QString::fromUtf8(header("content-disposition"))).captured(1);
    }
    QString name() const { return dispositionValue(QStringLiteral("name")); }
    QString filename() const { return dispositionValue(QStringLiteral("filename")); }
};

// Splits a recorded multipart request at the boundary its Content-Type names.
// An empty list means the body was not well-formed multipart.
inline QList<FormPart> multipartForm(const RecordedRequest& request)
{
    const QRegularExpression boundaryPattern(QStringLiteral(R"re(boundary="?([^";]+)"?)re"));
    const QString boundary = boundaryPattern.match(QString::fromLatin1(request.header("content-type"))).captured(1);
    if (boundary.isEmpty())
        return {};
    const QByteArray delimiter = "--" + boundary.toLatin1();
    const QByteArray& body = request.body;
    QList<FormPart> parts;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--")
            return parts; // closing delimiter
        if (body.mid(at, 2) != "\r\n")
            return {};
        at += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", at);
        if (headerEnd < 0)
            return {};
        // An empty body puts the next delimiter's line break inside the blank line.
        const qsizetype bodyStart = headerEnd + 4;
        const qsizetype next = body.indexOf("\r\n" + delimiter, bodyStart - 2);
        if (next < 0)
            return {};
        FormPart part;
        for (const QByteArray& line : body.mid(at, headerEnd - at).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                part.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        part.body = body.mid(bodyStart, qMax<qsizetype>(0, next - bodyStart));
        parts.append(part);
        at = next + 2;
    }
    return {};
}
