// The store platform's calls on one order: its detail, its verify and revoke records, and
// revoking a verify record.
#include "GroupBuyRepository.h"
#include "QueryPath.h"

#include <QJsonObject>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// Takes the keyword as plain text, because pathWithQuery encodes it. Encoding it beforehand would
// do so twice and turn "%20" into "%2520".
ApiRequest keywordRequest(const QString& path, const QString& keyword)
{
    return storePlatformRequest(ApiRequest::Get, pathWithQuery(path, { { u"keyword"_s, keyword } }));
}

} // namespace

ApiResult GroupBuyRepository::fetchZelOrderDetail(
    const QString& orderId, const QString& account, const QString& password)
{
    const QString id = pathSegment(orderId);
    if (id.isEmpty())
        return localErrorResult(u"Zelmart订单号无效"_s);
    // The id is joined on as already encoded text, so its percent signs are not read as markers.
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Get, u"api/open/v1/orders/"_s + id), account, password);
}

ApiResult GroupBuyRepository::fetchZelVerifyRecords(
    const QString& keyword, const QString& account, const QString& password)
{
    const QString trimmed = keyword.trimmed();
    // The keyword is required here, unlike in the paged lists: a blank one is refused before any
    // request is made.
    if (trimmed.isEmpty())
        return localErrorResult(u"Zelmart核销记录查询关键字无效"_s);
    return sendZelAuthenticated(keywordRequest(u"api/open/v1/verify-records"_s, trimmed), account, password);
}

ApiResult GroupBuyRepository::fetchZelVerifyRevokeRecords(
    const QString& keyword, const QString& account, const QString& password)
{
    const QString trimmed = keyword.trimmed();
    if (trimmed.isEmpty())
        return localErrorResult(u"Zelmart撤销流水查询关键字无效"_s);
    return sendZelAuthenticated(keywordRequest(u"api/open/v1/verify-revoke-records"_s, trimmed), account, password);
}

// Takes the id of the verify record, not of the order.
ApiResult GroupBuyRepository::revokeZelVerifyRecord(
    const QString& recordId, int quantity, const QString& reason, const QString& account, const QString& password)
{
    const QString id = pathSegment(recordId);
    if (id.isEmpty())
        return localErrorResult(u"Zelmart核销记录号无效"_s);
    const QString trimmedReason = reason.trimmed();
    // The body is made complete whatever the caller passes: a blank reason is replaced by a fixed
    // text, and the quantity is at least 1, so 0 or -2 revokes one and 3 stays 3.
    const QJsonObject body { { u"operatorAccount"_s, account.trimmed() },
        { u"reason"_s, trimmedReason.isEmpty() ? u"Tillmoro撤销核销"_s : trimmedReason },
        { u"quantity"_s, qMax(quantity, 1) } };
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Post, u"api/open/v1/verify-records/%1/revoke"_s.arg(id), body), account,
        password);
}
