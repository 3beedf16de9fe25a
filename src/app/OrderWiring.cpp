/*
 * Hands the current print service and receipt options to the order controller and, once one is
 * set, the group-buy controller, and turns a refund result into a receipt. The options are rebuilt
 * from the saved settings and the login's store name. A refund starts from the order controller's
 * changed result text, goes through the choice of the order to describe and ends in the pipeline.
 */
#include "OrderWiring.h"

#include "NotificationPipeline.h"
#include "backend/LoginController.h"
#include "core/JsonRead.h"
#include "groupbuy/GroupBuyController.h"
#include "orders/OrderController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"

#include <QDebug>

#include <utility>

OrderWiring::OrderWiring(OrderController& orders, NotificationPipeline& pipeline, SettingsStore& settingsStore,
    LoginController& login, std::function<PrintService*()> printService, QObject* parent)
    : QObject(parent)
    , m_orders(orders)
    , m_pipeline(pipeline)
    , m_settingsStore(settingsStore)
    , m_login(login)
    , m_printService(std::move(printService))
{
    connect(&login, &LoginController::storeNameChanged, this, &OrderWiring::applyReceiptOptions);
    connect(&orders, &OrderController::refundResultJsonChanged, this, &OrderWiring::printManualRefundReceipt);
}

void OrderWiring::applyPrintSettings()
{
    PrintService* printService = m_printService ? m_printService() : nullptr;
    m_orders.setPrintService(printService);
    if (m_groupBuy)
        m_groupBuy->setPrintService(printService);
    applyReceiptOptions();
}

void OrderWiring::applyReceiptOptions()
{
    const ReceiptOptions options = makeReceiptOptions(m_settingsStore.load(defaultSettings()), m_login.storeName());
    m_orders.setReceiptOptions(options);
    // Setting the group-buy controller sends it nothing by itself, so it gets its options here at
    // the next call.
    if (m_groupBuy)
        m_groupBuy->setReceiptOptions(options);
}

PaymentNotice OrderWiring::refundReceiptOrder(
    const PaymentNotice& selectedOrder, const PaymentNotice& checkedOrder, qint64 refundedOrderId)
{
    // An id of 0 or below names no refunded order, so the selection stands. With 42 selected, a
    // refund of 42 returns the selection and one of 57 the checked record.
    if (refundedOrderId <= 0 || selectedOrder.orderId == refundedOrderId)
        return selectedOrder;
    return checkedOrder;
}

void OrderWiring::printManualRefundReceipt()
{
    const QString refundJson = m_orders.refundResultJson();
    // The signal tells only that the text changed; blank text holds no result to print.
    if (refundJson.trimmed().isEmpty())
        return;
    const qint64 orderId = m_orders.refundCheckedOrderId();
    const auto read = [](const QJsonObject& json) { return readPaymentNotice(json, NoticeRefundFields::Always); };
    const PaymentNotice order = refundReceiptOrder(
        read(JsonRead::jsonObjectFromText(m_orders.selectedOrderJson())), read(m_orders.refundCheckedOrder()), orderId);
    if (order.json.isEmpty()) {
        qWarning().noquote() << "Manual refund print skipped because selected order is empty.";
        return;
    }
    m_pipeline.printRefundReceipt(
        orderId, order, read(JsonRead::jsonObjectFromText(refundJson)), QStringLiteral("manual-refund"));
}
