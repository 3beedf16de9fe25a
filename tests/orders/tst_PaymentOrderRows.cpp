// The order controller's records as the order screens hold them: each row's key as the desktop table
// makes it, a record made into a script value once and then the same value in every list over the
// answer, array-like reads, the page's rows and summary for the feature filter against the rules'
// own reading, the export text and the list model's roles.
#include "backend/ApiResultJson.h"
#include "orders/PaymentOrderList.h"
#include "orders/PaymentOrderRows.h"

#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <climits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QJsonArray recordsOf(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).array();
}

// Paid, refunded, pending and discounted orders, two of them paid in the same second.
const char* const dayList = R"([
 {"id":"A1","payType":"WX","amount":20,"status":2,"refundAmount":5,"payTime":"2024-03-01 08:00:05"},
 {"id":"A2","payType":"alipay","amount":"35.50","couponAmount":1.5,"status":1,"payTime":"2024-03-01 09:00:03"},
 {"id":"A3","payType":"WX","amount":12,"status":0,"createTime":"2024-03-01 10:00:00"},
 {"id":"A4","payType":"unionpay","amount":0.1,"fee":0.01,"status":"支付成功","payTime":"2024-03-01 09:00:03"},
 {"id":"A5","PaymentStr":"SomeLongChannel","amount":3,"status":1,"UserForm":"{\u0022name\u0022:\u0022Zhao\u0022}",
  "payTime":"2024-03-01 09:30:00"},
 {"id":"A6","amount":8,"couponAmount":0.5,"status":1}
])";

// A list in a script engine, as the page holds it.
struct ScriptList {
    QJSEngine engine;
    PaymentOrderRows* rows = nullptr; // owned by the engine

    explicit ScriptList(const QJsonArray& records)
    {
        rows = new PaymentOrderRows(
            records, std::make_shared<const PaymentOrderList>(PaymentOrderList::fromRecords(records)));
        engine.globalObject().setProperty(u"rows"_s, engine.newQObject(rows));
    }

    QJSValue run(const QString& script)
    {
        const QJSValue value = engine.evaluate(script);
        if (value.isError())
            qWarning("%s", qPrintable(value.toString()));
        return value;
    }

    QStringList ids(const QString& list)
    {
        return run(list + u".slice().map(function (row) { return String(row.id) })"_s).toVariant().toStringList();
    }
};

QStringList keysOf(const PaymentOrderRows& rows)
{
    QStringList keys;
    for (int i = 0; i < rows.length(); ++i)
        keys.append(rows.rowKey(i));
    return keys;
}

} // namespace

class tst_PaymentOrderRows : public QObject {
    Q_OBJECT

private slots:
    void rowKeysAreTheTablesKeys_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<QStringList>("keys");

        QTest::newRow("ids") << R"([{"id":"A"},{"id":"B"}])" << QStringList { u"A"_s, u"B"_s };
        QTest::newRow("an id again") << R"([{"id":"A"},{"id":"B"},{"id":"A"},{"id":"A"}])"
                                     << QStringList { u"A"_s, u"B"_s, u"A#1"_s, u"A#2"_s };
        QTest::newRow("the first present of the id keys")
            << R"([{"Id":5},{"id":"","orderId":"X"},{"id":null,"transactionId":12},{"ID":"y","TransactionId":3},
                  {"transaction_id":"t"}])"
            << QStringList { u"5"_s, u"X"_s, u"12"_s, u"y"_s, u"t"_s };
        QTest::newRow("numbers as a script writes them")
            << R"([{"id":1765600000000},{"id":1e21},{"id":0.5},{"id":-0},{"id":true}])"
            << QStringList { u"1765600000000"_s, u"1e+21"_s, u"0.5"_s, u"0"_s, u"true"_s };
        QTest::newRow("none") << R"([{},{"amount":1},7,{"id":"  "}])"
                              << QStringList { QString(), u"#1"_s, u"#2"_s, u"  "_s };
    }

    // A row's key is its id as the page's orderIdFromRow reads it, a repeat told apart by its place.
    void rowKeysAreTheTablesKeys()
    {
        QFETCH(QString, records);
        QFETCH(QStringList, keys);
        const QJsonArray list = recordsOf(records.toUtf8());
        QCOMPARE(list.size(), keys.size());
        const PaymentOrderRows rows(
            list, std::make_shared<const PaymentOrderList>(PaymentOrderList::fromRecords(list)));
        QCOMPARE(keysOf(rows), keys);
        QCOMPARE(rows.data(rows.index(keys.size() - 1), PaymentOrderRows::RowKeyRole).toString(), keys.last());
    }

    void keysAtOnceAreTheRowsKeys_data()
    {
        QTest::addColumn<QString>("list"); // a script expression over `rows`
        QTest::addColumn<QStringList>("keys");

        QTest::newRow("the answer's order") << u"rows"_s << QStringList { u"A"_s, u"A#1"_s, u"B"_s, u"A#2"_s };
        // The newest first, whose keys come with the reading: the repeat's number follows the new order.
        QTest::newRow("newest first") << u"rows.pageRows(false, false, -1, -1, []).unfiltered"_s
                                      << QStringList { u"B"_s, u"A"_s, u"A#1"_s, u"A#2"_s };
        QTest::newRow("newest first, of that list again")
            << u"rows.pageRows(false, false, -1, -1, []).unfiltered.pageRows(false, false, -1, -1, []).unfiltered"_s
            << QStringList { u"B"_s, u"A"_s, u"A#1"_s, u"A#2"_s };
        QTest::newRow("filtered") << u"rows.pageRows(false, true, -1, -1, []).filtered"_s
                                  << QStringList { u"A"_s, u"A#1"_s };
    }

    // What a table takes at once is every row's own key, in the list's order.
    void keysAtOnceAreTheRowsKeys()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, keys);
        ScriptList script(recordsOf(R"([
         {"id":"A","amount":1,"status":1,"payTime":"2024-03-01 08:00:00"},
         {"id":"A","amount":2,"status":2,"payTime":"2024-03-01 09:00:00"},
         {"id":"B","amount":3,"status":1,"payTime":"2024-03-01 10:00:00"},
         {"id":"A","amount":4,"status":2,"payTime":"2024-03-01 07:00:00"}
        ])"));
        script.run(u"var shown = "_s + list);
        QCOMPARE(script.run(u"shown.rowKeyList()"_s).toVariant().toStringList(), keys);
        auto* rows = qobject_cast<PaymentOrderRows*>(script.run(u"shown"_s).toQObject());
        QVERIFY(rows);
        QCOMPARE(keysOf(*rows), keys);
        QCOMPARE(rows->data(rows->index(1), PaymentOrderRows::RowKeyRole).toString(), keys.at(1));
    }

    // A record read twice, or through another list over the same answer, is one value, equal to the
    // record as sent; outside the list there is none.
    void aRecordIsOneValueInEveryList()
    {
        const QJsonArray records = recordsOf(dayList);
        ScriptList list(records);
        QCOMPARE(list.run(u"rows.length"_s).toInt(), records.size());
        for (int i = 0; i < records.size(); ++i) {
            QCOMPARE(list.run(u"JSON.stringify(rows.at(%1))"_s.arg(i)).toString(),
                QString::fromUtf8(QJsonDocument(records.at(i).toObject()).toJson(QJsonDocument::Compact)));
        }
        QVERIFY(list.run(u"rows.at(2) === rows.at(2)"_s).toBool());
        QVERIFY(list.run(u"rows.at(-1) === undefined && rows.at(rows.length) === undefined"_s).toBool());
        // Row 0 of the newest-first lists is A3, the answer's third record.
        list.run(u"var page = rows.pageRows(false, false, -1, -1, [])"_s);
        QVERIFY(list.run(u"page.unfiltered.at(0) === rows.at(2) && page.filtered.at(0) === rows.at(2)"_s).toBool());
        QVERIFY(list.run(u"rows.slice()[2] === rows.at(2)"_s).toBool());
        const QJSValue row = list.run(u"page.unfiltered"_s);
        auto* unfiltered = qobject_cast<PaymentOrderRows*>(row.toQObject());
        QVERIFY(unfiltered);
        QCOMPARE(
            QJsonValue::fromVariant(
                unfiltered->data(unfiltered->index(0), PaymentOrderRows::RecordRole).value<QJSValue>().toVariant()),
            records.at(2));
        QVERIFY(list.run(u"rows.at(2)"_s)
                    .strictlyEquals(
                        unfiltered->data(unfiltered->index(0), PaymentOrderRows::RecordRole).value<QJSValue>()));
    }

    void sliceReadsAsAnArrays_data()
    {
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("end");
        QTest::addColumn<QStringList>("ids");

        QTest::newRow("all") << 0 << INT_MAX << QStringList { u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s, u"A6"_s };
        QTest::newRow("a middle part") << 1 << 3 << QStringList { u"A2"_s, u"A3"_s };
        QTest::newRow("the last two") << -2 << INT_MAX << QStringList { u"A5"_s, u"A6"_s };
        QTest::newRow("up to the last") << 4 << -1 << QStringList { u"A5"_s };
        QTest::newRow("from before the first") << -10 << 2 << QStringList { u"A1"_s, u"A2"_s };
        QTest::newRow("backwards") << 3 << 1 << QStringList {};
        QTest::newRow("past the end") << 9 << 12 << QStringList {};
    }

    void sliceReadsAsAnArrays()
    {
        QFETCH(int, begin);
        QFETCH(int, end);
        QFETCH(QStringList, ids);
        ScriptList list(recordsOf(dayList));
        const QString call
            = end == INT_MAX ? u"rows.slice(%1)"_s.arg(begin) : u"rows.slice(%1, %2)"_s.arg(begin).arg(end);
        QVERIFY(list.run(u"Array.isArray(%1)"_s.arg(call)).toBool());
        QCOMPARE(list.ids(call), ids);
    }

    void pageRowsAreTheRulesRows_data()
    {
        QTest::addColumn<bool>("discountOnly");
        QTest::addColumn<bool>("refundOnly");
        QTest::addColumn<double>("minCents");
        QTest::addColumn<double>("maxCents");

        QTest::newRow("no filter") << false << false << -1.0 << -1.0;
        QTest::newRow("refunds") << false << true << -1.0 << -1.0;
        QTest::newRow("discounts") << true << false << -1.0 << -1.0;
        QTest::newRow("amount bounds") << false << false << 300.0 << 2000.0;
        QTest::newRow("nothing kept") << true << true << 100000.0 << -1.0;
    }

    // The rows, their order, the summary and the column facts are the rules' reading of the same
    // records, whichever list of the answer they are asked of.
    void pageRowsAreTheRulesRows()
    {
        QFETCH(bool, discountOnly);
        QFETCH(bool, refundOnly);
        QFETCH(double, minCents);
        QFETCH(double, maxCents);
        const QJsonArray records = recordsOf(dayList);
        const PaymentOrderList read = PaymentOrderList::fromRecords(records);
        const QList<double> exclude { 800 };
        const QVariantMap expected = read.pageRows({ discountOnly, refundOnly, minCents, maxCents }, exclude);
        const auto idsAt = [&records](const QVariant& indexes) {
            QStringList ids;
            for (const QVariant& index : indexes.toList())
                ids.append(records.at(index.toInt()).toObject().value(u"id"_s).toString());
            return ids;
        };

        ScriptList list(records);
        const QString filter
            = u"(%1, %2, %3, %4, [800])"_s.arg(discountOnly).arg(refundOnly).arg(minCents).arg(maxCents);
        // Asked of the answer's list, and again of its own newest-first list, which a filter narrows.
        for (const QString& asked : { u"rows"_s, u"rows.pageRows(false, false, -1, -1, []).unfiltered"_s }) {
            list.run(u"var page = %1.pageRows%2"_s.arg(asked, filter));
            const QStringList unfiltered = idsAt(expected.value(u"unfiltered"_s));
            QCOMPARE(list.ids(u"page.unfiltered"_s), unfiltered);
            const QVariant filtered = expected.value(u"filtered"_s);
            QCOMPARE(list.ids(u"page.filtered"_s), filtered.isNull() ? unfiltered : idsAt(filtered));
            QCOMPARE(list.run(u"page.summary"_s).toVariant().toMap(), expected.value(u"summary"_s).toMap());
            QCOMPARE(
                list.run(u"page.filteredColumns"_s).toVariant().toMap(), expected.value(u"filteredColumns"_s).toMap());
            QCOMPARE(list.run(u"page.unfilteredColumns"_s).toVariant().toMap(),
                expected.value(u"unfilteredColumns"_s).toMap());
            QCOMPARE(
                list.run(u"page.filtered.summary([800])"_s).toVariant().toMap(), expected.value(u"summary"_s).toMap());
            QCOMPARE(list.run(u"page.filtered.columns()"_s).toVariant().toMap(),
                expected.value(u"filteredColumns"_s).toMap());
        }
        QCOMPARE(list.run(u"rows.summary([800])"_s).toVariant().toMap(), read.summary(exclude).toVariantMap());
    }

    // What an export reads: the records in the list's order, as the text of an array of them.
    void jsonIsTheRecordsInTheListsOrder()
    {
        const QJsonArray records = recordsOf(dayList);
        ScriptList list(records);
        QCOMPARE(list.run(u"rows.json()"_s).toString(), compactJsonArrayText(records));
        QCOMPARE(list.run(u"JSON.parse(rows.pageRows(false, true, -1, -1, []).filtered.json()).map("
                          u"function (row) { return row.id }).join()"_s)
                     .toString(),
            u"A1"_s);
        QCOMPARE(list.run(u"rows.pageRows(true, true, -1, -1, []).filtered.json()"_s).toString(), u"[]"_s);
    }

    // A view's roles: the record as "modelData" (as it is, for a list no script reads) and the key.
    void rolesNameTheRecordAndTheKey()
    {
        const QJsonArray records = recordsOf(dayList);
        const PaymentOrderRows rows(
            records, std::make_shared<const PaymentOrderList>(PaymentOrderList::fromRecords(records)));
        const QHash<int, QByteArray> roles = rows.roleNames();
        QCOMPARE(roles.value(PaymentOrderRows::RecordRole), QByteArray("modelData"));
        QCOMPARE(roles.value(PaymentOrderRows::RowKeyRole), QByteArray("rowKey"));
        QCOMPARE(rows.rowCount(), records.size());
        QCOMPARE(rows.data(rows.index(3), PaymentOrderRows::RecordRole).toJsonValue(), records.at(3));
        QVERIFY(!rows.data(rows.index(records.size()), PaymentOrderRows::RecordRole).isValid());
    }
};

QTEST_GUILESS_MAIN(tst_PaymentOrderRows)
#include "tst_PaymentOrderRows.moc"
