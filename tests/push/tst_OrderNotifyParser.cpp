/*
 * Pins down how a pushed text message becomes an OrderNotifyInfo. The text must be a JSON object
 * whose type is orderNotify; the fields are then read from one wrapped object, or from the message
 * itself, with several key spellings per field. The parse rows take the whole path through
 * parseOrderNotifyMessage, while the paid check, the text lookup and the unwrapping are also
 * tested alone. The fields are filled independently of the valid flag, so an invalid result can
 * still carry an id, a status or a payment method.
 */
#include "push/OrderNotifyParser.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Qt Test runs each slot once per row of the slot with the same name plus _data. The pair must be
// renamed together, or the QFETCH calls find no data.
class tst_OrderNotifyParser : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void paymentMethodAliases_data();
    void paymentMethodAliases();
    void paidStatus_data();
    void paidStatus();
    void firstStringValue_data();
    void firstStringValue();
    void unwrapNotifyPayload_data();
    void unwrapNotifyPayload();
};

void tst_OrderNotifyParser::parse_data()
{
    // The column order is the order of the << values in each row, and the names must match the
    // QFETCH variables in parse().
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("orderId");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("method");

    // Not an order notice at all: the empty result.
    QTest::newRow("not json") << "orderNotify" << false << qint64(0) << ""
                              << "";
    // An array is refused as a whole, even though its single element would be a valid notice.
    QTest::newRow("array") << R"([{"_type":"orderNotify","id":1,"status":"SUCCESS"}])" << false << qint64(0) << ""
                           << "";
    // The type is compared exactly: neither a different case nor, in the next row, a trailing
    // blank is forgiven.
    QTest::newRow("type case differs") << R"({"_type":"ordernotify","id":1,"status":"SUCCESS"})" << false << qint64(0)
                                       << ""
                                       << "";
    QTest::newRow("type trailing blank") << R"({"_type":"orderNotify ","id":1,"status":"SUCCESS"})" << false
                                         << qint64(0) << ""
                                         << "";
    QTest::newRow("other type") << R"({"_type":"heartbeat","id":1,"status":"SUCCESS"})" << false << qint64(0) << ""
                                << "";
    QTest::newRow("no type") << R"({"id":1,"status":"SUCCESS"})" << false << qint64(0) << ""
                             << "";

    // The type's other spellings.
    QTest::newRow("type") << R"({"type":"orderNotify","id":3,"status":"1"})" << true << qint64(3) << "1"
                          << "";
    QTest::newRow("msgType") << R"({"msgType":"orderNotify","id":3,"status":"1"})" << true << qint64(3) << "1"
                             << "";
    QTest::newRow("event") << R"({"event":"orderNotify","id":3,"status":"1"})" << true << qint64(3) << "1"
                           << "";
    QTest::newRow("action") << R"({"action":"orderNotify","id":3,"status":"1"})" << true << qint64(3) << "1"
                            << "";
    // An empty _type counts as missing, so the search moves on to the next spelling instead of
    // rejecting the message.
    QTest::newRow("empty _type passes to type")
        << R"({"_type":"","type":"orderNotify","id":3,"status":"1"})" << true << qint64(3) << "1"
        << "";

    // Where the fields come from.
    QTest::newRow("order object") << R"({"_type":"orderNotify","order":{"id":"123","status":"SUCCESS"}})" << true
                                  << qint64(123) << "SUCCESS"
                                  << "";
    // Once order is an object it is the only source. The id and status beside it are ignored,
    // which makes the notice invalid, yet the payType inside is still reported.
    QTest::newRow("top fields beside order object not read")
        << R"({"_type":"orderNotify","id":9,"status":"SUCCESS","order":{"payType":"wx"}})" << false << qint64(0) << ""
        << "wx";
    QTest::newRow("data object") << R"({"_type":"orderNotify","data":{"Id":7,"State":"PAID"}})" << true << qint64(7)
                                 << "PAID"
                                 << "";
    // The id may come as text and the status as a number: "8" becomes 8, and 1 becomes "1".
    QTest::newRow("payload object") << R"({"_type":"orderNotify","payload":{"TransactionId":"8","payStatus":1}})"
                                    << true << qint64(8) << "1"
                                    << "";
    // The wrapper is chosen by fixed priority, not by position in the text: data is written first,
    // but order wins.
    QTest::newRow("order before data")
        << R"({"_type":"orderNotify","data":{"id":2,"status":"1"},"order":{"id":1,"status":"1"}})" << true << qint64(1)
        << "1"
        << "";
    // A wrapper key holding something other than an object is passed over, so the search goes on
    // to data.
    QTest::newRow("order not an object") << R"({"_type":"orderNotify","order":5,"data":{"id":2,"status":"1"}})" << true
                                         << qint64(2) << "1"
                                         << "";
    // Unwrapping stops after data. The order inside it is not opened, so no id and no status are
    // found.
    QTest::newRow("one level only") << R"({"_type":"orderNotify","data":{"order":{"id":2,"status":"1"}}})" << false
                                    << qint64(0) << ""
                                    << "";

    // Order id rules.
    QTest::newRow("bad text then number")
        << R"({"_type":"orderNotify","Id":"abc","orderId":55,"status":"1"})" << true << qint64(55) << "1"
        << "";
    // A numeric 0 is taken as the answer and orderId is not tried, unlike the unreadable text
    // "abc" in the row above, which lets the search continue.
    QTest::newRow("number 0 ends the search")
        << R"({"_type":"orderNotify","Id":0,"orderId":55,"status":"1"})" << false << qint64(0) << "1"
        << "";
    // The fraction is cut off, not rounded: 12.9 gives 12.
    QTest::newRow("number truncated") << R"({"_type":"orderNotify","id":12.9,"status":"1"})" << true << qint64(12)
                                      << "1"
                                      << "";
    // Text that parses is kept even when negative. The id comes back as -4, but the notice is not
    // valid.
    QTest::newRow("negative text") << R"({"_type":"orderNotify","id":"-4","status":"1"})" << false << qint64(-4) << "1"
                                   << "";
    // This is 2^53 + 1, which a double cannot hold: read through one, it would turn into
    // 9007199254740992. The row passes only if the id is read as a 64-bit integer.
    QTest::newRow("large id exact") << R"({"_type":"orderNotify","id":9007199254740993,"status":"1"})" << true
                                    << qint64(9007199254740993) << "1"
                                    << "";
    QTest::newRow("bool id skipped") << R"({"_type":"orderNotify","Id":true,"transactionId":"6","status":"1"})" << true
                                     << qint64(6) << "1"
                                     << "";

    // Status rules.
    QTest::newRow("status untrimmed") << R"({"_type":"orderNotify","id":1,"status":" SUCCESS "})" << true << qint64(1)
                                      << " SUCCESS "
                                      << "";
    // An empty status makes the notice invalid, but the id already found is still returned.
    QTest::newRow("empty status not valid")
        << R"({"_type":"orderNotify","id":1,"status":""})" << false << qint64(1) << ""
        << "";
    QTest::newRow("numeric status") << R"({"_type":"orderNotify","id":1,"Status":2})" << true << qint64(1) << "2"
                                    << "";
    QTest::newRow("payment method number")
        << R"({"_type":"orderNotify","id":1,"status":"1","payType":3})" << true << qint64(1) << "1"
        << "3";
    // Priority follows the alias list, not the message: payType is written first, yet PaymentStr
    // wins.
    QTest::newRow("payment method earlier key wins")
        << R"({"_type":"orderNotify","id":1,"status":"1","payType":3,"PaymentStr":"微信"})" << true << qint64(1) << "1"
        << "微信";
}

void tst_OrderNotifyParser::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, orderId);
    QFETCH(QString, status);
    QFETCH(QString, method);
    const OrderNotifyInfo info = parseOrderNotifyMessage(text);
    QCOMPARE(info.valid, valid);
    QCOMPARE(info.orderId, orderId);
    QCOMPARE(info.status, status);
    QCOMPARE(info.paymentMethod, method);
}

void tst_OrderNotifyParser::paymentMethodAliases_data()
{
    // The order of this list is the expected priority, because the second loop builds its rows
    // from neighbouring entries. Moving an entry changes what is tested.
    const QStringList aliases { "PaymentStr", "paymentStr", "PaymentMethodStr", "paymentMethodStr", "PayTypeStr",
        "payTypeStr", "ChannelStr", "channelStr", "paymentMethod", "PaymentMethod", "payMethod", "PayMethod", "payType",
        "PayType", "channel", "Channel", "payChannel", "PayChannel" };
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<QString>("method");
    // One row per spelling. The blanks around the value show that the method is passed on
    // untrimmed.
    for (const QString& alias : aliases)
        QTest::addRow("%s", qPrintable(alias)) << QJsonObject { { alias, " wx " } } << " wx ";
    // Each alias is put beside its successor, so 18 aliases give 17 pairs. For a search that tries
    // keys in one fixed order, winning every neighbouring pair settles the whole order.
    for (qsizetype i = 0; i + 1 < aliases.size(); ++i)
        QTest::addRow("%s before %s", qPrintable(aliases.at(i)), qPrintable(aliases.at(i + 1)))
            << QJsonObject { { aliases.at(i), "first" }, { aliases.at(i + 1), "second" } } << "first";
}

void tst_OrderNotifyParser::paymentMethodAliases()
{
    QFETCH(QJsonObject, order);
    QFETCH(QString, method);
    // A positive id and a status complete the notice. Neither key is a payment method alias, so
    // they cannot affect the compared value.
    order.insert("id", 1);
    order.insert("status", "1");
    const QJsonObject message { { "_type", "orderNotify" }, { "order", order } };
    const OrderNotifyInfo info
        = parseOrderNotifyMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    QCOMPARE(info.paymentMethod, method);
}

void tst_OrderNotifyParser::paidStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("paid");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("SUCCESS") << "SUCCESS" << true;
    QTest::newRow("PAY_SUCCESS") << "PAY_SUCCESS" << true;
    QTest::newRow("TRADE_SUCCESS") << "TRADE_SUCCESS" << true;
    QTest::newRow("PAID") << "PAID" << true;
    // The paid check is an exact, case-sensitive match: lower case and padding both make a status
    // unpaid.
    QTest::newRow("success lower case") << "success" << false;
    QTest::newRow("padded") << " SUCCESS" << false;
    QTest::newRow("2") << "2" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_OrderNotifyParser::paidStatus()
{
    QFETCH(QString, status);
    QFETCH(bool, paid);
    OrderNotifyInfo info;
    // Only the status is set, so the verdict has to follow from that field and not from an id or a
    // full parse.
    info.status = status;
    QCOMPARE(isPaidNotifyStatus(info), paid);
}

void tst_OrderNotifyParser::firstStringValue_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    QTest::newRow("string untrimmed") << QByteArray(R"({"a":" x "})") << " x ";
    // A string of blanks is a value and ends the search; only a string of length zero lets b be
    // tried.
    QTest::newRow("blank string counts") << QByteArray(R"({"a":" ","b":"y"})") << " ";
    QTest::newRow("empty string skipped") << QByteArray(R"({"a":"","b":"y"})") << "y";
    QTest::newRow("number 12.9") << QByteArray(R"({"a":12.9})") << "12";
    // Zero is a real value here and becomes "0", so b is not consulted.
    QTest::newRow("number 0") << QByteArray(R"({"a":0,"b":"y"})") << "0";
    QTest::newRow("bool skipped") << QByteArray(R"({"a":true,"b":"y"})") << "y";
    QTest::newRow("null skipped") << QByteArray(R"({"a":null,"b":"y"})") << "y";
    // Objects and arrays have no text form for this reader; with no other key left, the result is
    // empty.
    QTest::newRow("object skipped") << QByteArray(R"({"a":{},"b":[1]})") << "";
}

void tst_OrderNotifyParser::firstStringValue()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    // The :: picks the free function over the slot of the same name.
    QCOMPARE(::firstStringValue(QJsonDocument::fromJson(json).object(), { "a"_L1, "b"_L1 }), text);
}

void tst_OrderNotifyParser::unwrapNotifyPayload_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("order") << QByteArray(R"({"order":{"k":1},"data":{"k":2}})") << QByteArray(R"({"k":1})");
    // order holds an array, not an object, so it is skipped; data then comes before payload.
    QTest::newRow("data") << QByteArray(R"({"order":[1],"data":{"k":2},"payload":{"k":3}})")
                          << QByteArray(R"({"k":2})");
    QTest::newRow("payload") << QByteArray(R"({"payload":{"k":3}})") << QByteArray(R"({"k":3})");
    // Only the lower case wrapper names count, so the message itself comes back with its Order key
    // untouched.
    QTest::newRow("upper case not looked at")
        << QByteArray(R"({"Order":{"k":1}})") << QByteArray(R"({"Order":{"k":1}})");
    QTest::newRow("message itself") << QByteArray(R"({"k":4})") << QByteArray(R"({"k":4})");
}

void tst_OrderNotifyParser::unwrapNotifyPayload()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, payload);
    // Both sides are parsed objects, so the comparison depends on keys and values, not on how the
    // JSON is written.
    QCOMPARE(::unwrapNotifyPayload(QJsonDocument::fromJson(json).object()), QJsonDocument::fromJson(payload).object());
}

QTEST_GUILESS_MAIN(tst_OrderNotifyParser)
#include "tst_OrderNotifyParser.moc"
