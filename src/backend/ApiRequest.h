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
    int timeoutMs = 60000;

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
