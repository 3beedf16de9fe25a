/*
 * Turns verification records into a workbook and writes it to disk. exportLoadedOrders picks the
 * records and hands texts, path rule and sheet builder to exportOrders, which parses, builds,
 * writes and reports through the controller's error message and last export path. The sheet
 * builder reads platform, title, status and amounts through the shared groupRecord functions and
 * adds up the totals in the same pass.
 */
#include "GroupBuyOrdersExport.h"

#include "ExactJsonText.h"
#include "GroupBuyController.h"
#include "GroupBuyReceipts.h"
#include "GroupBuyRefundRules.h"
#include "backend/ApiResultJson.h"
#include "orders/OrderExport.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

using Column = XlsxSheet::Column;

// The order here must match the cells appended in buildGroupBuyOrdersSheet; the compiler does not
// compare the two, so a new column needs a change in both places.
constexpr std::array<Column, 15> columns { {
    { u"订单号", 24 },
    { u"平台", 10 },
    { u"券码", 22 },
    { u"核销记录号", 18 },
    { u"项目名称", 42 },
    { u"核销张数", 10 },
    { u"券码金额", 12 },
    { u"实付金额", 12 },
    { u"商家优惠", 12 },
    { u"平台优惠", 12 },
    { u"收银员", 14 },
    { u"门店", 24 },
    { u"手机号", 18 },
    { u"核销时间", 20 },
    { u"状态", 12 },
} };

constexpr std::array orderIdKeys { "Id"_L1, "id"_L1, "ID"_L1, "OrderId"_L1, "orderId"_L1, "UseRecordId"_L1,
    "useRecordId"_L1 };
constexpr std::array codeKeys { "Code"_L1, "code"_L1, "CouponCode"_L1, "couponCode"_L1, "coupon_code"_L1 };
// "Id" is accepted here and among the order id keys, so a record with no other id shows the same
// value in both columns.
constexpr std::array recordIdKeys { "Id"_L1, "id"_L1, "UseRecordId"_L1, "useRecordId"_L1 };
constexpr std::array countKeys { "Count"_L1, "count"_L1, "UseCount"_L1, "useCount"_L1 };
constexpr std::array cashierKeys { "CashierName"_L1, "cashierName"_L1, "cashier"_L1 };
constexpr std::array shopKeys { "ShopName"_L1, "shopName"_L1, "storeName"_L1 };
constexpr std::array mobileKeys { "Mobile"_L1, "mobile"_L1, "OrderMobile"_L1, "orderMobile"_L1 };
constexpr std::array timeKeys { "UseTime"_L1, "useTime"_L1, "CreatedAt"_L1, "createdAt"_L1, "createTime"_L1,
    "time"_L1 };

// Uses the exact text, so long numeric codes and ids keep their digits.
QString textOf(const QJsonObject& record, JsonRead::Keys keys)
{
    return jsonValueExactText(firstJsonValue(record, keys));
}

// Two fixed decimals: 12.5 becomes "12.50".
QString yuan(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// Builds rows and totals together. A Meituan record of 30.00 with 25.00 paid and a Douyin one of
// 20.00 paid in full give 50.00 in total, 45.00 received, and one row for each platform. Sums use
// the unrounded amounts and are rounded when printed.
XlsxSheet buildGroupBuyOrdersSheet(const QJsonArray& records)
{
    XlsxSheet sheet;
    sheet.sheetName = u"团购订单明细"_s;
    sheet.title = sheet.sheetName;
    sheet.setColumns(columns);

    double total = 0;
    double paidTotal = 0;
    double meituan = 0;
    double meituanPaid = 0;
    double douyin = 0;
    double douyinPaid = 0;
    int meituanRows = 0;
    int douyinRows = 0;
    sheet.rows.reserve(records.size());
    for (const QJsonValue& element : records) {
        const QJsonObject record = element.toObject();
        const QString platform = groupRecordPlatformText(record);
        const double order = groupRecordOrderAmount(record);
        const double paid = groupRecordPaidAmount(record);
        // A record without a count stands for one verified coupon.
        const QString count = textOf(record, countKeys);
        sheet.rows.append({ textOf(record, orderIdKeys), platform, textOf(record, codeKeys),
            textOf(record, recordIdKeys), groupRecordDealTitle(record), count.isEmpty() ? u"1"_s : count, yuan(order),
            yuan(paid), yuan(groupRecordMerchantDiscount(record)), yuan(groupRecordPlatformDiscount(record)),
            textOf(record, cashierKeys), textOf(record, shopKeys), textOf(record, mobileKeys), textOf(record, timeKeys),
            groupRecordStatusText(record) });
        total += order;
        paidTotal += paid;
        // Everything that is not Meituan counts as Douyin, the store platform included.
        if (platform == u"美团"_s) {
            // Each record falls into exactly one branch, so the two platform sums and row counts
            // add up to the overall ones.
            meituan += order;
            meituanPaid += paid;
            ++meituanRows;
        } else {
            douyin += order;
            douyinPaid += paid;
            ++douyinRows;
        }
    }
    sheet.summary = {
        { u"订单总金额"_s, yuan(total) },
        { u"总笔数"_s, QString::number(records.size()) },
        { u"美团金额"_s, yuan(meituan) },
        { u"美团笔数"_s, QString::number(meituanRows) },
        { u"抖音金额"_s, yuan(douyin) },
        { u"抖音笔数"_s, QString::number(douyinRows) },
        { u"美团实收"_s, yuan(meituanPaid) },
        { u"抖音实收"_s, yuan(douyinPaid) },
        { u"实收金额"_s, yuan(paidTotal) },
    };
    sheet.note = u"团购订单导出字段与团购订单详情保持一致；统计基于当前导出的列表数据。"_s;
    return sheet;
}

QString normalizeGroupBuyOrdersExportPath(const QString& destinationPath)
{
    return normalizeExportPath(destinationPath, u"团购订单明细"_s);
}

QString defaultGroupBuyOrdersExportPath()
{
    return defaultExportPath(u"团购订单明细"_s);
}

// Blank record text means the loaded history. An empty array such as "[]" is not blank, so it
// leads to the "nothing to export" message.
bool GroupBuyController::exportLoadedOrders(const QString& destinationPath, const QString& recordsJson)
{
    return exportOrders({ u"暂无可导出的团购订单数据"_s, u"团购订单导出失败"_s, normalizeGroupBuyOrdersExportPath,
                            buildGroupBuyOrdersSheet },
        destinationPath, recordsJson.trimmed().isEmpty() ? m_historyJson : recordsJson);
}

// Shared by workbooks that differ in texts, path rule and builder. Without records no file is
// written.
bool GroupBuyController::exportOrders(
    const OrdersWorkbook& workbook, const QString& destinationPath, const QString& recordsJson)
{
    setErrorMessage(QString());
    const QJsonArray records = recordsArrayFromJsonText(recordsJson);
    if (records.isEmpty()) {
        setErrorMessage(workbook.emptyText);
        return false;
    }
    const QString path = workbook.path(destinationPath);
    QString error;
    if (!XlsxWriter::write(path, workbook.build(records), &error)) {
        // The writer's own reason is preferred, with the workbook's general text for when it gives
        // none.
        setErrorMessage(error.isEmpty() ? workbook.failedText : error);
        return false;
    }
    // Set after a successful write, so a failed export leaves the last path as it was.
    setLastExportPath(path);
    return true;
}
