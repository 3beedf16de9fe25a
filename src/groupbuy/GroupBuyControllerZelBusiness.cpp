// The store-platform half: after-sale requests, appointments, refunds of store-platform orders and
// returns of orders taken at the retail counter. Answers are published as the platform sent them.
#include "GroupBuyController.h"

#include "GroupBuyRepository.h"
#include "backend/ApiResultJson.h"

#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString refundInFlightText = u"Zelmart退款正在提交，请勿重复操作"_s;

void insertTrimmedIfAny(QJsonObject& body, const QString& key, const QString& value)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.isEmpty())
        body.insert(key, trimmed);
}

} // namespace

void GroupBuyController::setZelBusinessJson(QString& member, const QString& value)
{
    if (member == value)
        return;
    member = value;
    emit zelBusinessJsonChanged();
}

bool GroupBuyController::publishZelBusinessAnswer(
    const ApiResult& result, const QString& fallback, std::initializer_list<QString*> targets)
{
    if (!result.isSuccess()) {
        setErrorMessage(apiErrorText(result, fallback));
        return false;
    }
    const QString text = apiResultDataJson(result);
    for (QString* target : targets)
        setZelBusinessJson(*target, text);
    return true;
}

void GroupBuyController::setZelRefundInFlight(bool value)
{
    if (m_zelRefundInFlight == value)
        return;
    m_zelRefundInFlight = value;
    emit zelRefundInFlightChanged();
}

bool GroupBuyController::zelRefundRefused()
{
    if (!m_zelRefundInFlight)
        return false;
    setErrorMessage(refundInFlightText);
    return true;
}

bool GroupBuyController::fetchZelAfterSales(
    const QString& keyword, const QString& type, const QString& status, int page, int pageSize)
{
    setErrorMessage(QString());
    const ApiResult result = m_repository->fetchZelAfterSales(
        m_zelStoreId, keyword, type, status, page, pageSize, m_zelAccount, m_zelPassword);
    return publishZelBusinessAnswer(result, u"Zelmart售后申请查询失败"_s, { &m_zelAfterSalesJson });
}

bool GroupBuyController::fetchZelAfterSaleDetail(const QString& requestId)
{
    setErrorMessage(QString());
    const ApiResult result = m_repository->fetchZelAfterSaleDetail(requestId, m_zelAccount, m_zelPassword);
    return publishZelBusinessAnswer(result, u"Zelmart售后详情查询失败"_s, { &m_zelSelectedAfterSaleJson });
}

bool GroupBuyController::updateZelAfterSale(const QString& requestId, const QString& status, const QString& reply)
{
    setErrorMessage(QString());
    const QJsonObject body { { u"operatorAccount"_s, m_zelAccount.trimmed() }, { u"status"_s, status.trimmed() },
        { u"reply"_s, reply.trimmed() } };
    const ApiResult result = m_repository->updateZelAfterSale(requestId, body, m_zelAccount, m_zelPassword);
    return publishZelBusinessAnswer(
        result, u"Zelmart售后处理失败"_s, { &m_zelBusinessActionJson, &m_zelSelectedAfterSaleJson });
}

bool GroupBuyController::fetchZelAppointments(const QString& keyword, const QString& status, const QString& startFrom,
    const QString& startTo, int page, int pageSize)
{
    setErrorMessage(QString());
    const ApiResult result = m_repository->fetchZelAppointments(
        m_zelStoreId, keyword, status, startFrom, startTo, page, pageSize, m_zelAccount, m_zelPassword);
    return publishZelBusinessAnswer(result, u"Zelmart预约查询失败"_s, { &m_zelAppointmentsJson });
}

bool GroupBuyController::fetchZelAppointmentDetail(const QString& appointmentId)
{
    setErrorMessage(QString());
    const ApiResult result = m_repository->fetchZelAppointmentDetail(appointmentId, m_zelAccount, m_zelPassword);
    return publishZelBusinessAnswer(result, u"Zelmart预约详情查询失败"_s, { &m_zelSelectedAppointmentJson });
}

bool GroupBuyController::updateZelAppointment(const QString& appointmentId, const QString& action,
    const QString& startAt, const QString& endAt, const QString& reason)
{
    setErrorMessage(QString());
    QJsonObject body { { u"operatorAccount"_s, m_zelAccount.trimmed() }, { u"action"_s, action.trimmed() } };
    insertTrimmedIfAny(body, u"startAt"_s, startAt);
    insertTrimmedIfAny(body, u"endAt"_s, endAt);
    insertTrimmedIfAny(body, u"reason"_s, reason);
    const ApiResult result = m_repository->updateZelAppointment(appointmentId, body, m_zelAccount, m_zelPassword);
    return publishZelBusinessAnswer(
        result, u"Zelmart预约处理失败"_s, { &m_zelBusinessActionJson, &m_zelSelectedAppointmentJson });
}

bool GroupBuyController::fetchZelRefundPreview(const QString& orderId, int quantity)
{
    setErrorMessage(QString());
    const ApiResult result = m_repository->fetchZelRefundPreview(orderId, quantity, m_zelAccount, m_zelPassword);
    return publishZelBusinessAnswer(result, u"Zelmart退款预览失败"_s, { &m_zelRefundPreviewJson });
}

bool GroupBuyController::createZelRefundVerificationQr(const QString& orderId)
{
    setErrorMessage(QString());
    const ApiResult result = m_repository->createZelRefundVerificationQr(orderId, m_zelAccount, m_zelPassword);
    return publishZelBusinessAnswer(result, u"退款微信验证二维码获取失败"_s, { &m_zelRefundVerificationJson });
}

bool GroupBuyController::pollZelRefundVerification(const QString& orderId, const QString& challengeId)
{
    setErrorMessage(QString());
    const ApiResult result = m_repository->pollZelRefundVerification(orderId, challengeId, m_zelAccount, m_zelPassword);
    return publishZelBusinessAnswer(result, u"退款微信验证状态查询失败"_s, { &m_zelRefundVerificationJson });
}

bool GroupBuyController::createZelRefund(const QString& orderId, int quantity, const QString& amount,
    const QString& reason, bool confirmedDifference, const QString& verificationType, const QString& verificationValue)
{
    setErrorMessage(QString());
    if (zelRefundRefused())
        return false;
    const QString type = verificationType.trimmed().toLower();
    if (quantity < 1 || amount.trimmed().isEmpty()) {
        setErrorMessage(u"请选择退款数量并确认退款金额"_s);
        return false;
    }
    QJsonObject verification { { u"type"_s, type } };
    // The password goes as typed: a trailing blank may be part of it.
    verification.insert(type == u"wechat_qr"_s ? u"challengeId"_s : u"password"_s, verificationValue);
    const QString trimmedReason = reason.trimmed();
    const QJsonObject body { { u"operatorAccount"_s, m_zelAccount.trimmed() }, { u"quantity"_s, quantity },
        { u"amount"_s, amount.trimmed() }, { u"reason"_s, trimmedReason.isEmpty() ? u"客户协商退款"_s : trimmedReason },
        { u"confirmedDifference"_s, confirmedDifference }, { u"verification"_s, verification } };
    setZelRefundInFlight(true);
    const ApiResult result = m_repository->createZelRefund(orderId, body, m_zelAccount, m_zelPassword);
    setZelRefundInFlight(false);
    return publishZelBusinessAnswer(result, u"Zelmart退款失败"_s, { &m_zelBusinessActionJson });
}

bool GroupBuyController::fetchZelRefunds(const QString& keyword, const QString& status, int page, int pageSize)
{
    setErrorMessage(QString());
    const ApiResult result
        = m_repository->fetchZelRefunds(m_zelStoreId, keyword, status, page, pageSize, m_zelAccount, m_zelPassword);
    return publishZelBusinessAnswer(result, u"Zelmart退款记录查询失败"_s, { &m_zelRefundsJson });
}

bool GroupBuyController::refundZelRetailOrder(
    const QString& orderId, const QString& itemsJson, const QString& amountCents, const QString& reason)
{
    setErrorMessage(QString());
    if (zelRefundRefused())
        return false;
    const QString trimmedReason = reason.trimmed();
    QJsonObject body { { u"operatorAccount"_s, m_zelAccount.trimmed() },
        { u"reason"_s, trimmedReason.isEmpty() ? u"Zelmart线下退货"_s : trimmedReason } };
    const QJsonArray items = QJsonDocument::fromJson(itemsJson.toUtf8()).array();
    if (!items.isEmpty())
        body.insert("items"_L1, items);
    bool parsed = false;
    const qint64 cents = amountCents.trimmed().toLongLong(&parsed, 10);
    // Anything but whole cents of 0 or more is left out, and the platform refunds what it computes.
    if (parsed && cents >= 0)
        body.insert("amountCents"_L1, cents);
    setZelRefundInFlight(true);
    const ApiResult result = m_repository->refundZelRetailOrder(orderId, body, m_zelAccount, m_zelPassword);
    setZelRefundInFlight(false);
    return publishZelBusinessAnswer(result, u"Zelmart线下退货失败"_s, { &m_zelBusinessActionJson });
}
