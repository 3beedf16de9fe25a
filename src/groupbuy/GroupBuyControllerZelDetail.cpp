// The store-platform half: one order with its verify and revoke history, and revoking a verification.
#include "GroupBuyController.h"

#include "GroupBuyLogging.h"
#include "GroupBuyRepository.h"
#include "ZelOrderReaders.h"
#include "backend/ApiResultJson.h"
#include "backend/TolerantJson.h"

#include <QJsonDocument>
#include <QScopeGuard>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::array verifyActionsKeys { "verifyActions"_L1, "VerifyActions"_L1 };
constexpr std::array revokeRecordsKeys { "revokeRecords"_L1, "verifyRevokeRecords"_L1, "RevokeRecords"_L1,
    "VerifyRevokeRecords"_L1 };
constexpr std::array orderKeys { "order"_L1, "Order"_L1 };

QString compactObjectText(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void logLookupFailure(const char* what, const QString& key, const ApiResult& result, const QString& fallback)
{
    qCWarning(lcGroupBuy).noquote() << what << "keyword=" << key << "error=" << apiErrorText(result, fallback);
}

} // namespace

void GroupBuyController::setZelSelectedOrderJson(const QString& value)
{
    if (m_zelSelectedOrderJson == value)
        return;
    m_zelSelectedOrderJson = value;
    emit zelSelectedOrderJsonChanged();
}

bool GroupBuyController::fetchZelOrderDetail(const QString& orderId)
{
    setErrorMessage(QString());
    if (!m_zelAuthenticated) {
        setErrorMessage(u"请先登录Zelmart账号"_s);
        return false;
    }
    if (m_zelStoreId.isEmpty()) {
        setErrorMessage(u"请先选择Zelmart查询门店"_s);
        return false;
    }
    if (orderId.trimmed().isEmpty()) {
        setErrorMessage(u"Zelmart订单号无效"_s);
        return false;
    }
    const ApiResult detail = m_repository->fetchZelOrderDetail(orderId, m_zelAccount, m_zelPassword);
    if (!detail.isSuccess()) {
        setErrorMessage(apiErrorText(detail, u"Zelmart订单详情查询失败"_s));
        return false;
    }
    QJsonObject order = detail.data().toObject();
    const QString key = zelOrderLookupKey(order, orderId);

    // Each sub-query fills its own gap; a failed one leaves the detail as far as it is known.
    if (readZelVerifyRecords(order).isEmpty() && !key.isEmpty()) {
        const ApiResult records = m_repository->fetchZelVerifyRecords(key, m_zelAccount, m_zelPassword);
        if (records.isSuccess())
            order.insert("verifyRecords"_L1, recordsArray(records.data()));
        else
            logLookupFailure("ZEL verify records lookup failed:", key, records, u"Zelmart核销记录查询失败"_s);
    }
    if (jsonArrayValue(order, verifyActionsKeys).isEmpty() && jsonArrayValue(order, revokeRecordsKeys).isEmpty()
        && !key.isEmpty()) {
        const ApiResult records = m_repository->fetchZelVerifyRevokeRecords(key, m_zelAccount, m_zelPassword);
        if (records.isSuccess()) {
            const QJsonArray revokes = recordsArray(records.data());
            order.insert("revokeRecords"_L1, revokes);
            order.insert("verifyRevokeRecords"_L1, revokes);
        } else {
            logLookupFailure("ZEL verify revoke records lookup failed:", key, records, u"Zelmart撤销流水查询失败"_s);
        }
    }
    if (jsonArrayValue(order, verifyActionsKeys).isEmpty()) {
        const QJsonArray actions = mergeZelVerifyActions(order);
        if (!actions.isEmpty())
            order.insert("verifyActions"_L1, actions);
    }
    setZelSelectedOrderJson(compactObjectText(normalizeZelOrderVerifyStatus(order)));
    return true;
}

bool GroupBuyController::revokeZelVerifyRecord(const QString& recordId, int quantity, const QString& reason)
{
    // The repository call waits in a local event loop, where a second activation could revoke again.
    if (m_zelRevokeBusy) {
        setErrorMessage(u"Zelmart撤销核销正在提交，请勿重复操作"_s);
        return false;
    }
    setErrorMessage(QString());
    if (!m_zelAuthenticated) {
        setErrorMessage(u"请先登录Zelmart账号"_s);
        return false;
    }
    if (m_zelStoreId.isEmpty()) {
        setErrorMessage(u"请先选择Zelmart门店"_s);
        return false;
    }
    if (recordId.trimmed().isEmpty()) {
        setErrorMessage(u"Zelmart核销记录号无效"_s);
        return false;
    }
    if (quantity <= 0) {
        setErrorMessage(u"撤销数量有误"_s);
        return false;
    }
    m_zelRevokeBusy = true;
    const auto release = qScopeGuard([this] { m_zelRevokeBusy = false; });
    const ApiResult result
        = m_repository->revokeZelVerifyRecord(recordId, quantity, reason, m_zelAccount, m_zelPassword);
    if (!result.isSuccess()) {
        setErrorMessage(
            writeErrorText(result, u"网络中断或超时，Zelmart撤销结果未知：请先在订单详情中核实，再决定是否重新撤销"_s,
                u"Zelmart撤销核销失败"_s));
        return false;
    }
    setActionResultJson(apiResultDataJson(result));
    const QJsonValue order = firstJsonValue(result.data().toObject(), orderKeys);
    if (order.isObject())
        setZelSelectedOrderJson(compactObjectText(order.toObject()));
    return true;
}
