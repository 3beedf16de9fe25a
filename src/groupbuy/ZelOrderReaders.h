#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Readers of one store-platform order object, shared by the order screens, the receipt and the
// export. Keys are searched through nested objects as the tolerant readers do; nothing fails.

// The order number: orderNo, OrderNo, id, Id; empty when none. A whole number keeps every digit.
QString zelOrderNo(const QJsonObject& order);
// The order's items (an array, or an array held as JSON text); empty when none.
QJsonArray readZelOrderItems(const QJsonObject& order);
// The display name of an order or an item: its own display name, else "name（spec）", else the name.
QString zelProductDisplayName(const QJsonObject& orderOrItem);
// The order's own summary text, else "name x quantity" of its named items joined by "；", else its
// product name.
QString zelItemSummaryText(const QJsonObject& order);
// The order's verify actions as given; else its verify records then its revoke records, each brought
// to the common action shape. Empty when the order has none.
QJsonArray mergeZelVerifyActions(const QJsonObject& order);
// Orders that are shipped, sent as codes or rung up at the till have nothing to verify.
bool zelOrderNeedsNoVerification(const QJsonObject& order);
// The order with verifyStatus "none" and verifyStatusText "无需核销" when it has nothing to verify,
// whatever it carried; otherwise unchanged.
QJsonObject normalizeZelOrderVerifyStatus(QJsonObject order);
// The number the order's verify and revoke records are looked up by: its own or its payment's
// number, else the trimmed id the caller opened it with.
QString zelOrderLookupKey(const QJsonObject& order, const QString& orderId);
// One verify record, or one revoke record, in the common action shape; every own key is kept.
QJsonObject normalizeZelVerifyAction(const QJsonObject& record);
QJsonObject normalizeZelRevokeAction(const QJsonObject& record);

// The verify records and the revoke records of an order; revoke records nested in the verify
// records count when the order has none of its own.
QJsonArray readZelVerifyRecords(const QJsonObject& order);
QJsonArray readZelRevokeRecords(const QJsonObject& order);
