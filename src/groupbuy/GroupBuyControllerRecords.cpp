#include "GroupBuyController.h"

#include "GroupBuyLogging.h"
#include "GroupBuyReceipts.h"
#include "GroupBuyRefundRules.h"
#include "GroupBuyRepository.h"
#include "backend/ApiResultJson.h"
#include "printing/PrintService.h"
#include "printing/ReceiptComposer.h"

#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

QString GroupBuyController::groupOrderStatusText(const QVariantMap& order) const
{
    return groupRecordStatusText(QJsonObject::fromVariantMap(order));
}

QString GroupBuyController::groupRefundUnavailableReason(const QVariantMap& order) const
{
    return ::groupRefundUnavailableReason(QJsonObject::fromVariantMap(order), m_clock->now());
}

double GroupBuyController::groupRefundableAmount(const QVariantMap& order) const
{
    return ::groupRefundableAmount(QJsonObject::fromVariantMap(order));
}

QString GroupBuyController::validateGroupRefund(
    const QVariantMap& order, const QString& amount, const QString& desc) const
{
    return ::validateGroupRefund(QJsonObject::fromVariantMap(order), amount, desc, m_clock->now());
}

bool GroupBuyController::refund(const QVariantMap& order, const QString& amount, const QString& desc)
{
    const QJsonObject record = QJsonObject::fromVariantMap(order);
    setErrorMessage(::validateGroupRefund(record, amount, desc, m_clock->now()));
    if (!m_errorMessage.isEmpty())
        return false;
    // The repository call waits in a local event loop, where the page can submit again.
    if (m_refundBusy) {
        setErrorMessage(u"团购退款正在提交，请勿重复操作"_s);
        return false;
    }
    const RefundBusyGuard guard(m_refundBusy);
    setActionResultJson(QString());
    const qint64 id = groupRecordUseRecordId(record).value_or(0);
    const QString trimmedAmount = amount.trimmed();
    qCInfo(lcGroupBuy).noquote() << "Group-buy refund submitting: recordId=" + QString::number(id) + " amountYuan=\""
            + trimmedAmount + '"';
    const ApiResult result = m_repository->refund(quint64(id), trimmedAmount.toDouble(), desc);
    if (!result.isSuccess()) {
        setErrorMessage(writeErrorText(result,
            u"网络中断或超时，退款结果未知：请先刷新核销记录核实是否已退款，再决定是否重新退款"_s,
            u"团购退款失败，请刷新订单确认退款状态"_s));
        qCWarning(lcGroupBuy).noquote() << "Group-buy refund failed: recordId=" + QString::number(id)
                + " error=" + m_errorMessage;
        return false;
    }
    setActionResultJson(apiResultDataJson(result));
    setErrorMessage(QString());
    qCInfo(lcGroupBuy).noquote() << "Group-buy refund request succeeded: recordId=" + QString::number(id);
    return true;
}

bool GroupBuyController::revoke(qlonglong useRecordId)
{
    setErrorMessage(QString());
    // An id the page could not carry exactly in a number is refused rather than sent altered.
    if (useRecordId <= 0 || useRecordId > maxExactJsonInteger) {
        setErrorMessage(u"核销记录号无效"_s);
        return false;
    }
    return finishRevoke(m_repository->revoke(quint64(useRecordId)),
        u"网络中断或超时，撤销结果未知：请先刷新核销记录核实，再决定是否重新撤销"_s, u"团购券撤销失败"_s);
}

bool GroupBuyController::revokeExternal(qlonglong useRecordId)
{
    setErrorMessage(QString());
    if (useRecordId <= 0 || useRecordId > maxExactJsonInteger) {
        setErrorMessage(u"核销记录号无效"_s);
        return false;
    }
    return finishRevoke(m_repository->revokeExternal(quint64(useRecordId)),
        u"网络中断或超时，外部退款标记结果未知：请先刷新核销记录核实，再决定是否重新标记"_s, u"团购外部退款标记失败"_s);
}

bool GroupBuyController::finishRevoke(const ApiResult& result, const QString& lostText, const QString& fallback)
{
    if (!result.isSuccess()) {
        setErrorMessage(writeErrorText(result, lostText, fallback));
        return false;
    }
    setActionResultJson(apiResultDataJson(result));
    return true;
}

bool GroupBuyController::printOrderReceipt(const QVariant& order)
{
    setErrorMessage(QString());
    if (!m_printService) {
        setErrorMessage(u"打印服务不可用"_s);
        return false;
    }
    QJsonDocument document = QJsonDocument::fromVariant(order);
    // A record from QML arrives as a script value, which converts to the map C++ hands in.
    if (!document.isObject() && order.metaType() != QMetaType::fromType<QString>()) {
        const QVariantMap map = order.toMap();
        if (!map.isEmpty())
            document = QJsonDocument(QJsonObject::fromVariantMap(map));
    }
    if (!document.isObject()) {
        setErrorMessage(u"团购订单数据无效"_s);
        return false;
    }
    const GroupBuyReceiptData data = buildGroupBuyReceipt(document.object());
    if (data.orderIds.isEmpty()) {
        setErrorMessage(u"无法识别团购订单号"_s);
        return false;
    }
    ReceiptOptions options = m_receiptOptions;
    options.forcePrint = true;
    if (options.merchantCopy)
        options.customerCopy = false;
    if (!m_printService->print(composeGroupBuyReceiptScript(data, options))) {
        setErrorMessage(u"团购小票打印失败"_s);
        return false;
    }
    return true;
}
