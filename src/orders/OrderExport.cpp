#include "OrderExport.h"

#include "OrderFieldReaders.h"
#include "OrderRecords.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <array>

namespace {

using L = QLatin1StringView;

using Column = XlsxSheet::Column;

constexpr std::array<Column, 25> columns { {
    { u"订单号", 24 },
    { u"支付金额", 12 },
    { u"优惠金额", 12 },
    { u"优惠来源", 18 },
    { u"手续费", 10 },
    { u"实收金额", 12 },
    { u"支付状态", 18 },
    { u"支付方式", 12 },
    { u"支付时间", 20 },
    { u"收银员", 12 },
    { u"客户备注", 28 },
    { u"门店名称", 20 },
    { u"终端名称", 22 },
    { u"支付终端号", 22 },
    { u"三方支付订单号", 30 },
    { u"微信sub_openid", 30 },
    { u"支付宝UserID", 30 },
    { u"客户姓名", 14 },
    { u"电话", 18 },
    { u"性别", 10 },
    { u"年龄", 10 },
    { u"身份证号", 22 },
    { u"地址", 28 },
    { u"备注", 22 },
    { u"自定义表单", 34 },
} };

constexpr std::array<L, 6> orderIdKeys { L("Id"), L("id"), L("orderId"), L("OrderId"), L("transactionId"),
    L("TransactionId") };
constexpr std::array<L, 6> payTimeKeys { L("PayTimeStr"), L("payTimeStr"), L("PayTime"), L("payTime"), L("paidAt"),
    L("PaidAt") };
constexpr std::array<L, 4> cashierKeys { L("Cashier"), L("cashier"), L("cashierName"), L("CashierName") };
constexpr std::array<L, 4> customerRemarkKeys { L("Remarks"), L("remarks"), L("customerRemark"), L("CustomerRemark") };
constexpr std::array<L, 4> formKeys { L("UserForm"), L("userForm"), L("CustomerForm"), L("customerForm") };

struct Totals {
    qint64 orders = 0;
    qint64 fees = 0;
    qint64 refunds = 0;
    qint64 paidNet = 0;
    qint64 coupons = 0;
    qint64 couponCount = 0;
};

QStringList exportRow(const QJsonObject& order, Totals& totals)
{
    // Some hundred aliases are tried on an order that holds a dozen keys: its key set, made once,
    // answers for the absent ones without a search of the order each.
    const JsonRead::KeySet held(order);
    const auto text = [&order, &held](JsonRead::Keys keys) { return jsonTextByKeys(order, keys, &held); };
    // The order list and its summary read the same figures, so the sheet and the screen agree.
    const OrderTakings takings = orderTakings(order, &held);
    const qint64 amount = takings.amountCents;
    const qint64 coupon = takings.couponCents;
    const qint64 refund = takings.refundCents;
    const bool paid = takings.paid;
    QJsonObject form;
    for (L key : formKeys) {
        const QJsonValue value = heldValue(order, key, &held);
        if (value.isObject()) {
            form = value.toObject();
            break;
        }
    }

    // Each row's cells add up to these totals: a refused or pending order shows no takings either.
    if (paid) {
        if (amount > 0)
            totals.orders += amount;
        totals.fees += takings.feeCents;
        totals.paidNet += takings.paidNetCents;
        totals.coupons += coupon;
    }
    if (orderFieldHasRefund(order, refund, &held))
        totals.refunds += refund;
    if (coupon > 0)
        ++totals.couponCount;

    QStringList sources;
    orderFieldDiscountSources(order, sources, 0);
    const QString method = orderFieldPaymentMethod(order, &held);

    QStringList row;
    row.reserve(int(columns.size()));
    row << text(orderIdKeys) << signedYuanText(takings.paidNetCents) << signedYuanText(coupon)
        << sources.join(QStringLiteral("、")) << signedYuanText(takings.feeCents)
        << signedYuanText(takings.receivedCents) << orderStatusLabel(order, amount, refund, &held)
        << paymentCategoryLabel(order, &held) << (paid ? text(payTimeKeys) : QStringLiteral(" ")) << text(cashierKeys)
        << text(customerRemarkKeys) << orderFieldShopName(order, &held) << orderFieldTerminalName(order, &held)
        << orderFieldTerminalCode(order, &held) << orderFieldThirdPartyNo(order, &held)
        << (method == L("wx") ? orderFieldSubOpenId(order, &held) : QString())
        << (method == L("alipay") ? orderFieldAlipayUserId(order, &held) : QString());
    // The customer's fields come from the form when there is one, else from the order itself.
    if (form.isEmpty()) {
        row << text({ L("Name"), L("name") }) << text({ L("Phone"), L("phone") }) << text({ L("Gender"), L("gender") })
            << text({ L("Age"), L("age") }) << text({ L("IdNum"), L("idNum"), L("idnum") })
            << text({ L("Address"), L("address") }) << QString() << QString();
    } else {
        row << jsonTextByKeys(form, { L("Name"), L("name") }) << jsonTextByKeys(form, { L("Phone"), L("phone") })
            << jsonTextByKeys(form, { L("Gender"), L("gender") }) << jsonTextByKeys(form, { L("Age"), L("age") })
            << jsonTextByKeys(form, { L("IdNum"), L("idNum"), L("idnum") })
            << jsonTextByKeys(form, { L("Address"), L("address") })
            << jsonTextByKeys(form, { L("Remark"), L("remark") }) << orderFieldCustomForm(form);
    }
    return row;
}

} // namespace

XlsxSheet buildOrderExportSheet(const QJsonArray& orders)
{
    XlsxSheet sheet;
    sheet.sheetName = QStringLiteral("订单明细");
    sheet.title = sheet.sheetName;
    sheet.setColumns(columns);

    Totals totals;
    sheet.rows.reserve(orders.size());
    for (const QJsonValue& element : orders)
        sheet.rows.append(exportRow(element.toObject(), totals));
    std::sort(sheet.rows.begin(), sheet.rows.end(), [](const QStringList& a, const QStringList& b) {
        if (a.isEmpty() || b.isEmpty())
            return a.isEmpty() && !b.isEmpty();
        return a.front() < b.front();
    });

    sheet.summary = {
        { QStringLiteral("订单总金额"), signedYuanText(totals.orders) },
        { QStringLiteral("退款总金额"), signedYuanText(totals.refunds) },
        { QStringLiteral("合计手续费"), signedYuanText(totals.fees) },
        { QStringLiteral("订单优惠前金额"), signedYuanText(totals.paidNet - totals.fees) },
        { QStringLiteral("优惠总金额"), signedYuanText(totals.coupons) },
        { QStringLiteral("优惠总笔数"), QString::number(totals.couponCount) },
        { QStringLiteral("实收总金额"), signedYuanText(totals.paidNet - totals.coupons - totals.fees) },
    };
    sheet.note = QStringLiteral(
        "如您未在商户后台配置优惠券，请以订单优惠前金额为准。统计可能存在少许误差，以实际到账金额为准。");
    return sheet;
}

QString normalizeExportPath(const QString& destinationPath, const QString& filePrefix)
{
    QString path = destinationPath.trimmed();
    if (path.isEmpty())
        return defaultExportPath(filePrefix);
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".xlsx");
    return path;
}

QString defaultExportFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return QDir(base).filePath(QStringLiteral("NorvalyTillmoro导出"));
}

QString defaultExportPath(const QString& filePrefix)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir folder(defaultExportFolder());
    // Two exports within one second (two spoken requests in a row) each keep their own file.
    QString name = QStringLiteral("%1-%2.xlsx").arg(filePrefix, stamp);
    for (int copy = 2; QFileInfo::exists(folder.filePath(name)); ++copy)
        name = QStringLiteral("%1-%2-%3.xlsx").arg(filePrefix, stamp, QString::number(copy));
    return folder.filePath(name);
}

QString defaultOrderExportPath()
{
    return defaultExportPath(QStringLiteral("订单明细"));
}
