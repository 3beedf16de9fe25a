#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

// One backend call as a builder describes it; the client turns it into an HTTP request.
struct ApiRequest {
    enum Method { Get = 0, Post = 1, Patch = 2 };

    int method = Get; // any other value is sent as GET
    QString path; // relative to the client's base URL, may carry a query
    QMap<QString, QString> headers;
    QJsonObject body;
    // When set, the exact bytes sent for the body, as a signer hashed them; it must be a writing of
    // `body`. Null: the client writes `body` itself.
    QByteArray bodyText;
    int timeoutMs = 60000;
    // The answer is read up to this many bytes and refused past it, so that an endless or hostile
    // answer cannot fill the memory.
    qint64 maxAnswerBytes = DefaultMaxAnswerBytes;

    static constexpr qint64 DefaultMaxAnswerBytes = 16 * 1024 * 1024;
    // Order lists over a time range: a merchant's month can be 100k orders of up to about 1 KiB each.
    static constexpr qint64 ListMaxAnswerBytes = 128 * 1024 * 1024;

    // The method as sent on the wire: anything but Post and Patch goes as GET.
    static QString methodName(int method)
    {
        switch (method) {
        case Post:
            return QStringLiteral("POST");
        case Patch:
            return QStringLiteral("PATCH");
        default:
            return QStringLiteral("GET");
        }
    }
};
