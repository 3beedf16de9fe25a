/*
 * Checks the helpers that date, add up and identify order records. Activity time and number
 * reading take one JSON value or object each, the summary is built by feeding page after page into
 * one running object, and the two key functions are compared side by side on the same order.
 * Expected times are written in UTC while many inputs have no zone, so the results depend on the
 * process running at UTC+8.
 */
#include "groupbuy/ZelOrderRecords.h"

#include "JsonFixture.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_ZelOrderRecords : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Zone-less texts are read as local time; the expectations below are for UTC+8.
        QCOMPARE(QDateTime(QDate(2024, 5, 1), QTime(9, 30)).offsetFromUtc(), 8 * 3600);
    }

    void activityTime_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expectedUtc"); // empty: no activity time
        // Only the first action is asked, and its time is used even when the order has a later
        // one: 10:00 at +08:00 is 02:00 UTC on 3 May.
        QTest::newRow("first action's revocation beats a later payment")
            << uR"({"verifyActions": [{"revokedAt": "2024-05-03T10:00:00+08:00"}],
                    "paidAt": "2024-05-04T10:00:00+08:00"})"_s
            << u"2024-05-03T02:00:00Z"_s;
        // The first text that is not blank settles the action, readable or not, so its verifiedAt
        // is not tried and neither is the second action. The order's updatedAt then applies: 08:00
        // local time is 00:00 UTC.
        QTest::newRow("unreadable first action text falls back to the order, not to its verifiedAt")
            << uR"({"verifyActions": [{"actionTimeText": "昨天下午", "verifiedAt": "2024-05-09T10:00:00Z"},
                                      {"actionTime": "2024-05-10T10:00:00Z"}],
                    "updatedAt": "2024-05-02 08:00:00"})"_s
            << u"2024-05-02T00:00:00Z"_s;
        QTest::newRow("first action not an object")
            << uR"({"verifyActions": ["2024-05-09T10:00:00Z"], "createdAt": "2024-05-01T00:00:00.250Z"})"_s
            << u"2024-05-01T00:00:00.250Z"_s;
        // The same rule holds for the order's own keys: a filled but unreadable text ends the
        // search with no time. A blank one, as in the next row, lets the search go on.
        QTest::newRow("words in the first order key hide a valid paidAt")
            << uR"({"latestActionAtText": "三天前", "paidAt": "2024-05-04T10:00:00+08:00"})"_s << QString();
        QTest::newRow("blank first key is skipped")
            << uR"({"latestActionAt": "  ", "paidAtText": " 2024-05-04 10:00:00 "})"_s << u"2024-05-04T02:00:00Z"_s;
        QTest::newRow("slashed local text")
            << uR"({"createdAtText": "2024/05/01 09:30:00"})"_s << u"2024-05-01T01:30:00Z"_s;
        QTest::newRow("zone Z is that instant")
            << uR"({"paidAt": "2024-05-01T09:30:00Z"})"_s << u"2024-05-01T09:30:00Z"_s;
        // A numeric timestamp is not converted but passed over, and the text that comes after it
        // has no date in it.
        QTest::newRow("numbers are no time")
            << uR"({"paidAt": 1714555800, "createdAtText": "只有文字"})"_s << QString();
        QTest::newRow("nothing") << uR"({})"_s << QString();
    }
    void activityTime()
    {
        QFETCH(QString, json);
        QFETCH(QString, expectedUtc);
        const QDateTime time = zelOrderActivityTime(jsonObjectFixture(json));
        if (expectedUtc.isEmpty()) {
            QVERIFY2(!time.isValid(), qPrintable(time.toString(Qt::ISODateWithMs)));
            return;
        }
        QVERIFY(time.isValid());
        // Both sides are brought to UTC and written with milliseconds, so an expectation without a
        // fraction still equals a time ending in .000.
        QCOMPARE(time.toUTC().toString(Qt::ISODateWithMs),
            QDateTime::fromString(expectedUtc, Qt::ISODateWithMs).toUTC().toString(Qt::ISODateWithMs));
    }

    void numberOrText_data()
    {
        QTest::addColumn<QString>("json"); // {"v": …}
        QTest::addColumn<double>("expected");
        QTest::newRow("number") << uR"({"v": 12.5})"_s << 12.5;
        QTest::newRow("text with blanks") << uR"({"v": " 10.10 "})"_s << 10.10;
        // A comma makes the whole text unreadable and gives 0; the leading 10 is not kept.
        QTest::newRow("C locale only") << uR"({"v": "10,10"})"_s << 0.0;
        QTest::newRow("letters") << uR"({"v": "abc"})"_s << 0.0;
        QTest::newRow("bool") << uR"({"v": true})"_s << 0.0;
        QTest::newRow("missing") << uR"({})"_s << 0.0;
    }
    void numberOrText()
    {
        QFETCH(QString, json);
        QFETCH(double, expected);
        QCOMPARE(jsonNumberOrText(jsonObjectFixture(json).value("v"_L1)), expected);
    }

    void summaries_data()
    {
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("expected");
        // The complete empty summary, from which the other rows replace single entries. Amounts
        // are texts with two decimals and counts are plain numbers.
        const QString zero = uR"({"availableQuantity":0,"discountAmount":"0.00","orderAmount":"0.00",)"
                             uR"("orderCount":0,"originalAmount":"0.00","quantity":0,"refundedAmount":"0.00",)"
                             uR"("verifiedAmount":"0.00","verifiedQuantity":0})"_s;
        QTest::newRow("text and number amounts")
            << QStringList { uR"({"orderAmount": "10.10"})"_s, uR"({"orderAmount": 5})"_s }
            << QString(zero).replace(uR"("orderAmount":"0.00")"_s, uR"("orderAmount":"15.10")"_s);
        QTest::newRow("a page without summary still gives all nine keys") << QStringList { u"{}"_s } << zero;
        // "n/a" adds 0, "3" and 2.0 make the number 5, and 0.005 is written as 0.01 after rounding
        // to two decimals. The currency does not reach the result.
        QTest::newRow("letters count 0, count text becomes a number, other keys ignored")
            << QStringList { uR"({"refundedAmount": "n/a", "orderCount": "3", "currency": "CNY"})"_s,
                   uR"({"orderCount": 2.0, "verifiedAmount": 0.005})"_s }
            << QString(zero)
                   .replace(uR"("orderCount":0)"_s, uR"("orderCount":5)"_s)
                   .replace(uR"("verifiedAmount":"0.00")"_s, uR"("verifiedAmount":"0.01")"_s);
    }
    void summaries()
    {
        QFETCH(QStringList, pages);
        QFETCH(QString, expected);
        QJsonObject running;
        // The same object goes through every page, so each call has to read back the texts the
        // previous one wrote: "10.10" plus 5 gives "15.10".
        for (const QString& page : pages)
            addZelOrdersSummary(running, jsonObjectFixture(page));
        QCOMPARE(compactJson(running), expected);
    }

    void keys_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("identity"); // merged pages: string ids only
        QTest::addColumn<QString>("listKey"); // order lists
        // The two keys differ on numeric ids: the identity skips the number and takes orderNo,
        // while the list key accepts it as text.
        QTest::newRow("numeric id, text orderNo") << uR"({"id": 1001, "orderNo": "A1"})"_s << u"A1"_s << u"1001"_s;
        QTest::newRow("trimmed string id") << uR"({"id": " Z-7 ", "orderNo": "A1"})"_s << u"Z-7"_s << u"Z-7"_s;
        QTest::newRow("blank id, orderId next") << uR"({"id": "  ", "orderId": "O-2"})"_s << u"O-2"_s << u"O-2"_s;
        QTest::newRow("id of blanks only") << uR"({"id": "   "})"_s << QString() << QString();
        // With no text key to fall back on, the identity stays empty. The list key must not pass
        // through a double, which would change the last digits.
        QTest::newRow("long numeric ids keep every digit")
            << uR"({"id": 123456789012345678})"_s << QString() << u"123456789012345678"_s;
        // An id that is an object ends the search for the list key, whereas the identity moves on
        // to orderNo.
        QTest::newRow("object id gives no key") << uR"({"id": {"v": 1}, "orderNo": "A1"})"_s << u"A1"_s << QString();
        // Only the order object itself is read: an order line's id is not the order's.
        QTest::newRow("an order line's id is not the order's")
            << uR"({"items": [{"id": "SKU-1", "quantity": 1}]})"_s << QString() << QString();
        QTest::newRow("nested objects are not searched")
            << uR"({"detail": {"orderNo": "N-1"}, "refundOrders": [{"orderId": 5}]})"_s << QString() << QString();
    }
    void keys()
    {
        QFETCH(QString, json);
        QFETCH(QString, identity);
        QFETCH(QString, listKey);
        QCOMPARE(zelOrderIdentity(jsonObjectFixture(json)), identity);
        QCOMPARE(zelOrderListKey(jsonObjectFixture(json)), listKey);
    }
};

QTEST_GUILESS_MAIN(tst_ZelOrderRecords)
#include "tst_ZelOrderRecords.moc"
