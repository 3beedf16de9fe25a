#pragma once

#include <QJsonObject>
#include <QString>

// One store-platform push event, read once where the pipeline takes it.
struct ZelPushEvent {
    QString eventId;
    QString type;
    QJsonObject payload;

    QString dedupKey; // trimmed; empty when nothing names the event
    bool reversal = false; // a refund, revocation, cancellation or failure
    bool verify = false; // a coupon verified
    bool paid = false; // an order paid that needs no verification
    QString speechText; // what a verified coupon or a paid order is announced with
    QString orderNo;
    bool offlineRetail = false; // a sale of the platform's offline retail checkout
};

ZelPushEvent readZelPushEvent(const QString& eventId, const QString& type, const QJsonObject& payload);
