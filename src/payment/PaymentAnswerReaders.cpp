/*
 * Reads order id, payment method and payment status out of JSON answers whose member names and
 * nesting vary, and prepares such answers for the log. The id and method readers try an object's
 * own members before going into its wrappers, and the first hit wins. The status reader instead
 * visits all status members it can reach and merges them, with success outranking the rest. The
 * log functions mask values by their key first and shorten the text afterwards. Nothing is stored
 * between calls.
 */
#include "PaymentAnswerReaders.h"

#include "core/JsonInteger.h"
#include "core/JsonRead.h"
#include "core/LogRedaction.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The order is the preference: an "orderId" wins over an "id" beside it. Members are looked up
// with exact case, hence both spellings.
constexpr std::array orderIdKeys { "orderId"_L1, "OrderId"_L1, "id"_L1, "Id"_L1, "transactionId"_L1,
    "TransactionId"_L1 };
// Used for both the order id and the method. The order matters here too, as the search stops at
// the first wrapper that yields something.
constexpr std::array wrapperKeys { "payInfo"_L1, "PayInfo"_L1, "payment"_L1, "Payment"_L1, "transaction"_L1,
    "Transaction"_L1, "order"_L1, "Order"_L1, "record"_L1, "Record"_L1, "detail"_L1, "Detail"_L1, "result"_L1,
    "Result"_L1, "data"_L1, "Data"_L1 };
constexpr std::array methodKeys { "PaymentStr"_L1, "paymentStr"_L1, "PaymentMethodStr"_L1, "paymentMethodStr"_L1,
    "PayTypeStr"_L1, "payTypeStr"_L1, "ChannelStr"_L1, "channelStr"_L1, "paymentMethod"_L1, "PaymentMethod"_L1,
    "payMethod"_L1, "PayMethod"_L1, "payType"_L1, "PayType"_L1, "channel"_L1, "Channel"_L1, "payChannel"_L1,
    "PayChannel"_L1, "tradeType"_L1, "TradeType"_L1 };
// Flags that say the payment itself was made. A bare "success" only says the call went through.
constexpr std::array flagKeys { "paid"_L1, "isPaid"_L1, "paySuccess"_L1, "paymentSuccess"_L1 };
// Compared ignoring case, so one spelling each is enough.
constexpr std::array statusKeys { "status"_L1, "state"_L1, "payStatus"_L1, "payState"_L1, "paymentStatus"_L1,
    "paymentState"_L1, "tradeStatus"_L1, "tradeState"_L1, "transactionStatus"_L1, "transactionState"_L1,
    "orderStatus"_L1, "orderState"_L1, "resultStatus"_L1, "payResult"_L1 };
constexpr std::array nestedStatusKeys { "payment"_L1, "pay"_L1, "transaction"_L1, "order"_L1, "record"_L1,
    "detail"_L1 };

// Counts UTF-8 bytes, not characters, and leaves out the dots added after a cut. Chinese text
// takes three bytes a character, so about 266 of them fit.
constexpr qsizetype maxLogBytes = 800;

template <std::size_t N> bool equalsAnyIgnoringCase(const QString& key, const std::array<QLatin1StringView, N>& keys)
{
    for (QLatin1StringView candidate : keys) {
        if (key.compare(candidate, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool equalsAny(const QString& text, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* word : words) {
        if (text == QStringView(word))
            return true;
    }
    return false;
}

bool containsAny(const QString& text, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* word : words) {
        if (text.contains(QStringView(word)))
            return true;
    }
    return false;
}

// Returns 0 when there is no id. A bare number or numeric string is taken as the id itself, which
// is how {"order": 77} gives 77. The depth limit bounds the recursion on deeply nested answers.
qint64 orderIdAt(const QJsonValue& value, int depth)
{
    if (value.isDouble())
        return JsonRead::numberToInt64(value);
    if (value.isString())
        return JsonRead::parseInt64Text(value.toString()).value_or(0);
    if (!value.isObject() || depth > JsonRead::MaxNestingDepth)
        return 0;
    const QJsonObject object = value.toObject();
    // All keys of this level are tried before any wrapper, so {"id": 5, "order": {"orderId": 9}}
    // gives 5.
    for (QLatin1StringView key : orderIdKeys) {
        const qint64 id = jsonValueToInteger(object.value(key));
        if (id > 0)
            return id;
    }
    for (QLatin1StringView key : wrapperKeys) {
        const qint64 id = orderIdAt(object.value(key), depth + 1);
        if (id > 0)
            return id;
    }
    return 0;
}

// Short codes have to match as a whole, since "ali" or "dc" could occur inside other words, while
// the Chinese names may stand anywhere in the text. The first match wins, and an unrecognized text
// comes back with its original case.
QString methodDisplayName(const QString& text)
{
    const QString lower = text.toLower();
    if (equalsAny(lower, { u"wx", u"wechat", u"wxpay" }) || lower.contains(u"微信"))
        return u"微信"_s;
    if (equalsAny(lower, { u"alipay", u"ali" }) || lower.contains(u"支付宝"))
        return u"支付宝"_s;
    if (equalsAny(lower, { u"unionpay", u"unpay", u"union" }) || containsAny(lower, { u"银联", u"云闪付" }))
        return u"银联"_s;
    if (lower == u"dc" || lower.contains(u"数字"))
        return u"数字人民币"_s;
    if (equalsAny(lower, { u"lakala_mis_card", u"lakala_mis_scan" }) || lower.contains(u"拉卡拉"))
        return u"拉卡拉POS"_s;
    return text;
}

// A method text on this level ends the search even if methodDisplayName does not recognize it;
// wrappers are tried only when there is none.
QString methodAt(const QJsonValue& value, int depth)
{
    if (!value.isObject() || depth > JsonRead::MaxNestingDepth)
        return {};
    const QJsonObject object = value.toObject();
    const QString text = JsonRead::readNonEmptyString(object, methodKeys);
    if (!text.isEmpty())
        return methodDisplayName(text);
    for (QLatin1StringView key : wrapperKeys) {
        const QString method = methodAt(object.value(key), depth + 1);
        if (!method.isEmpty())
            return method;
    }
    return {};
}

// Success always wins; otherwise the first failure or cancellation stays against later ones.
void mergeStatus(PaymentQueryStatus& result, PaymentQueryStatus status)
{
    if (status == PaymentQueryStatus::Success) {
        result = status;
        return;
    }
    // Callers leave Unknown out, because passed in here it would replace a Pending. Failed
    // followed by Cancelled stays Failed, while Pending followed by Failed becomes Failed.
    if (result == PaymentQueryStatus::Pending || result == PaymentQueryStatus::Unknown)
        result = status;
}

// What the status members of an object and its nested records say, and whether a paid flag was
// seen anywhere among them.
struct StatusReading {
    PaymentQueryStatus status = PaymentQueryStatus::Unknown;
    bool paidFlag = false;
};

// QJsonObject runs through its members sorted by key, so that order, not the order in the answer,
// decides which failure comes first. With payStatus 2 and status 2, payStatus is read first and
// the result is Failed, not Cancelled.
StatusReading readStatusAt(const QJsonObject& object, int depth)
{
    StatusReading reading;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        // Only a set flag is recorded. An unset one matches no status key either and so says
        // nothing, instead of counting as a failure.
        if (equalsAnyIgnoringCase(key, flagKeys) && isTruthyJsonFlag(value)) {
            reading.paidFlag = true;
            continue;
        }
        if (!equalsAnyIgnoringCase(key, statusKeys))
            continue;
        PaymentQueryStatus status = PaymentQueryStatus::Unknown;
        if (value.isString()) {
            // Words are tried first; a string such as "2" that has no reading as a word is then
            // taken as a number under this key's rules.
            status = classifyStatusText(value.toString());
            if (status == PaymentQueryStatus::Unknown)
                status = classifyStatusCode(key, value);
        } else if (value.isDouble()) {
            status = classifyStatusCode(key, value);
        } else if (value.isBool()) {
            // False means not paid so far, so it reads as waiting and not as failed.
            status = value.toBool() ? PaymentQueryStatus::Success : PaymentQueryStatus::Pending;
        }
        if (status != PaymentQueryStatus::Unknown)
            mergeStatus(reading.status, status);
    }
    // The status members of this level have been read by now; only the descent stops here.
    if (depth >= JsonRead::MaxNestingDepth)
        return reading;
    for (QLatin1StringView key : nestedStatusKeys) {
        const QJsonValue nested = object.value(key);
        if (!nested.isObject())
            continue;
        const StatusReading inner = readStatusAt(nested.toObject(), depth + 1);
        reading.paidFlag = reading.paidFlag || inner.paidFlag;
        if (inner.status != PaymentQueryStatus::Unknown)
            mergeStatus(reading.status, inner.status);
    }
    return reading;
}

} // namespace

qint64 extractPaymentOrderId(const QJsonValue& value)
{
    return orderIdAt(value, 0);
}

QString extractPaymentMethod(const QJsonValue& value)
{
    return methodAt(value, 0);
}

// Uses the first two ASCII digits and skips anything else in front of or between them. A code
// starting with 13 gives 微信, 28 gives 支付宝, 62 gives 银联, and fewer than two digits give an empty
// text.
QString inferMethodFromAuthCode(const QString& code)
{
    QString digits;
    for (QChar ch : code.trimmed()) {
        if (ch >= u'0' && ch <= u'9')
            digits.append(ch);
        if (digits.size() == 2)
            break;
    }
    if (digits.size() < 2)
        return {};
    // Comparing as text equals comparing as numbers here, because both sides have exactly two
    // digits.
    if (digits.compare(u"10") >= 0 && digits.compare(u"15") <= 0)
        return u"微信"_s;
    if (digits.compare(u"25") >= 0 && digits.compare(u"30") <= 0)
        return u"支付宝"_s;
    if (digits == u"62")
        return u"银联"_s;
    return {};
}

// Recognizes texts that name no particular wallet. The whole text has to match, so 微信支付 is not
// generic although it contains 支付.
bool isGenericPaymentMethod(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || equalsAny(trimmed, { u"付款码支付", u"二维码支付", u"移动支付", u"支付" });
}

PaymentQueryStatus normalizePaymentStatus(const QJsonValue& value)
{
    return value.isObject() ? classifyStatusObject(value.toObject()) : PaymentQueryStatus::Unknown;
}

PaymentQueryStatus classifyStatusObject(const QJsonObject& object)
{
    // A paid flag decides only when no status member says otherwise: a flag beside a waiting or
    // failed status must not announce money that never arrived.
    const StatusReading reading = readStatusAt(object, 0);
    // {"paid": true} alone gives Success, but with {"order": {"status": 0}} beside it the result
    // stays Pending.
    if (reading.status == PaymentQueryStatus::Unknown && reading.paidFlag)
        return PaymentQueryStatus::Success;
    return reading.status;
}

// The same number means different things under different keys, so the key picks the table: 2 is a
// cancellation under "status" but a failure under "payStatus".
PaymentQueryStatus classifyStatusCode(const QString& key, const QJsonValue& value)
{
    int n = 0;
    if (value.isDouble()) {
        const qint64 truncated = JsonRead::truncateToInt64(value.toDouble());
        // Clamped, because a plain cast could wrap: 4294967297 would become 1 and read as paid.
        // Clamped to 2147483647, it reads as Failed under "status".
        n = int(qBound(qint64(std::numeric_limits<int>::min()), truncated, qint64(std::numeric_limits<int>::max())));
    } else {
        const std::optional<qint32> parsed = JsonRead::parseInt32Text(value.toString());
        if (!parsed)
            return PaymentQueryStatus::Unknown;
        n = *parsed;
    }
    const QString k = key.toLower();
    if (equalsAny(k, { u"status", u"orderstatus", u"orderstate" })) {
        switch (n) {
        case 0:
            return PaymentQueryStatus::Pending;
        case 1:
            return PaymentQueryStatus::Success;
        case 2:
            return PaymentQueryStatus::Cancelled;
        default:
            return PaymentQueryStatus::Failed;
        }
    }
    // Has to come before the "pay" test below, which "paySuccess" would match as well; there a 2
    // would mean Failed instead of Pending.
    if (containsAny(k, { u"paid", u"success" }))
        return n == 1 ? PaymentQueryStatus::Success : PaymentQueryStatus::Pending;
    if (containsAny(k, { u"pay", u"trade", u"transaction" })) {
        switch (n) {
        case 0:
            return PaymentQueryStatus::Pending;
        case 1:
            return PaymentQueryStatus::Success;
        case 2:
            return PaymentQueryStatus::Failed;
        case 3:
        case 4:
            return PaymentQueryStatus::Cancelled;
        default:
            return PaymentQueryStatus::Unknown;
        }
    }
    // Numbers under keys such as "state" or "resultStatus" end up here, and readStatusAt then
    // passes over them.
    return PaymentQueryStatus::Unknown;
}

// A number counts only if it truncates to 1, so 2 is not a yes.
bool isTruthyJsonFlag(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return JsonRead::truncateToInt64(value.toDouble()) == 1;
    const QString token = normalizeStatusToken(value.toString());
    return equalsAny(token, { u"1", u"TRUE", u"YES", u"Y" });
}

QString paymentQueryStatusName(PaymentQueryStatus status)
{
    // Without a default, a compiler can point out an enumerator added later; a value outside the
    // enumeration still gets "unknown".
    switch (status) {
    case PaymentQueryStatus::Success:
        return u"success"_s;
    case PaymentQueryStatus::Failed:
        return u"failed"_s;
    case PaymentQueryStatus::Cancelled:
        return u"cancelled"_s;
    case PaymentQueryStatus::Pending:
        return u"pending"_s;
    case PaymentQueryStatus::Unknown:
        break;
    }
    return u"unknown"_s;
}

// Builds a redacted copy and leaves the argument alone. Masking goes by key, so a bare value
// without one comes back unchanged.
QJsonValue redactForLog(const QJsonValue& value)
{
    if (value.isArray()) {
        QJsonArray redacted;
        for (const QJsonValue& element : value.toArray())
            redacted.append(redactForLog(element));
        return redacted;
    }
    if (!value.isObject())
        return value;
    QJsonObject redacted;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // The log's own rule; a bare "code" of a payment's answer may be the customer's code whatever it looks like.
        const LogSecret secret = logSecretOfKey(it.key());
        // The value is replaced together with anything nested in it. The length is kept for
        // strings only: "28123456" becomes <redacted:8>, while a number or an object shows 0.
        if (secret == LogSecret::Whole || secret == LogSecret::Code) {
            const qsizetype length = it.value().isString() ? it.value().toString().size() : 0;
            redacted.insert(it.key(), u"<redacted:%1>"_s.arg(length));
        } else if (secret == LogSecret::LastFour && (it.value().isString() || it.value().isDouble())) {
            redacted.insert(it.key(), maskedLogValue(secret, it.value().toVariant().toString()));
        } else {
            // Also takes an object or array under a last-four key, so its members are judged by
            // their own keys.
            redacted.insert(it.key(), redactForLog(it.value()));
        }
    }
    return redacted;
}

QString responseDataForLog(const QJsonValue& value)
{
    // Redaction comes before the cut, as it needs the parsed keys, which a shortened text could no
    // longer provide.
    const QJsonValue redacted = redactForLog(value);
    QByteArray text;
    if (redacted.isObject())
        text = QJsonDocument(redacted.toObject()).toJson(QJsonDocument::Compact);
    else if (redacted.isArray())
        text = QJsonDocument(redacted.toArray()).toJson(QJsonDocument::Compact);
    else
        text = QJsonDocument(QJsonObject { { u"value"_s, redacted } }).toJson(QJsonDocument::Compact);
    if (text.size() <= maxLogBytes)
        return QString::fromUtf8(text);
    // Cut on a character boundary so the log line never ends in a broken character.
    qsizetype cut = maxLogBytes;
    // Looks at the first byte to be dropped: a continuation byte there means the cut falls inside
    // a character. With a three-byte character at bytes 799 to 801, byte 800 is such a byte, so
    // the cut moves to 799 and the character is left out whole.
    while (cut > 0 && (quint8(text.at(cut)) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(text.left(cut)) + u"..."_s;
}
