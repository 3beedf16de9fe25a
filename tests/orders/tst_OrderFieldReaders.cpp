/*
 * Feeds small JSON records to the functions that read order fields and compares the text, number
 * or flag that comes back. The data tables hold one rule per row, with amounts, refunds and fees
 * given in cents. Where a reader accepts a JsonRead::KeySet, the tests build one from the same
 * record and repeat the call, since the set may change how keys are looked up but not the answer.
 * The tests share no state, so they can run in any order.
 */
#include "orders/OrderFieldReaders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Text that does not parse gives an empty object and no error, so a typo in a literal looks like a
// record without keys. Callers pass a temporary from toUtf8(), which lives until the full call
// ends.
QJsonObject fieldRecord(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

// The field readers of the export and the reprint: alias order, tolerated kinds, the discount walk
// and the status and payment texts. Each reader that takes the fieldRecord's key set must read the same
// with it as without it.
class tst_OrderFieldReaders : public QObject {
    Q_OBJECT

private slots:
    void integers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("expected");
        // A text with a fraction is no integer, so the search moves on to the next key. A JSON
        // number with a fraction is cut toward zero instead: 12.9 gives 12 and −12.9 gives −12,
        // not −13.
        QTest::newRow("fraction text skipped") << uR"({"a":"12.5","b":7})"_s << qint64(7);
        QTest::newRow("number truncated") << uR"({"a":12.9})"_s << qint64(12);
        QTest::newRow("negative truncated") << uR"({"a":-12.9})"_s << qint64(-12);
        QTest::newRow("text between blanks") << uR"({"a":" 42 "})"_s << qint64(42);
        QTest::newRow("boolean alone") << uR"({"a":true})"_s << qint64(0);
        // A zero that is present is an answer and ends the search; the 7 under the second key is
        // not reached.
        QTest::newRow("zero decides") << uR"({"a":0,"b":7})"_s << qint64(0);
    }
    void integers()
    {
        QFETCH(QString, json);
        QFETCH(qint64, expected);
        QCOMPARE(jsonIntegerByKeys(fieldRecord(json.toUtf8()), { QLatin1StringView("a"), QLatin1StringView("b") }),
            expected);
    }

    void scalarTexts_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("3.0") << u"[3.0]"_s << u"3"_s;
        QTest::newRow("12.5") << u"[12.5]"_s << u"12.5"_s;
        QTest::newRow("100.10") << u"[100.10]"_s << u"100.1"_s;
        QTest::newRow("-0.5") << u"[-0.5]"_s << u"-0.5"_s;
        // Fractions are rounded to two decimals and trailing zeros dropped, so 0.001 reads as 0
        // and 100.10 as 100.1.
        QTest::newRow("0.001") << u"[0.001]"_s << u"0"_s;
        QTest::newRow("19.99") << u"[19.99]"_s << u"19.99"_s;
        QTest::newRow("large whole") << u"[20880012345678]"_s << u"20880012345678"_s;
        // A double would lose the final 1, so whole numbers must be read as 64-bit integers.
        QTest::newRow("whole beyond 2^53") << u"[1790000000000000001]"_s << u"1790000000000000001"_s;
        QTest::newRow("true") << u"[true]"_s << u"true"_s;
        QTest::newRow("object") << u"[{}]"_s << QString();
        QTest::newRow("text trimmed") << u"[\" a \"]"_s << u"a"_s;
    }
    void scalarTexts()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        // The value sits inside an array because a QJsonDocument holds an object or an array, not
        // a lone scalar.
        QCOMPARE(jsonScalarText(QJsonDocument::fromJson(json.toUtf8()).array().at(0)), expected);
    }

    void texts()
    {
        const auto ab = [](const char* json) {
            return jsonTextByKeys(fieldRecord(json), { QLatin1StringView("a"), QLatin1StringView("b") });
        };
        QCOMPARE(ab(R"({"a":"   ","b":"x"})"), u"x"_s);
        // The boolean false counts as text and wins over the next key, unlike blank text in the
        // line before. Null and arrays count as nothing.
        QCOMPARE(ab(R"({"a":false,"b":"x"})"), u"false"_s);
        QCOMPARE(ab(R"({"a":null,"b":[1]})"), QString());
        // An object under one alias must not be taken for the name; the text under the other one
        // is.
        QCOMPARE(orderFieldTerminalName(fieldRecord(R"({"terminal":{"x":1},"Terminal":"T-2"})")), u"T-2"_s);
    }

    // Aliases held and not held, in and out of list order, through the key set.
    void textsThroughKeySet_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("thirdParty");
        QTest::newRow("later aliases only")
            << uR"({"merchantName":"店","authorizationCode":"A1","union_pay_order_no":7})"_s << u"店"_s << u"A1"_s
            << u"7"_s;
        // An alias that is present but blank does not end the search, so the later storeName and
        // terminalCode supply the values.
        QTest::newRow("blank first alias")
            << uR"({"ShopName":" ","storeName":"二店","TerminalCode":"","terminalCode":"T"})"_s << u"二店"_s << u"T"_s
            << QString();
        // Keys must match in full and in case: a lower case n, a missing last letter or a capital
        // D is enough to miss.
        QTest::newRow("near misses") << uR"({"shopname":"x","TerminalCod":"y","NativeID":"z"})"_s << QString()
                                     << QString() << QString();
        QTest::newRow("empty fieldRecord") << u"{}"_s << QString() << QString() << QString();
    }
    void textsThroughKeySet()
    {
        QFETCH(QString, json);
        QFETCH(QString, shop);
        QFETCH(QString, code);
        QFETCH(QString, thirdParty);
        const QJsonObject order = fieldRecord(json.toUtf8());
        const JsonRead::KeySet held(order);
        // The first pass has no key set, the second has one. The cast gives both list entries the
        // same pointer type, without which the loop would not compile.
        for (const JsonRead::KeySet* set : { static_cast<const JsonRead::KeySet*>(nullptr), &held }) {
            QCOMPARE(orderFieldShopName(order, set), shop);
            QCOMPARE(orderFieldTerminalCode(order, set), code);
            QCOMPARE(orderFieldThirdPartyNo(order, set), thirdParty);
        }
    }

    void identifiers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("subOpenId");
        QTest::addColumn<QString>("alipayUserId");
        // A zero stands for "no id", whether it comes as the number 0 or as the text "0" or
        // "0.00", and the next alias is tried.
        QTest::newRow("zero text skipped") << uR"({"SubOpenId":"0","subOpenId":"o-123"})"_s << u"o-123"_s << QString();
        QTest::newRow("zeros only") << uR"({"SubOpenId":0,"sub_openid":"0.00"})"_s << QString() << QString();
        // The first alias holds an id that does not begin with 2088, so it is passed over for a
        // later one that does. If none does, the result is empty.
        QTest::newRow("2088 under a later alias")
            << uR"({"buyerId":"1234","openId":"2088000111"})"_s << QString() << u"2088000111"_s;
        QTest::newRow("no 2088") << uR"({"buyerId":"1234"})"_s << QString() << QString();
        QTest::newRow("2088 as a number") << uR"({"alipayUid":2088123456789})"_s << QString() << u"2088123456789"_s;
    }
    void identifiers()
    {
        QFETCH(QString, json);
        QFETCH(QString, subOpenId);
        QFETCH(QString, alipayUserId);
        const QJsonObject order = fieldRecord(json.toUtf8());
        const JsonRead::KeySet held(order);
        for (const JsonRead::KeySet* set : { static_cast<const JsonRead::KeySet*>(nullptr), &held }) {
            QCOMPARE(orderFieldSubOpenId(order, set), subOpenId);
            QCOMPARE(orderFieldAlipayUserId(order, set), alipayUserId);
        }
    }

    void signedYuan_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << u"0"_s;
        QTest::newRow("50") << qint64(50) << u"0.5"_s;
        QTest::newRow("100") << qint64(100) << u"1"_s;
        QTest::newRow("150") << qint64(150) << u"1.5"_s;
        QTest::newRow("12340") << qint64(12340) << u"123.4"_s;
        QTest::newRow("7") << qint64(7) << u"0.07"_s;
        // Whole yuan of −1 cent are 0, so the minus sign cannot come from the whole part and has
        // to be kept separately.
        QTest::newRow("-1") << qint64(-1) << u"-0.01"_s;
        QTest::newRow("-250") << qint64(-250) << u"-2.5"_s;
    }
    void signedYuan()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(signedYuanText(cents), text);
    }

    void fees_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("refund");
        QTest::addColumn<qint64>("fee");
        // A fixed fee stays at 38 cents even though the whole 100 yuan was refunded.
        QTest::newRow("fixed fee ignores refunds")
            << uR"({"FixedFee":0.38,"status":2})"_s << qint64(10000) << qint64(10000) << qint64(38);
        // The fee follows what is left after the refund: 60 × (10000 − 2500) / 10000 = 45 cents.
        QTest::newRow("rate fee shrinks")
            << uR"({"fee":0.6,"status":2})"_s << qint64(10000) << qint64(2500) << qint64(45);
        QTest::newRow("full refund no fee")
            << uR"({"fee":0.6,"status":2})"_s << qint64(10000) << qint64(10000) << qint64(0);
        // With status 1 the refund of 2500 does not reduce the fee, so it remains at 60.
        QTest::newRow("paid keeps fee") << uR"({"fee":0.6,"status":1})"_s << qint64(10000) << qint64(2500)
                                        << qint64(60);
        // A FixedFee key that is present decides even when it is null: the result is 0 and the
        // ordinary fee is not consulted.
        QTest::newRow("null fixed fee") << uR"({"FixedFee":null,"fee":0.6})"_s << qint64(10000) << qint64(0)
                                        << qint64(0);
        // The nearest double to 1.005 lies just below it, so multiplying by 100 and rounding would
        // give 100. The expected 101 needs the decimal text itself to be rounded.
        QTest::newRow("fee as text") << uR"({"serviceFee":"1.005"})"_s << qint64(10000) << qint64(0) << qint64(101);
    }
    void fees()
    {
        QFETCH(QString, json);
        QFETCH(qint64, amount);
        QFETCH(qint64, refund);
        QFETCH(qint64, fee);
        const QJsonObject order = fieldRecord(json.toUtf8());
        const JsonRead::KeySet held(order);
        QCOMPARE(orderFieldFeeCents(order, amount, refund), fee);
        QCOMPARE(orderFieldFeeCents(order, amount, refund, &held), fee);
    }

    void customForms()
    {
        // Each entry becomes one line of label, full-width colon and value. A missing value leaves
        // the colon at the end and a missing label leaves it at the start, while a bare number or
        // an empty object adds no line.
        QCOMPARE(orderFieldCustomForm(fieldRecord(R"({"fields":[{"label":"座位","value":8},{"name":"口味"},5,{}]})")),
            u"座位：8\n口味："_s);
        // A FieldList that is an object and not an array is ignored, and an empty list gives empty
        // text.
        QCOMPARE(orderFieldCustomForm(fieldRecord(R"({"FieldList":{"a":1},"fields":[]})")), QString());
        QCOMPARE(orderFieldCustomForm(fieldRecord(R"({"Fields":[{"Value":"only"}]})")), u"：only"_s);
    }

    void discountSources_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("joined");
        // The name A turns up both directly and inside the container but is listed once.
        QTest::newRow("name then container")
            << uR"({"couponName":"A","coupons":[{"name":"A"},{"title":"B"}]})"_s << u"A、B"_s;
        // The record's own name and title may belong to the customer or the order, so those
        // generic keys count just inside a discount container.
        QTest::newRow("own name not read") << uR"({"name":"顾客","title":"T","coupon":{"name":"券"}})"_s << u"券"_s;
        QTest::newRow("four levels down")
            << uR"({"payInfo":{"promotionList":[{"promotionName":"满减"}]}})"_s << u"满减"_s;
        // One more nested object than in the row before puts the name beyond the depth limit, so
        // nothing is found.
        QTest::newRow("five levels down")
            << uR"({"payInfo":{"discountInfo":{"couponList":[{"name":"深"}]}}})"_s << QString();
        QTest::newRow("numbers ignored, text kept") << uR"({"discount":5,"Discount":" 7折 "})"_s << u"7折"_s;
        // Duplicates are compared with case, so A and a both stay while the second a goes.
        // QJsonObject does not keep the written key order, so the result need not follow it.
        QTest::newRow("case differs") << uR"({"couponName":"a","CouponName":"A","discountName":"a"})"_s << u"A、a"_s;
        QTest::newRow("array of names") << uR"({"ruleName":["x"," ","y"]})"_s << u"x、y"_s;
        QTest::newRow("none") << uR"({"amount":1})"_s << QString();
    }
    void discountSources()
    {
        QFETCH(QString, json);
        QFETCH(QString, joined);
        const QJsonObject order = fieldRecord(json.toUtf8());
        QStringList sources;
        // The function appends to the given list and tracks its depth in the last argument, so a
        // top-level call starts with an empty list and 0.
        orderFieldDiscountSources(order, sources, 0);
        QCOMPARE(sources.join(u"、"_s), joined);
    }

    void refundFlags_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("refund");
        QTest::addColumn<bool>("hasRefund");
        QTest::newRow("one cent") << uR"({})"_s << qint64(1) << true;
        QTest::newRow("refund status") << uR"({"Status":"refunded"})"_s << qint64(0) << true;
        // The first flag that holds a boolean settles the matter, so the true under the second
        // spelling is not reached.
        QTest::newRow("false flag ends") << uR"({"IsRefund":false,"isRefund":true})"_s << qint64(0) << false;
        QTest::newRow("text TRUE") << uR"({"IsRefund":"TRUE "})"_s << qint64(0) << true;
        // A flag counts as a boolean or as the text "true" in any case and with blanks around it;
        // the number 1 does not.
        QTest::newRow("number 1 ignored") << uR"({"isRefund":1})"_s << qint64(0) << false;
    }
    void refundFlags()
    {
        QFETCH(QString, json);
        QFETCH(qint64, refund);
        QFETCH(bool, hasRefund);
        const QJsonObject order = fieldRecord(json.toUtf8());
        QCOMPARE(orderFieldHasRefund(order, refund), hasRefund);
        const JsonRead::KeySet held(order);
        QCOMPARE(orderFieldHasRefund(order, refund, &held), hasRefund);
    }

    void statusLabels_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("refund");
        QTest::addColumn<QString>("label");
        // A refund that reaches the amount reads as full, a smaller one as partial, and the label
        // shows the refund in yuan: 2550 cents become 25.5.
        QTest::newRow("full refund") << uR"({"status":2})"_s << qint64(10000) << qint64(10000) << u"已退款100元"_s;
        QTest::newRow("partial") << uR"({"status":2})"_s << qint64(10000) << qint64(2550) << u"已部分退款25.5元"_s;
        // With an amount of 0 there is nothing to measure the refund against, so it reads as
        // partial although 500 is more than 0.
        QTest::newRow("no amount") << uR"({})"_s << qint64(0) << qint64(500) << u"已部分退款5元"_s;
        QTest::newRow("above amount") << uR"({})"_s << qint64(10000) << qint64(15000) << u"已退款150元"_s;
        QTest::newRow("backend text") << uR"({"status":1,"statusText":" 已完成 "})"_s << qint64(100) << qint64(0)
                                      << u"已完成"_s;
        QTest::newRow("pending") << uR"({"status":"pending"})"_s << qint64(100) << qint64(0) << u"待支付"_s;
        // A record without a status and without a refund reads as paid.
        QTest::newRow("no status") << uR"({})"_s << qint64(100) << qint64(0) << u"支付成功"_s;
        QTest::newRow("failed") << uR"({"status":3})"_s << qint64(100) << qint64(0) << u"支付失败"_s;
    }
    void statusLabels()
    {
        QFETCH(QString, json);
        QFETCH(qint64, amount);
        QFETCH(qint64, refund);
        QFETCH(QString, label);
        const QJsonObject order = fieldRecord(json.toUtf8());
        QCOMPARE(orderStatusLabel(order, amount, refund), label);
        const JsonRead::KeySet held(order);
        QCOMPARE(orderStatusLabel(order, amount, refund, &held), label);
    }

    void paymentCategories_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("label");
        // A ready-made text from the record wins over the label derived from payType.
        QTest::newRow("backend text") << uR"({"PaymentStr":"会员卡","payType":"wechat"})"_s << u"会员卡"_s;
        QTest::newRow("wechat") << uR"({"payType":"wechat"})"_s << u"微信"_s;
        QTest::newRow("alipay") << uR"({"payType":"alipay"})"_s << u"支付宝"_s;
        QTest::newRow("unionpay") << uR"({"payType":"unionpay"})"_s << u"银联"_s;
        QTest::newRow("digital") << uR"({"payType":"ecny"})"_s << u"数字货币"_s;
        QTest::newRow("lakala") << uR"({"payType":"lakala_pos"})"_s << u"拉卡拉POS"_s;
        // An unrecognised channel still gets the label for "other", whereas a record that names no
        // payment type at all gets empty text.
        QTest::newRow("unknown") << uR"({"channel":"cash"})"_s << u"其它"_s;
        QTest::newRow("none") << uR"({})"_s << QString();
    }
    void paymentCategories()
    {
        QFETCH(QString, json);
        QFETCH(QString, label);
        const QJsonObject order = fieldRecord(json.toUtf8());
        QCOMPARE(paymentCategoryLabel(order), label);
        const JsonRead::KeySet held(order);
        QCOMPARE(paymentCategoryLabel(order, &held), label);
    }
};

QTEST_GUILESS_MAIN(tst_OrderFieldReaders)
#include "tst_OrderFieldReaders.moc"
