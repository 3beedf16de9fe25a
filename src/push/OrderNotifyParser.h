#pragma once

#include "core/JsonRead.h"

#include <QJsonObject>
#include <QString>

// One payment notice as the payment controller reads it from a push text.
struct OrderNotifyInfo {
    bool valid = false; // an order notice with an order id ≥ 1 and a non-empty status
    qint64 orderId = 0; // 0 when none was found
    QString status; // as sent, untrimmed; numbers as decimal text
    QString paymentMethod; // as sent; empty when none
};

// The first non-empty string (untrimmed) or number (truncated, in decimal) under the keys; empty when none.
QString firstStringValue(const QJsonObject& object, JsonRead::Keys keys);
// The object under "order", else "data", else "payload"; else the message itself. One level only.
QJsonObject unwrapNotifyPayload(const QJsonObject& message);
// Reads an "orderNotify" push text; any other text gives the empty result.
OrderNotifyInfo parseOrderNotifyMessage(const QString& message);
// Whether the notice's status says the payment was made (exact, case-sensitive).
bool isPaidNotifyStatus(const OrderNotifyInfo& info);
