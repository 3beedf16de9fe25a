/*
 * Turns a push text into a payment notice. The type is checked on the outer object, then the
 * fields are read from the object inside it, if there is one. Text that is not a JSON object or
 * has another type gives the default result, whose valid flag is false. The paid check is a
 * separate step on the status text.
 */
#include "OrderNotifyParser.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::array typeKeys { "_type"_L1, "type"_L1, "msgType"_L1, "event"_L1, "action"_L1 };
constexpr std::array orderIdKeys { "Id"_L1, "id"_L1, "OrderId"_L1, "orderId"_L1, "TransactionId"_L1,
    "transactionId"_L1 };
constexpr std::array statusKeys { "Status"_L1, "status"_L1, "State"_L1, "state"_L1, "PayStatus"_L1, "payStatus"_L1 };
constexpr std::array paymentMethodKeys { "PaymentStr"_L1, "paymentStr"_L1, "PaymentMethodStr"_L1, "paymentMethodStr"_L1,
    "PayTypeStr"_L1, "payTypeStr"_L1, "ChannelStr"_L1, "channelStr"_L1, "paymentMethod"_L1, "PaymentMethod"_L1,
    "payMethod"_L1, "PayMethod"_L1, "payType"_L1, "PayType"_L1, "channel"_L1, "Channel"_L1, "payChannel"_L1,
    "PayChannel"_L1 };

// A number ends the search even when it is 0; text ends it only when it parses.
qint64 readNoticeOrderId(const QJsonObject& payload)
{
    for (QLatin1StringView key : orderIdKeys) {
        const QJsonValue value = payload.value(key);
        if (value.isDouble())
            return JsonRead::numberToInt64(value);
        if (const std::optional<qint64> parsed = JsonRead::parseInt64Text(value.toString()))
            return *parsed;
    }
    return 0;
}

} // namespace

QString firstStringValue(const QJsonObject& object, JsonRead::Keys keys)
{
    for (QLatin1StringView key : keys) {
        const QJsonValue value = object.value(key);
        // An empty string, null, boolean or nested value does not end the search; a number does,
        // even 0.
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
        if (value.isDouble())
            return QString::number(JsonRead::numberToInt64(value));
    }
    return {};
}

QJsonObject unwrapNotifyPayload(const QJsonObject& message)
{
    for (QLatin1StringView key : { "order"_L1, "data"_L1, "payload"_L1 }) {
        const QJsonValue value = message.value(key);
        if (value.isObject())
            return value.toObject();
    }
    return message;
}

OrderNotifyInfo parseOrderNotifyMessage(const QString& message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject top = document.object();
    // The type has to be read before unwrapping, since the inner object need not repeat it.
    if (firstStringValue(top, typeKeys) != u"orderNotify")
        return {};

    const QJsonObject payload = unwrapNotifyPayload(top);
    OrderNotifyInfo info;
    info.orderId = readNoticeOrderId(payload);
    // A status sent as the number 1 becomes the text "1", which isPaidNotifyStatus accepts.
    info.status = firstStringValue(payload, statusKeys);
    info.paymentMethod = firstStringValue(payload, paymentMethodKeys);
    info.valid = info.orderId >= 1 && !info.status.isEmpty();
    return info;
}

bool isPaidNotifyStatus(const OrderNotifyInfo& info)
{
    // The valid flag is not looked at, so a status without a usable order id can still count as
    // paid here; a caller that needs the id must check valid as well.
    const QString& s = info.status;
    return s == u"1" || s == u"SUCCESS" || s == u"PAY_SUCCESS" || s == u"TRADE_SUCCESS" || s == u"PAID";
}
