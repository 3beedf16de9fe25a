/*
 * Builds the order export sheet, one row for each pairing of an order's items with its verify and
 * revoke actions. orderRow reads the cells that belong to the order once; itemCells and
 * actionCells read what an item or action adds, and composeRow lays these over a copy of the
 * order's row. buildZelOrdersSheet runs this for all records and adds up the totals per order, not
 * per row. exportZelOrders passes that builder, with the path rule and messages, to the shared
 * export. Columns, orderRow and the Cell positions must keep the same order.
 */
#include "ZelOrdersExport.h"

#include "ExactJsonText.h"
#include "GroupBuyController.h"
#include "GroupBuyOrdersExport.h"
#include "ZelOrderReaders.h"
#include "backend/ApiResultJson.h"
#include "orders/OrderExport.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

using Keys = JsonRead::Keys;

using Column = XlsxSheet::Column;

// Heading and width of each column, from position 0 to 44. orderRow appends its cells in exactly
// this order, and Cell holds positions into it, so adding or moving a column means changing all
// three together.
constexpr std::array<Column, 45> columns { {
    { u"订单号", 26 },
    { u"Tillmoro订单号", 26 },
    { u"支付宝/微信订单号", 30 },
    { u"商品明细", 42 },
    { u"商品名称", 36 },
    { u"商品规格", 18 },
    { u"购买数量", 10 },
    { u"核销数量", 10 },
    { u"优惠前金额", 12 },
    { u"订单金额", 12 },
    { u"单次金额", 12 },
    { u"优惠总额", 12 },
    { u"优惠券优惠", 12 },
    { u"支付优惠", 12 },
    { u"单次优惠金额", 14 },
    { u"已退款金额", 12 },
    { u"支付方式", 14 },
    { u"下单门店", 24 },
    { u"收款门店", 24 },
    { u"核销使用门店", 24 },
    { u"核销时间", 20 },
    { u"核销员工", 18 },
    { u"收银员", 18 },
    { u"订单类型", 18 },
    { u"服务方式", 18 },
    { u"配送方式", 14 },
    { u"配送状态", 14 },
    { u"发货方式", 16 },
    { u"履约凭证", 18 },
    { u"流水类型", 24 },
    { u"业务流水号", 10 },
    { u"核销记录号", 26 },
    { u"券码", 24 },
    { u"核销状态", 18 },
    { u"订单状态", 14 },
    { u"支付状态", 14 },
    { u"联系人", 14 },
    { u"联系电话", 14 },
    { u"地址", 18 },
    { u"快递公司", 36 },
    { u"快递单号", 18 },
    { u"发货时间", 22 },
    { u"卡密摘要", 20 },
    { u"退款记录", 34 },
    { u"预约记录", 38 },
} };

// These lists serve both the row cells and the totals in buildZelOrdersSheet, so a changed key
// affects the two alike.
constexpr std::array quantityKeys { "quantity"_L1, "Quantity"_L1 };
constexpr std::array verifiedKeys { "verifiedQuantity"_L1, "usedQuantity"_L1 };
constexpr std::array availableKeys { "availableQuantity"_L1 };
constexpr std::array orderAmountKeys { "orderAmount"_L1, "amount"_L1 };
constexpr std::array discountKeys { "discountAmount"_L1 };

QString textOf(const QJsonObject& object, Keys keys)
{
    return jsonValueExactText(firstJsonValue(object, keys));
}

// Declared ahead because the array version and the object version call each other.
bool removeItemLists(QJsonObject& object, int depth);

// Applies removeItemLists to the objects of an array; true when one of them changed.
bool removeItemLists(QJsonArray& array, int depth)
{
    bool changed = false;
    // The elements are handled at the depth they were passed, so an array and the objects in it
    // count as one level together.
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject())
            continue;
        // toObject gives a copy, so a changed element has to be written back with replace; without
        // that the removal would be lost.
        QJsonObject element = array.at(i).toObject();
        if (removeItemLists(element, depth)) {
            array.replace(i, element);
            changed = true;
        }
    }
    return changed;
}

// Drops the item lists wherever the tolerant search would reach them; true when anything went.
bool removeItemLists(QJsonObject& object, int depth)
{
    bool changed = false;
    // Both spellings are removed, whatever their value is: a list, JSON text or anything else.
    for (const QLatin1StringView key : { "items"_L1, "Items"_L1 }) {
        if (object.contains(key)) {
            object.remove(key);
            changed = true;
        }
    }
    // Checked after the removal above, so objects on the last level the search reaches lose their
    // lists too; only the step further down is left out.
    if (depth >= MaxJsonSearchDepth)
        return changed;
    // keys() returns a list of its own, so putting changed members back during the loop does not
    // disturb it. Members are copies here as well, and are written back only if something went.
    for (const QString& key : object.keys()) {
        const QJsonValue member = object.value(key);
        if (member.isObject()) {
            QJsonObject inner = member.toObject();
            if (removeItemLists(inner, depth + 1)) {
                object.insert(key, inner);
                changed = true;
            }
        } else if (member.isArray()) {
            QJsonArray inner = member.toArray();
            if (removeItemLists(inner, depth + 1)) {
                object.insert(key, inner);
                changed = true;
            }
        }
    }
    return changed;
}

// The order as an item row falls back on it: a key searched through the order would otherwise find
// another item's option (规格) or quantity inside the item list.
QJsonObject orderOutsideItems(QJsonObject order)
{
    // Only the local copy loses its lists. Callers that need the items, such as
    // zelItemSummaryText, must be given the full order.
    removeItemLists(order, 0);
    return order;
}

QString textOr(const QString& first, const QString& second)
{
    return first.isEmpty() ? second : first;
}

// A value present in the order is written as given; only a missing amount becomes 0.00. When the
// text is empty the number of the same keys is always 0, so the order is not searched again.
QString amountText(const QJsonObject& order, Keys keys)
{
    const QString text = textOf(order, keys);
    return text.isEmpty() ? u"0.00"_s : text;
}

QJsonObject asObject(const QJsonValue& value)
{
    return value.toObject();
}

// The status an action gives of itself; empty when it names none.
QString actionVerifyStatus(const QJsonObject& action)
{
    if (action.isEmpty())
        return {};
    const QString type = textOf(action, { "actionType"_L1, "ActionType"_L1 }).toLower();
    const QString statusText = textOf(action, { "statusText"_L1, "StatusText"_L1 });
    if (!statusText.isEmpty())
        return statusText;
    // Comes before the status code, so a revocation that still carries the code "valid" is shown
    // as revoked.
    if (type == "revoke"_L1)
        return u"已撤销"_s;
    const QString status = textOf(action, { "status"_L1, "Status"_L1 }).toLower();
    if (status == "valid"_L1)
        return u"有效"_s;
    if (status == "revoked"_L1)
        return u"已撤销"_s;
    // An unknown code is written as it is, but in lower case: "PENDING" appears as "pending".
    if (!status.isEmpty())
        return status;
    if (type == "verify"_L1)
        return u"核销"_s;
    return {};
}

// The order's own status, for rows whose action gives none; a status code is not translated.
QString orderVerifyStatus(const QJsonObject& order)
{
    // Asked first, so a stored verify status does not show on an order that has nothing to verify.
    if (zelOrderNeedsNoVerification(order))
        return u"无需核销"_s;
    return textOf(
        order, { "verifyStatusText"_L1, "latestVerifyStatusText"_L1, "verifyStatus"_L1, "latestVerifyStatus"_L1 });
}

// Positions of the cells that depend on the item or the action; every other cell is the order's.
enum Cell {
    // Zero-based positions in columns, used as indexes into the row list. A wrong number puts a
    // value under another heading without any error.
    ProductName = 4,
    SpecName = 5,
    Quantity = 6,
    VerifiedQuantity = 7,
    VerifyStore = 19,
    VerifyTime = 20,
    VerifyOperator = 21,
    ActionType = 29,
    ActionNo = 30,
    RecordId = 31,
    TicketCodes = 32,
    VerifyStatus = 33,
};

// The cells of an order with an empty item and an empty action, read once per order: an order
// of n items and m actions gives n × m rows that differ only in a few cells.
QStringList orderRow(const QJsonObject& order)
{
    // The summary needs the item list, while specification and quantity must not see it; hence one
    // read from the full order and the others from the reduced copy.
    const QString summary = zelItemSummaryText(order);
    const QJsonObject own = orderOutsideItems(order);
    QStringList row;
    row.reserve(int(columns.size()));
    // One entry per column, in column order. The summary goes in twice, for positions 3 and 4; an
    // item's name later replaces the second. The four empty texts hold positions 29 to 32, which
    // only an action can fill; leaving one out would shift the cells after it.
    row << zelOrderNo(order) << textOf(order, { "tillmoroOrderNo"_L1, "payOrderNo"_L1 })
        << textOf(order, { "thirdPartyPaymentOrderNo"_L1, "thirdPartyOrderNo"_L1 }) << summary << summary
        << textOf(own, { "specName"_L1, "SpecName"_L1 }) << textOf(own, quantityKeys) << textOf(order, verifiedKeys)
        << amountText(order, { "originalAmount"_L1 }) << amountText(order, orderAmountKeys)
        << amountText(order, { "unitAmount"_L1 }) << amountText(order, discountKeys)
        << amountText(order, { "couponDiscountAmount"_L1 }) << amountText(order, { "paymentDiscountAmount"_L1 })
        << amountText(order, { "unitDiscountAmount"_L1 }) << amountText(order, { "refundedAmount"_L1 })
        << textOf(order, { "paymentMethod"_L1 }) << textOf(order, { "purchaseStoreName"_L1 })
        << textOf(order, { "paymentStoreName"_L1 }) << textOf(order, { "latestVerifyStoreName"_L1 })
        << textOf(order, { "latestVerifiedAtText"_L1 }) << textOf(order, { "latestVerifyOperatorAccount"_L1 })
        << textOf(order, { "cashierAccount"_L1 })
        << textOf(order, { "orderTypeText"_L1, "deliveryModeText"_L1, "serviceModeText"_L1 })
        << textOf(order, { "serviceModeText"_L1 }) << textOf(order, { "deliveryModeText"_L1 })
        << textOf(order, { "deliveryStatusText"_L1 }) << textOf(order, { "shippingMethodText"_L1 })
        << textOf(order, { "fulfillmentCode"_L1 }) << QString() << QString() << QString() << QString()
        << orderVerifyStatus(order) << textOf(order, { "statusText"_L1, "status"_L1 })
        << textOf(order, { "payStatusText"_L1, "payStatus"_L1 }) << textOf(order, { "receiverName"_L1 })
        << textOf(order, { "receiverPhone"_L1 }) << textOf(order, { "receiverAddress"_L1 })
        << textOf(order, { "expressCompany"_L1 }) << textOf(order, { "expressNo"_L1 })
        << textOf(order, { "shippedAtText"_L1 }) << zelExportCardCodeSummary(order) << zelExportRefundRecords(order)
        << zelExportAppointments(order);
    return row;
}

// What an item puts over the order's cells; an empty text leaves the order's.
struct ItemCells {
    QString name;
    QString spec;
    QString quantity;
    // Stays true for a default-made value, which stands for "no item" and makes composeRow leave
    // the order's cells alone.
    bool empty = true;
};

ItemCells itemCells(const QJsonObject& item)
{
    // An element that is not an object arrives here empty and counts as no item.
    if (item.isEmpty())
        return {};
    return { zelProductDisplayName(item), textOf(item, { "specName"_L1, "SpecName"_L1 }), textOf(item, quantityKeys),
        false };
}

// What an action puts over the order's cells.
struct ActionCells {
    QString quantity;
    QString store;
    QString time;
    QString operatorAccount;
    QString type;
    QString number;
    QString recordId;
    QString ticketCodes;
    QString status;
    // Tells "no action" apart from an action whose texts are all empty; composeRow treats the two
    // differently, since a present action clears the verified count.
    bool empty = true;
};

ActionCells actionCells(const QJsonObject& action)
{
    if (action.isEmpty())
        return {};
    // The values are matched to the fields by position, and nearly all are texts, so the compiler
    // would not notice two of them swapped. Keep this list in step with ActionCells.
    return { textOf(action, { "quantity"_L1, "Quantity"_L1, "verifiedQuantity"_L1, "VerifiedQuantity"_L1 }),
        textOf(action, { "storeName"_L1, "StoreName"_L1 }),
        textOf(action,
            { "actionTimeText"_L1, "verifiedAtText"_L1, "VerifiedAtText"_L1, "revokedAtText"_L1, "RevokedAtText"_L1 }),
        textOf(action, { "operatorAccount"_L1, "OperatorAccount"_L1 }), zelExportActionType(action),
        zelExportActionNo(action), textOf(action, { "verifyRecordId"_L1, "recordId"_L1, "id"_L1, "Id"_L1 }),
        zelExportTicketCodes(action), actionVerifyStatus(action), false };
}

// Keeps the cell from the order when the item or action has no text of its own.
void setIfGiven(QStringList& row, Cell cell, const QString& text)
{
    if (!text.isEmpty())
        row[cell] = text;
}

// Starts from a copy, so the same base serves all rows of an order. With an order quantity of 5
// and an item quantity of 2, the row shows 2; with no item quantity it shows 5.
QStringList composeRow(const QStringList& base, const ItemCells& item, const ActionCells& action)
{
    QStringList row = base;
    if (!item.empty) {
        setIfGiven(row, ProductName, item.name);
        setIfGiven(row, SpecName, item.spec);
        setIfGiven(row, Quantity, item.quantity);
    }
    if (!action.empty) {
        // An action's count never falls back to the order's.
        row[VerifiedQuantity] = action.quantity;
        // Store, time and operator fall back on the order's latest verification when the action
        // does not give them.
        setIfGiven(row, VerifyStore, action.store);
        setIfGiven(row, VerifyTime, action.time);
        setIfGiven(row, VerifyOperator, action.operatorAccount);
        // These four are written even when empty, since the order's row has nothing to offer in
        // their place.
        row[ActionType] = action.type;
        row[ActionNo] = action.number;
        row[RecordId] = action.recordId;
        row[TicketCodes] = action.ticketCodes;
        setIfGiven(row, VerifyStatus, action.status);
    }
    return row;
}

} // namespace

// The order is searched without its item lists, so an item that lacks a quantity gets the order's
// own count or an empty text, not the count of a neighbouring item.
QString zelExportQuantity(const QJsonObject& order, const QJsonObject& item)
{
    return textOr(textOf(item, quantityKeys), textOf(orderOutsideItems(order), quantityKeys));
}

QString zelExportSpecName(const QJsonObject& order, const QJsonObject& item)
{
    // The same rule as for the quantity: the item first, then the order outside its items.
    constexpr std::array specKeys { "specName"_L1, "SpecName"_L1 };
    return textOr(textOf(item, specKeys), textOf(orderOutsideItems(order), specKeys));
}

QString zelExportActionNo(const QJsonObject& action)
{
    // The action number is listed first and the revoke number before the verify number, so a
    // revocation that also names a verification is shown under its own number.
    return textOf(action, { "actionNo"_L1, "ActionNo"_L1, "revokeNo"_L1, "RevokeNo"_L1, "verifyNo"_L1, "VerifyNo"_L1 });
}

// The type decides when it is one of the two known ones. Otherwise the prefix of the number does:
// without a type, "rev001" reads as a revocation because it is compared in upper case. Anything
// else leaves the cell empty.
QString zelExportActionType(const QJsonObject& action)
{
    const QString type = textOf(action, { "actionType"_L1, "ActionType"_L1 }).toLower();
    if (type == "revoke"_L1)
        return u"撤销"_s;
    if (type == "verify"_L1)
        return u"核销"_s;
    const QString number = zelExportActionNo(action).toUpper();
    if (number.startsWith("REV"_L1))
        return u"撤销"_s;
    if (number.startsWith("VER"_L1))
        return u"核销"_s;
    return {};
}

QString zelExportTicketCodes(const QJsonObject& action)
{
    // A single code wins over the list; the two are not joined.
    const QString single = textOf(action, { "ticketCode"_L1, "TicketCode"_L1 });
    if (!single.isEmpty())
        return single;
    QStringList codes;
    for (const QJsonValue& code : jsonArrayValue(action, { "ticketCodes"_L1, "TicketCodes"_L1 })) {
        const QString text = jsonValueExactText(code);
        if (!text.isEmpty())
            codes.append(text);
    }
    return codes.join(u", "_s);
}

QString zelExportVerifyStatus(const QJsonObject& order, const QJsonObject& action)
{
    // Same order of choice as in a sheet row: the action's own status, and the order's status only
    // when the action gives none.
    const QString own = actionVerifyStatus(action);
    return own.isEmpty() ? orderVerifyStatus(order) : own;
}

QString zelExportCardCodeSummary(const QJsonObject& order)
{
    const QJsonObject summary = firstJsonValue(order, { "cardCodeSummary"_L1, "CardCodeSummary"_L1 }).toObject();
    const int issued = jsonIntValue(summary, { "issued"_L1, "Issued"_L1 });
    const QJsonArray codes = jsonArrayValue(order, { "cardCodes"_L1, "CardCodes"_L1 });
    // Blank when nothing was issued and no codes are listed, so orders without card codes do not
    // show a count of zero.
    if (issued < 1 && codes.isEmpty())
        return {};
    QStringList masked;
    for (const QJsonValue& code : codes) {
        if (!code.isObject())
            continue;
        // Only the masked form of a code is read, so a code that has no masked form is left out of
        // the list and of the fallback count.
        const QString text = textOf(code.toObject(), { "maskedCode"_L1, "MaskedCode"_L1 });
        if (!text.isEmpty())
            masked.append(text);
    }
    // The stated number of issued codes is preferred over the length of the list: issued 3 with
    // two masked codes gives "已发放3张：" followed by those two. Without a stated number the count is
    // 2.
    const int count = issued >= 1 ? issued : int(masked.size());
    if (masked.isEmpty())
        return u"已发放%1张"_s.arg(count);
    // The codes are filled in last, so a percent sign inside one is not taken for a placeholder.
    return u"已发放%1张：%2"_s.arg(count).arg(masked.join(u"，"_s));
}

// One entry per refund, its parts joined by "，" and the entries by "；". Number "R1", amount "5.00"
// and status "done" give "R1，金额5.00，done". Refunds without any of the parts leave no empty entry.
QString zelExportRefundRecords(const QJsonObject& order)
{
    QStringList entries;
    for (const QJsonValue& element :
        jsonArrayValue(order, { "refundOrders"_L1, "refunds"_L1, "RefundOrders"_L1, "Refunds"_L1 })) {
        if (!element.isObject())
            continue;
        const QJsonObject refund = element.toObject();
        QStringList parts;
        const QString amount = textOf(refund, { "amount"_L1, "refundAmount"_L1, "Amount"_L1, "RefundAmount"_L1 });
        // The amount gets its label only when it exists; otherwise the part is empty and is
        // dropped below along with its separator.
        for (const QString& part : { textOf(refund, { "refundNo"_L1, "RefundNo"_L1, "id"_L1, "Id"_L1 }),
                 amount.isEmpty() ? QString() : u"金额%1"_s.arg(amount),
                 textOf(refund, { "statusText"_L1, "StatusText"_L1, "status"_L1, "Status"_L1 }),
                 textOf(
                     refund, { "refundedAtText"_L1, "createdAtText"_L1, "RefundedAtText"_L1, "CreatedAtText"_L1 }) }) {
            if (!part.isEmpty())
                parts.append(part);
        }
        if (!parts.isEmpty())
            entries.append(parts.join(u"，"_s));
    }
    return entries.join(u"；"_s);
}

// Built like the refund records: time, status, store and remark in that order, with empty parts
// and empty appointments left out.
QString zelExportAppointments(const QJsonObject& order)
{
    QStringList entries;
    for (const QJsonValue& element : jsonArrayValue(order, { "appointments"_L1, "Appointments"_L1 })) {
        if (!element.isObject())
            continue;
        const QJsonObject appointment = element.toObject();
        QStringList parts;
        for (const QString& part :
            { textOf(appointment, { "appointmentTimeText"_L1, "serviceTimeText"_L1, "timeText"_L1 }),
                textOf(appointment, { "statusText"_L1, "status"_L1 }),
                textOf(appointment, { "storeName"_L1, "StoreName"_L1 }),
                textOf(appointment, { "remark"_L1, "remarks"_L1 }) }) {
            if (!part.isEmpty())
                parts.append(part);
        }
        if (!parts.isEmpty())
            entries.append(parts.join(u"，"_s));
    }
    return entries.join(u"；"_s);
}

void appendZelOrderExportRows(
    XlsxSheet& sheet, const QJsonObject& order, const QJsonObject& item, const QJsonObject& action)
{
    // Appends a single row and reads the whole order again on each call. For many rows of one
    // order, buildZelOrdersSheet keeps the base row instead.
    sheet.rows.append(composeRow(orderRow(order), itemCells(item), actionCells(action)));
}

XlsxSheet buildZelOrdersSheet(const QJsonArray& records)
{
    XlsxSheet sheet;
    sheet.sheetName = u"Zelmart订单明细"_s;
    sheet.title = sheet.sheetName;
    sheet.setColumns(columns);

    qint64 orders = 0;
    qint64 quantity = 0;
    qint64 verified = 0;
    qint64 available = 0;
    double amount = 0;
    double discount = 0;
    for (const QJsonValue& element : records) {
        const QJsonObject order = element.toObject();
        const QJsonArray items = readZelOrderItems(order);
        ++orders;
        // Added here, outside the row loops, so an order counts once however many rows it fills: 2
        // items and 3 actions give 6 rows but add 1 to the orders and the order's quantity once.
        quantity += jsonIntValue(order, quantityKeys);
        verified += jsonIntValue(order, verifiedKeys);
        available += jsonIntValue(order, availableKeys);
        amount += jsonDoubleValue(order, orderAmountKeys);
        discount += jsonDoubleValue(order, discountKeys);
        // Every verification and revocation is a line of its own, for each item of the order; an
        // order without items or actions still gives one line for each of the other list.
        const QStringList base = orderRow(order);
        // The actions are read once per order and reused for each item, as the nested search
        // behind every cell would otherwise be repeated per row.
        QList<ActionCells> actions;
        for (const QJsonValue& action : mergeZelVerifyActions(order))
            actions.append(actionCells(asObject(action)));
        // A blank action keeps the loops below running once, so an order without any action still
        // gets its rows, with the action cells as the order gives them.
        if (actions.isEmpty())
            actions.append(ActionCells());
        // Without items the rows keep the order's own name, specification and quantity, one row
        // per action.
        if (items.isEmpty()) {
            for (const ActionCells& action : actions)
                sheet.rows.append(composeRow(base, ItemCells(), action));
            continue;
        }
        // Rows are grouped by item, with the actions of the order repeated in the same sequence
        // under each one.
        for (const QJsonValue& itemValue : items) {
            const ItemCells item = itemCells(asObject(itemValue));
            for (const ActionCells& action : actions)
                sheet.rows.append(composeRow(base, item, action));
        }
    }
    // Each order's count is a 32-bit integer; their sum is not, and must not wrap to a negative.
    sheet.summary = {
        { u"订单总金额"_s, QString::number(amount, 'f', 2) },
        { u"总笔数"_s, QString::number(orders) },
        { u"优惠金额"_s, QString::number(discount, 'f', 2) },
        { u"购买数量"_s, QString::number(quantity) },
        { u"已核销数量"_s, QString::number(verified) },
        { u"可核销数量"_s, QString::number(available) },
    };
    sheet.note = u"Zelmart订单导出字段与Zelmart订单详情保持一致；核销流水按 verifyActions 展开，统计按订单去重。"_s;
    return sheet;
}

QString normalizeZelOrdersExportPath(const QString& destinationPath)
{
    return normalizeExportPath(destinationPath, u"Zelmart订单明细"_s);
}

QString defaultZelOrdersExportPath()
{
    return defaultExportPath(u"Zelmart订单明细"_s);
}

// Blank record text means the export of the history the controller already holds in
// m_zelHistoryJson; otherwise the given records are used. The path rule and the sheet builder are
// handed over as functions for exportOrders to call, and its result is returned as it is.
bool GroupBuyController::exportZelOrders(const QString& destinationPath, const QString& recordsJson)
{
    return exportOrders({ u"暂无可导出的Zelmart订单数据"_s, u"Zelmart订单导出失败"_s, normalizeZelOrdersExportPath,
                            buildZelOrdersSheet },
        destinationPath, recordsJson.trimmed().isEmpty() ? m_zelHistoryJson : recordsJson);
}
