#pragma once

#include <QJsonArray>
#include <QString>

// A rights-card identity as it is sent: a mobile number, or a card code.
struct ZelRightsIdentity {
    QString value;
    bool isCode = false;
};

// A whole mobile number ("1" and ten digits) is a number; a scanned code holding one between
// non-digits gives that number; any other scanned code is a card code, any other typed text a number.
ZelRightsIdentity parseZelRightsIdentity(const QString& identity, bool scannedCode);

// The items of an itemsJson text as quote and pay send them: objects with a product id only, each
// {"productId", "specId" when there is one, "quantity" at least 1}, in the given order.
QJsonArray normalizeZelRetailItems(const QString& itemsJson);

// "quick-" or "purchase-" with the UTC time to the millisecond and the first 12 characters of a UUID.
QString generatedZelInventoryRequestId(const QString& prefix);
