/*
 * Pins down how readPaymentNotice() turns a loosely shaped JSON payment payload into a
 * PaymentNotice. The alias tests generate rows from the key lists below: one set puts a value
 * under each key alone, another puts two neighbouring keys together to fix which wins. The
 * remaining tests feed small payloads for value conversion, fallback, search under wrapper
 * objects, paid and refunded flags, refund fields and times. Each row parses its own payload and
 * shares no parsed state with others; only the time rows also set a station time zone before
 * reading.
 */
#include "JsonFixture.h"
#include "StationZone.h"
#include "push/PaymentNotice.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The wire contract: every spelling each field is read under, in priority order.
const QStringList amountCentsAliases { "amountCents", "AmountCents", "totalFee", "TotalFee" };
// Amounts under these keys are in yuan and are scaled by 100, while the cents keys above are taken
// as they are. A key moved between the two lists would be expected at the wrong scale: 12.5 here
// means 1250 cents.
const QStringList amountYuanAliases { "Amount", "amount", "actualAmount", "ActualAmount", "paidAmount", "PaidAmount",
    "money", "Money" };
const QStringList couponCentsAliases { "couponAmountCents", "CouponAmountCents", "couponFee", "CouponFee" };
const QStringList couponYuanAliases { "CouponAmount", "couponAmount", "coupon_amount", "discountAmount",
    "DiscountAmount" };
// These keys follow other rules than the paid amount's cents keys: a readable 0 or negative number
// is final here and does not fall through to the yuan keys.
const QStringList orderCentsAliases { "OrderAmountCents", "orderAmountCents", "order_amount_cents",
    "OriginalAmountCents", "originalAmountCents", "PayAmountCents", "payAmountCents" };
const QStringList orderYuanAliases { "OrderAmount", "orderAmount", "order_amount", "OriginalAmount", "originalAmount",
    "PayAmount", "payAmount" };
// The order matters even between spellings of one word: "Id" is read before "id" for the order id,
// whereas the push link's own id prefers "id".
const QStringList orderIdAliases { "Id", "id", "OrderId", "orderId", "order_id", "PayOrderId", "payOrderId",
    "pay_order_id", "PaymentId", "paymentId", "payment_id", "PayId", "payId", "TransactionId", "transactionId",
    "transaction_id", "TransactionOrderId", "transactionOrderId", "transaction_order_id", "TradeId", "tradeId",
    "trade_id" };
const QStringList terminalIdAliases { "TerminalId", "terminalId", "terminal_id", "TermId", "termId", "DeviceId",
    "deviceId" };
const QStringList paymentMethodAliases { "PaymentStr", "paymentStr", "PaymentMethodStr", "paymentMethodStr",
    "PayTypeStr", "payTypeStr", "ChannelStr", "channelStr", "paymentMethod", "PaymentMethod", "PayType", "payType",
    "payMethod", "PayMethod", "channel", "Channel", "payChannel", "PayChannel" };
// Objects under these keys are searched for ids when the top level gives none, in this list's
// order. The method name is looked for under the same keys except "payload" and "Payload".
const QStringList wrapperC { "payInfo", "PayInfo", "payment", "Payment", "transaction", "Transaction", "order", "Order",
    "record", "Record", "detail", "Detail", "result", "Result", "data", "Data", "payload", "Payload" };

using IntReader = std::function<qint64(const QJsonObject&)>;

// One field of the notice read from an object; the order amount comes with the refund fields.
qint64 noticeAmountCents(const QJsonObject& object)
{
    return readPaymentNotice(object).amountCents;
}
qint64 noticeCouponAmountCents(const QJsonObject& object)
{
    return readPaymentNotice(object).couponAmountCents;
}
qint64 noticeOrderAmountCents(const QJsonObject& object)
{
    // The alias payloads hold an amount and no refund status, so the refund fields, and the order
    // amount with them, have to be requested explicitly.
    return readPaymentNotice(object, NoticeRefundFields::Always).orderAmountCents;
}
qint64 noticeOrderId(const QJsonObject& object)
{
    return readPaymentNotice(object).orderId;
}
qint64 noticeTerminalId(const QJsonObject& object)
{
    return readPaymentNotice(object).terminalId;
}

} // namespace

// Makes the std::function type known to Qt's meta-type system, so that a reader can be stored in a
// test data column and fetched again with QFETCH.
Q_DECLARE_METATYPE(IntReader)

// The one reader of a payment order: every field under its alias keys and rules, read once.
class tst_PaymentNotice : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the slot with the _data suffix first and then the plain slot once for each row
    // it added. The two names must be changed together, or the test loses its rows.
    void everyAliasIsRead_data();
    void everyAliasIsRead();
    void aliasOrderDecides_data();
    void aliasOrderDecides();
    void amountCents_data();
    void amountCents();
    void couponAmountCents_data();
    void couponAmountCents();
    void orderAmountCents_data();
    void orderAmountCents();
    void orderId_data();
    void orderId();
    void orderIdUnderEveryWrapper_data();
    void orderIdUnderEveryWrapper();
    void terminalId_data();
    void terminalId();
    void methodName_data();
    void methodName();
    void methodCodeIsTheTextAsSent();
    void status_data();
    void status();
    void pushLinkKeys_data();
    void pushLinkKeys();
    void refundFields_data();
    void refundFields();
    void refundAmountOfOneRecord();
    void hostileNestingStaysBounded();
    void orderTimes_data();
    void orderTimes();
};

void tst_PaymentNotice::everyAliasIsRead_data()
{
    QTest::addColumn<IntReader>("reader");
    QTest::addColumn<QJsonObject>("payload");
    QTest::addColumn<qint64>("expected");

    // Builds one row per alias, with that alias as the payload's only key, so no other key can
    // supply the value. The alias is part of the row name, which shows at once which spelling
    // failed.
    const auto addRows = [](const char* name, const IntReader& reader, const QStringList& aliases,
                             const QJsonValue& value, qint64 expected) {
        for (const QString& alias : aliases)
            QTest::addRow("%s %s", name, qPrintable(alias)) << reader << QJsonObject { { alias, value } } << expected;
    };
    // Each list is run with numbers, and most also with text, since a field may arrive as either.
    // For yuan, 12.5 and "12.50" must both give 1250.
    addRows("amount cents", noticeAmountCents, amountCentsAliases, 1250, 1250);
    addRows("amount cents text", noticeAmountCents, amountCentsAliases, "1250", 1250);
    addRows("amount yuan", noticeAmountCents, amountYuanAliases, 12.5, 1250);
    addRows("amount yuan text", noticeAmountCents, amountYuanAliases, "12.50", 1250);
    addRows("coupon cents", noticeCouponAmountCents, couponCentsAliases, 300, 300);
    addRows("coupon yuan", noticeCouponAmountCents, couponYuanAliases, "3", 300);
    addRows("order cents", noticeOrderAmountCents, orderCentsAliases, 999, 999);
    addRows("order yuan", noticeOrderAmountCents, orderYuanAliases, 9.99, 999);
    addRows("order id", noticeOrderId, orderIdAliases, 77, 77);
    // The blanks around 77 check that id text is trimmed before it is converted.
    addRows("order id text", noticeOrderId, orderIdAliases, " 77 ", 77);
    addRows("terminal id", noticeTerminalId, terminalIdAliases, 5, 5);
    addRows("terminal id text", noticeTerminalId, terminalIdAliases, "5", 5);
}

void tst_PaymentNotice::everyAliasIsRead()
{
    QFETCH(IntReader, reader);
    QFETCH(QJsonObject, payload);
    QFETCH(qint64, expected);
    // The reader stored in the row picks the field, so this one body serves amounts as well as
    // ids.
    QCOMPARE(reader(payload), expected);
}

void tst_PaymentNotice::aliasOrderDecides_data()
{
    QTest::addColumn<IntReader>("reader");
    QTest::addColumn<QJsonObject>("payload");
    QTest::addColumn<qint64>("expected");

    // Every alias is present with a distinct value; the earlier alias of each adjacent pair must win.
    const auto addRows = [](const char* name, const IntReader& reader, const QStringList& aliases, qint64 base) {
        // Only two neighbouring aliases go into each payload. Checking every adjacent pair is
        // enough to fix the whole order, and a list with one entry would give no rows. For the
        // first amount pair, amountCents is 100 and AmountCents is 101, so 100 is expected.
        for (qsizetype i = 0; i + 1 < aliases.size(); ++i) {
            QJsonObject payload;
            payload.insert(aliases.at(i), base + i);
            payload.insert(aliases.at(i + 1), base + i + 1);
            QTest::addRow("%s %s before %s", name, qPrintable(aliases.at(i)), qPrintable(aliases.at(i + 1)))
                << reader << payload << (base + i);
        }
    };
    // The bases are above zero because a 0 would count as no value for several of these fields,
    // and the later alias would then win.
    addRows("amount cents", noticeAmountCents, amountCentsAliases, 100);
    addRows("coupon cents", noticeCouponAmountCents, couponCentsAliases, 100);
    addRows("order cents", noticeOrderAmountCents, orderCentsAliases, 100);
    addRows("order id", noticeOrderId, orderIdAliases, 10);
    addRows("terminal id", noticeTerminalId, terminalIdAliases, 10);

    // Yuan aliases: values in yuan, compared in cents.
    const auto addYuanRows = [](const char* name, const IntReader& reader, const QStringList& aliases) {
        // The yuan values start at 1, so a correct result differs from the 0 of an unread field.
        // With i = 0 the keys hold 1 and 2 yuan, and 100 cents is expected.
        for (qsizetype i = 0; i + 1 < aliases.size(); ++i) {
            QJsonObject payload;
            payload.insert(aliases.at(i), double(i + 1));
            payload.insert(aliases.at(i + 1), double(i + 2));
            QTest::addRow("%s %s before %s", name, qPrintable(aliases.at(i)), qPrintable(aliases.at(i + 1)))
                << reader << payload << qint64((i + 1) * 100);
        }
    };
    addYuanRows("amount yuan", noticeAmountCents, amountYuanAliases);
    addYuanRows("coupon yuan", noticeCouponAmountCents, couponYuanAliases);
    addYuanRows("order yuan", noticeOrderAmountCents, orderYuanAliases);
}

void tst_PaymentNotice::aliasOrderDecides()
{
    QFETCH(IntReader, reader);
    QFETCH(QJsonObject, payload);
    QFETCH(qint64, expected);
    QCOMPARE(reader(payload), expected);
}

void tst_PaymentNotice::amountCents_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("cents");
    // A paid amount of 0 cents counts as absent, so reading goes on to the yuan keys and "12.30"
    // gives 1230.
    QTest::newRow("zero cents falls to yuan text") << QByteArray(R"({"amountCents":0,"amount":"12.30"})") << 1230;
    QTest::newRow("cents text") << QByteArray(R"({"amountCents":"1250"})") << 1250;
    // Fractions of a cent are dropped under the cents keys, but yuan amounts are rounded: 0.125
    // yuan is 12.5 cents and becomes 13, and the negative one becomes -13.
    QTest::newRow("cents number truncated") << QByteArray(R"({"amountCents":1250.9})") << 1250;
    QTest::newRow("yuan 0.125 half up") << QByteArray(R"({"amount":0.125})") << 13;
    QTest::newRow("yuan -0.125 half away") << QByteArray(R"({"amount":-0.125})") << -13;
    // Text that is not a number does not end the search; the next yuan alias is tried, so "8"
    // under money gives 800.
    QTest::newRow("bad yuan text then money") << QByteArray(R"({"amount":"abc","money":"8"})") << 800;
    QTest::newRow("cents capped") << QByteArray(R"({"amountCents":3000000000})") << 2147483647;
    // A negative value is skipped under the cents keys but kept under the yuan keys, as the -12
    // row below shows.
    QTest::newRow("negative cents falls to yuan") << QByteArray(R"({"amountCents":-5,"amount":1})") << 100;
    // In binary floating point 0.29 * 100 is slightly below 29, so cutting off the fraction would
    // give 28. The same holds for 19.99, which would become 1998.
    QTest::newRow("yuan 0.29") << QByteArray(R"({"amount":0.29})") << 29;
    QTest::newRow("yuan 19.99") << QByteArray(R"({"amount":19.99})") << 1999;
    // The product 1.005 * 100 comes out just under 100.5 as a double, and rounding that directly
    // gives 100. Expecting 101 for both text and number means the decimal value as written has to
    // decide.
    QTest::newRow("yuan text 1.005") << QByteArray(R"({"amount":"1.005"})") << 101;
    QTest::newRow("yuan number 1.005") << QByteArray(R"({"amount":1.005})") << 101;
    // A thousands separator makes the text unreadable as an amount. It must not be read as 1 yuan;
    // the next alias supplies 2 yuan instead.
    QTest::newRow("grouped yuan text skipped") << QByteArray(R"({"amount":"1,234.00","money":2})") << 200;
    QTest::newRow("negative yuan kept") << QByteArray(R"({"amount":-12})") << -1200;
    QTest::newRow("huge yuan clamped") << QByteArray(R"({"amount":1e12})") << 2147483647;
    // The lowest int is written as a subtraction because 2147483648 does not fit an int, so its
    // negated literal would have a wider type than the column.
    QTest::newRow("huge negative yuan clamped") << QByteArray(R"({"amount":-1e12})") << -2147483647 - 1;
    // Amounts are read from the top level only, in contrast to ids and the method name, which are
    // also searched for under wrappers.
    QTest::newRow("nested not read") << QByteArray(R"({"data":{"amount":5}})") << 0;
    QTest::newRow("none") << QByteArray(R"({})") << 0;
}

void tst_PaymentNotice::amountCents()
{
    QFETCH(QByteArray, json);
    QFETCH(int, cents);
    QCOMPARE(readPaymentNotice(jsonObjectFixture(json)).amountCents, cents);
}

void tst_PaymentNotice::couponAmountCents_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("cents");
    QTest::newRow("cents") << QByteArray(R"({"couponFee":300})") << 300;
    // The coupon follows the paid amount's rule: 0 cents is no answer, so "2.5" yuan gives 250.
    QTest::newRow("zero cents falls to yuan") << QByteArray(R"({"couponAmountCents":0,"discountAmount":"2.5"})") << 250;
    QTest::newRow("yuan snake case") << QByteArray(R"({"coupon_amount":0.1})") << 10;
    // A paid amount alone must not leak into the coupon field.
    QTest::newRow("none") << QByteArray(R"({"amount":3})") << 0;
}

void tst_PaymentNotice::couponAmountCents()
{
    QFETCH(QByteArray, json);
    QFETCH(int, cents);
    QCOMPARE(readPaymentNotice(jsonObjectFixture(json)).couponAmountCents, cents);
}

void tst_PaymentNotice::orderAmountCents_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("cents");
    // Here a 0 is an answer and the 5 yuan beside it is ignored, the opposite of the paid amount's
    // rule.
    QTest::newRow("zero cents is final") << QByteArray(R"({"orderAmountCents":0,"orderAmount":5})") << 0;
    // Order cents are rounded, with halves going away from zero, where the paid amount's cents are
    // truncated.
    QTest::newRow("cents rounded half away") << QByteArray(R"({"orderAmountCents":1250.5})") << 1251;
    QTest::newRow("negative cents rounded half away") << QByteArray(R"({"orderAmountCents":-1250.5})") << -1251;
    // Cents text must be a whole number. "12.5" is therefore passed over under the cents key, then
    // accepted under the yuan key as 1250.
    QTest::newRow("cents decimal text falls to yuan")
        << QByteArray(R"({"orderAmountCents":"12.5","orderAmount":"12.5"})") << 1250;
    QTest::newRow("cents null falls through") << QByteArray(R"({"OrderAmountCents":null,"payAmountCents":7})") << 7;
    QTest::newRow("negative cents final") << QByteArray(R"({"payAmountCents":-3,"payAmount":1})") << -3;
    // Text and numbers part ways beyond the int range: text is skipped and the yuan key decides,
    // while a number is clamped to the largest int.
    QTest::newRow("cents text out of int range falls to yuan")
        << QByteArray(R"({"orderAmountCents":"3000000000","orderAmount":1})") << 100;
    QTest::newRow("cents number out of range clamped") << QByteArray(R"({"orderAmountCents":3e9})") << 2147483647;
    QTest::newRow("yuan 19.99") << QByteArray(R"({"order_amount":"19.99"})") << 1999;
    QTest::newRow("none") << QByteArray(R"({"amount":5})") << 0;
}

void tst_PaymentNotice::orderAmountCents()
{
    QFETCH(QByteArray, json);
    QFETCH(int, cents);
    QCOMPARE(readPaymentNotice(jsonObjectFixture(json), NoticeRefundFields::Always).orderAmountCents, cents);
}

void tst_PaymentNotice::orderId_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    // Ids of 0 or below and unreadable text do not stop the search. Here "x" is rejected at the
    // top level, then "88" is found inside payment.
    QTest::newRow("bad text then nested payment text")
        << QByteArray(R"({"id":"x","payment":{"transactionId":"88"}})") << qint64(88);
    // A wrapper key may hold the id itself instead of an object, either as a number or as text.
    QTest::newRow("zero then number under wrapper") << QByteArray(R"({"id":0,"result":1})") << qint64(1);
    QTest::newRow("negative alone") << QByteArray(R"({"id":-5})") << qint64(0);
    QTest::newRow("text under wrapper") << QByteArray(R"({"data":" 41 "})") << qint64(41);
    QTest::newRow("negative under wrapper skipped") << QByteArray(R"({"data":-1,"Data":{"id":9}})") << qint64(9);
    // The wrapper list decides, not the position in the JSON text: payInfo comes before payload in
    // the list, so 1 wins although it is written second.
    QTest::newRow("wrapper order") << QByteArray(R"({"payload":{"id":2},"payInfo":{"id":1}})") << qint64(1);
    QTest::newRow("two levels") << QByteArray(R"({"data":{"order":{"orderId":"123"}}})") << qint64(123);
    // Every alias at the top level is tried before any wrapper is opened, so even a late alias
    // such as tradeId beats a nested "id".
    QTest::newRow("top beats nested") << QByteArray(R"({"tradeId":5,"order":{"id":6}})") << qint64(5);
    // This is 2^53 + 1, which a double cannot hold. Reading it through a double would yield
    // ...992, so the id has to stay an integer all the way.
    QTest::newRow("beyond 2^53") << QByteArray(R"({"id":9007199254740993})") << qint64(9007199254740993);
    QTest::newRow("wrapper bool skipped") << QByteArray(R"({"order":true,"data":{"id":4}})") << qint64(4);
    QTest::newRow("nothing") << QByteArray(R"({"name":"x"})") << qint64(0);
}

void tst_PaymentNotice::orderId()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QCOMPARE(readPaymentNotice(jsonObjectFixture(json)).orderId, id);
}

void tst_PaymentNotice::orderIdUnderEveryWrapper_data()
{
    QTest::addColumn<QJsonObject>("payload");
    QTest::addColumn<qint64>("orderId");
    QTest::addColumn<qint64>("terminalId");
    // Two rows per wrapper: an object carrying both ids, and a bare number that may fill the order
    // id alone.
    for (const QString& wrapper : wrapperC) {
        QTest::addRow("object %s", qPrintable(wrapper))
            << QJsonObject { { wrapper, QJsonObject { { "orderId", 31 }, { "terminalId", 4 } } } } << qint64(31)
            << qint64(4);
        // A bare number under a wrapper is an order id, never a terminal id.
        QTest::addRow("number %s", qPrintable(wrapper)) << QJsonObject { { wrapper, 32 } } << qint64(32) << qint64(0);
    }
}

void tst_PaymentNotice::orderIdUnderEveryWrapper()
{
    QFETCH(QJsonObject, payload);
    QFETCH(qint64, orderId);
    QFETCH(qint64, terminalId);
    const PaymentNotice notice = readPaymentNotice(payload);
    QCOMPARE(notice.orderId, orderId);
    QCOMPARE(notice.terminalId, terminalId);
}

void tst_PaymentNotice::terminalId_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    QTest::newRow("nested snake text") << QByteArray(R"({"data":{"terminal_id":"17"}})") << qint64(17);
    // A terminal id needs one of its own keys. The same payload would give an order id of 17.
    QTest::newRow("number under wrapper ignored") << QByteArray(R"({"data":17})") << qint64(0);
    // A 0 at the top level counts as missing, so the search goes on into the order object.
    QTest::newRow("zero top falls to nested") << QByteArray(R"({"terminalId":0,"order":{"deviceId":3}})") << qint64(3);
    QTest::newRow("top") << QByteArray(R"({"TermId":8,"order":{"deviceId":3}})") << qint64(8);
    QTest::newRow("none") << QByteArray(R"({"id":8})") << qint64(0);
}

void tst_PaymentNotice::terminalId()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QCOMPARE(readPaymentNotice(jsonObjectFixture(json)).terminalId, id);
}

void tst_PaymentNotice::methodName_data()
{
    QTest::addColumn<QJsonObject>("payload");
    QTest::addColumn<QString>("name");
    // The code sent is translated to a display name, so each alias is checked by the translated
    // text and not by the raw "alipay".
    for (const QString& alias : paymentMethodAliases)
        QTest::addRow("alias %s", qPrintable(alias)) << QJsonObject { { alias, "alipay" } } << "支付宝";
    // Two codes with different names show which alias won: "wx" under the earlier key must give
    // its name, whatever "ali" under the later one says.
    for (qsizetype i = 0; i + 1 < paymentMethodAliases.size(); ++i) {
        QTest::addRow(
            "%s before %s", qPrintable(paymentMethodAliases.at(i)), qPrintable(paymentMethodAliases.at(i + 1)))
            << QJsonObject { { paymentMethodAliases.at(i), "wx" }, { paymentMethodAliases.at(i + 1), "ali" } }
            << "微信";
    }
    for (const QString& wrapper : wrapperC) {
        // Matches both "payload" and "Payload", the two wrappers not searched for a method. Their
        // rows expect an empty name even though a valid code lies inside.
        const bool searched = !wrapper.startsWith(u"payload", Qt::CaseInsensitive);
        QTest::addRow("under %s", qPrintable(wrapper))
            << QJsonObject { { wrapper, QJsonObject { { "payType", "dc" } } } }
            << (searched ? QStringLiteral("数字人民币") : QString());
    }
    // Only text counts as a method code. The number under payType is passed over, and the search
    // moves on to the channel inside data.
    QTest::newRow("number code skipped") << QJsonObject { { "payType", 1 },
        { "data", QJsonObject { { "channel", "Cash" } } } }
                                         << "移动支付";
    // Text of blanks alone is treated like a missing key, so the nested code is used.
    QTest::newRow("blank then nested") << QJsonObject { { "PaymentStr", " " },
        { "order", QJsonObject { { "payType", "wx" } } } }
                                       << "微信";
    QTest::newRow("none") << QJsonObject { { "status", 1 } } << "";
}

void tst_PaymentNotice::methodName()
{
    QFETCH(QJsonObject, payload);
    QFETCH(QString, name);
    QCOMPARE(readPaymentNotice(payload).methodName, name);
}

void tst_PaymentNotice::status_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<bool>("refunded");
    // Under the status keys 1 means paid and 2 means refunded, as number or text. Success words
    // are matched without regard to case or surrounding blanks, as " paid " shows.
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
    // The state keys are read for words only, so a 1 there proves nothing.
    QTest::newRow("numeric state not read") << QByteArray(R"({"state":1})") << false << false;
    // The two flags are independent and may both be set: the 2 marks the refund, and the success
    // word under a later key still marks the payment.
    QTest::newRow("status 2 with text success later")
        << QByteArray(R"({"Status":2,"payStatus":"SUCCESS"})") << true << true;
    QTest::newRow("failed text") << QByteArray(R"({"status":"FAILED"})") << false << false;
    QTest::newRow("none") << QByteArray(R"({})") << false << false;
}

void tst_PaymentNotice::status()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, paid);
    QFETCH(bool, refunded);
    const PaymentNotice notice = readPaymentNotice(jsonObjectFixture(json));
    QCOMPARE(notice.paid, paid);
    QCOMPARE(notice.refunded, refunded);
}

void tst_PaymentNotice::methodCodeIsTheTextAsSent()
{
    const PaymentNotice top = readPaymentNotice(jsonObjectFixture(R"({"payType":" WXPay ","channel":"ali"})"));
    // The code loses its outer blanks but keeps its letter case, while the name lookup ignores
    // case: " WXPay " is kept as "WXPay" and still finds its name.
    QCOMPARE(top.methodCode, u"WXPay"_s);
    QCOMPARE(top.methodName, u"微信"_s);
    // Code and name must come from the same place. The number 3 gives neither, so both are taken
    // from the nested channel.
    const PaymentNotice nested = readPaymentNotice(jsonObjectFixture(R"({"payType":3,"order":{"channel":"Cash"}})"));
    QCOMPARE(nested.methodCode, u"Cash"_s);
    QCOMPARE(nested.methodName, u"移动支付"_s);
}

// The push link keys its memory by the notify id, else by its own id keys: the first value found
// decides, whatever it is, and only 1 or more makes a key.
void tst_PaymentNotice::pushLinkKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("notifyId");
    QTest::addColumn<qint64>("pushOrderId");
    QTest::addColumn<qint64>("orderId");
    // One top-level id may serve twice: 5 becomes both the link's own id and the order id, next to
    // the notify id 77.
    QTest::newRow("notify id text") << QByteArray(R"({"NotifyId":" 77 ","id":5})") << qint64(77) << qint64(5)
                                    << qint64(5);
    QTest::newRow("last id") << QByteArray(R"({"LastId":78})") << qint64(78) << qint64(0) << qint64(0);
    // Both spellings are present and the two fields choose differently: the link takes "id" with
    // 1, the order takes "Id" with 2.
    QTest::newRow("lower id before upper") << QByteArray(R"({"Id":2,"id":1})") << qint64(0) << qint64(1) << qint64(2);
    // For the link the search ends at the 0. For the order id a 0 is no value, so it goes on to
    // the number under result and finds 7.
    QTest::newRow("zero id decides for the link only")
        << QByteArray(R"({"id":0,"result":7})") << qint64(0) << qint64(0) << qint64(7);
    // The reader hands on the negative number unchanged, so whoever builds a key from it has to
    // test for 1 or more.
    QTest::newRow("negative notify id kept")
        << QByteArray(R"({"notifyId":-4})") << qint64(-4) << qint64(0) << qint64(0);
    // Wrappers are opened for the order id alone; the link's id comes from the top level.
    QTest::newRow("nested id is no link id")
        << QByteArray(R"({"data":{"id":9}})") << qint64(0) << qint64(0) << qint64(9);
}

void tst_PaymentNotice::pushLinkKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, notifyId);
    QFETCH(qint64, pushOrderId);
    QFETCH(qint64, orderId);
    const PaymentNotice notice = readPaymentNotice(jsonObjectFixture(json));
    QCOMPARE(notice.notifyId, notifyId);
    QCOMPARE(notice.pushOrderId, pushOrderId);
    QCOMPARE(notice.orderId, orderId);
}

// A payment's refund fields are left unread; a refund's and any object read for a refund are read,
// the list's last entry with its own time keys only.
void tst_PaymentNotice::refundFields_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("always");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("refundId");
    QTest::addColumn<int>("refundCents");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("latestId");
    QTest::addColumn<QString>("latestTime");
    // The adjacent literals join into one JSON text. Its refunds list has two entries, so
    // expecting R2 and t2 shows that the last one is taken and R0 is not.
    const QByteArray refund = R"({"status":2,"refundNo":"R1","refundFee":300,"_requestedRefundTime":"t0",)"
                              R"("refunds":[{"refundId":"R0","_requestedRefundTime":"x"},)"
                              R"({"refundId":"R2","refundTime":"t2"}]})";
    // The paid variant differs from the refund in its status alone, so any difference in the
    // results comes from that status and not from the refund keys.
    QByteArray paid = refund;
    paid.replace(R"("status":2)", R"("status":1)");
    QTest::newRow("refund notice") << refund << false << true << u"R1"_s << 300 << u"t0"_s << u"R2"_s << u"t2"_s;
    // Without a refund status the refund keys are present but ignored, and the refund fields keep
    // their empty text and 0 amounts.
    QTest::newRow("payment notice") << paid << false << false << QString() << 0 << QString() << QString() << QString();
    // The same bytes as the row before, now read with Always: the request overrides the paid
    // status.
    QTest::newRow("payment read for a refund")
        << paid << true << true << u"R1"_s << 300 << u"t0"_s << u"R2"_s << u"t2"_s;
}

void tst_PaymentNotice::refundFields()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, always);
    QFETCH(bool, read);
    QFETCH(QString, refundId);
    QFETCH(int, refundCents);
    QFETCH(QString, time);
    QFETCH(QString, latestId);
    QFETCH(QString, latestTime);
    const PaymentNotice notice = readPaymentNotice(
        jsonObjectFixture(json), always ? NoticeRefundFields::Always : NoticeRefundFields::WhenRefunded);
    QCOMPARE(notice.refundFieldsRead, read);
    QCOMPARE(notice.refund.refundId, refundId);
    // Passing true also admits the general amount keys. The amount here has its own refund key,
    // refundFee.
    QCOMPARE(notice.refund.amountCents(true), refundCents);
    QCOMPARE(notice.refund.time, time);
    QCOMPARE(notice.latestRefund.refundId, latestId);
    QCOMPARE(notice.latestRefund.time, latestTime);
}

void tst_PaymentNotice::refundAmountOfOneRecord()
{
    // Reads with Always because these payloads have no status, and returns just the refund part of
    // the notice.
    const auto refund = [](const char* json) {
        return readPaymentNotice(jsonObjectFixture(json), NoticeRefundFields::Always).refund;
    };
    const NoticeRefund record = refund(R"({"Money":"3.2"})");
    // "Money" is a general key, not a refund one: it yields 3.2 yuan as 320 cents when general
    // keys are admitted, and 0 when they are not.
    QCOMPARE(record.amountCents(true), 320);
    QCOMPARE(record.amountCents(false), 0);
    // A refund key reading 0 still lets the generic keys speak.
    QCOMPARE(refund(R"({"refundFee":0,"amountCents":45})").amountCents(true), 45);
}

void tst_PaymentNotice::hostileNestingStaysBounded()
{
    // A payload nested far deeper than any real one must neither crash nor find anything too deep.
    QJsonObject deep { { "orderId", 9 }, { "terminalId", 9 }, { "payType", "wx" } };
    // Each pass wraps the object under "data", a key that both id and method searches enter. The
    // valid values end up 200 levels down, so finding nothing shows that the search stopped before
    // reaching them.
    for (int i = 0; i < 200; ++i)
        deep = QJsonObject { { "data", deep } };
    const PaymentNotice notice = readPaymentNotice(deep);
    QCOMPARE(notice.orderId, qint64(0));
    QCOMPARE(notice.terminalId, qint64(0));
    QCOMPARE(notice.methodName, QString());
}

// The order's create and pay times as instants: a time with its zone is read in that zone (a UTC
// time is not eight hours early), a bare one on the backend's clock, China's UTC+8, whatever zone
// the station is set to.
void tst_PaymentNotice::orderTimes_data()
{
    QTest::addColumn<QByteArray>("stationZone"); // TZ for the row; empty: the machine's
    QTest::addColumn<QJsonObject>("payload");
    QTest::addColumn<qint64>("createdAtMs");
    QTest::addColumn<qint64>("paidAtMs");

    const QDate day(2024, 5, 1);
    // The expected instant for 10:00 on the backend's clock: 10:00 at UTC+8 is 02:00 UTC on the
    // same day. Most rows write this one instant in different forms.
    const qint64 utcTwo = QDateTime(day, QTime(2, 0), Qt::UTC).toMSecsSinceEpoch();
    const QJsonObject bare = jsonFixture("{'createTime':'2024-05-01 10:00:00','payTime':'2024-05-01 10:00:01'}");
    // Summer and winter in New York, and a day it moves its clock: the backend's clock never moves.
    const QJsonObject bareWinter
        = jsonFixture("{'createTime':'2024-01-15 10:00:00','payTime':'2024-03-10 15:30:00.500'}");
    // Repeats the same bare times on stations west of, on and east of UTC. The expected instants
    // stay equal, so a reader using the machine's local time would fail on all but the Shanghai
    // station.
    for (const QByteArray zone : { "UTC"_ba, "Asia/Tokyo"_ba, "America/New_York"_ba, "Asia/Shanghai"_ba }) {
        QTest::addRow("bare, the backend's form, station on %s", zone.constData())
            << zone << bare << utcTwo << utcTwo + 1000;
        // Eight hours are taken off in winter too: 10:00 becomes 02:00 UTC, and 15:30:00.500
        // becomes 07:30:00.500 with its milliseconds kept.
        QTest::addRow("bare in winter and on a clock change, station on %s", zone.constData())
            << zone << bareWinter << QDateTime(QDate(2024, 1, 15), QTime(2, 0), Qt::UTC).toMSecsSinceEpoch()
            << QDateTime(QDate(2024, 3, 10), QTime(7, 30, 0, 500), Qt::UTC).toMSecsSinceEpoch();
    }
    QTest::newRow("slashed and with a T") << QByteArray("America/New_York")
                                          << jsonFixture("{'CreateTime':'2024/05/01 10:00:00',"
                                                         "'PayTime':'2024-05-01T10:00:01'}")
                                          << utcTwo << utcTwo + 1000;
    QTest::newRow("UTC, Z") << QByteArray("Asia/Tokyo")
                            << jsonFixture("{'createTime':'2024-05-01T02:00:00Z','payTime':'2024-05-01T02:00:00Z'}")
                            << utcTwo << utcTwo;
    // The offset is applied and the fraction kept: 10:00:00.250 at +08:00 is 250 ms past 02:00
    // UTC. The pay time comes under another key, paidAt, and has a blank in place of the T.
    QTest::newRow("UTC+8, with fractions")
        << QByteArray("UTC")
        << jsonFixture("{'createTime':'2024-05-01T10:00:00.250+08:00','paidAt':'2024-05-01 10:00:00+08:00'}")
        << utcTwo + 250 << utcTwo;
    // 21:00 on 30 April at UTC-5 is 02:00 UTC on 1 May, so the date changes as well. The payload
    // has no pay time, and the create time fills both results.
    QTest::newRow("UTC-5 stays UTC-5") << QByteArray("Asia/Tokyo")
                                       << jsonFixture("{'createTime':'2024-04-30T21:00:00-05:00'}") << utcTwo << utcTwo;
    QTest::newRow("no pay time: the create time is the order's time")
        << QByteArray() << jsonFixture("{'createTime':'2024-05-01T02:00:00Z'}") << utcTwo << utcTwo;
    // A word and an impossible hour of 25 both give 0, the same result as a missing time.
    QTest::newRow("unreadable") << QByteArray()
                                << jsonFixture("{'createTime':'yesterday','payTime':'2024-05-01 25:00:00'}")
                                << qint64(0) << qint64(0);
    QTest::newRow("absent") << QByteArray() << QJsonObject { { "id", 7 } } << qint64(0) << qint64(0);
}

void tst_PaymentNotice::orderTimes()
{
    QFETCH(QByteArray, stationZone);
    QFETCH(QJsonObject, payload);
    QFETCH(qint64, createdAtMs);
    QFETCH(qint64, paidAtMs);
    // Must come before the read, since bare times are tested against this setting. It also needs a
    // name: an unnamed temporary would be destroyed before readPaymentNotice() runs.
    const StationZone zone(stationZone);
    const PaymentNotice notice = readPaymentNotice(payload);
    QCOMPARE(notice.createdAtMs, createdAtMs);
    QCOMPARE(notice.paidAtMs, paidAtMs);
}

QTEST_GUILESS_MAIN(tst_PaymentNotice)
#include "tst_PaymentNotice.moc"
