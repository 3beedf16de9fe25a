#pragma once

#include "backend/ApiRequest.h"
#include "core/Crypto.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// Canonical JSON: object keys in ascending UTF-16 order at every depth, no blanks, scalars as
// Qt's compact writer writes them. Only the signature's body hash uses it.
QByteArray canonicalJson(const QJsonValue& value);

// The method as the signature names it: GET, POST or PATCH (anything else signs as GET).
QString zelSignatureMethod(int method);
// The path with exactly one leading "/"; a query it carries is kept as it is.
QString zelSignaturePath(const QString& path);
// Lower-case hex SHA-256 of the canonical body: null for a GET without body, else the object.
QString zelSignatureBodyHash(const ApiRequest& request);
// The five lines the device secret signs, joined by single line feeds.
QByteArray zelStringToSign(const ApiRequest& request, const QString& timestamp, const QString& nonce);

// Signs the requests of one device: its secret is set up as a key once, not for every request.
class ZelRequestSigner {
public:
    ZelRequestSigner(const QString& deviceId, const QString& deviceSecret);
    ZelRequestSigner(const ZelRequestSigner&) = delete;
    ZelRequestSigner& operator=(const ZelRequestSigner&) = delete;

    bool isFor(const QString& deviceId, const QString& deviceSecret) const;
    // Adds the device signature headers to the request about to be sent, replacing same-named ones.
    void sign(ApiRequest& request, qint64 timestampMs, const QString& nonce) const;

private:
    QString m_deviceId;
    QString m_deviceSecret;
    QByteArray m_secretBytes;
    HmacSha256 m_mac;
};

// One request signed by a signer made for it.
void addZelSignatureHeaders(ApiRequest& request, const QString& deviceId, const QString& deviceSecret,
    qint64 timestampMs, const QString& nonce);
