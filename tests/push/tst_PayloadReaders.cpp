/*
 * Checks the helpers that read loosely shaped JSON payloads: amounts in yuan or cents, text inside
 * nested wrappers, record and refund lists under many key spellings, id lists and payment method
 * names. Most slots build a payload from raw JSON, hand it to one helper and compare the result.
 * The alias lists below feed loops and generated rows, so a reader that loses one of these
 * spellings fails here. Many slots share the name of the helper they test, so those calls need the
 * PayloadReaders:: prefix to avoid finding the slot itself.
 */
#include "JsonFixture.h"
#include "push/PayloadReaders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace PayloadReaders;
using namespace Qt::Literals::StringLiterals;

namespace {

// The wire contract: every spelling each reader must accept, in priority order.
const QStringList wrapperA { "payload", "order", "Order", "record", "Record", "data", "Data" };
// The refund test puts one key at a time into a payload, so it proves that each spelling is
// accepted but not which one wins.
const QStringList refundListAliases { "RefundList", "refundList", "refund_list", "Refunds", "refunds", "RefundRecords",
    "refundRecords", "refund_records", "RefundInfos", "refundInfos", "refund_infos" };
const QStringList recordListAliases { "records", "list", "items", "rows", "Records", "List", "Items", "Rows", "data",
    "Data" };

} // namespace

class tst_PayloadReaders : public QObject {
    Q_OBJECT
private slots:
    void readRoundedIntRange();
    void roundYuanToCents_data();
    void roundYuanToCents();
    void formatCentsAsYuan_data();
    void formatCentsAsYuan();
    void paymentMethodDisplayName_data();
    void paymentMethodDisplayName();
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

void tst_PayloadReaders::readRoundedIntRange()
{
    const QJsonObject payload = jsonObjectFixture(R"({"c":"-2147483648","y":1})");
    // The first key list is read as cents, here from text. The lowest 32-bit value must come
    // through without wrapping or being replaced by a default.
    QCOMPARE(readRoundedInt(payload, { "c"_L1 }, { "y"_L1 }), std::numeric_limits<qint32>::min());
    // With no cents key present the second list is read as yuan, so 1 becomes 100 cents.
    QCOMPARE(readRoundedInt(payload, { "none"_L1 }, { "y"_L1 }), 100);
    QCOMPARE(readRoundedInt(payload, { "none"_L1 }, { "none"_L1 }), 0);
}

void tst_PayloadReaders::roundYuanToCents_data()
{
    QTest::addColumn<double>("yuan");
    QTest::addColumn<qint64>("cents");
    // 0.125 is exact in binary, so this is a true tie at 12.5 cents. Ties go away from zero: 13
    // here and -13 in the next row.
    QTest::newRow("0.125") << 0.125 << qint64(13);
    QTest::newRow("-0.125") << -0.125 << qint64(-13);
    // As doubles, 0.29 * 100 comes out just below 29, so cutting off the fraction would lose a
    // cent.
    QTest::newRow("0.29") << 0.29 << qint64(29);
    QTest::newRow("19.99") << 19.99 << qint64(1999);
    // The double nearest 1.005 lies slightly below it, and multiplied by 100 it gives about
    // 100.49999999999999. Plain rounding would return 100; the expected 101 follows the decimal
    // value as written. The 0.285 row has the same trap just under 28.5.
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
    // Integer division of -50 by 100 gives 0, which has no sign, so the minus must be carried
    // separately.
    QTest::newRow("-50") << -50 << "-0.50";
    QTest::newRow("-1205") << -1205 << "-12.05";
    // The lowest int has no positive counterpart in int, so negating it in that type would
    // overflow. The row demands all its digits.
    QTest::newRow("int min") << std::numeric_limits<int>::min() << "-21474836.48";
}

void tst_PayloadReaders::formatCentsAsYuan()
{
    QFETCH(int, cents);
    QFETCH(QString, text);
    QCOMPARE(PayloadReaders::formatCentsAsYuan(cents), text);
}

void tst_PayloadReaders::paymentMethodDisplayName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    // The text is trimmed and compared without regard to case before it is matched.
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
    // Extra words after a Chinese channel name do not hide it: the scan-code variant still maps to
    // the plain channel.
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
    // Anything else is one word, never the text as sent.
    QTest::newRow("Cash") << "  Cash "
                          << "移动支付";
    // A Latin code must match as a whole. wxpay with a tail is not taken for wxpay and falls to
    // the general word.
    QTest::newRow("wxpay-ish") << "wxpay2"
                               << "移动支付";
    // The station's own labels pass through as they are, instead of being folded into the general
    // word; the next row shows that they are trimmed too.
    QTest::newRow("station's code label kept") << "付款码支付"
                                               << "付款码支付";
    QTest::newRow("station's QR label kept") << " 二维码支付 "
                                             << "二维码支付";
    QTest::newRow("the word itself") << "移动支付"
                                     << "移动支付";
    // A text longer than a method name names none, whatever channel it mentions.
    QTest::newRow("16 characters naming a channel") << "微信支付（服务商模式）订单付款码"
                                                    << "微信";
    // One character more than the row above, and the channel names inside no longer count. This
    // keeps a whole sentence, such as a receipt text, from being read as a method.
    QTest::newRow("17 characters naming two channels") << "支付宝收款 888.00 元，微信"
                                                       << "移动支付";
    QTest::newRow("100,000 characters") << QString(100000, u'微') << "移动支付";
    // No text gives no name: empty and blank input stay empty and do not become the general word.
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

void tst_PayloadReaders::readNestedText_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    // A blank string at the top does not count as found, so the search goes on into the wrappers.
    QTest::newRow("blank top, nested order") << QByteArray(R"({"orderNo":" ","order":{"orderNo":"A1"}})") << "A1";
    // This reader takes strings only. The number 12 is passed over, whereas readText would turn it
    // into text.
    QTest::newRow("number skipped") << QByteArray(R"({"orderNo":12,"data":{"orderNo":"B2"}})") << "B2";
    QTest::newRow("top first") << QByteArray(R"({"orderNo":"T","data":{"orderNo":"B2"}})") << "T";
    // payload is searched before order, although order is written first.
    QTest::newRow("payload before order")
        << QByteArray(R"({"order":{"orderNo":"O"},"payload":{"orderNo":"P"}})") << "P";
    QTest::newRow("detail is not a text wrapper") << QByteArray(R"({"detail":{"orderNo":"D"}})") << "";
}

void tst_PayloadReaders::readNestedText()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    QCOMPARE(
        PayloadReaders::readNestedText(jsonObjectFixture(json), { "orderNo"_L1, "OrderNo"_L1, "order_no"_L1 }), text);
}

void tst_PayloadReaders::nestedTextUnderEveryWrapper_data()
{
    QTest::addColumn<QString>("wrapper");
    // One row per wrapper spelling, so a failure names the spelling that was not searched.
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
    const QJsonObject payload = jsonObjectFixture(R"({"a":12.9,"b":"  ","c":" x ","d":-3.5})");
    // readText accepts numbers and cuts them toward zero: 12.9 gives "12", and further down -3.5
    // gives "-3".
    QCOMPARE(readText(payload, { "a"_L1, "c"_L1 }), QStringLiteral("12"));
    QCOMPARE(readText(payload, { "b"_L1, "c"_L1 }), QStringLiteral("x"));
    QCOMPARE(readText(payload, { "d"_L1 }), QStringLiteral("-3"));
    // readNonEmptyString skips the number in a and the blanks in b, which leaves nothing to
    // return.
    QCOMPARE(readNonEmptyString(payload, { "a"_L1, "b"_L1 }), QString());
    QCOMPARE(readNonEmptyString(payload, { "a"_L1, "c"_L1 }), QStringLiteral("x"));
    // A key holding null still counts as present; only the key is looked at, not its value.
    QVERIFY(containsAnyKey(jsonObjectFixture(R"({"x":null})"), { "y"_L1, "x"_L1 }));
    QCOMPARE(readObjectAny(jsonObjectFixture(R"({"x":1,"y":{"z":1}})"), { "x"_L1, "y"_L1 }),
        jsonObjectFixture(R"({"z":1})"));
    // "1,5" with a comma is not a number, so the reader moves on to y instead of returning 1 or 0.
    QCOMPARE(readDouble(jsonObjectFixture(R"({"x":"1,5","y":"2.5"})"), { "x"_L1, "y"_L1 }), 2.5);
    // Valid JSON whose root is an array still gives the empty object.
    QCOMPARE(jsonObjectFromText(QStringLiteral(" [1] ")), QJsonObject());
}

void tst_PayloadReaders::recordsArrayFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("array") << "[1,{\"a\":1}]" << QByteArray(R"([1,{"a":1}])");
    QTest::newRow("list key") << R"({"list":[{"id":1}],"total":1})" << QByteArray(R"([{"id":1}])");
    // An empty array is a valid answer and ends the search; the filled data array is not used in
    // its place.
    QTest::newRow("empty array under key") << R"({"rows":[],"data":[1]})" << QByteArray("[]");
    // list holds an object, so it is passed over and the search continues until Data offers an
    // array.
    QTest::newRow("list key not an array") << R"({"list":{"id":1},"Data":[2]})" << QByteArray("[2]");
    // With no array under a list key, a non-empty object is itself the single record.
    QTest::newRow("object as single record") << R"({"id":5})" << QByteArray(R"([{"id":5}])");
    // An object under data is not opened. The whole message becomes one record, and the inner
    // records array stays untouched inside it.
    QTest::newRow("data object not unwrapped")
        << R"({"data":{"records":[1]}})" << QByteArray(R"([{"data":{"records":[1]}}])");
    // An empty object gives no records, rather than one empty record.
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
        // arg() replaces both %1 marks, so the record carries the name of its own list key and the
        // check below can tell that this list was the one read.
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
    // The latest record is the last object in the list. Numbers and strings are ignored, even the
    // "x" that comes after it.
    QTest::newRow("last object of mixed list")
        << QByteArray(R"({"refundList":[{"n":1},5,{"n":2},"x"]})") << QByteArray(R"({"n":2})");
    // An empty list does not end the search, and a bare object under a refund key is accepted as
    // the record.
    QTest::newRow("empty list then object")
        << QByteArray(R"({"refunds":[],"RefundInfos":{"n":3}})") << QByteArray(R"({"n":3})");
    // A list with entries but no objects also counts as nothing found, so the next spelling gets
    // its turn.
    QTest::newRow("list without objects then next key")
        << QByteArray(R"({"RefundList":[1,2],"refund_infos":[{"n":4}]})") << QByteArray(R"({"n":4})");
    QTest::newRow("text skipped") << QByteArray(R"({"RefundList":"none"})") << QByteArray("{}");
    QTest::newRow("none") << QByteArray(R"({"list":[{"n":1}]})") << QByteArray("{}");
}

void tst_PayloadReaders::readLatestRefundRecord()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, expected);
    QCOMPARE(PayloadReaders::readLatestRefundRecord(jsonObjectFixture(json)), jsonObjectFixture(expected));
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
    // Blank parts, words and negative numbers are dropped one by one without spoiling the rest,
    // and the repeated 12 is kept once.
    QTest::newRow("mixed") << " 12 , , abc, -3 , 12, 7 " << QList<qint64> { 7, 12 };
    QTest::newRow("empty") << "" << QList<qint64> {};
    QTest::newRow("zero") << "0" << QList<qint64> {};
    QTest::newRow("decimal skipped") << "1.5,2" << QList<qint64> { 2 };
    // The largest qint64 must parse exactly, so the ids cannot pass through a double.
    QTest::newRow("large") << "9223372036854775807" << QList<qint64> { 9223372036854775807 };
}

void tst_PayloadReaders::parseIdSet()
{
    QFETCH(QString, text);
    QFETCH(QList<qint64>, ids);
    QList<qint64> result = PayloadReaders::parseIdSet(text).values();
    // The set gives its values in no particular order, so they are sorted to match the ascending
    // lists in the rows.
    std::sort(result.begin(), result.end());
    QCOMPARE(result, ids);
}

void tst_PayloadReaders::mergeJsonObject()
{
    QJsonObject target = jsonObjectFixture(R"({"a":1,"b":2})");
    // A null in the source does not erase the target's value: a stays 1, while b is overwritten
    // and c is added.
    PayloadReaders::mergeJsonObject(target, jsonObjectFixture(R"({"a":null,"b":3,"c":"x"})"));
    QCOMPARE(target, jsonObjectFixture(R"({"a":1,"b":3,"c":"x"})"));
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
    // Each turn puts the object inside another data wrapper, ending with payType 200 levels down.
    // data is a wrapper that readNestedText follows, so only a depth limit keeps it from reaching
    // the value.
    for (int i = 0; i < 200; ++i)
        deep = QJsonObject { { "data", deep } };
    // The empty result is the point: finding "wx" here would mean that the search had gone through
    // all 200 levels.
    QCOMPARE(PayloadReaders::readNestedText(deep, { "payType"_L1 }), QString());
}

QTEST_GUILESS_MAIN(tst_PayloadReaders)
#include "tst_PayloadReaders.moc"
