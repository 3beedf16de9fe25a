#pragma once

#include "core/ZelOrderReceiptData.h"

#include <QJsonObject>

// The receipt of one store-platform order: its lines, totals (of the whole order, not per use) and
// numbers. Nothing fails; a missing value gives an empty text or 0.
ZelOrderReceiptData buildZelOrderReceipt(const QJsonObject& order);

// The order of a retail payment message ({"order": …, "payment": …}), with the till's payment
// number, provider, time and operator filled in where the order has none of its own.
QJsonObject buildZelRetailReceipt(const QJsonObject& payment);
