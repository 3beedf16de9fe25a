/*
 * Wires three signals to the notification pipeline in its constructor and keeps no state: coupon
 * notices from the subscription, coupons verified at this station and retail payment updates each
 * reach a pipeline slot of their own.
 */
#include "GroupBuyNoticeWiring.h"

#include "NotificationPipeline.h"
#include "groupbuy/GroupBuyController.h"
#include "push/TransactionSubscriptionService.h"

GroupBuyNoticeWiring::GroupBuyNoticeWiring(TransactionSubscriptionService& subscription, GroupBuyController& groupBuy,
    NotificationPipeline& pipeline, QObject* parent)
    : QObject(parent)
{
    connect(&subscription, &TransactionSubscriptionService::groupBuyNotified, &pipeline,
        &NotificationPipeline::handleSubscriptionGroupBuyNotice);
    connect(&groupBuy, &GroupBuyController::couponUsed, &pipeline, &NotificationPipeline::handleCouponUsed);
    connect(&groupBuy, &GroupBuyController::zelRetailPaymentUpdated, &pipeline,
        &NotificationPipeline::printZelRetailReceipt);
}
