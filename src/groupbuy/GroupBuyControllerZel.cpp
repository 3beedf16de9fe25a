#include "GroupBuyController.h"

#include "GroupBuyRepository.h"
#include "backend/ApiResultJson.h"

#include <QJsonDocument>
#include <QSet>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

// The store-platform half: what the coupon half reads of the store-platform session, and the
// orders page load with its completion.

void GroupBuyController::startZelOrdersLoad(const ZelOrdersLoadRequest& request)
{
    if (!m_zelOrdersLoading) {
        m_zelOrdersLoading = true;
        emit zelOrdersLoadingChanged();
    }
    QUrlQuery query;
    query.addQueryItem(u"startTime"_s, request.startTime);
    query.addQueryItem(u"endTime"_s, request.endTime);
    query.addQueryItem(u"keyword"_s, request.keyword);
    for (auto it = request.filters.constBegin(); it != request.filters.constEnd(); ++it)
        query.addQueryItem(it.key(), it.value().toVariant().toString());
    query.addQueryItem(u"page"_s, QString::number(request.page));
    query.addQueryItem(u"pageSize"_s, QString::number(m_zelOrdersPageSize));
    query.addQueryItem(u"storeId"_s, request.storeId);
    ApiRequest apiRequest;
    apiRequest.path = u"api/open/v1/orders?"_s + query.toString(QUrl::FullyEncoded);
    m_repository->sendZelAuthenticatedAsync(apiRequest, request.account, request.password, this,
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
        if (result.networkError == u"请求正在处理中，请稍后再试"_s)
            return true;
        setErrorMessage(apiErrorText(result, u"Zelmart订单查询失败"_s));
        return false;
    }
    QJsonArray orders = request.append ? recordsArrayFromJsonText(m_zelHistoryJson) : QJsonArray();
    QSet<QString> known;
    for (const QJsonValue& order : std::as_const(orders))
        known.insert(QString::fromUtf8(QJsonDocument(order.toObject()).toJson(QJsonDocument::Compact)));
    const QJsonArray page = recordsArray(result.data());
    for (const QJsonValue& order : page) {
        const QString text = QString::fromUtf8(QJsonDocument(order.toObject()).toJson(QJsonDocument::Compact));
        if (!known.contains(text)) {
            known.insert(text);
            orders.append(order);
        }
    }
    const QString text = compactJsonArrayText(orders);
    if (text != m_zelHistoryJson) {
        m_zelHistoryJson = text;
        emit zelHistoryJsonChanged();
    }
    return true;
}
