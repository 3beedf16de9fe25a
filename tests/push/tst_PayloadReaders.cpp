#include "push/PayloadReaders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>
#include <limits>

using namespace PayloadReaders;
using namespace Qt::Literals::StringLiterals;

namespace {

QJsonObject obj(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", json.constData());
    return document.object();
}

// The wire contract: every spelling each reader must accept, in priority order.
const QStringList amountCentsAliases { "amountCents", "AmountCents", "totalFee", "TotalFee" };
const QStringList amountYuanAliases { "Amount", "amount", "actualAmount", "ActualAmount", "paidAmount", "PaidAmount",
    "money", "Money" };
const QStringList couponCentsAliases { "couponAmountCents", "CouponAmountCents", "couponFee", "CouponFee" };
const QStringList couponYuanAliases { "CouponAmount", "couponAmount", "coupon_amount", "discountAmount",
    "DiscountAmount" };
const QStringList orderCentsAliases { "OrderAmountCents", "orderAmountCents", "order_amount_cents",
    "OriginalAmountCents", "originalAmountCents", "PayAmountCents", "payAmountCents" };
const QStringList orderYuanAliases { "OrderAmount", "orderAmount", "order_amount", "OriginalAmount", "originalAmount",
    "PayAmount", "payAmount" };
const QStringList orderIdAliases { "Id", "id", "OrderId", "orderId", "order_id", "PayOrderId", "payOrderId",
    "pay_order_id", "PaymentId", "paymentId", "payment_id", "PayId", "payId", "TransactionId", "transactionId",
    "transaction_id", "TransactionOrderId", "transactionOrderId", "transaction_order_id", "TradeId", "tradeId",
    "trade_id" };
const QStringList terminalIdAliases { "TerminalId", "terminalId", "terminal_id", "TermId", "termId", "DeviceId",
    "deviceId" };
const QStringList paymentMethodAliases { "PaymentStr", "paymentStr", "PaymentMethodStr", "paymentMethodStr",
    "PayTypeStr", "payTypeStr", "ChannelStr", "channelStr", "paymentMethod", "PaymentMethod", "PayType", "payType",
    "payMethod", "PayMethod", "channel", "Channel", "payChannel", "PayChannel" };
const QStringList wrapperC { "payInfo", "PayInfo", "payment", "Payment", "transaction", "Transaction", "order", "Order",
    "record", "Record", "detail", "Detail", "result", "Result", "data", "Data", "payload", "Payload" };
const QStringList wrapperA { "payload", "order", "Order", "record", "Record", "data", "Data" };
const QStringList refundListAliases { "RefundList", "refundList", "refund_list", "Refunds", "refunds", "RefundRecords",
    "refundRecords", "refund_records", "RefundInfos", "refundInfos", "refund_infos" };
const QStringList recordListAliases { "records", "list", "items", "rows", "Records", "List", "Items", "Rows", "data",
    "Data" };

using IntReader = std::function<qint64(const QJsonObject&)>;

} // namespace

Q_DECLARE_METATYPE(IntReader)

class tst_PayloadReaders : public QObject {
    Q_OBJECT
private slots:
    void everyAliasIsRead_data();
    void everyAliasIsRead();
    void aliasOrderDecides_data();
    void aliasOrderDecides();
    void readAmountCents_data();
    void readAmountCents();
    void readCouponAmountCents_data();
    void readCouponAmountCents();
    void readOrderAmountCents_data();
    void readOrderAmountCents();
    void readRoundedIntRange();
    void roundYuanToCents_data();
    void roundYuanToCents();
    void formatCentsAsYuan_data();
    void formatCentsAsYuan();
    void readOrderId_data();
    void readOrderId();
    void orderIdUnderEveryWrapper_data();
    void orderIdUnderEveryWrapper();
    void readTerminalId_data();
    void readTerminalId();
    void paymentMethodDisplayName_data();
    void paymentMethodDisplayName();
    void readPaymentMethodName_data();
    void readPaymentMethodName();
    void status_data();
    void status();
    void readNestedText_data();
    void readNestedText();
    void nestedTextUnderEveryWrapper_data();
    void nestedTextUnderEveryWrapper();
    void readTextAndNonEmptyString();
    void recordsArrayFromText_data();
    void recordsArrayFromText();
    void recordsUnderEveryListKey();
    void readLatestRefundRecord_data();
    void readLatestRefundRecord();
    void refundRecordUnderEveryKey();
    void parseIdSet_data();
    void parseIdSet();
    void mergeJsonObject();
    void trimmedUpper();
    void hostileNestingStaysBounded();
};

void tst_PayloadReaders::everyAliasIsRead_data()
{
    QTest::addColumn<IntReader>("reader");
    QTest::addColumn<QJsonObject>("payload");
    QTest::addColumn<qint64>("expected");

    const auto addRows = [](const char* name, const IntReader& reader, const QStringList& aliases,
                             const QJsonValue& value, qint64 expected) {
        for (const QString& alias : aliases)
            QTest::addRow("%s %s", name, qPrintable(alias)) << reader << QJsonObject { { alias, value } } << expected;
    };
    addRows("amount cents", PayloadReaders::readAmountCents, amountCentsAliases, 1250, 1250);
    addRows("amount cents text", PayloadReaders::readAmountCents, amountCentsAliases, "1250", 1250);
    addRows("amount yuan", PayloadReaders::readAmountCents, amountYuanAliases, 12.5, 1250);
    addRows("amount yuan text", PayloadReaders::readAmountCents, amountYuanAliases, "12.50", 1250);
    addRows("coupon cents", PayloadReaders::readCouponAmountCents, couponCentsAliases, 300, 300);
    addRows("coupon yuan", PayloadReaders::readCouponAmountCents, couponYuanAliases, "3", 300);
    addRows("order cents", PayloadReaders::readOrderAmountCents, orderCentsAliases, 999, 999);
    addRows("order yuan", PayloadReaders::readOrderAmountCents, orderYuanAliases, 9.99, 999);
    addRows("order id", PayloadReaders::readOrderId, orderIdAliases, 77, 77);
    addRows("order id text", PayloadReaders::readOrderId, orderIdAliases, " 77 ", 77);
    addRows("terminal id", PayloadReaders::readTerminalId, terminalIdAliases, 5, 5);
    addRows("terminal id text", PayloadReaders::readTerminalId, terminalIdAliases, "5", 5);
}

void tst_PayloadReaders::everyAliasIsRead()
{
    QFETCH(IntReader, reader);
    QFETCH(QJsonObject, payload);
    QFETCH(qint64, expected);
    QCOMPARE(reader(payload), expected);
}

void tst_PayloadReaders::aliasOrderDecides_data()
{
    QTest::addColumn<IntReader>("reader");
    QTest::addColumn<QJsonObject>("payload");
    QTest::addColumn<qint64>("expected");

    // Every alias is present with a distinct value; the earlier alias of each adjacent pair must win.
    const auto addRows = [](const char* name, const IntReader& reader, const QStringList& aliases, qint64 base) {
        for (qsizetype i = 0; i + 1 < aliases.size(); ++i) {
            QJsonObject payload;
            payload.insert(aliases.at(i), base + i);
            payload.insert(aliases.at(i + 1), base + i + 1);
            QTest::addRow("%s %s before %s", name, qPrintable(aliases.at(i)), qPrintable(aliases.at(i + 1)))
                << reader << payload << (base + i);
        }
    };
    addRows("amount cents", PayloadReaders::readAmountCents, amountCentsAliases, 100);
    addRows("coupon cents", PayloadReaders::readCouponAmountCents, couponCentsAliases, 100);
    addRows("order cents", PayloadReaders::readOrderAmountCents, orderCentsAliases, 100);
    addRows("order id", PayloadReaders::readOrderId, orderIdAliases, 10);
    addRows("terminal id", PayloadReaders::readTerminalId, terminalIdAliases, 10);

    // Yuan aliases: values in yuan, compared in cents.
    const auto addYuanRows = [](const char* name, const IntReader& reader, const QStringList& aliases) {
        for (qsizetype i = 0; i + 1 < aliases.size(); ++i) {
            QJsonObject payload;
            payload.insert(aliases.at(i), double(i + 1));
            payload.insert(aliases.at(i + 1), double(i + 2));
            QTest::addRow("%s %s before %s", name, qPrintable(aliases.at(i)), qPrintable(aliases.at(i + 1)))
                << reader << payload << qint64((i + 1) * 100);
        }
    };
    addYuanRows("amount yuan", PayloadReaders::readAmountCents, amountYuanAliases);
    addYuanRows("coupon yuan", PayloadReaders::readCouponAmountCents, couponYuanAliases);
    addYuanRows("order yuan", PayloadReaders::readOrderAmountCents, orderYuanAliases);
}

void tst_PayloadReaders::aliasOrderDecides()
{
    QFETCH(IntReader, reader);
    QFETCH(QJsonObject, payload);
    QFETCH(qint64, expected);
    QCOMPARE(reader(payload), expected);
}

void tst_PayloadReaders::readAmountCents_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("cents");
    QTest::newRow("zero cents falls to yuan text") << QByteArray(R"({"amountCents":0,"amount":"12.30"})") << 1230;
    QTest::newRow("cents text") << QByteArray(R"({"amountCents":"1250"})") << 1250;
    QTest::newRow("cents number truncated") << QByteArray(R"({"amountCents":1250.9})") << 1250;
    QTest::newRow("yuan 0.125 half up") << QByteArray(R"({"amount":0.125})") << 13;
    QTest::newRow("yuan -0.125 half away") << QByteArray(R"({"amount":-0.125})") << -13;
    QTest::newRow("bad yuan text then money") << QByteArray(R"({"amount":"abc","money":"8"})") << 800;
    QTest::newRow("cents capped") << QByteArray(R"({"amountCents":3000000000})") << 2147483647;
    QTest::newRow("negative cents falls to yuan") << QByteArray(R"({"amountCents":-5,"amount":1})") << 100;
    QTest::newRow("yuan 0.29") << QByteArray(R"({"amount":0.29})") << 29;
    QTest::newRow("yuan 19.99") << QByteArray(R"({"amount":19.99})") << 1999;
    QTest::newRow("yuan text 1.005") << QByteArray(R"({"amount":"1.005"})") << 101;
    QTest::newRow("yuan number 1.005") << QByteArray(R"({"amount":1.005})") << 101;
    QTest::newRow("grouped yuan text skipped") << QByteArray(R"({"amount":"1,234.00","money":2})") << 200;
    QTest::newRow("negative yuan kept") << QByteArray(R"({"amount":-12})") << -1200;
    QTest::newRow("huge yuan clamped") << QByteArray(R"({"amount":1e12})") << 2147483647;
    QTest::newRow("huge negative yuan clamped") << QByteArray(R"({"amount":-1e12})") << -2147483647 - 1;
    QTest::newRow("nested not read") << QByteArray(R"({"data":{"amount":5}})") << 0;
    QTest::newRow("none") << QByteArray(R"({})") << 0;
}

void tst_PayloadReaders::readAmountCents()
{
    QFETCH(QByteArray, json);
    QFETCH(int, cents);
    QCOMPARE(PayloadReaders::readAmountCents(obj(json)), cents);
}

void tst_PayloadReaders::readCouponAmountCents_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("cents");
    QTest::newRow("cents") << QByteArray(R"({"couponFee":300})") << 300;
    QTest::newRow("zero cents falls to yuan") << QByteArray(R"({"couponAmountCents":0,"discountAmount":"2.5"})") << 250;
    QTest::newRow("yuan snake case") << QByteArray(R"({"coupon_amount":0.1})") << 10;
    QTest::newRow("none") << QByteArray(R"({"amount":3})") << 0;
}

void tst_PayloadReaders::readCouponAmountCents()
{
    QFETCH(QByteArray, json);
    QFETCH(int, cents);
    QCOMPARE(PayloadReaders::readCouponAmountCents(obj(json)), cents);
}

void tst_PayloadReaders::readOrderAmountCents_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("cents");
    QTest::newRow("zero cents is final") << QByteArray(R"({"orderAmountCents":0,"orderAmount":5})") << 0;
    QTest::newRow("cents rounded half away") << QByteArray(R"({"orderAmountCents":1250.5})") << 1251;
    QTest::newRow("negative cents rounded half away") << QByteArray(R"({"orderAmountCents":-1250.5})") << -1251;
    QTest::newRow("cents decimal text falls to yuan")
        << QByteArray(R"({"orderAmountCents":"12.5","orderAmount":"12.5"})") << 1250;
    QTest::newRow("cents null falls through") << QByteArray(R"({"OrderAmountCents":null,"payAmountCents":7})") << 7;
    QTest::newRow("negative cents final") << QByteArray(R"({"payAmountCents":-3,"payAmount":1})") << -3;
    QTest::newRow("cents text out of int range falls to yuan")
        << QByteArray(R"({"orderAmountCents":"3000000000","orderAmount":1})") << 100;
    QTest::newRow("cents number out of range clamped") << QByteArray(R"({"orderAmountCents":3e9})") << 2147483647;
    QTest::newRow("yuan 19.99") << QByteArray(R"({"order_amount":"19.99"})") << 1999;
    QTest::newRow("none") << QByteArray(R"({"amount":5})") << 0;
}

void tst_PayloadReaders::readOrderAmountCents()
{
    QFETCH(QByteArray, json);
    QFETCH(int, cents);
    QCOMPARE(PayloadReaders::readOrderAmountCents(obj(json)), cents);
}

void tst_PayloadReaders::readRoundedIntRange()
{
    const QJsonObject payload = obj(R"({"c":"-2147483648","y":1})");
    QCOMPARE(readRoundedInt(payload, { "c"_L1 }, { "y"_L1 }), std::numeric_limits<qint32>::min());
    QCOMPARE(readRoundedInt(payload, { "none"_L1 }, { "y"_L1 }), 100);
    QCOMPARE(readRoundedInt(payload, { "none"_L1 }, { "none"_L1 }), 0);
}

void tst_PayloadReaders::roundYuanToCents_data()
{
    QTest::addColumn<double>("yuan");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("0.125") << 0.125 << qint64(13);
    QTest::newRow("-0.125") << -0.125 << qint64(-13);
    QTest::newRow("0.29") << 0.29 << qint64(29);
    QTest::newRow("19.99") << 19.99 << qint64(1999);
    QTest::newRow("1.005") << 1.005 << qint64(101);
    QTest::newRow("0.285") << 0.285 << qint64(29);
    QTest::newRow("0") << 0.0 << qint64(0);
}

void tst_PayloadReaders::roundYuanToCents()
{
    QFETCH(double, yuan);
    QFETCH(qint64, cents);
    QCOMPARE(PayloadReaders::roundYuanToCents(yuan), cents);
}

void tst_PayloadReaders::formatCentsAsYuan_data()
{
    QTest::addColumn<int>("cents");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "0.00";
    QTest::newRow("5") << 5 << "0.05";
    QTest::newRow("7") << 7 << "0.07";
    QTest::newRow("100") << 100 << "1.00";
    QTest::newRow("1205") << 1205 << "12.05";
    QTest::newRow("-50") << -50 << "-0.50";
    QTest::newRow("-1205") << -1205 << "-12.05";
    QTest::newRow("int min") << std::numeric_limits<int>::min() << "-21474836.48";
}

void tst_PayloadReaders::formatCentsAsYuan()
{
    QFETCH(int, cents);
    QFETCH(QString, text);
    QCOMPARE(PayloadReaders::formatCentsAsYuan(cents), text);
}

void tst_PayloadReaders::readOrderId_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    QTest::newRow("bad text then nested payment text")
        << QByteArray(R"({"id":"x","payment":{"transactionId":"88"}})") << qint64(88);
    QTest::newRow("zero then number under wrapper") << QByteArray(R"({"id":0,"result":1})") << qint64(1);
    QTest::newRow("negative alone") << QByteArray(R"({"id":-5})") << qint64(0);
    QTest::newRow("text under wrapper") << QByteArray(R"({"data":" 41 "})") << qint64(41);
    QTest::newRow("negative under wrapper skipped") << QByteArray(R"({"data":-1,"Data":{"id":9}})") << qint64(9);
    QTest::newRow("wrapper order") << QByteArray(R"({"payload":{"id":2},"payInfo":{"id":1}})") << qint64(1);
    QTest::newRow("two levels") << QByteArray(R"({"data":{"order":{"orderId":"123"}}})") << qint64(123);
    QTest::newRow("top beats nested") << QByteArray(R"({"tradeId":5,"order":{"id":6}})") << qint64(5);
    QTest::newRow("beyond 2^53") << QByteArray(R"({"id":9007199254740993})") << qint64(9007199254740993);
    QTest::newRow("wrapper bool skipped") << QByteArray(R"({"order":true,"data":{"id":4}})") << qint64(4);
    QTest::newRow("nothing") << QByteArray(R"({"name":"x"})") << qint64(0);
}

void tst_PayloadReaders::readOrderId()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QCOMPARE(PayloadReaders::readOrderId(obj(json)), id);
}

void tst_PayloadReaders::orderIdUnderEveryWrapper_data()
{
    QTest::addColumn<QJsonObject>("payload");
    QTest::addColumn<qint64>("orderId");
    QTest::addColumn<qint64>("terminalId");
    for (const QString& wrapper : wrapperC) {
        QTest::addRow("object %s", qPrintable(wrapper))
            << QJsonObject { { wrapper, QJsonObject { { "orderId", 31 }, { "terminalId", 4 } } } } << qint64(31)
            << qint64(4);
        // A bare number under a wrapper is an order id, never a terminal id.
        QTest::addRow("number %s", qPrintable(wrapper)) << QJsonObject { { wrapper, 32 } } << qint64(32) << qint64(0);
    }
}

void tst_PayloadReaders::orderIdUnderEveryWrapper()
{
    QFETCH(QJsonObject, payload);
    QFETCH(qint64, orderId);
    QFETCH(qint64, terminalId);
    QCOMPARE(PayloadReaders::readOrderId(payload), orderId);
    QCOMPARE(PayloadReaders::readTerminalId(payload), terminalId);
}

void tst_PayloadReaders::readTerminalId_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    QTest::newRow("nested snake text") << QByteArray(R"({"data":{"terminal_id":"17"}})") << qint64(17);
    QTest::newRow("number under wrapper ignored") << QByteArray(R"({"data":17})") << qint64(0);
    QTest::newRow("zero top falls to nested") << QByteArray(R"({"terminalId":0,"order":{"deviceId":3}})") << qint64(3);
    QTest::newRow("top") << QByteArray(R"({"TermId":8,"order":{"deviceId":3}})") << qint64(8);
    QTest::newRow("none") << QByteArray(R"({"id":8})") << qint64(0);
}

void tst_PayloadReaders::readTerminalId()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QCOMPARE(PayloadReaders::readTerminalId(obj(json)), id);
}

void tst_PayloadReaders::paymentMethodDisplayName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::newRow("WXPay") << " WXPay "
                           << "微信";
    QTest::newRow("wx") << "wx"
                        << "微信";
    QTest::newRow("WeChat") << "WeChat"
                            << "微信";
    QTest::newRow("微信支付") << "微信支付"
                              << "微信";
    QTest::newRow("alipay") << "AliPay"
                            << "支付宝";
    QTest::newRow("ali") << "ali"
                         << "支付宝";
    QTest::newRow("支付宝扫码") << "支付宝扫码"
                                << "支付宝";
    QTest::newRow("unionpay") << "UnionPay"
                              << "银联";
    QTest::newRow("unpay") << "unpay"
                           << "银联";
    QTest::newRow("union") << "union"
                           << "银联";
    QTest::newRow("云闪付") << "云闪付"
                            << "银联";
    QTest::newRow("银联卡") << "银联卡"
                            << "银联";
    QTest::newRow("DC") << "DC"
                        << "数字人民币";
    QTest::newRow("数字货币") << "数字货币"
                              << "数字人民币";
    QTest::newRow("LAKALA_MIS_SCAN") << "LAKALA_MIS_SCAN"
                                     << "拉卡拉POS";
    QTest::newRow("lakala_mis_card") << "lakala_mis_card"
                                     << "拉卡拉POS";
    QTest::newRow("拉卡拉刷卡") << "拉卡拉刷卡"
                                << "拉卡拉POS";
    QTest::newRow("Cash kept") << "  Cash "
                               << "Cash";
    QTest::newRow("wxpay-ish kept") << "wxpay2"
                                    << "wxpay2";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blank") << "   "
                           << "";
}

void tst_PayloadReaders::paymentMethodDisplayName()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QCOMPARE(PayloadReaders::paymentMethodDisplayName(text), name);
}

void tst_PayloadReaders::readPaymentMethodName_data()
{
    QTest::addColumn<QJsonObject>("payload");
    QTest::addColumn<QString>("name");
    for (const QString& alias : paymentMethodAliases)
        QTest::addRow("alias %s", qPrintable(alias)) << QJsonObject { { alias, "alipay" } } << "支付宝";
    for (qsizetype i = 0; i + 1 < paymentMethodAliases.size(); ++i) {
        QTest::addRow(
            "%s before %s", qPrintable(paymentMethodAliases.at(i)), qPrintable(paymentMethodAliases.at(i + 1)))
            << QJsonObject { { paymentMethodAliases.at(i), "wx" }, { paymentMethodAliases.at(i + 1), "ali" } }
            << "微信";
    }
    for (const QString& wrapper : wrapperC) {
        const bool searched = !wrapper.startsWith(u"payload", Qt::CaseInsensitive);
        QTest::addRow("under %s", qPrintable(wrapper))
            << QJsonObject { { wrapper, QJsonObject { { "payType", "dc" } } } }
            << (searched ? QStringLiteral("数字人民币") : QString());
    }
    QTest::newRow("number code skipped") << QJsonObject { { "payType", 1 },
        { "data", QJsonObject { { "channel", "Cash" } } } }
                                         << "Cash";
    QTest::newRow("blank then nested") << QJsonObject { { "PaymentStr", " " },
        { "order", QJsonObject { { "payType", "wx" } } } }
                                       << "微信";
    QTest::newRow("none") << QJsonObject { { "status", 1 } } << "";
}

void tst_PayloadReaders::readPaymentMethodName()
{
    QFETCH(QJsonObject, payload);
    QFETCH(QString, name);
    QCOMPARE(PayloadReaders::readPaymentMethodName(payload), name);
}

void tst_PayloadReaders::status_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<bool>("refunded");
    QTest::newRow("status text 1") << QByteArray(R"({"status":"1"})") << true << false;
    QTest::newRow("Status 1") << QByteArray(R"({"Status":1})") << true << false;
    QTest::newRow("PayStatus 1") << QByteArray(R"({"PayStatus":1})") << true << false;
    QTest::newRow("payStatus trade_success lower") << QByteArray(R"({"payStatus":"trade_success"})") << true << false;
    QTest::newRow("state SUCCESS") << QByteArray(R"({"state":"SUCCESS"})") << true << false;
    QTest::newRow("State PAID") << QByteArray(R"({"State":" paid "})") << true << false;
    QTest::newRow("PAY_SUCCESS") << QByteArray(R"({"status":"PAY_SUCCESS"})") << true << false;
    QTest::newRow("status 2 refunded") << QByteArray(R"({"status":2})") << false << true;
    QTest::newRow("status text 2 refunded") << QByteArray(R"({"payStatus":"2"})") << false << true;
    QTest::newRow("status 0") << QByteArray(R"({"status":0})") << false << false;
    QTest::newRow("numeric state not read") << QByteArray(R"({"state":1})") << false << false;
    QTest::newRow("status 2 with text success later")
        << QByteArray(R"({"Status":2,"payStatus":"SUCCESS"})") << true << true;
    QTest::newRow("failed text") << QByteArray(R"({"status":"FAILED"})") << false << false;
    QTest::newRow("none") << QByteArray(R"({})") << false << false;
}

void tst_PayloadReaders::status()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, paid);
    QFETCH(bool, refunded);
    QCOMPARE(isPaidStatus(obj(json)), paid);
    QCOMPARE(isRefundedStatus(obj(json)), refunded);
}

void tst_PayloadReaders::readNestedText_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    QTest::newRow("blank top, nested order") << QByteArray(R"({"orderNo":" ","order":{"orderNo":"A1"}})") << "A1";
    QTest::newRow("number skipped") << QByteArray(R"({"orderNo":12,"data":{"orderNo":"B2"}})") << "B2";
    QTest::newRow("top first") << QByteArray(R"({"orderNo":"T","data":{"orderNo":"B2"}})") << "T";
    QTest::newRow("payload before order")
        << QByteArray(R"({"order":{"orderNo":"O"},"payload":{"orderNo":"P"}})") << "P";
    QTest::newRow("detail is not a text wrapper") << QByteArray(R"({"detail":{"orderNo":"D"}})") << "";
}

void tst_PayloadReaders::readNestedText()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    QCOMPARE(PayloadReaders::readNestedText(obj(json), { "orderNo"_L1, "OrderNo"_L1, "order_no"_L1 }), text);
}

void tst_PayloadReaders::nestedTextUnderEveryWrapper_data()
{
    QTest::addColumn<QString>("wrapper");
    for (const QString& wrapper : wrapperA)
        QTest::addRow("%s", qPrintable(wrapper)) << wrapper;
}

void tst_PayloadReaders::nestedTextUnderEveryWrapper()
{
    QFETCH(QString, wrapper);
    const QJsonObject payload { { wrapper, QJsonObject { { "orderNo", "W" } } } };
    QCOMPARE(PayloadReaders::readNestedText(payload, { "orderNo"_L1 }), QStringLiteral("W"));
}

void tst_PayloadReaders::readTextAndNonEmptyString()
{
    const QJsonObject payload = obj(R"({"a":12.9,"b":"  ","c":" x ","d":-3.5})");
    QCOMPARE(readText(payload, { "a"_L1, "c"_L1 }), QStringLiteral("12"));
    QCOMPARE(readText(payload, { "b"_L1, "c"_L1 }), QStringLiteral("x"));
    QCOMPARE(readText(payload, { "d"_L1 }), QStringLiteral("-3"));
    QCOMPARE(readNonEmptyString(payload, { "a"_L1, "b"_L1 }), QString());
    QCOMPARE(readNonEmptyString(payload, { "a"_L1, "c"_L1 }), QStringLiteral("x"));
    QVERIFY(containsAnyKey(obj(R"({"x":null})"), { "y"_L1, "x"_L1 }));
    QCOMPARE(readObjectAny(obj(R"({"x":1,"y":{"z":1}})"), { "x"_L1, "y"_L1 }), obj(R"({"z":1})"));
    QCOMPARE(readDouble(obj(R"({"x":"1,5","y":"2.5"})"), { "x"_L1, "y"_L1 }), 2.5);
    QCOMPARE(jsonObjectFromText(QStringLiteral(" [1] ")), QJsonObject());
}

void tst_PayloadReaders::recordsArrayFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("array") << "[1,{\"a\":1}]" << QByteArray(R"([1,{"a":1}])");
    QTest::newRow("list key") << R"({"list":[{"id":1}],"total":1})" << QByteArray(R"([{"id":1}])");
    QTest::newRow("empty array under key") << R"({"rows":[],"data":[1]})" << QByteArray("[]");
    QTest::newRow("list key not an array") << R"({"list":{"id":1},"Data":[2]})" << QByteArray("[2]");
    QTest::newRow("object as single record") << R"({"id":5})" << QByteArray(R"([{"id":5}])");
    QTest::newRow("data object not unwrapped")
        << R"({"data":{"records":[1]}})" << QByteArray(R"([{"data":{"records":[1]}}])");
    QTest::newRow("empty object") << "{}" << QByteArray("[]");
    QTest::newRow("not json") << "nope" << QByteArray("[]");
    QTest::newRow("scalar") << "12" << QByteArray("[]");
    QTest::newRow("blank") << "  " << QByteArray("[]");
}

void tst_PayloadReaders::recordsArrayFromText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(PayloadReaders::recordsArrayFromText(text), QJsonDocument::fromJson(expected).array());
}

void tst_PayloadReaders::recordsUnderEveryListKey()
{
    for (const QString& key : recordListAliases) {
        const QString text = QStringLiteral(R"({"%1":[{"k":"%1"}]})").arg(key);
        const QJsonArray records = PayloadReaders::recordsArrayFromText(text);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0).toObject().value("k"_L1).toString(), key);
    }
}

void tst_PayloadReaders::readLatestRefundRecord_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("last object of mixed list")
        << QByteArray(R"({"refundList":[{"n":1},5,{"n":2},"x"]})") << QByteArray(R"({"n":2})");
    QTest::newRow("empty list then object")
        << QByteArray(R"({"refunds":[],"RefundInfos":{"n":3}})") << QByteArray(R"({"n":3})");
    QTest::newRow("list without objects then next key")
        << QByteArray(R"({"RefundList":[1,2],"refund_infos":[{"n":4}]})") << QByteArray(R"({"n":4})");
    QTest::newRow("text skipped") << QByteArray(R"({"RefundList":"none"})") << QByteArray("{}");
    QTest::newRow("none") << QByteArray(R"({"list":[{"n":1}]})") << QByteArray("{}");
}

void tst_PayloadReaders::readLatestRefundRecord()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, expected);
    QCOMPARE(PayloadReaders::readLatestRefundRecord(obj(json)), obj(expected));
}

void tst_PayloadReaders::refundRecordUnderEveryKey()
{
    for (const QString& key : refundListAliases) {
        const QJsonObject payload { { key, QJsonArray { QJsonObject { { "k", key } } } } };
        QCOMPARE(PayloadReaders::readLatestRefundRecord(payload).value("k"_L1).toString(), key);
    }
}

void tst_PayloadReaders::parseIdSet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::newRow("mixed") << " 12 , , abc, -3 , 12, 7 " << QList<qint64> { 7, 12 };
    QTest::newRow("empty") << "" << QList<qint64> {};
    QTest::newRow("zero") << "0" << QList<qint64> {};
    QTest::newRow("decimal skipped") << "1.5,2" << QList<qint64> { 2 };
    QTest::newRow("large") << "9223372036854775807" << QList<qint64> { 9223372036854775807 };
}

void tst_PayloadReaders::parseIdSet()
{
    QFETCH(QString, text);
    QFETCH(QList<qint64>, ids);
    QList<qint64> result = PayloadReaders::parseIdSet(text).values();
    std::sort(result.begin(), result.end());
    QCOMPARE(result, ids);
}

void tst_PayloadReaders::mergeJsonObject()
{
    QJsonObject target = obj(R"({"a":1,"b":2})");
    PayloadReaders::mergeJsonObject(target, obj(R"({"a":null,"b":3,"c":"x"})"));
    QCOMPARE(target, obj(R"({"a":1,"b":3,"c":"x"})"));
}

void tst_PayloadReaders::trimmedUpper()
{
    QCOMPARE(PayloadReaders::trimmedUpper(QStringLiteral("  ab12c ")), QStringLiteral("AB12C"));
    QCOMPARE(PayloadReaders::trimmedUpper(QString()), QString());
}

void tst_PayloadReaders::hostileNestingStaysBounded()
{
    // A payload nested far deeper than any real one must neither crash nor find anything too deep.
    QJsonObject deep { { "orderId", 9 }, { "terminalId", 9 }, { "payType", "wx" } };
    for (int i = 0; i < 200; ++i)
        deep = QJsonObject { { "data", deep } };
    QCOMPARE(PayloadReaders::readOrderId(deep), qint64(0));
    QCOMPARE(PayloadReaders::readTerminalId(deep), qint64(0));
    QCOMPARE(PayloadReaders::readPaymentMethodName(deep), QString());
    QCOMPARE(PayloadReaders::readNestedText(deep, { "payType"_L1 }), QString());
}

QTEST_GUILESS_MAIN(tst_PayloadReaders)
#include "tst_PayloadReaders.moc"
