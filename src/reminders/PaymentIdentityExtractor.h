#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class HmacSha256;

// A payer identity as the reminder service ties it to tasks: the payer id never leaves the
// station, only its keyed hash under the session's identity key.
struct PaymentIdentityToken {
    QString kind; // "alipay_user_id", "wechat_openid" or "wechat_sub_openid"
    QString token; // 43 characters of unpadded Base64url

    bool operator==(const PaymentIdentityToken&) const = default;
};
using PaymentIdentityTokens = QList<PaymentIdentityToken>;

enum class PaymentMethodKind {
    Unsupported = 0,
    Alipay = 1,
    WeChat = 2,
};

// The payer tokens of a payment payload (a push notice or the main API's order record), in order
// and without duplicates; empty unless the key is exactly 32 bytes and the method is supported.
PaymentIdentityTokens paymentIdentityTokens(const QJsonObject& payment, const QByteArray& identityKey);
bool isSupportedPaymentMethod(const QJsonObject& payment);
PaymentMethodKind detectPaymentMethod(const QJsonObject& payment);
// The first value under one of the names (any letter case): the names of an object first, then its
// payment containers (payInfo, payment, transaction, order, record, detail, result, data) in that
// order, arrays element by element; at most five levels deep. Empty when none is found.
QString findPayerValue(const QJsonValue& payload, const QStringList& names);
bool isAlipayUserId(const QString& text);
bool isWeChatOpenId(const QString& text);

// Unpadded Base64url of HMAC-SHA256(key, kind + "\0" + value.trimmed()), always 43 characters.
QString paymentIdentityToken(const QByteArray& identityKey, const QString& kind, const QString& value);
QString paymentIdentityToken(const HmacSha256& keyed, const QString& kind, const QString& value);
// The token under which the cache indexes a task's source order.
QString sourceOrderToken(const QByteArray& identityKey, const QString& sourceOrderId);
QString sourceOrderToken(const HmacSha256& keyed, const QString& sourceOrderId);

// Collects the tokens of one payment: each kind and token once, in the order they are added.
class PaymentIdentityExtractor {
public:
    explicit PaymentIdentityExtractor(const QByteArray& identityKey);

    void add(const QString& kind, const QString& payerId);
    PaymentIdentityTokens tokens() const { return m_tokens; }

private:
    QByteArray m_key;
    PaymentIdentityTokens m_tokens;
    QSet<QString> m_seen; // kind + U+0000 + token
};
