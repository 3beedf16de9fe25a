/*
 * Finds who paid in a loosely shaped payment payload and turns the payer id into keyed hashes that
 * can be compared without the id. paymentIdentityTokens detects the method, looks up that method's
 * id names, checks the form of what was found and lets the extractor hash and collect it. The
 * token functions are shared with source orders, so payer and order tokens are built the same way,
 * each under its own kind.
 */
#include "PaymentIdentityExtractor.h"

#include "core/Crypto.h"

#include <QJsonArray>
#include <QVariant>

#include <array>
#include <cmath>

namespace {

constexpr int identityKeySize = 32;
// Counted from 0 at the payload itself. Arrays use up a level too: in {"data":[{"payInfo":{}}]}
// the array is at 1, its element at 2 and payInfo at 3.
constexpr int maxSearchDepth = 4;

const std::array<QLatin1StringView, 8> containerNames { QLatin1StringView("payInfo"), QLatin1StringView("payment"),
    QLatin1StringView("transaction"), QLatin1StringView("order"), QLatin1StringView("record"),
    QLatin1StringView("detail"), QLatin1StringView("result"), QLatin1StringView("data") };

// The decimal text of a number's integer part, never with an exponent.
QString integerPartText(const QJsonValue& value)
{
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return QString::number(variant.toLongLong());
    // A number not held as an integer gets here: 12.7 gives "12". The zero test keeps -0.4, which
    // truncates to negative zero, from becoming "-0".
    const double whole = std::trunc(value.toDouble());
    return whole == 0 ? QStringLiteral("0") : QString::number(whole, 'f', 0);
}

// The names must arrive in lower case, because only the object's keys are lowered here.
QString search(const QJsonValue& value, const QSet<QString>& names, int depth)
{
    if (depth > maxSearchDepth)
        return {};
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            const QString found = search(element, names, depth + 1);
            if (!found.isEmpty())
                return found;
        }
        return {};
    }
    if (!value.isObject())
        return {};
    const QJsonObject object = value.toObject();
    // A listed name on this level wins over anything nested.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!names.contains(it.key().toLower()))
            continue;
        QString text;
        if (it.value().isString())
            text = it.value().toString().trimmed();
        else if (it.value().isDouble())
            text = integerPartText(it.value());
        // A blank string, a boolean, null or a nested value does not end the search; the next
        // listed key is tried.
        if (!text.isEmpty())
            return text;
    }
    // The order of containerNames decides, not the order in the object: payInfo is searched to the
    // bottom before data. The inner loop covers keys that differ only in letter case, such as
    // "data" and "Data".
    for (QLatin1StringView container : containerNames) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key().compare(container, Qt::CaseInsensitive) != 0)
                continue;
            const QString found = search(it.value(), names, depth + 1);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

QStringList names(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* name : list)
        result.append(QString::fromLatin1(name));
    return result;
}

} // namespace

QString findPayerValue(const QJsonValue& payload, const QStringList& names)
{
    QSet<QString> lowered;
    for (const QString& name : names)
        lowered.insert(name.toLower());
    return search(payload, lowered, 0);
}

PaymentMethodKind detectPaymentMethod(const QJsonObject& payment)
{
    static const QStringList methodNames
        = names({ "PayType", "payType", "paymentMethod", "PaymentMethod", "channel", "Channel" });
    // Only the first non-blank value counts: one that names no known method gives Unsupported,
    // even if a deeper level names Alipay.
    const QString method = findPayerValue(payment, methodNames).toLower();
    if (method.contains(QLatin1StringView("alipay")) || method.contains(QStringLiteral("支付宝"))
        || method == QLatin1StringView("ali"))
        return PaymentMethodKind::Alipay;
    // "wx" and "wxpay" only as whole values: longer wx… codes name other products.
    if (method.contains(QLatin1StringView("wechat")) || method.contains(QStringLiteral("微信"))
        || method == QLatin1StringView("wx") || method == QLatin1StringView("wxpay"))
        return PaymentMethodKind::WeChat;
    return PaymentMethodKind::Unsupported;
}

bool isSupportedPaymentMethod(const QJsonObject& payment)
{
    return detectPaymentMethod(payment) != PaymentMethodKind::Unsupported;
}

bool isAlipayUserId(const QString& text)
{
    const QString id = text.trimmed();
    if (id.size() < 16 || id.size() > 32 || !id.startsWith(QLatin1StringView("2088")))
        return false;
    // Compared with '0' to '9' because QChar::isDigit also accepts the digits of other scripts.
    for (QChar c : id) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool isWeChatOpenId(const QString& text)
{
    const QString id = text.trimmed();
    if (id.size() < 16 || id.size() > 128)
        return false;
    // Masked ids ("oAb***xyz") name nobody.
    for (QChar c : id) {
        if (c == QLatin1Char('*') || c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

namespace {

QByteArray tokenMessage(const QString& kind, const QString& value)
{
    // The zero byte parts the two fields: without it "ab" with "c" and "a" with "bc" would hash
    // alike. The value is trimmed, the kind is not.
    return kind.toUtf8() + '\0' + value.trimmed().toUtf8();
}

QString tokenText(const QByteArray& mac)
{
    return mac.isEmpty() ? QString() : QString::fromLatin1(toBase64Url(mac));
}

} // namespace

QString paymentIdentityToken(const QByteArray& identityKey, const QString& kind, const QString& value)
{
    return tokenText(hmacSha256(identityKey, tokenMessage(kind, value)));
}

QString paymentIdentityToken(const HmacSha256& keyed, const QString& kind, const QString& value)
{
    return tokenText(keyed.mac(tokenMessage(kind, value)));
}

QString sourceOrderToken(const QByteArray& identityKey, const QString& sourceOrderId)
{
    // The kind enters the hash, so an order number and a payer id with the same text get different
    // tokens.
    return paymentIdentityToken(identityKey, QStringLiteral("source_order"), sourceOrderId);
}

QString sourceOrderToken(const HmacSha256& keyed, const QString& sourceOrderId)
{
    return paymentIdentityToken(keyed, QStringLiteral("source_order"), sourceOrderId);
}

PaymentIdentityExtractor::PaymentIdentityExtractor(const QByteArray& identityKey)
    : m_key(identityKey)
{
}

void PaymentIdentityExtractor::add(const QString& kind, const QString& payerId)
{
    const QString token = paymentIdentityToken(m_key, kind, payerId);
    // An empty token, the sign of a failed hash, is dropped, and so is a second find of the same
    // id under the same kind.
    const QString seenKey = kind + QChar(0) + token;
    if (token.isEmpty() || m_seen.contains(seenKey))
        return;
    m_seen.insert(seenKey);
    m_tokens.append(PaymentIdentityToken { kind, token });
}

PaymentIdentityTokens paymentIdentityTokens(const QJsonObject& payment, const QByteArray& identityKey)
{
    if (identityKey.size() != identityKeySize)
        return {};
    PaymentIdentityExtractor extractor(identityKey);
    // findPayerValue gives one value per name list; when that value fails its check, nothing
    // further is searched for under those names.
    const auto addWhen = [&extractor](const QString& kind, const QString& value, bool (*accept)(const QString&)) {
        if (accept(value))
            extractor.add(kind, value);
    };
    switch (detectPaymentMethod(payment)) {
    case PaymentMethodKind::Alipay: {
        static const QStringList buyerNames = names({ "AlipayUserId", "alipayUserId", "AlipayUserID", "alipayUserID",
            "BuyerId", "buyerId", "BuyerID", "buyerID", "buyer_id" });
        static const QStringList openIdNames = names({ "OpenId", "openId", "openid" });
        const QString kind = QStringLiteral("alipay_user_id");
        // If both lookups find the same id, the extractor keeps it once.
        addWhen(kind, findPayerValue(payment, buyerNames), isAlipayUserId);
        // Some gateways deliver the Alipay user id under an open-id name.
        addWhen(kind, findPayerValue(payment, openIdNames), isAlipayUserId);
        break;
    }
    case PaymentMethodKind::WeChat: {
        static const QStringList openIdNames = names({ "OpenId", "openId", "openid", "weChatOpenId", "wechatOpenId" });
        static const QStringList subOpenIdNames
            = names({ "sub_openid", "subOpenId", "SubOpenId", "subOpenID", "wechatSubOpenId" });
        addWhen(QStringLiteral("wechat_openid"), findPayerValue(payment, openIdNames), isWeChatOpenId);
        addWhen(QStringLiteral("wechat_sub_openid"), findPayerValue(payment, subOpenIdNames), isWeChatOpenId);
        break;
    }
    case PaymentMethodKind::Unsupported:
        break;
    }
    return extractor.tokens();
}
