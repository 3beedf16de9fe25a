/*
 * Table-driven checks of the functions that read an order's number, names, verify and revoke
 * actions and delivery mode out of its JSON. Qt Test runs each slot once per row of the _data slot
 * with the same name, and the rows share no state. The JSON text goes through jsonObjectFixture
 * into the function under test. Merged actions are compared as compact JSON text, where
 * QJsonObject puts the keys in sorted order, so the expected texts must list them that way too.
 */
#include "groupbuy/ZelOrderReaders.h"

#include "JsonFixture.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_ZelOrderReaders : public QObject {
    Q_OBJECT

private slots:
    void orderNo_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("orderNo first") << uR"({"id": 7, "orderNo": "Z1"})"_s << u"Z1"_s;
        QTest::newRow("13-digit numeric id") << uR"({"id": 1765600000001})"_s << u"1765600000001"_s;
        // This id is above 2^53, so going through a double would turn it into 123456789012345680.
        // The row holds only if the number is read as a 64-bit integer.
        QTest::newRow("18-digit numeric id whole") << uR"({"id": 123456789012345678})"_s << u"123456789012345678"_s;
        // The number is found inside a nested object, under a capitalised key, and loses its outer
        // blanks.
        QTest::newRow("nested number") << uR"({"detail": {"OrderNo": " N9 "}})"_s << u"N9"_s;
        QTest::newRow("none") << uR"({"name": "x"})"_s << QString();
    }
    void orderNo()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(zelOrderNo(jsonObjectFixture(json)), expected);
    }

    void names_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("summary");
        // The order's own fallback names the product without its spec.
        QTest::newRow("name and spec") << uR"({"productName": "A", "specName": "B"})"_s << u"A（B）"_s << u"A"_s;
        QTest::newRow("display name wins")
            << uR"({"productDisplayName": "D", "productName": "A", "specName": "B"})"_s << u"D"_s << u"D"_s;
        // The display name comes from the first item alone. The summary joins the items: a
        // quantity adds " x 2", a missing one adds nothing, and both the item without a name and
        // the bare 5 are skipped.
        QTest::newRow("items summed up")
            << uR"({"items": [{"productName": "A", "quantity": 2}, {"productName": "B"}, {"quantity": 3}, 5]})"_s
            << u"A"_s << u"A x 2；B"_s;
        // Here the item list is itself JSON text with capitalised keys and a textual quantity.
        // Only the summary decodes it; the display name stays empty.
        QTest::newRow("items as text")
            << u"{\"Items\": \"[{\\\"ProductName\\\": \\\"C\\\", \\\"Quantity\\\": \\\"4\\\"}]\"}"_s << QString()
            << u"C x 4"_s;
        QTest::newRow("own summary text")
            << uR"({"itemSummaryText": "S", "items": [{"productName": "A"}]})"_s << u"A"_s << u"S"_s;
        QTest::newRow("nothing") << u"{}"_s << QString() << QString();
    }
    void names()
    {
        QFETCH(QString, json);
        QFETCH(QString, displayName);
        QFETCH(QString, summary);
        QCOMPARE(zelProductDisplayName(jsonObjectFixture(json)), displayName);
        QCOMPARE(zelItemSummaryText(jsonObjectFixture(json)), summary);
    }

    void mergedActions_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        // An order that brings verifyActions gets them back untouched, and its verifyRecords are
        // not merged in.
        QTest::newRow("own actions kept as given")
            << uR"({"verifyActions": [{"x": 1}], "verifyRecords": [{"verifyNo": "V1"}]})"_s << uR"([{"x":1}])"_s;
        // The merged entry takes its quantity from verifiedQuantity, so 2 replaces the record's
        // own 9, and its amount from verifiedAmount. A revoke record becomes "revoke" even though
        // it calls itself "verify", and it gains the revoked status and its text.
        QTest::newRow("verify then revoke records")
            << uR"({"verifyRecords": [{"verifyNo": "V1", "verifiedQuantity": 2, "quantity": 9,
                   "verifiedAmount": 5, "verifiedAtText": "T1"}],
                 "revokeRecords": [{"revokeNo": "R1", "actionType": "verify", "revokedAtText": "T2"}]})"_s
            << uR"([{"actionNo":"V1","actionTimeText":"T1","actionType":"verify","amount":5,"quantity":2,)"
               uR"("verifiedAmount":5,"verifiedAtText":"T1","verifiedQuantity":2,"verifyNo":"V1"},)"
               uR"({"actionNo":"R1","actionTimeText":"T2","actionType":"revoke","revokeNo":"R1",)"
               uR"("revokedAtText":"T2","status":"revoked","statusText":"已撤销"}])"_s;
        // Held as JSON text: {"verifyRecords": [{"actionNo": "A1", "verifyRevokeRecords": "[{\"revokeNo\": \"R2\"}]"}]}
        const QString nested = u"{\"verifyRecords\": [{\"actionNo\": \"A1\", "
                               u"\"verifyRevokeRecords\": \"[{\\\"revokeNo\\\": \\\"R2\\\"}]\"}]}"_s;
        // The nested text stays as it was in the verify entry, and the records decoded from it
        // follow as entries of their own.
        QTest::newRow("revoke records nested in a verify record as text")
            << nested
            << u"[{\"actionNo\":\"A1\",\"actionType\":\"verify\",\"verifyRevokeRecords\":"
               u"\"[{\\\"revokeNo\\\": \\\"R2\\\"}]\"},"
               u"{\"actionNo\":\"R2\",\"actionType\":\"revoke\",\"revokeNo\":\"R2\",\"status\":\"revoked\","
               u"\"statusText\":\"已撤销\"}]"_s;
        QTest::newRow("none") << uR"({"orderNo": "1"})"_s << u"[]"_s;
    }
    void mergedActions()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(compactJson(mergeZelVerifyActions(jsonObjectFixture(json))), expected);
    }

    void needsNoVerification_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("expected");
        QTest::newRow("shipping") << uR"({"deliveryMode": "Shipping"})"_s << true;
        // Capitalised keys count as well as the usual ones, and the rows around this one show that
        // the case of the value makes no difference.
        QTest::newRow("code") << uR"({"DeliveryMode": "code"})"_s << true;
        QTest::newRow("offline entry") << uR"({"entryType": "OFFLINE"})"_s << true;
        QTest::newRow("offline order type") << uR"({"orderType": "offline"})"_s << true;
        // A descriptive text is enough by itself; no mode, entry type or order type code has to be
        // present.
        QTest::newRow("mode text") << uR"({"serviceModeText": "门店线下收银"})"_s << true;
        // Pickup with a text about verifying in the store still needs verification, as does an
        // order that says nothing about its mode.
        QTest::newRow("store pickup") << uR"({"deliveryMode": "pickup", "orderTypeText": "到店核销"})"_s << false;
        QTest::newRow("empty") << u"{}"_s << false;
    }
    void needsNoVerification()
    {
        QFETCH(QString, json);
        QFETCH(bool, expected);
        QCOMPARE(zelOrderNeedsNoVerification(jsonObjectFixture(json)), expected);
    }
};

QTEST_MAIN(tst_ZelOrderReaders)
#include "tst_ZelOrderReaders.moc"
