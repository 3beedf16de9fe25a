// The store-platform half: the order lists of the current store, page by page, with their summary.
#include "GroupBuyController.h"

#include "GroupBuyLogging.h"
#include "GroupBuyRepository.h"
#include "ZelOrderReaders.h"
#include "ZelOrderRecords.h"
#include "backend/ApiResultJson.h"
#include "backend/TolerantJson.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QSet>

#include <array>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString busyAnswerText = u"请求正在处理中，请稍后再试"_s;
constexpr std::array summaryKeys { "summary"_L1, "Summary"_L1 };

// A paging number of the answer: a JSON number with a whole value in the 32-bit range.
std::optional<int> wholeNumber(const QJsonObject& data, QLatin1StringView key)
{
    const QJsonValue value = data.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

QString compactText(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

QJsonObject GroupBuyController::buildZelOrdersFilters(const QString& status, const QString& payStatus,
    const QString& verifyStatus, const QString& deliveryMode, const QString& deliveryStatus,
    const QString& shippingMethod, const QString& afterSaleStatus, const QString& phone)
{
    QJsonObject filters;
    const std::array<std::pair<QLatin1StringView, const QString*>, 8> values { {
        { "status"_L1, &status },
        { "payStatus"_L1, &payStatus },
        { "verifyStatus"_L1, &verifyStatus },
        { "deliveryMode"_L1, &deliveryMode },
        { "deliveryStatus"_L1, &deliveryStatus },
        { "shippingMethod"_L1, &shippingMethod },
        { "afterSaleStatus"_L1, &afterSaleStatus },
        { "phone"_L1, &phone },
    } };
    for (const auto& [key, value] : values) {
        const QString trimmed = value->trimmed();
        if (!trimmed.isEmpty())
            filters.insert(key, trimmed);
    }
    return filters;
}

GroupBuyController::ZelOrdersLoadRequest GroupBuyController::zelOrdersRequest(const QString& stime,
    const QString& etime, const QString& keyword, const QJsonObject& filters, int page, bool append) const
{
    ZelOrdersLoadRequest request;
    request.stime = stime;
    request.etime = etime;
    request.keyword = keyword;
    request.filters = filters;
    request.page = page;
    request.append = append;
    request.storeId = m_zelStoreId;
    request.account = m_zelAccount;
    request.password = m_zelPassword;
    return request;
}

GroupBuyController::ZelOrdersLoadRequest GroupBuyController::zelOrdersRerunOrNew(
    const QString& stime, const QString& etime, const QString& keyword) const
{
    // Blank arguments while a page is shown repeat what is shown, so a refresh keeps its filters.
    if (stime.trimmed().isEmpty() && etime.trimmed().isEmpty() && keyword.trimmed().isEmpty() && m_zelOrderPage > 0)
        return zelOrdersRequest(m_zelLastStime, m_zelLastEtime, m_zelLastKeyword, m_zelLastFilters, 1, false);
    return zelOrdersRequest(stime, etime, keyword, QJsonObject(), 1, false);
}

bool GroupBuyController::fetchZelOrders(const QString& stime, const QString& etime, const QString& keyword)
{
    return loadZelOrders(zelOrdersRerunOrNew(stime, etime, keyword));
}

bool GroupBuyController::fetchZelOrdersAsync(const QString& stime, const QString& etime, const QString& keyword)
{
    return loadZelOrdersAsync(zelOrdersRerunOrNew(stime, etime, keyword));
}

bool GroupBuyController::fetchZelOrdersFiltered(const QString& stime, const QString& etime, const QString& keyword,
    const QString& status, const QString& payStatus, const QString& verifyStatus, const QString& deliveryMode,
    const QString& deliveryStatus, const QString& shippingMethod, const QString& afterSaleStatus, const QString& phone)
{
    return loadZelOrders(zelOrdersRequest(stime, etime, keyword,
        buildZelOrdersFilters(
            status, payStatus, verifyStatus, deliveryMode, deliveryStatus, shippingMethod, afterSaleStatus, phone),
        1, false));
}

bool GroupBuyController::fetchZelOrdersFilteredAsync(const QString& stime, const QString& etime, const QString& keyword,
    const QString& status, const QString& payStatus, const QString& verifyStatus, const QString& deliveryMode,
    const QString& deliveryStatus, const QString& shippingMethod, const QString& afterSaleStatus, const QString& phone)
{
    return loadZelOrdersAsync(zelOrdersRequest(stime, etime, keyword,
        buildZelOrdersFilters(
            status, payStatus, verifyStatus, deliveryMode, deliveryStatus, shippingMethod, afterSaleStatus, phone),
        1, false));
}

bool GroupBuyController::fetchMoreZelOrders()
{
    if (!m_zelOrderHasMore)
        return true;
    return loadZelOrders(
        zelOrdersRequest(m_zelLastStime, m_zelLastEtime, m_zelLastKeyword, m_zelLastFilters, m_zelOrderPage + 1, true));
}

bool GroupBuyController::fetchMoreZelOrdersAsync()
{
    if (!m_zelOrderHasMore)
        return true;
    return loadZelOrdersAsync(
        zelOrdersRequest(m_zelLastStime, m_zelLastEtime, m_zelLastKeyword, m_zelLastFilters, m_zelOrderPage + 1, true));
}

bool GroupBuyController::zelOrdersLoadRefused()
{
    setErrorMessage(QString());
    setLastExportPath(QString());
    const QString reason = !m_zelAuthenticated ? u"请先登录Zelmart账号"_s
        : m_zelStoreId.isEmpty()               ? u"请先选择Zelmart查询门店"_s
                                               : QString();
    if (reason.isEmpty())
        return false;
    m_zelOrderPage = 0;
    m_zelOrderTotal = 0;
    m_zelOrderHasMore = false;
    setZelHistoryJson(u"[]"_s);
    setErrorMessage(reason);
    return true;
}

bool GroupBuyController::loadZelOrders(const ZelOrdersLoadRequest& request)
{
    if (m_zelOrdersLoading) {
        qCInfo(lcGroupBuy) << "ZEL order refresh skipped because previous refresh is still active";
        return true;
    }
    if (zelOrdersLoadRefused())
        return false;
    m_zelOrdersLoading = true;
    bool applied = false;
    {
        const auto clearFlag = qScopeGuard([this] { m_zelOrdersLoading = false; });
        const ApiResult result = m_repository->fetchZelOrders(request.stime, request.etime, request.keyword,
            request.storeId, request.account, request.password, request.filters, request.page, m_zelOrdersPageSize);
        applied = applyZelOrdersPage(result, request);
    }
    // An asynchronous request made while this one waited would otherwise wait for an asynchronous
    // completion that never comes, and the list's loading indicator would never end.
    if (m_queuedZelOrdersRequest) {
        const ZelOrdersLoadRequest next = *std::exchange(m_queuedZelOrdersRequest, std::nullopt);
        startZelOrdersLoad(next);
    }
    return applied;
}

bool GroupBuyController::loadZelOrdersAsync(const ZelOrdersLoadRequest& request)
{
    if (m_zelOrdersLoading) {
        // The latest new query waits for the running one; another page of a list about to be
        // replaced is of no use.
        if (!request.append)
            m_queuedZelOrdersRequest = request;
        return true;
    }
    if (zelOrdersLoadRefused())
        return false;
    startZelOrdersLoad(request);
    return true;
}

void GroupBuyController::startZelOrdersLoad(const ZelOrdersLoadRequest& request)
{
    if (!m_zelOrdersLoading) {
        m_zelOrdersLoading = true;
        emit zelOrdersLoadingChanged();
    }
    m_repository->fetchZelOrdersAsync(request.stime, request.etime, request.keyword, request.storeId, request.account,
        request.password, request.filters, request.page, m_zelOrdersPageSize, this,
        [this, request](ApiResult result) { completeZelOrdersLoad(request, result); });
}

void GroupBuyController::completeZelOrdersLoad(const ZelOrdersLoadRequest& request, const ApiResult& result)
{
    if (m_queuedZelOrdersRequest) {
        const ZelOrdersLoadRequest next = *std::exchange(m_queuedZelOrdersRequest, std::nullopt);
        startZelOrdersLoad(next);
        return;
    }
    bool success = true;
    // A page for a store or account that is no longer selected is dropped, not an error.
    if (request.storeId == m_zelStoreId && request.account == m_zelAccount)
        success = applyZelOrdersPage(result, request);
    m_zelOrdersLoading = false;
    emit zelOrdersLoadingChanged();
    emit zelOrdersLoadFinished(success);
}

bool GroupBuyController::applyZelOrdersPage(const ApiResult& result, const ZelOrdersLoadRequest& request)
{
    if (!result.isSuccess()) {
        // The transport refuses while another request of the client runs; the list stays as it is.
        if (result.networkError == busyAnswerText) {
            qCInfo(lcGroupBuy) << "ZEL order refresh ignored HTTP busy result";
            return true;
        }
        setErrorMessage(apiErrorText(result, u"Zelmart订单查询失败"_s));
        return false;
    }
    const QJsonValue data = result.data();
    const QJsonArray received = recordsArray(data);
    // The held orders were normalised when their own page arrived, and normalising only reads
    // members it never writes: load more normalises the new page alone.
    QJsonArray list = request.append ? recordsArrayFromJsonText(m_zelHistoryJson) : QJsonArray();
    QSet<QString> seen;
    for (const QJsonValue& held : std::as_const(list)) {
        if (!held.isObject())
            continue;
        if (const QString key = zelOrderListKey(held.toObject()); !key.isEmpty())
            seen.insert(key);
    }
    for (const QJsonValue& element : received) {
        if (!element.isObject())
            continue;
        const QJsonObject order = normalizeZelOrderVerifyStatus(element.toObject());
        const QString key = zelOrderListKey(order);
        if (!key.isEmpty()) {
            if (seen.contains(key))
                continue;
            seen.insert(key);
        }
        list.append(order);
    }

    const int requestedPage = qMax(request.page, 1);
    const int listSize = int(list.size());
    int page = requestedPage;
    int total = listSize;
    bool hasMore = false;
    QString summary = u"{}"_s;
    if (data.isObject()) {
        const QJsonObject pageData = data.toObject();
        page = qMax(wholeNumber(pageData, "page"_L1).value_or(requestedPage), 1);
        const int pageSize = qMax(wholeNumber(pageData, "pageSize"_L1).value_or(m_zelOrdersPageSize), 1);
        total = qMax(wholeNumber(pageData, "total"_L1).value_or(listSize), listSize);
        const QJsonValue more = pageData.value("hasMore"_L1);
        hasMore = more.isBool() ? more.toBool() : qint64(page) * pageSize < total;
        if (const QJsonValue value = firstJsonValue(pageData, summaryKeys); value.isObject())
            summary = compactText(value.toObject());
    } else {
        hasMore = qint64(page) * m_zelOrdersPageSize < total;
    }

    setZelSummaryJson(summary);
    const bool pagingChanged = page != m_zelOrderPage || total != m_zelOrderTotal || hasMore != m_zelOrderHasMore;
    m_zelLastStime = request.stime;
    m_zelLastEtime = request.etime;
    m_zelLastKeyword = request.keyword;
    m_zelLastFilters = request.filters;
    m_zelOrderPage = page;
    m_zelOrderTotal = total;
    m_zelOrderHasMore = hasMore;
    const QString text = compactJsonArrayText(list);
    if (text != m_zelHistoryJson) {
        m_zelHistoryJson = text;
        emit zelHistoryJsonChanged();
    } else if (pagingChanged) {
        emit zelHistoryJsonChanged();
    }
    qCInfo(lcGroupBuy).noquote() << "ZEL orders fetched:" << received.size() << "page=" << page
                                 << "loaded=" << list.size() << "total=" << total;
    return true;
}

void GroupBuyController::setZelHistoryJson(const QString& value)
{
    if (m_zelHistoryJson == value)
        return;
    m_zelHistoryJson = value;
    emit zelHistoryJsonChanged();
}

void GroupBuyController::setZelSummaryJson(const QString& value)
{
    if (m_zelSummaryJson == value)
        return;
    m_zelSummaryJson = value;
    emit zelHistoryJsonChanged();
}
