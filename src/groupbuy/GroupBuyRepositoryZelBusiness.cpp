// The store platform's after-sales, appointments and order refunds: lists, one record, processing,
// refund preview, WeChat verification of a refund and the refund itself.
#include "GroupBuyRepository.h"
#include "QueryPath.h"

#include <QUrl>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Upper limit of one page in the after-sales, appointment and refund lists.
constexpr int maxBusinessPageSize = 200;

// Leaves a blank filter out of the query instead of sending an empty value: "  " adds nothing, "
// 123 " adds "123".
void addTrimmed(QueryItems& items, const QString& key, const QString& value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        items.append({ key, trimmed });
}

// Pages count from 1, so page 0 or -3 asks for page 1. A page size of 0 becomes 1 and 500 becomes
// 200. Both items are added in every case, so a list query is never empty.
void addPaging(QueryItems& items, int page, int pageSize)
{
    items.append({ u"page"_s, QString::number(std::max(1, page)) });
    items.append({ u"pageSize"_s, QString::number(std::clamp(pageSize, 1, maxBusinessPageSize)) });
}

const QString afterSalesPath = u"api/open/v1/after-sales"_s;
const QString appointmentsPath = u"api/open/v1/appointments"_s;
const QString badRequestIdText = u"Zelmart售后申请号无效"_s;
const QString badAppointmentIdText = u"Zelmart预约号无效"_s;
const QString badOrderIdText = u"Zelmart订单号无效"_s;

} // namespace

// Every filter is optional, the store included: a blank storeId sends no store filter and is no
// error. The values are not checked against known types or states.
ApiResult GroupBuyRepository::fetchZelAfterSales(const QString& storeId, const QString& keyword, const QString& type,
    const QString& status, int page, int pageSize, const QString& account, const QString& password)
{
    QueryItems items;
    addTrimmed(items, u"storeId"_s, storeId);
    addTrimmed(items, u"keyword"_s, keyword);
    addTrimmed(items, u"type"_s, type);
    addTrimmed(items, u"status"_s, status);
    addPaging(items, page, pageSize);
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Get, pathWithQuery(afterSalesPath, items)), account, password);
}

ApiResult GroupBuyRepository::fetchZelAfterSaleDetail(
    const QString& requestId, const QString& account, const QString& password)
{
    // The id is trimmed and encoded before the check, so one of spaces alone is refused too, and
    // "A/1" goes out as "A%2F1". Without the check an empty id would leave the list's path with a
    // bare slash at its end.
    const QString id = pathSegment(requestId);
    if (id.isEmpty())
        return localErrorResult(badRequestIdText);
    return sendZelAuthenticated(storePlatformRequest(ApiRequest::Get, afterSalesPath + u'/' + id), account, password);
}

// Only the id is checked here. The body is the caller's and goes out unchanged as a PATCH, so it
// has to hold the fields to be changed in the form the platform expects.
ApiResult GroupBuyRepository::updateZelAfterSale(
    const QString& requestId, const QJsonObject& body, const QString& account, const QString& password)
{
    const QString id = pathSegment(requestId);
    if (id.isEmpty())
        return localErrorResult(badRequestIdText);
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Patch, afterSalesPath + u'/' + id, body), account, password);
}

// The two start bounds are independent: either may be blank and is then left out. They are sent as
// the caller wrote them, with neither their format nor their order checked.
ApiResult GroupBuyRepository::fetchZelAppointments(const QString& storeId, const QString& keyword,
    const QString& status, const QString& startFrom, const QString& startTo, int page, int pageSize,
    const QString& account, const QString& password)
{
    QueryItems items;
    addTrimmed(items, u"storeId"_s, storeId);
    addTrimmed(items, u"keyword"_s, keyword);
    addTrimmed(items, u"status"_s, status);
    addTrimmed(items, u"startFrom"_s, startFrom);
    addTrimmed(items, u"startTo"_s, startTo);
    addPaging(items, page, pageSize);
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Get, pathWithQuery(appointmentsPath, items)), account, password);
}

ApiResult GroupBuyRepository::fetchZelAppointmentDetail(
    const QString& appointmentId, const QString& account, const QString& password)
{
    const QString id = pathSegment(appointmentId);
    if (id.isEmpty())
        return localErrorResult(badAppointmentIdText);
    return sendZelAuthenticated(storePlatformRequest(ApiRequest::Get, appointmentsPath + u'/' + id), account, password);
}

// Works as updateZelAfterSale does, on the appointment route: the id is checked, the body is
// passed through.
ApiResult GroupBuyRepository::updateZelAppointment(
    const QString& appointmentId, const QJsonObject& body, const QString& account, const QString& password)
{
    const QString id = pathSegment(appointmentId);
    if (id.isEmpty())
        return localErrorResult(badAppointmentIdText);
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Patch, appointmentsPath + u'/' + id, body), account, password);
}

ApiResult GroupBuyRepository::fetchZelRefundPreview(
    const QString& orderId, int quantity, const QString& account, const QString& password)
{
    const QString id = pathSegment(orderId);
    if (id.isEmpty())
        return localErrorResult(badOrderIdText);
    QueryItems items;
    // A quantity of zero or less means none was chosen and is left out, which makes pathWithQuery
    // return the bare path. Order 88 with quantity 2 ends in
    // "orders/88/refund-preview?quantity=2", with 0 in "orders/88/refund-preview".
    if (quantity > 0)
        items.append({ u"quantity"_s, QString::number(quantity) });
    // The id fills its marker before the query is added, so the percent signs of an encoded query
    // never pass through arg.
    const QString path = pathWithQuery(u"api/open/v1/orders/%1/refund-preview"_s.arg(id), items);
    return sendZelAuthenticated(storePlatformRequest(ApiRequest::Get, path), account, password);
}

ApiResult GroupBuyRepository::createZelRefundVerificationQr(
    const QString& orderId, const QString& account, const QString& password)
{
    const QString id = pathSegment(orderId);
    if (id.isEmpty())
        return localErrorResult(badOrderIdText);
    // The operator named to the platform is the account that signs the request, trimmed.
    const QJsonObject body { { u"operatorAccount"_s, account.trimmed() } };
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Post, u"api/open/v1/orders/%1/refund-verification/qr"_s.arg(id), body),
        account, password);
}

// Asks once for the state of a challenge and returns the answer as it is; repeating the question
// is up to the caller. The order must be given along with the challenge, as the route names both.
ApiResult GroupBuyRepository::pollZelRefundVerification(
    const QString& orderId, const QString& challengeId, const QString& account, const QString& password)
{
    const QString id = pathSegment(orderId);
    const QString challenge = pathSegment(challengeId);
    if (id.isEmpty() || challenge.isEmpty())
        return localErrorResult(u"Zelmart退款验证信息无效"_s);
    // Both ids have to go into one arg call. An order id "A/1" is encoded as "A%2F1", and a
    // second, chained call would put the challenge in place of that "%2".
    const QString path = u"api/open/v1/orders/%1/refund-verification/%2/status"_s.arg(id, challenge);
    return sendZelAuthenticated(storePlatformRequest(ApiRequest::Get, path), account, password);
}

// Sends the refund itself. The preview and the verification are separate calls, and this method
// does not check that they took place; the body comes whole from the caller.
ApiResult GroupBuyRepository::createZelRefund(
    const QString& orderId, const QJsonObject& body, const QString& account, const QString& password)
{
    const QString id = pathSegment(orderId);
    if (id.isEmpty())
        return localErrorResult(badOrderIdText);
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Post, u"api/open/v1/orders/%1/refunds"_s.arg(id), body), account, password);
}

// Lists refunds across orders, with the same optional filters and page limits as the after-sales
// list but without a type.
ApiResult GroupBuyRepository::fetchZelRefunds(const QString& storeId, const QString& keyword, const QString& status,
    int page, int pageSize, const QString& account, const QString& password)
{
    QueryItems items;
    addTrimmed(items, u"storeId"_s, storeId);
    addTrimmed(items, u"keyword"_s, keyword);
    addTrimmed(items, u"status"_s, status);
    addPaging(items, page, pageSize);
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Get, pathWithQuery(u"api/open/v1/refunds"_s, items)), account, password);
}
