// The payment order detail: a new detail text of an order with 200 refunds and a customer
// form of 100 fields to the page's detail items and its copy text, beside the floor: bare
// JavaScript in the same engine parsing the same text and making as many plain rows from it.
#include "BenchOrderController.h"
#include "BenchTable.h"
#include "PageBench.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// One WeChat order as the detail query answers it; `variant` changes the texts so that each
// turn is a real change of the detail.
QString detailJson(int refunds, int fields, int variant)
{
    QJsonArray refundList;
    for (int i = 0; i < refunds; ++i)
        refundList.append(QJsonObject { { u"Amount"_s, 0.5 + i % 7 }, { u"Status"_s, i % 3 == 0 ? 0 : 1 },
            { u"RefundNo"_s, u"R%1-%2"_s.arg(variant).arg(i) },
            { u"Remark"_s, i % 2 ? u"顾客退货 %1"_s.arg(i) : QString() } });
    QJsonArray fieldList;
    for (int i = 0; i < fields; ++i)
        fieldList.append(
            QJsonObject { { u"Name"_s, u"字段%1"_s.arg(i) }, { u"Value"_s, u"值%1-%2"_s.arg(variant).arg(i) } });
    const QJsonObject form { { u"Name"_s, u"张三"_s }, { u"Phone"_s, u"13800000000"_s }, { u"Remark"_s, u"靠窗"_s },
        { u"FieldList"_s, fieldList } };
    const QJsonObject order { { u"Id"_s, 420000 + variant }, { u"ThirdId"_s, u"4200001234%1"_s.arg(variant) },
        { u"NativeId"_s, u"WX77889%1"_s.arg(variant) }, { u"outTradeNo"_s, u"M%1"_s.arg(variant) },
        { u"PaymentStr"_s, u"wechat"_s }, { u"Status"_s, 2 }, { u"Amount"_s, 1000.0 }, { u"Mdiscount"_s, 2.0 },
        { u"Fee"_s, 0.6 }, { u"FeeRate"_s, 0.38 }, { u"openid"_s, u"oUpF8uMuAJO_M2pxb1Q9zNjWeS6o"_s },
        { u"sub_openid"_s, u"oSub_2Lw5"_s }, { u"ShopName"_s, u"West"_s }, { u"MerchantName"_s, u"演示商户"_s },
        { u"TerminalId"_s, 9001 }, { u"Cashier"_s, u"Lin"_s }, { u"Remark"_s, u"少辣"_s },
        { u"CreateTime"_s, u"2024-04-02 09:00:00"_s }, { u"PayTime"_s, u"2024-04-02 09:00:04"_s },
        { u"UserForm"_s, form }, { u"RefundList"_s, refundList } };
    return QString::fromUtf8(QJsonDocument(order).toJson(QJsonDocument::Compact));
}

// The page takes the detail text as the order service's announcement does and rebuilds what
// the detail sheet and the copy action show; the floor makes one "label：value" line per item.
const char* pageSource = R"(
import MerloApp
CashierPage {
    width: 1280
    height: 800
    function applyDetail(text) {
        selectedPaymentOrderDetail = JSON.parse(text)
        selectedPaymentOrderId = orderIdFromRow(selectedPaymentOrderDetail)
        const items = paymentDetailItems()
        const copy = paymentDetailPlainText()
        return items.length + (copy.length > 0 ? 0 : -1)
    }
    function floor(text) {
        const order = JSON.parse(text)
        const lines = []
        for (const key in order) {
            const value = order[key]
            if (value !== null && typeof value !== "object")
                lines.push(key + "：" + String(value))
        }
        const form = order.UserForm
        for (const key in form) {
            if (typeof form[key] !== "object")
                lines.push(key + "：" + String(form[key]))
        }
        for (const field of form.FieldList)
            lines.push(field.Name + "：" + field.Value)
        for (const refund of order.RefundList)
            lines.push("退款记录：¥ " + Number(refund.Amount).toFixed(2) + "，" + refund.Status + "，" + refund.RefundNo
                       + "，" + (refund.Remark || "暂无"))
        return lines.join("\n").length > 0 ? lines.length : 0
    }
}
)";

} // namespace

int main(int argc, char** argv)
{
    bench::useSoftwareRendering();
    QGuiApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);

    BenchOrderController orders;
    bench::PageBench pageBench;
    pageBench.publishIdlePaymentControllers();
    orders.publish(pageBench.context());
    pageBench.createPage(pageSource);

    const int refunds = 200;
    const int fields = 100;
    const QString texts[] = { detailJson(refunds, fields, 1), detailJson(refunds, fields, 2) };
    // Every refund and form field is an item of the page, and the floor makes a line of each.
    const int items = pageBench.call("applyDetail", texts[0]);
    const int lines = pageBench.call("floor", texts[0]);
    if (items < refunds + fields || lines < refunds + fields)
        qFatal("the detail does not cover the refunds and the form: %d items, %d lines", items, lines);
    const int repetitions = options.quick ? 5 : std::max(options.repetitions, 20);
    // The page and the floor take turns, each with a text other than its previous one, so that a
    // load spike falls on both.
    int turn = 0;
    const auto timedCall = [&](const char* function) {
        const double start = bench::nowSeconds();
        pageBench.call(function, texts[turn % 2]);
        return (bench::nowSeconds() - start) * 1000.0;
    };
    const auto [ours, peer] = bench::measureInTurns(
        bench::Figure { u"page detail items + copy text"_s, u"ms"_s, {}, false },
        [&] { return timedCall("applyDetail"); }, bench::Figure { u"bare JS parse + plain rows"_s, u"ms"_s, {}, false },
        [&] {
            const double ms = timedCall("floor");
            ++turn;
            return ms;
        },
        repetitions);
    bench::printTable(u"Payment order detail, %1 refunds and %2 form fields (%3 items, floor %4 lines)"_s.arg(refunds)
                          .arg(fields)
                          .arg(items)
                          .arg(lines),
        ours, peer, u"at most 4x the floor"_s);
    return 0;
}
