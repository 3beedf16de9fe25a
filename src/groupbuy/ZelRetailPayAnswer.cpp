/*
 * Reduces the answer to a pay request to one outcome and the order id it names. A success is
 * judged from its flags and status word, anything else by whether the request went out and how its
 * write outcome reads. What settles neither keeps the default Unknown.
 */
#include "ZelRetailPayAnswer.h"

#include "backend/ApiResult.h"
#include "core/JsonRead.h"

#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

ZelRetailPayAnswer readOrder(const QJsonValue& data)
{
    const QJsonObject object = data.toObject();
    // The order may be nested or its fields may lie directly in the data; an empty nested order
    // counts as none.
    QJsonObject order = JsonRead::readObjectAny(object, { "order"_L1, "Order"_L1 });
    if (order.isEmpty())
        order = object;
    ZelRetailPayAnswer answer;
    answer.orderId = JsonRead::readText(order, { "id"_L1, "orderId"_L1, "orderNo"_L1, "OrderNo"_L1 });
    const QString status
        = JsonRead::readNonEmptyString(order, { "payStatus"_L1, "status"_L1, "paymentStatus"_L1 }).toLower();
    // The flags are read beside the order, the status inside it. Paid is tested first, so a true
    // "paid" outweighs a "closed" status.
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
    if (!result.requestSent)
        answer.outcome = ZelRetailPayAnswer::Outcome::NotSent;
    else if (result.writeOutcome() == ApiResult::WriteOutcome::Failed)
        answer.outcome = ZelRetailPayAnswer::Outcome::Refused;
    return answer;
}
