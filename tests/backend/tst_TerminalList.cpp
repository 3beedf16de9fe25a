/*
 * Runs the terminal-list functions on JSON written as text and compares the outcome with exact
 * expected values. Three of the tests are tables: a _data method adds the rows and the method of
 * the same name runs once per row, fetching its columns by name, so both sides must agree on those
 * names. The tests share no state.
 */
#include "backend/TerminalList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// Flattening of the many shapes the terminal-list answer takes into one list of collection terminals.
class tst_TerminalList : public QObject {
    Q_OBJECT

private:
    // The text must be valid JSON: a failed parse gives an empty array, whose first() is
    // undefined, and as an expected value that would read as an empty list.
    static QJsonValue json(const char* text)
    {
        // Wrapped in an array so that scalars and null parse too.
        return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().first();
    }

private slots:
    void normalizesEveryShape_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QJsonValue>("expected");

        QTest::newRow("plain array kept as is")
            << json("[{\"id\":1,\"name\":\"Front\"},{\"terminalId\":\"2\",\"x\":true}]")
            << json("[{\"id\":1,\"name\":\"Front\"},{\"terminalId\":\"2\",\"x\":true}]");
        // What a terminal says about its own shop wins, alias by alias: id 2 has storeId 99 and
        // takes over just the name, id 3 has merchantName and takes over just shopId 10, and id 1
        // has neither and gets both.
        QTest::newRow("shops inside records carry their id and name")
            << json("{\"records\":[{\"shopId\":10,\"shopName\":\"East\",\"terminals\":["
                    "{\"id\":1},{\"id\":2,\"storeId\":99},{\"id\":3,\"merchantName\":\"Own\"}]}]}")
            << json("[{\"id\":1,\"shopId\":10,\"shopName\":\"East\"},{\"id\":2,\"storeId\":99,\"shopName\":\"East\"},"
                    "{\"id\":3,\"merchantName\":\"Own\",\"shopId\":10}]");
        QTest::newRow("shop using id and name for itself")
            << json("{\"id\":7,\"name\":\"West\",\"terminals\":[{\"terminalId\":70}]}")
            << json("[{\"terminalId\":70,\"shopId\":7,\"shopName\":\"West\"}]");
        // A record container keeps the outer context, so the shop's own id and name are not passed on.
        QTest::newRow("shop holding terminals under records passes nothing")
            << json("{\"id\":7,\"name\":\"West\",\"records\":[{\"terminalId\":70}]}") << json("[{\"terminalId\":70}]");
        // A single object in place of an array is accepted as a list of one; the shop id given as
        // text "5" is handed on as the number 5, and the name is trimmed to S.
        QTest::newRow("paging wrapper around shops")
            << json("{\"page\":{\"rows\":[{\"storeId\":\"5\",\"storeName\":\" S \",\"terminalList\":{\"id\":50}}]}}")
            << json("[{\"id\":50,\"shopId\":5,\"shopName\":\"S\"}]");
        QTest::newRow("terminals under unnamed keys are found")
            << json("{\"meta\":1,\"whatever\":[{\"id\":4},{\"id\":5}],\"other\":[1,2]}")
            << json("[{\"id\":4},{\"id\":5}]");
        // Both lists are read, terminals first. QJsonObject sorts its members and would put
        // terminalList first, since L comes before s, so this order can't come from walking the
        // object.
        QTest::newRow("terminals and terminalList of one shop in key order")
            << json("{\"shopId\":1,\"terminalList\":[{\"id\":20}],\"terminals\":[{\"id\":10}]}")
            << json("[{\"id\":10,\"shopId\":1},{\"id\":20,\"shopId\":1}]");
        QTest::newRow("container with an id of its own is no terminal")
            << json("[{\"id\":3,\"terminals\":[]}]") << json("[]");
        // An external terminal is dropped as soon as another kind is left; the next row shows that
        // a purely external list is kept whole instead of coming out empty.
        QTest::newRow("external only when nothing else")
            << json("[{\"id\":1,\"external\":true},{\"id\":2}]") << json("[{\"id\":2}]");
        QTest::newRow("only external terminals") << json("[{\"id\":1,\"external\":true},{\"id\":2,\"External\":true}]")
                                                 << json("[{\"id\":1,\"external\":true},{\"id\":2,\"External\":true}]");
        QTest::newRow("external as text is not external")
            << json("[{\"id\":1,\"external\":\"true\"},{\"id\":2,\"external\":true}]")
            << json("[{\"id\":1,\"external\":\"true\"}]");
        QTest::newRow("lower-case external key decides")
            << json("[{\"id\":1,\"external\":false,\"External\":true},{\"id\":2,\"external\":true}]")
            << json("[{\"id\":1,\"external\":false,\"External\":true}]");
        QTest::newRow("fixed-code plates dropped")
            << json("[{\"id\":1,\"name\":\"固码-01\"},{\"id\":2,\"name\":\"柜台\"}]")
            << json("[{\"id\":2,\"name\":\"柜台\"}]");
        QTest::newRow("no usable id") << json("[{\"id\":0},{\"id\":-3},{\"id\":\"abc\"}]") << json("[]");
        QTest::newRow("null") << json("null") << json("[]");
        QTest::newRow("scalar") << json("42") << json("[]");
        QTest::newRow("empty array") << json("[]") << json("[]");
        QTest::newRow("empty object") << json("{}") << json("[]");
    }

    void normalizesEveryShape()
    {
        QFETCH(QJsonValue, data);
        QFETCH(QJsonValue, expected);
        const QJsonArray terminals = normalizeTerminalList(data);
        // Comparing compact JSON text makes the number 5 and the text "5" differ and prints both
        // lists on a failure. Member order can't disturb it, because QJsonObject keeps keys
        // sorted, but the order of the terminals counts.
        QCOMPARE(QJsonDocument(terminals).toJson(QJsonDocument::Compact),
            QJsonDocument(expected.toArray()).toJson(QJsonDocument::Compact));
    }

    // An id must be positive; otherwise the next alias is tried, and 0 means that none gave one.
    void readsPositiveIds_data()
    {
        QTest::addColumn<QJsonValue>("terminal");
        QTest::addColumn<qint64>("id");

        QTest::newRow("number") << json("{\"id\":12}") << qint64(12);
        QTest::newRow("zero id passes to terminalId") << json("{\"id\":0,\"terminalId\":7}") << qint64(7);
        QTest::newRow("text with spaces") << json("{\"id\":\" 42 \"}") << qint64(42);
        QTest::newRow("fraction truncated") << json("{\"id\":42.9}") << qint64(42);
        QTest::newRow("negative passed over") << json("{\"id\":-5,\"deviceId\":9}") << qint64(9);
        QTest::newRow("non-numeric text passed over") << json("{\"id\":\"T-1\",\"value\":3}") << qint64(3);
        QTest::newRow("decimal text is no integer") << json("{\"id\":\"4.5\"}") << qint64(0);
        QTest::newRow("boolean ignored") << json("{\"id\":true,\"Value\":\"8\"}") << qint64(8);
        // This is 2^53 + 1, which a double can't hold: read through one, it would come back as
        // 9007199254740992.
        QTest::newRow("64-bit id") << json("{\"termId\":9007199254740993}") << qint64(9007199254740993LL);
        QTest::newRow("none") << json("{\"name\":\"x\"}") << qint64(0);
    }

    void readsPositiveIds()
    {
        QFETCH(QJsonValue, terminal);
        QFETCH(qint64, id);
        QCOMPARE(TerminalList::terminalIdOf(terminal.toObject()), id);
        // The leading 5 is no object and has to be skipped, so the list search must give the same
        // id as the direct call.
        QCOMPARE(firstTerminalId(QJsonArray { 5, terminal }), id);
    }

    void fixedCodeOnlyWithinTheFirstEightCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fixed");

        QTest::newRow("at start") << u"固码"_s << true;
        // The two characters fill places 7 and 8 and so just fit; in the next row they fill 8 and
        // 9, and the second one is cut off.
        QTest::newRow("starting at seventh") << u"123456固码"_s << true;
        QTest::newRow("starting at eighth") << u"1234567固码"_s << false;
        QTest::newRow("split by the limit") << u"1234567固"_s << false;
        QTest::newRow("other name") << u"收银台"_s << false;
    }

    void fixedCodeOnlyWithinTheFirstEightCharacters()
    {
        QFETCH(QString, name);
        QFETCH(bool, fixed);
        QCOMPARE(TerminalList::isFixedCodeTerminal(QJsonObject { { u"id"_s, 1 }, { u"terminalName"_s, name } }), fixed);
        // A blank first alias passes on to the next one.
        QCOMPARE(
            TerminalList::isFixedCodeTerminal(QJsonObject { { u"name"_s, u"  "_s }, { u"label"_s, name } }), fixed);
    }

    void firstTerminalIdSkipsWhatIsNoTerminal()
    {
        // Null, text and an object with id 0 are stepped over; the text "31" is the first positive
        // id, so 32 is not the answer.
        const QJsonArray list { QJsonValue(), u"x"_s, QJsonObject { { u"id"_s, 0 } },
            QJsonObject { { u"TerminalId"_s, u"31"_s } }, QJsonObject { { u"id"_s, 32 } } };
        QCOMPARE(firstTerminalId(list), qint64(31));
        QCOMPARE(firstTerminalId(QJsonArray()), qint64(0));
    }

    void firstJsonStringTakesOnlyNonBlankStrings()
    {
        const QJsonObject object { { u"a"_s, 5 }, { u"b"_s, u"   "_s }, { u"c"_s, true }, { u"d"_s, u" Name "_s } };
        QCOMPARE(firstJsonString(object, { u"a"_s, u"b"_s, u"c"_s, u"d"_s }), u"Name"_s);
        QCOMPARE(firstJsonString(object, { u"a"_s, u"missing"_s }), QString());
    }
};

QTEST_MAIN(tst_TerminalList)
#include "tst_TerminalList.moc"
