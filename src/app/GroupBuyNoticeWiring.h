#pragma once

#include <QObject>

class GroupBuyController;
class NotificationPipeline;
class TransactionSubscriptionService;

// Hands every verified group-buy coupon to the notification pipeline (those the subscription
// reports from elsewhere and those verified at this station) and every retail payment report.
class GroupBuyNoticeWiring : public QObject {
    Q_OBJECT
public:
    // None of these is owned; all outlive the wiring. The connections are made here.
    GroupBuyNoticeWiring(TransactionSubscriptionService& subscription, GroupBuyController& groupBuy,
        NotificationPipeline& pipeline, QObject* parent = nullptr);
};
