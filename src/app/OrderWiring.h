#pragma once

#include "push/PaymentNotice.h"

#include <QObject>

#include <functional>

class GroupBuyController;
class LoginController;
class NotificationPipeline;
class OrderController;
class PrintService;
class SettingsStore;

// Joins the order controller to the rest of the station: its print service and receipt options
// follow the saved settings and the store name, and a successful refund prints its receipt.
class OrderWiring : public QObject {
    Q_OBJECT
public:
    // None of these is owned; all outlive the wiring. printService gives the container's current one.
    // The connections are made here.
    OrderWiring(OrderController& orders, NotificationPipeline& pipeline, SettingsStore& settingsStore,
        LoginController& login, std::function<PrintService*()> printService, QObject* parent = nullptr);

    // The container's current print service and the options from the saved settings; run again
    // right after every rebuild of the print service, so the controller never holds a dead one.
    void applyPrintSettings();
    // The group-buy controller gets the same print service and receipt options; not owned, may stay null.
    void setGroupBuyController(GroupBuyController* groupBuy) { m_groupBuy = groupBuy; }
    void applyReceiptOptions();
    void printManualRefundReceipt();

    // The order a refund receipt describes: the selected order when it is the refunded one, else the
    // record the refund was checked against.
    static PaymentNotice refundReceiptOrder(
        const PaymentNotice& selectedOrder, const PaymentNotice& checkedOrder, qint64 refundedOrderId);

private:
    OrderController& m_orders;
    NotificationPipeline& m_pipeline;
    SettingsStore& m_settingsStore;
    LoginController& m_login;
    std::function<PrintService*()> m_printService;
    GroupBuyController* m_groupBuy = nullptr;
};
