/*
 * Checks how loosely typed JSON from a server is turned into reminder ids, response envelopes,
 * sessions and paging values. Small JSON texts or objects are built in place, passed to the reader
 * functions, and the results compared with expected values, so no network or files are involved.
 * Three of the tests take their cases from a table filled by a companion slot, and the others
 * build their input inline. The tests share no state, only the two helpers that build input, so
 * they can run alone or in any order.
 */
#include "reminders/ReminderRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// QJsonDocument parses a whole document, traditionally an object or array, so a bare value such as
// 42 is wrapped as [42] and taken out again. Text that doesn't parse gives an empty array, and
// at(0) then returns Undefined rather than failing.
QJsonValue jsonValue(const QByteArray& text)
{
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

// Builds a session that is complete apart from the key the caller supplies, so a test can spoil
// one member at a time. The numeric tenantId and the padded subjectId are deliberate parts of the
// input: the session must still count as usable with them.
QJsonObject session(const QString& key)
{
    return QJsonObject { { QStringLiteral("identityHmacKey"), key }, { QStringLiteral("tenantId"), 7 },
        { QStringLiteral("subjectId"), QStringLiteral(" u-1 ") },
        { QStringLiteral("scopeFingerprint"), QStringLiteral("fp") },
        { QStringLiteral("allowedStores"),
            QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("s1") } } } } };
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. The names must therefore stay paired.
class tst_ReminderRecords : public QObject {
    Q_OBJECT

private slots:
    void idTextIsLenient_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("trimmed");
        QTest::addColumn<QString>("untrimmed");
        QTest::newRow("string") << QByteArray(R"(" t-1 ")") << QStringLiteral("t-1") << QStringLiteral(" t-1 ");
        QTest::newRow("integer") << QByteArray("42") << QStringLiteral("42") << QStringLiteral("42");
        QTest::newRow("integral double") << QByteArray("42.0") << QStringLiteral("42") << QStringLiteral("42");
        // 1e20 is above the signed 64-bit limit of about 9.2e18, so a conversion through qint64
        // can't produce this text. All 21 digits are expected.
        QTest::newRow("large number, no exponent")
            << QByteArray("1e20") << QStringLiteral("100000000000000000000") << QStringLiteral("100000000000000000000");
        QTest::newRow("fraction") << QByteArray("2.5") << QStringLiteral("2.5") << QStringLiteral("2.5");
        // Booleans, null and objects are not ids and give empty text. QString's comparison treats
        // null and empty strings as equal, so these rows don't tell the two apart.
        QTest::newRow("bool") << QByteArray("true") << QString() << QString();
        QTest::newRow("null") << QByteArray("null") << QString() << QString();
        QTest::newRow("object") << QByteArray(R"({"id":"1"})") << QString() << QString();
    }

    void idTextIsLenient()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, trimmed);
        QFETCH(QString, untrimmed);
        QCOMPARE(reminderIdText(jsonValue(json)), trimmed);
        QCOMPARE(reminderIdTextUntrimmed(jsonValue(json)), untrimmed);
        // Undefined has no JSON spelling, so it can't be a table row and is checked directly, once
        // more with each row.
        QCOMPARE(reminderIdText(QJsonValue(QJsonValue::Undefined)), QString());
    }

    void envelope_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("isEnvelope");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("data"); // "undefined" for a missing member

        QTest::newRow("code only") << QByteArray(R"({"code":0})") << 200 << true << 0 << QString() << QString()
                                   << QByteArray("undefined");
        QTest::newRow("data kept") << QByteArray(R"({"code":0,"data":{"id":"t1"}})") << 200 << true << 0 << QString()
                                   << QString() << QByteArray(R"({"id":"t1"})");
        // The code has to be a JSON number; the text "0" means the body is no envelope at all. In
        // such rows the columns after isEnvelope are fillers, because the test returns before
        // comparing them.
        QTest::newRow("code as text") << QByteArray(R"({"code":"0"})") << 200 << false << 0 << QString() << QString()
                                      << QByteArray();
        QTest::newRow("no code") << QByteArray(R"({"data":1})") << 200 << false << 0 << QString() << QString()
                                 << QByteArray();
        QTest::newRow("array") << QByteArray(R"([{"code":0}])") << 200 << false << 0 << QString() << QString()
                               << QByteArray();
        QTest::newRow("html") << QByteArray("<html>404</html>") << 404 << false << 0 << QString() << QString()
                              << QByteArray();
        // A number that doesn't fit an int still makes an envelope, but the HTTP status decides
        // its code: 1.5 becomes 0 with status 200 and 1 with status 500.
        QTest::newRow("fraction on 2xx counts 0")
            << QByteArray(R"({"code":1.5})") << 200 << true << 0 << QString() << QString() << QByteArray("undefined");
        QTest::newRow("fraction elsewhere counts 1")
            << QByteArray(R"({"code":1.5})") << 500 << true << 1 << QString() << QString() << QByteArray("undefined");
        // 3000000000 is a whole number but exceeds the int maximum of 2147483647, so it takes the
        // same fallback as a fraction.
        QTest::newRow("beyond 32 bits on 2xx counts 0") << QByteArray(R"({"code":3000000000})") << 200 << true << 0
                                                        << QString() << QString() << QByteArray("undefined");
        // errMsg comes first but is blank once trimmed, so msg is used, itself trimmed, and
        // message is never reached.
        QTest::newRow("message order and trimming") << QByteArray(
            R"({"code":40100,"errorCode":" AUTH_REQUIRED ","errMsg":"  ","msg":" 请重新登录 ","message":"x"})")
                                                    << 200 << true << 40100 << QStringLiteral("AUTH_REQUIRED")
                                                    << QStringLiteral("请重新登录") << QByteArray("undefined");
        QTest::newRow("errMsg first") << QByteArray(R"({"code":1,"errMsg":"a","msg":"b"})") << 200 << true << 1
                                      << QString() << QStringLiteral("a") << QByteArray("undefined");
        // Non-string members count as absent: errorCode 5 gives empty text, and msg 7 is passed
        // over in favour of message.
        QTest::newRow("texts only as strings")
            << QByteArray(R"({"code":1,"errorCode":5,"msg":7,"message":"m"})") << 200 << true << 1 << QString()
            << QStringLiteral("m") << QByteArray("undefined");
    }

    void envelope()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, isEnvelope);
        QFETCH(int, code);
        QFETCH(QString, errorCode);
        QFETCH(QString, message);
        QFETCH(QByteArray, data);
        const std::optional<ReminderEnvelope> envelope = readReminderEnvelope(body, status);
        QCOMPARE(envelope.has_value(), isEnvelope);
        // The match with isEnvelope is already checked, so an empty optional is the expected
        // result here, and the return keeps the lines below from dereferencing it.
        if (!envelope)
            return;
        QCOMPARE(envelope->code, code);
        QCOMPARE(envelope->errorCode, errorCode);
        QCOMPARE(envelope->message, message);
        // The word "undefined" is a marker, not JSON. It separates a missing data member from one
        // that is present, which is compared as a parsed value so that spacing and member order
        // don't matter.
        if (data == "undefined")
            QVERIFY(envelope->data.isUndefined());
        else
            QCOMPARE(envelope->data, jsonValue(data));
    }

    void identityKeyMustBe32Bytes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("size");
        // Bytes of 0xfb encode to "-_v7" in the URL-safe alphabet and "+/v7" in the standard one.
        // A byte whose encoding avoids those two characters would make the alphabet row below
        // meaningless.
        const QByteArray bytes32(32, '\xfb');
        QTest::newRow("32 bytes, unpadded")
            << QString::fromLatin1(bytes32.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
            << 32;
        QTest::newRow("32 bytes, padded") << QString::fromLatin1(bytes32.toBase64(QByteArray::Base64UrlEncoding)) << 32;
        // With padding, 31, 32 and 33 bytes all encode to 44 characters, so the length of the text
        // can't tell them apart; only the decoded size can.
        QTest::newRow("31 bytes") << QString::fromLatin1(QByteArray(31, 'k').toBase64(QByteArray::Base64UrlEncoding))
                                  << 0;
        QTest::newRow("33 bytes") << QString::fromLatin1(QByteArray(33, 'k').toBase64(QByteArray::Base64UrlEncoding))
                                  << 0;
        QTest::newRow("standard alphabet")
            << QString::fromLatin1(bytes32.toBase64(QByteArray::OmitTrailingEquals)) << 0;
        QTest::newRow("empty") << QString() << 0;
    }

    void identityKeyMustBe32Bytes()
    {
        QFETCH(QString, key);
        QFETCH(int, size);
        // A rejected key comes back empty, not shortened or partly decoded, which is why the table
        // holds only the sizes 32 and 0.
        QCOMPARE(reminderIdentityKey(session(key)).size(), size);
        QCOMPARE(isUsableReminderSession(session(key)), size == 32);
    }

    void sessionNeedsItsIdsAndAStore()
    {
        const QString key = QString::fromLatin1(QByteArray(32, 'k').toBase64(QByteArray::Base64UrlEncoding));
        // Proves the unchanged session is accepted, so each refusal below can only come from the
        // one member that was altered.
        QVERIFY(isUsableReminderSession(session(key)));
        for (const char* member : { "tenantId", "subjectId", "scopeFingerprint" }) {
            // A fresh copy on every pass keeps the other members valid. The insert replaces the
            // existing value with two spaces, which must count as missing; the member name is
            // printed if the check fails.
            QJsonObject blank = session(key);
            blank.insert(QLatin1String(member), QStringLiteral("  "));
            QVERIFY2(!isUsableReminderSession(blank), member);
        }
        QJsonObject noStores = session(key);
        // The member is still present here, so an empty list has to be refused as well.
        noStores.insert(QStringLiteral("allowedStores"), QJsonArray());
        QVERIFY(!isUsableReminderSession(noStores));
    }

    void pageDefaults()
    {
        // An empty object must give usable paging: page numbers start at 1 and the page size falls
        // back to 50.
        const ReminderTaskPageInfo empty = readReminderTaskPageInfo({});
        QCOMPARE(empty.total, 0);
        QCOMPARE(empty.pageSize, 50);
        QCOMPARE(empty.page, 1);
        // The three values differ from the defaults and from one another, so a swapped or ignored
        // member would show.
        const ReminderTaskPageInfo given = readReminderTaskPageInfo(QJsonObject {
            { QStringLiteral("total"), 120 }, { QStringLiteral("pageSize"), 20 }, { QStringLiteral("page"), 3 } });
        QCOMPARE(given.total, 120);
        QCOMPARE(given.pageSize, 20);
        QCOMPARE(given.page, 3);

        // Only nextCursor is given, so both flags have to default to false; a cursor on its own
        // doesn't imply that more pages follow.
        const ReminderSyncPageInfo sync
            = readReminderSyncPageInfo(QJsonObject { { QStringLiteral("nextCursor"), QStringLiteral("c2") } });
        QVERIFY(!sync.hasMore);
        QVERIFY(!sync.fullResyncRequired);
        QCOMPARE(sync.nextCursor, QStringLiteral("c2"));
        QVERIFY(readReminderSyncPageInfo(QJsonObject { { QStringLiteral("hasMore"), true } }).hasMore);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(tst_ReminderRecords)
#include "tst_ReminderRecords.moc"
