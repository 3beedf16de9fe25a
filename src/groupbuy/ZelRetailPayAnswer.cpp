#include "ZelRetailPayAnswer.h"

#include "backend/ApiResult.h"
#include "core/JsonRead.h"

#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

// The HTTP statuses of a request that the platform may still be carrying out, or that a proxy
// answered for it: timed out, in conflict with a running copy, too early, too many, any 5xx.
bool mayStillRun(int httpStatus)
{
    return httpStatus == 408 || httpStatus == 409 || httpStatus == 425 || httpStatus == 429 || httpStatus >= 500;
}

// The client-error family of the platform's codes (400-499, 4000-4999, 40000-49999): a request it
// turned down as it came. Every other code, 5xx-like "系统繁忙" 50001 among them, names no such thing.
bool isClientErrorCode(int code)
{
    for (int base = 100; base <= 10000; base *= 10) {
        if (code >= 4 * base && code < 5 * base)
            return true;
    }
    return false;
}

// Words of an answer that asks to be tried again later: it speaks of the platform's load, not of
// the payment.
bool asksToTryAgain(const QString& message)
{
    static const QStringList words { u"繁忙"_s, u"频繁"_s, u"处理中"_s, u"稍后"_s, u"重试"_s, u"超时"_s, u"限流"_s,
        u"busy"_s, u"too many"_s, u"in progress"_s, u"try again"_s, u"timeout"_s, u"timed out"_s, u"unavailable"_s };
    for (const QString& word : words) {
        if (message.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

ZelRetailPayAnswer readOrder(const QJsonValue& data)
{
    const QJsonObject object = data.toObject();
    QJsonObject order = JsonRead::readObjectAny(object, { "order"_L1, "Order"_L1 });
    if (order.isEmpty())
        order = object;
    ZelRetailPayAnswer answer;
    answer.orderId = JsonRead::readText(order, { "id"_L1, "orderId"_L1, "orderNo"_L1, "OrderNo"_L1 });
    const QString status
        = JsonRead::readNonEmptyString(order, { "payStatus"_L1, "status"_L1, "paymentStatus"_L1 }).toLower();
    if (object.value("paid"_L1) == QJsonValue(true) || status == u"paid"_s || status == u"success"_s
        || status == u"succeeded"_s)
        answer.outcome = ZelRetailPayAnswer::Outcome::Paid;
    else if (object.value("failed"_L1) == QJsonValue(true) || status == u"failed"_s || status == u"cancelled"_s
        || status == u"closed"_s)
        answer.outcome = ZelRetailPayAnswer::Outcome::Closed;
    else if (!answer.orderId.isEmpty())
        answer.outcome = ZelRetailPayAnswer::Outcome::Awaiting;
    // A success without an order or a state names nothing that can be followed.
    return answer;
}

} // namespace

ZelRetailPayAnswer readZelRetailPayAnswer(const ApiResult& result)
{
    if (result.isSuccess())
        return readOrder(result.data());
    ZelRetailPayAnswer answer;
    if (!result.requestSent) {
        answer.outcome = ZelRetailPayAnswer::Outcome::NotSent;
        return answer;
    }
    // The platform's own envelope, read whole, that turns the request down in words.
    const bool refusal = result.answerComplete && result.envelopeRead && result.code != 0 && result.code != -1
        && !result.message.trimmed().isEmpty();
    if (!refusal || mayStillRun(result.httpStatus) || !isClientErrorCode(result.code) || asksToTryAgain(result.message))
        return answer;
    answer.outcome = ZelRetailPayAnswer::Outcome::Refused;
    return answer;
}
