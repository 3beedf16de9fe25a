/*
 * Reads one order object under the several spellings its keys may have, and brings its verify and
 * revoke records to one action shape. Each reader takes a key list, lets the tolerant JSON helpers
 * find the value, and returns empty text or an empty array when there is none. The readers keep no
 * state and build on each other: the item summary uses the item list and the display name, and the
 * merged actions use the two record readers and the two normalizers. Objects are changed as
 * copies, so the caller's order stays as it was.
 */
#include "ZelOrderReaders.h"

#include "ExactJsonText.h"
#include "backend/TolerantJson.h"

#include <QJsonDocument>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::array orderNoKeys { "orderNo"_L1, "OrderNo"_L1, "id"_L1, "Id"_L1 };
constexpr std::array itemsKeys { "items"_L1, "Items"_L1 };
constexpr std::array displayNameKeys { "productDisplayName"_L1, "ProductDisplayName"_L1 };
constexpr std::array productNameKeys { "productName"_L1, "ProductName"_L1 };
constexpr std::array specNameKeys { "specName"_L1, "SpecName"_L1 };
constexpr std::array summaryKeys { "itemSummaryText"_L1, "ItemSummaryText"_L1 };
constexpr std::array summaryFallbackKeys { "productDisplayName"_L1, "ProductDisplayName"_L1, "productName"_L1,
    "ProductName"_L1 };
constexpr std::array quantityKeys { "quantity"_L1, "Quantity"_L1 };
constexpr std::array verifyActionsKeys { "verifyActions"_L1, "VerifyActions"_L1 };
constexpr std::array verifyRecordsKeys { "verifyRecords"_L1, "VerifyRecords"_L1 };
constexpr std::array revokeRecordsKeys { "revokeRecords"_L1, "verifyRevokeRecords"_L1, "RevokeRecords"_L1,
    "VerifyRevokeRecords"_L1 };
constexpr std::array actionTypeKeys { "actionType"_L1, "ActionType"_L1 };
constexpr std::array actionNoKeys { "actionNo"_L1, "ActionNo"_L1 };
constexpr std::array verifyNoKeys { "verifyNo"_L1, "VerifyNo"_L1 };
constexpr std::array revokeNoKeys { "revokeNo"_L1, "RevokeNo"_L1 };
constexpr std::array verifiedQuantityKeys { "verifiedQuantity"_L1, "VerifiedQuantity"_L1 };
constexpr std::array verifiedAmountKeys { "verifiedAmount"_L1, "VerifiedAmount"_L1 };
constexpr std::array actionTimeKeys { "actionTimeText"_L1 };
constexpr std::array verifiedAtKeys { "verifiedAtText"_L1, "VerifiedAtText"_L1 };
constexpr std::array revokedAtKeys { "revokedAtText"_L1, "RevokedAtText"_L1 };
constexpr std::array statusKeys { "status"_L1, "Status"_L1 };
constexpr std::array statusTextKeys { "statusText"_L1, "StatusText"_L1 };
constexpr std::array deliveryModeKeys { "deliveryMode"_L1, "DeliveryMode"_L1 };
constexpr std::array entryTypeKeys { "entryType"_L1, "EntryType"_L1 };
constexpr std::array orderTypeKeys { "orderType"_L1, "OrderType"_L1 };
constexpr std::array modeTextKeys { "deliveryModeText"_L1, "serviceModeText"_L1, "orderTypeText"_L1 };
constexpr std::array lookupKeys { "orderNo"_L1, "OrderNo"_L1, "id"_L1, "Id"_L1, "payOrderNo"_L1, "tillmoroOrderNo"_L1,
    "thirdPartyPaymentOrderNo"_L1, "thirdPartyOrderNo"_L1 };

// For texts that are shown or compared. Order numbers and lookup keys go through
// jsonValueExactText instead, since a long whole number has to keep its digits there.
QString textOf(const QJsonObject& object, JsonRead::Keys keys)
{
    return jsonValueText(firstJsonValue(object, keys));
}

// Sets the key from the first text of the source keys unless the object already has one.
void fillText(QJsonObject& action, QLatin1StringView key, JsonRead::Keys ownKeys, JsonRead::Keys sourceKeys)
{
    // A value under either spelling counts as the action's own, so a given number or time is not
    // overwritten.
    if (!textOf(action, ownKeys).isEmpty())
        return;
    const QString text = textOf(action, sourceKeys);
    if (!text.isEmpty())
        action.insert(key, text);
}

} // namespace

// Works on a copy, so keys without a counterpart in the action shape survive. A type the record
// already has is kept; "verify" is put in when there is none.
QJsonObject normalizeZelVerifyAction(const QJsonObject& record)
{
    QJsonObject action = record;
    if (textOf(record, actionTypeKeys).isEmpty())
        action.insert("actionType"_L1, u"verify"_s);
    fillText(action, "actionNo"_L1, actionNoKeys, verifyNoKeys);
    // Unlike the number and the time, the verified count replaces a quantity already present: a
    // record with quantity 5 and verifiedQuantity 2 becomes an action with quantity 2. The amount
    // follows the same rule.
    if (const QJsonValue quantity = firstJsonValue(record, verifiedQuantityKeys); isMeaningfulJsonValue(quantity))
        action.insert("quantity"_L1, quantity);
    if (const QJsonValue amount = firstJsonValue(record, verifiedAmountKeys); isMeaningfulJsonValue(amount))
        action.insert("amount"_L1, amount);
    fillText(action, "actionTimeText"_L1, actionTimeKeys, verifiedAtKeys);
    return action;
}

// The status code and its text are filled separately, so a record that has a code but no text
// keeps its code and still gets the readable text.
QJsonObject normalizeZelRevokeAction(const QJsonObject& record)
{
    QJsonObject action = record;
    // A revoke record stays a revocation whatever type it carries.
    action.insert("actionType"_L1, u"revoke"_s);
    fillText(action, "actionNo"_L1, actionNoKeys, revokeNoKeys);
    if (textOf(record, statusKeys).isEmpty())
        action.insert("status"_L1, u"revoked"_s);
    if (textOf(record, statusTextKeys).isEmpty())
        action.insert("statusText"_L1, u"已撤销"_s);
    fillText(action, "actionTimeText"_L1, actionTimeKeys, revokedAtKeys);
    return action;
}

namespace {

void appendAll(QJsonArray& target, const QJsonArray& source)
{
    for (const QJsonValue& value : source)
        target.append(value);
}

} // namespace

QString zelOrderNo(const QJsonObject& order)
{
    return jsonValueExactText(firstJsonValue(order, orderNoKeys));
}

QJsonArray readZelOrderItems(const QJsonObject& order)
{
    return jsonArrayValue(order, itemsKeys);
}

// The specification is added only to a known name: "Tea" with "Large" gives "Tea（Large）", "Tea"
// alone stays "Tea", and a specification without a name gives an empty text, which lets
// zelItemSummaryText skip the item.
QString zelProductDisplayName(const QJsonObject& orderOrItem)
{
    const QString display = textOf(orderOrItem, displayNameKeys);
    if (!display.isEmpty())
        return display;
    const QString name = textOf(orderOrItem, productNameKeys);
    const QString spec = textOf(orderOrItem, specNameKeys);
    if (name.isEmpty() || spec.isEmpty())
        return name;
    return u"%1（%2）"_s.arg(name, spec);
}

// Tries three sources in turn and stops at the first that gives text. The order's product name
// comes last because it says nothing about the separate items.
QString zelItemSummaryText(const QJsonObject& order)
{
    const QString own = textOf(order, summaryKeys);
    if (!own.isEmpty())
        return own;
    QStringList parts;
    for (const QJsonValue& element : readZelOrderItems(order)) {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        const QString name = zelProductDisplayName(item);
        if (name.isEmpty())
            continue;
        // A missing or zero count leaves the bare name. Two items, "Tea" with quantity 2 and
        // "Cake" without one, give "Tea x 2；Cake".
        const int quantity = jsonIntValue(item, quantityKeys);
        parts.append(quantity >= 1 ? u"%1 x %2"_s.arg(name).arg(quantity) : name);
    }
    if (!parts.isEmpty())
        return parts.join(u"；"_s);
    return textOf(order, summaryFallbackKeys);
}

QJsonArray readZelVerifyRecords(const QJsonObject& order)
{
    return jsonArrayValue(order, verifyRecordsKeys);
}

// The order's own list wins as a whole. When it is empty, the lists nested in the verify records
// are joined in record order; the two sources are not mixed, so a revocation present in both is
// not listed twice.
QJsonArray readZelRevokeRecords(const QJsonObject& order)
{
    QJsonArray records = jsonArrayValue(order, revokeRecordsKeys);
    if (!records.isEmpty())
        return records;
    for (const QJsonValue& element : readZelVerifyRecords(order)) {
        // A record that is not an object turns into an empty one here and adds nothing.
        const QJsonValue nested = firstJsonValue(element.toObject(), revokeRecordsKeys);
        if (nested.isArray()) {
            appendAll(records, nested.toArray());
        } else if (nested.isString()) {
            // The nested list may also arrive as JSON text. Text that does not parse to an array
            // is skipped without an error.
            const QJsonDocument document = QJsonDocument::fromJson(nested.toString().trimmed().toUtf8());
            if (document.isArray())
                appendAll(records, document.array());
        }
    }
    return records;
}

// Given actions are returned untouched, without the normalizers. Otherwise the result holds the
// verifications first and the revocations after them; it is not sorted by time.
QJsonArray mergeZelVerifyActions(const QJsonObject& order)
{
    const QJsonArray existing = jsonArrayValue(order, verifyActionsKeys);
    if (!existing.isEmpty())
        return existing;
    QJsonArray actions;
    for (const QJsonValue& record : readZelVerifyRecords(order))
        actions.append(normalizeZelVerifyAction(record.toObject()));
    for (const QJsonValue& record : readZelRevokeRecords(order))
        actions.append(normalizeZelRevokeAction(record.toObject()));
    return actions;
}

// Any one of three signs is enough: a delivery mode code, an offline entry or order type, or a
// known phrase in the readable mode text. Codes are compared without regard to case.
bool zelOrderNeedsNoVerification(const QJsonObject& order)
{
    const QString mode = textOf(order, deliveryModeKeys).toLower();
    if (mode == "none"_L1 || mode == "shipping"_L1 || mode == "code"_L1)
        return true;
    if (textOf(order, entryTypeKeys).toLower() == "offline"_L1
        || textOf(order, orderTypeKeys).toLower() == "offline"_L1)
        return true;
    const QString modeText = textOf(order, modeTextKeys);
    // The phrase may stand anywhere in the text, so a longer label such as "快递配送（次日）" matches too.
    for (const QString& mark : { u"无需核销"_s, u"线下收银"_s, u"快递配送"_s, u"自动发码"_s }) {
        if (modeText.contains(mark))
            return true;
    }
    return false;
}

// The order is taken by value, so the inserts change a copy. They replace a status already there,
// so an old one cannot remain on an order that has nothing to verify.
QJsonObject normalizeZelOrderVerifyStatus(QJsonObject order)
{
    if (zelOrderNeedsNoVerification(order)) {
        order.insert("verifyStatus"_L1, u"none"_s);
        order.insert("verifyStatusText"_L1, u"无需核销"_s);
    }
    return order;
}

QString zelOrderLookupKey(const QJsonObject& order, const QString& orderId)
{
    // Read as exact text because the result is used to find records; a rounded digit would find
    // none or the wrong ones.
    const QString key = jsonValueExactText(firstJsonValue(order, lookupKeys));
    return key.isEmpty() ? orderId.trimmed() : key;
}
