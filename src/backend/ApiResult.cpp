#include "ApiResult.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <climits>
#include <cmath>

namespace {

int readCode(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::isfinite(number) && std::floor(number) == number && number >= double(INT_MIN)
            && number <= double(INT_MAX))
            return int(number);
        return -1;
    }
    // Servers send the code as a number, a number in text, or a word.
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("SUCCESS"), Qt::CaseInsensitive) == 0 || text == QLatin1String("200"))
        return 0;
    bool ok = false;
    const int code = text.toInt(&ok, 10);
    return ok ? code : -1;
}

// Statuses of a request the backend may still be carrying out, or that a proxy answered for it:
// timed out, in conflict with a running copy, too early, too many, any server error.
bool mayStillRun(int httpStatus)
{
    return httpStatus == 408 || httpStatus == 409 || httpStatus == 425 || httpStatus == 429 || httpStatus >= 500;
}

// Codes that speak of the backend's state rather than of the request: those statuses as codes, and
// the server-error family in each width the backends use (500-599, 5000-5999, 50000-59999).
bool isStateCode(int code)
{
    if (code == 408 || code == 409 || code == 425 || code == 429)
        return true;
    for (int base = 100; base <= 10000; base *= 10) {
        if (code >= 5 * base && code < 6 * base)
            return true;
    }
    return false;
}

// Words of an answer that asks to be tried later, names a fault of the backend's own, or says that
// another copy of the request is under way or was taken already: it speaks of the backend or of
// that copy, not of this request.
bool speaksOfLoadOrCopy(const QString& message)
{
    static const QStringList words { QStringLiteral("繁忙"), QStringLiteral("频繁"), QStringLiteral("处理中"),
        QStringLiteral("稍后"), QStringLiteral("超时"), QStringLiteral("限流"), QStringLiteral("系统异常"),
        QStringLiteral("服务异常"), QStringLiteral("网络异常"), QStringLiteral("处理异常"), QStringLiteral("幂等"),
        QStringLiteral("重复提交"), QStringLiteral("重复请求"), QStringLiteral("重复支付"), QStringLiteral("busy"),
        QStringLiteral("too many"), QStringLiteral("in progress"), QStringLiteral("later"), QStringLiteral("timeout"),
        QStringLiteral("timed out"), QStringLiteral("unavailable"), QStringLiteral("rate limit"),
        QStringLiteral("idempoten") };
    for (const QString& word : words) {
        if (message.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

ApiResult::WriteOutcome ApiResult::writeOutcome() const
{
    if (isSuccess())
        return WriteOutcome::Done;
    if (!requestSent)
        return WriteOutcome::Failed;
    // Only the backend's own no, in words, about this request says that nothing was done.
    const bool plainRefusal = answerComplete && envelopeRead && code != 0 && code != -1 && !message.trimmed().isEmpty()
        && !mayStillRun(httpStatus) && !isStateCode(code) && !speaksOfLoadOrCopy(message);
    return plainRefusal ? WriteOutcome::Failed : WriteOutcome::Unknown;
}

ApiResult parseApiResponse(const QByteArray& body)
{
    ApiResult result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // An HTML error page, an empty or cut answer, a document nested too deep: the screen shows this.
        result.message = QStringLiteral("服务器返回的数据无法识别，请稍后重试");
        return result;
    }
    const QJsonObject envelope = document.object();
    // The backend's envelope carries its code or a success flag; a gateway that answers in JSON of
    // its own ({"message": "Endpoint request timed out"}) carries neither.
    static const char* const envelopeKeys[] = { "code", "success", "Success", "duplicate", "Duplicate" };
    for (const char* key : envelopeKeys)
        result.envelopeRead = result.envelopeRead || envelope.contains(QLatin1String(key));
    result.code = readCode(envelope.value(QLatin1String("code")));

    static const char* const messageKeys[] = { "errMsg", "message", "Message", "msg", "errorMsg", "error" };
    for (const char* key : messageKeys) {
        const QString text = envelope.value(QLatin1String(key)).toString().trimmed();
        if (!text.isEmpty()) {
            result.message = text;
            break;
        }
    }

    result.setData(envelope.value(QLatin1String("data")));
    result.m_answer = body; // shared, not copied

    // A success or duplicate flag overrides the code whatever its value: a duplicate submission is a success.
    const QStringList successKeys { QStringLiteral("success"), QStringLiteral("Success") };
    const QStringList duplicateKeys { QStringLiteral("duplicate"), QStringLiteral("Duplicate") };
    bool hasFlag = false;
    for (const QString& key : successKeys + duplicateKeys)
        hasFlag = hasFlag || envelope.contains(key);
    if (hasFlag) {
        const bool ok
            = readEnvelopeFlag(envelope, successKeys, false) || readEnvelopeFlag(envelope, duplicateKeys, false);
        result.code = ok ? 0 : -1;
    }
    return result;
}

bool readEnvelopeFlag(const QJsonObject& object, const QStringList& keys, bool fallback)
{
    for (const QString& key : keys) {
        const QJsonValue value = object.value(key);
        if (value.isBool())
            return value.toBool();
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes")
            || text == QLatin1String("on"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no")
            || text == QLatin1String("off"))
            return false;
    }
    return fallback;
}
