/*
 * Runs ReminderRepository against local HTTP servers and checks both what it sends and what it
 * reports back. A call returns a request id, the answer comes later through the finished() signal,
 * and waitFor() picks the matching emission out of a signal spy; the request itself is then read
 * from the server's record. Two servers stand for the reminder service and the main API and live
 * for the whole run, while the repository and its spy are made anew for each test and data row.
 * Tests about time-outs, cut answers and unusable addresses build a repository of their own
 * instead, so that they can choose its base addresses.
 */
#include "reminders/ReminderRepository.h"

#include "BuildConfig.h"
#include "FakeBackend.h"
#include "FakeReminderService.h"
#include "MessageCapture.h"
#include "ScopedEnvironment.h"
#include "SilentHttpServer.h"
#include "settings/TokenStore.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Holds the word SECRET, as do the other values that must stay out of the logs, so the log test
// can look for that one word.
const QString token = QStringLiteral("tok-SECRET-7f3a");
const QString serviceUnavailable = QStringLiteral("SERVICE_UNAVAILABLE");
const QString networkFailure = QStringLiteral("网络连接失败，请稍后重试");

// The six arguments of finished(), in signal order. The defaults stand for "no answer seen": an
// empty requestId and httpStatus -1, which differs from the 0 reported for a request that was
// refused before sending.
struct Outcome {
    QString requestId;
    QString operation;
    int httpStatus = -1;
    QString errorCode;
    QString message;
    QJsonValue data;
};

// The finished() of one request, waited for with a bound.
Outcome waitFor(QSignalSpy& spy, const QString& requestId, int timeoutMs = 10000)
{
    // The bound covers the whole search, not each wait: every round waits only for what is left of
    // timeoutMs.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Looks through the recorded emissions before waiting. Several requests may be open at
        // once, so the wanted answer may have come while another was awaited, and waiting first
        // would then miss it.
        for (const QList<QVariant>& arguments : std::as_const(spy)) {
            if (arguments.at(0).toString() == requestId)
                return { arguments.at(0).toString(), arguments.at(1).toString(), arguments.at(2).toInt(),
                    arguments.at(3).toString(), arguments.at(4).toString(), arguments.at(5).value<QJsonValue>() };
        }
        // wait() returns on the next finished() of whichever request, so the loop scans again
        // instead of taking the newest. qMax keeps the wait at 1 ms or more when the clock reaches
        // the limit between the two readings.
        if (clock.elapsed() > timeoutMs || !spy.wait(int(qMax<qint64>(1, timeoutMs - clock.elapsed()))))
            break;
    }
    // After a time-out errorCode is empty, just as after a success; requestId or httpStatus tells
    // the two apart.
    return {};
}

// Every call with the same title gives an equal body, which the key tests need to repeat a write
// exactly. Another title makes it a different write.
QJsonObject createBody(const QString& title = QStringLiteral("常客"))
{
    return QJsonObject { { QStringLiteral("sourceOrderId"), QStringLiteral("20261212000042") },
        { QStringLiteral("title"), title }, { QStringLiteral("eventAt"), QStringLiteral("2026-12-12T04:00:00Z") },
        { QStringLiteral("content"), QStringLiteral("顾客要少冰") },
        { QStringLiteral("scope"), QStringLiteral("store") },
        { QStringLiteral("terminal"),
            QJsonObject { { QStringLiteral("id"), QStringLiteral("T1") },
                { QStringLiteral("name"), QStringLiteral("前台") } } } };
}

QNetworkReply* inFlightReply(const ReminderRepository& repository)
{
    // findChildren() searches the whole object tree below the repository, so a reply owned by a
    // nested network manager is found too. Null means none or more than one, which keeps a caller
    // from examining the wrong reply.
    const QList<QNetworkReply*> replies = repository.findChildren<QNetworkReply*>();
    return replies.size() == 1 ? replies.first() : nullptr;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds each *_data() table, row
// by row, to the slot of the same name.
class tst_ReminderRepository : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Both servers start once, before the first test, since init() needs their base URLs to
        // build a repository.
        QVERIFY(m_service.start());
        QVERIFY(m_mainApi.start());
        m_tokens.setTokens(token, QStringLiteral("refresh-SECRET"));
    }

    // NORVALY_REMINDERS_URL names another service (the demo's); unset or blank, the built-in one.
    void defaultBaseFollowsTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        const QString builtIn
            = QString::fromUtf8(BuildConfig::remindersUrl) + QStringLiteral("/cashier-reminders/api/v1/");
        QTest::newRow("unset") << QByteArray() << builtIn;
        QTest::newRow("blank") << QByteArray("  ") << builtIn;
        // Only the origin is taken from the variable; the API path is added to it, as it is to the
        // built-in address.
        QTest::newRow("demo origin") << QByteArray("http://127.0.0.1:47183")
                                     << QStringLiteral("http://127.0.0.1:47183/cashier-reminders/api/v1/");
        // Spaces around the value and all slashes at its end are dropped before the path is added,
        // so the result holds no double slash.
        QTest::newRow("trailing slashes") << QByteArray(" http://127.0.0.1:47183// ")
                                          << QStringLiteral("http://127.0.0.1:47183/cashier-reminders/api/v1/");
    }

    void defaultBaseFollowsTheEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        ScopedEnvironment environment;
        environment.set("NORVALY_REMINDERS_URL", value);
        QCOMPARE(ReminderRepository::defaultRemindersBaseUrl().toString(), expected);
    }

    void init()
    {
        // init() runs before every test and every data row. Clearing the records lets tests count
        // requests from zero and read them by index.
        m_service.backend().clearRequests();
        m_mainApi.clearRequests();
        // A new repository remembers no write keys, so no key from an earlier test can turn up in
        // a later one.
        m_repository = std::make_unique<ReminderRepository>(
            &m_tokens, QUrl(m_mainApi.baseUrl().toString() + QStringLiteral("/api")), m_service.baseUrl());
        // Connected before a request is made, so no emission can escape the spy.
        m_spy = std::make_unique<QSignalSpy>(m_repository.get(), &ReminderRepository::finished);
    }

    void cleanup()
    {
        // Also runs after a failed test. Either pointer may already be null, as when a test
        // destroyed the repository itself, and reset() then does nothing.
        m_spy.reset();
        m_repository.reset();
    }

    void headersOfReadsAndWrites()
    {
        m_service.setEnvelope("GET", QStringLiteral("tasks/t1"), FakeReminderService::ok(QJsonObject {}));
        m_service.setEnvelope("POST", QStringLiteral("tasks"), FakeReminderService::ok(QJsonObject {}));
        // The read and the write go out without waiting in between; waitFor() sorts the answers by
        // id, so their order doesn't matter.
        const QString readId = m_repository->fetchTask(QStringLiteral("t1"));
        const QString writeId = m_repository->createTask(createBody());
        QCOMPARE(waitFor(*m_spy, readId).errorCode, QString());
        QCOMPARE(waitFor(*m_spy, writeId).errorCode, QString());

        // value(0) gives a default-made record when nothing arrived, so the comparisons below fail
        // instead of the test reading past the end of the list.
        const RecordedRequest read = m_service.requestsTo(QStringLiteral("tasks/t1")).value(0);
        QCOMPARE(read.method, QByteArray("GET"));
        QCOMPARE(read.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(read.header("Accept"), QByteArray("application/json"));
        // The token is the entire header value, with no scheme word such as "Bearer" before it.
        QCOMPARE(read.header("Authorization"), token.toUtf8());
        // The id given to the caller is the one on the wire, so an answer, a log line and a server
        // record can be matched.
        QCOMPARE(read.header("X-Request-Id"), readId.toLatin1());
        QCOMPARE(readId.size(), 36);
        // Repeating a read changes nothing, so only writes carry a key.
        QVERIFY(read.header("Idempotency-Key").isEmpty());
        QVERIFY(read.body.isEmpty());

        const RecordedRequest write = m_service.requestsTo(QStringLiteral("tasks")).value(0);
        QCOMPARE(write.method, QByteArray("POST"));
        QCOMPARE(write.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(write.header("Authorization"), token.toUtf8());
        QCOMPARE(write.header("X-Request-Id"), writeId.toLatin1());
        QCOMPARE(write.header("Idempotency-Key").size(), 36);
        QCOMPARE(write.header("Connection").toLower(), QByteArray("close"));
        // Compact, members in key order.
        QCOMPARE(write.body, QJsonDocument(createBody()).toJson(QJsonDocument::Compact));
        // createBody() names sourceOrderId first, so a body that starts with content shows that
        // QJsonObject has sorted the members.
        QVERIFY(write.body.startsWith(R"({"content":)"));
    }

    // Retries of a write that has not yet succeeded carry its key; after a success the same write is new.
    void identicalCreatesShareTheirKeyUntilOneSucceeds()
    {
        const FakeReply refused
            = FakeReply::json(FakeReminderService::failure(1, QString(), QStringLiteral("稍后再试")));
        const FakeReply created
            = FakeReply::json(FakeReminderService::ok(QJsonObject { { QStringLiteral("id"), QStringLiteral("t9") } }));
        // Replies are handed out in order of arrival: two refusals, then two successes for the
        // third and fourth create.
        m_service.setEnvelopeSequence("POST", QStringLiteral("tasks"), { refused, refused, created, created });

        // The second create leaves before the first is answered. The shared key must therefore be
        // remembered when a write is sent, not when its failure comes in.
        const QString first = m_repository->createTask(createBody());
        const QString second = m_repository->createTask(createBody());
        // The refusal carries no error code of its own, so the repository reports its general one.
        QCOMPARE(waitFor(*m_spy, first).errorCode, serviceUnavailable);
        QCOMPARE(waitFor(*m_spy, second).errorCode, serviceUnavailable);
        const QString third = m_repository->createTask(createBody());
        QCOMPARE(waitFor(*m_spy, third).errorCode, QString());
        // Same body as before, but the third create has succeeded and its key is forgotten, so
        // this counts as a new order to the service and gets a new key.
        const QString fourth = m_repository->createTask(createBody());
        QCOMPARE(waitFor(*m_spy, fourth).errorCode, QString());

        const QList<RecordedRequest> requests = m_service.requestsTo(QStringLiteral("tasks"));
        QCOMPARE(requests.size(), 4);
        const QByteArray key = requests.at(0).header("Idempotency-Key");
        QCOMPARE(requests.at(1).header("Idempotency-Key"), key);
        QCOMPARE(requests.at(2).header("Idempotency-Key"), key);
        QVERIFY(requests.at(3).header("Idempotency-Key") != key);
        // The key names the write, the request id names the attempt: retries share the first and
        // differ in the second.
        QVERIFY(requests.at(0).header("X-Request-Id") != requests.at(1).header("X-Request-Id"));
    }

    void noteKeepsItsKeyAfterAFailureAndAnotherVersionGetsAnother()
    {
        // Every note is refused, so no key is dropped by a success and the three requests differ
        // only in what the caller passed.
        m_service.setEnvelope("POST", QStringLiteral("tasks/t1/notes"),
            FakeReminderService::failure(409, QStringLiteral("VERSION_CONFLICT"), QStringLiteral("任务已更新")), 409);
        // expectedVersion is part of the body, so changing it changes what the write is remembered
        // by.
        const auto note = [](int version) {
            return QJsonObject { { QStringLiteral("content"), QStringLiteral("又来了") },
                { QStringLiteral("expectedVersion"), version }, { QStringLiteral("storeId"), QStringLiteral("s1") } };
        };
        const Outcome failed = waitFor(*m_spy, m_repository->appendNote(QStringLiteral("t1"), note(3)));
        QCOMPARE(failed.operation, QStringLiteral("note"));
        QCOMPARE(failed.httpStatus, 409);
        QCOMPARE(failed.errorCode, QStringLiteral("VERSION_CONFLICT"));
        QCOMPARE(failed.message, QStringLiteral("任务已更新"));
        // The id is trimmed before the write is compared with earlier ones: " t1 " reaches the
        // same path and finds the same key as "t1".
        waitFor(*m_spy, m_repository->appendNote(QStringLiteral(" t1 "), note(3)));
        // A new version makes this another write: sending the old key with a changed body would
        // present it as a repeat of the first.
        waitFor(*m_spy, m_repository->appendNote(QStringLiteral("t1"), note(4)));

        const QList<RecordedRequest> requests = m_service.requestsTo(QStringLiteral("tasks/t1/notes"));
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(1).header("Idempotency-Key"), requests.at(0).header("Idempotency-Key"));
        QVERIFY(requests.at(2).header("Idempotency-Key") != requests.at(0).header("Idempotency-Key"));
    }

    void a257thSignatureForgetsEveryKey()
    {
        // All creates fail, since a success would drop its key and the store would never fill up.
        m_service.setEnvelope("POST", QStringLiteral("tasks"), FakeReminderService::failure(1));
        // The number goes into the title, so each n is a write of its own and the same n repeats
        // the same write.
        const auto create
            = [this](int n) { return m_repository->createTask(createBody(QStringLiteral("t%1").arg(n))); };
        QStringList ids;
        for (int n = 0; n < ReminderRepository::maxRememberedWriteKeys; ++n)
            ids.append(create(n));
        // Waits for the whole batch, so the three later creates are sure to be recorded after it,
        // at indexes 256, 257 and 258.
        for (const QString& id : std::as_const(ids))
            QVERIFY(!waitFor(*m_spy, id).requestId.isEmpty());
        // 256 remembered: the first write again still finds its key …
        waitFor(*m_spy, create(0));
        // … until a 257th write makes room by forgetting all.
        waitFor(*m_spy, create(256));
        // The 257th distinct write, create(256), emptied the store before adding its own key, so
        // the very first write now finds none and gets a new one.
        waitFor(*m_spy, create(0));

        const QList<RecordedRequest> requests = m_service.requestsTo(QStringLiteral("tasks"));
        // 256 in the batch, then create(0), create(256) and create(0) again.
        QCOMPARE(requests.size(), 259);
        QByteArray firstKey;
        // The batch was sent without waiting in between, so its order of arrival isn't relied on;
        // the first "t0" record is looked up by title instead of taken from index 0.
        for (const RecordedRequest& request : requests) {
            if (request.json().value(QStringLiteral("title")) == QStringLiteral("t0")) {
                firstKey = request.header("Idempotency-Key");
                break;
            }
        }
        QCOMPARE(requests.at(256).header("Idempotency-Key"), firstKey);
        QVERIFY(requests.at(258).header("Idempotency-Key") != firstKey);
    }

    void listQuery_data()
    {
        QTest::addColumn<QString>("storeId");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QString>("query");
        // Texts are trimmed at the ends, and the space inside the keyword stays as %20. The plus
        // sign becomes %2B, because a bare + in a query is often read back as a space.
        QTest::newRow("everything") << QStringLiteral(" s1 ") << QStringLiteral(" completed ")
                                    << QStringLiteral(" 少冰 a+b ") << 2 << 50
                                    << QStringLiteral("storeId=s1&status=completed&keyword=%E5%B0%91%E5%86%B0%20a%2Bb"
                                                      "&page=2&pageSize=50");
        // A blank store or keyword is left out altogether, while a blank status turns into active.
        // Page 0 is raised to 1 and page size 500 lowered to 100.
        QTest::newRow("defaults and bounds") << QStringLiteral("  ") << QString() << QString() << 0 << 500
                                             << QStringLiteral("status=active&page=1&pageSize=100");
        // The lower bounds: page -3 becomes 1 and page size 0 becomes 1.
        QTest::newRow("page size at least 1") << QString() << QStringLiteral("deleted") << QString() << -3 << 0
                                              << QStringLiteral("status=deleted&page=1&pageSize=1");
    }

    void listQuery()
    {
        QFETCH(QString, storeId);
        QFETCH(QString, status);
        QFETCH(QString, keyword);
        QFETCH(int, page);
        QFETCH(int, pageSize);
        QFETCH(QString, query);
        const Outcome outcome = waitFor(*m_spy, m_repository->fetchTaskPage(storeId, status, keyword, page, pageSize));
        QCOMPARE(outcome.operation, QStringLiteral("list"));
        const QList<RecordedRequest> requests = m_service.requestsTo(QStringLiteral("tasks"));
        QCOMPARE(requests.size(), 1);
        // Compares the encoded text, so the order of the parameters and their escaping are fixed
        // as well as their values.
        QCOMPARE(requests.first().query, query);
    }

    void syncQuery()
    {
        // The last argument is the time-out in milliseconds and has no part in the query;
        // limit=500 is sent whatever the caller asks.
        waitFor(*m_spy,
            m_repository->fetchSyncPage(QStringLiteral(" c1 "), QStringLiteral("current-store-shared"),
                QStringLiteral("s 1"), QStringLiteral("fp+/="), 5000));
        // A blank cursor is left out, as for a first page, but an empty store or fingerprint is
        // still sent as a parameter without a value.
        waitFor(*m_spy,
            m_repository->fetchSyncPage(
                QStringLiteral("  "), QStringLiteral("current-store"), QString(), QString(), 5000));
        const QList<RecordedRequest> requests = m_service.requestsTo(QStringLiteral("sync"));
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).query,
            QStringLiteral(
                "cursor=c1&mode=current-store-shared&currentStoreId=s%201&scopeFingerprint=fp%2B%2F%3D&limit=500"));
        QCOMPARE(
            requests.at(1).query, QStringLiteral("mode=current-store&currentStoreId=&scopeFingerprint=&limit=500"));
    }

    void pathSegments_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("encodedPath");
        // A refused id leaves the last segment empty, so the expected path is just this base and
        // no text of the id reaches the server.
        const QString base = QStringLiteral("/cashier-reminders/api/v1/tasks/");
        QTest::newRow("plain, trimmed") << QStringLiteral(" t-42_x.~ ") << base + QStringLiteral("t-42_x.~");
        // The longest id that is taken; one more character, in the next row, and it is refused
        // whole, not cut.
        QTest::newRow("100 characters") << QString(100, QLatin1Char('a')) << base + QString(100, QLatin1Char('a'));
        QTest::newRow("101 characters") << QString(101, QLatin1Char('a')) << base;
        // This row and the next four hold characters or names that could change which resource the
        // URL points to. They are refused, not escaped.
        QTest::newRow("question mark") << QStringLiteral("t1?x=1") << base;
        QTest::newRow("slash") << QStringLiteral("t1/notes") << base;
        QTest::newRow("backslash") << QStringLiteral("t1\\x") << base;
        QTest::newRow("hash") << QStringLiteral("t1#x") << base;
        QTest::newRow("dot dot") << QStringLiteral("..") << base;
        // Ids from here on are accepted, with everything outside the unreserved characters
        // percent-encoded as UTF-8. Each of the two Chinese characters below takes three bytes and
        // so three escapes.
        QTest::newRow("space") << QStringLiteral("a b") << base + QStringLiteral("a%20b");
        QTest::newRow("chinese") << QStringLiteral("中文") << base + QStringLiteral("%E4%B8%AD%E6%96%87");
        // The percent sign is escaped too, to %25, so that decoding once gives the id back
        // unchanged.
        QTest::newRow("reserved characters") << QStringLiteral("a+b&c=d%") << base + QStringLiteral("a%2Bb%26c%3Dd%25");
    }

    void pathSegments()
    {
        QFETCH(QString, id);
        QFETCH(QString, encodedPath);
        waitFor(*m_spy, m_repository->fetchTask(id));
        const QList<RecordedRequest> requests = m_service.requests();
        // A refused id still leads to one request and an answer, so the caller is not left
        // waiting.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().encodedPath, encodedPath);
    }

    void replyTable_data()
    {
        // Success takes a 2xx status and a numeric code 0 together. A failure envelope passes on
        // its own error code and message; where the repository puts in its own text instead, data
        // is null.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("data"); // "undefined" for a missing member

        const QByteArray json = "application/json";
        QTest::newRow("200 code 0") << 200 << QByteArray(R"({"code":0})") << json << QString() << QString()
                                    << QByteArray("undefined");
        QTest::newRow("200 code 0 with data") << 200 << QByteArray(R"({"code":0,"data":[{"id":"t1"}]})") << json
                                              << QString() << QString() << QByteArray(R"([{"id":"t1"}])");
        // The code must be a JSON number: "0" as text makes the whole envelope invalid, even
        // though the status is 200.
        QTest::newRow("200 code as text") << 200 << QByteArray(R"({"code":"0"})") << json << serviceUnavailable
                                          << QStringLiteral("提醒服务返回内容无效，请稍后重试") << QByteArray("null");
        QTest::newRow("204 nothing") << 204 << QByteArray() << json << serviceUnavailable
                                     << QStringLiteral("提醒服务返回内容无效，请稍后重试") << QByteArray("null");
        // A valid envelope that gives no reason: the error code is filled in, but the message
        // stays empty and no text is made up for it.
        QTest::newRow("200 failure without code or message")
            << 200 << QByteArray(R"({"code":5})") << json << serviceUnavailable << QString() << QByteArray("undefined");
        // The code inside the envelope decides, not the 200 around it. The error code is trimmed,
        // and the text is read from msg; the next row shows that message is read as well.
        QTest::newRow("200 service error")
            << 200 << QByteArray(R"({"code":401,"errorCode":" AUTH_REQUIRED ","msg":"请重新登录"})") << json
            << QStringLiteral("AUTH_REQUIRED") << QStringLiteral("请重新登录") << QByteArray("undefined");
        QTest::newRow("409 service error")
            << 409 << QByteArray(R"({"code":409,"errorCode":"ACTIVE_TASK_ALREADY_EXISTS","message":"已有提醒"})")
            << json << QStringLiteral("ACTIVE_TASK_ALREADY_EXISTS") << QStringLiteral("已有提醒")
            << QByteArray("undefined");
        QTest::newRow("404 html") << 404 << QByteArray("<html><body>Not Found</body></html>") << QByteArray("text/html")
                                  << serviceUnavailable << networkFailure << QByteArray("null");
        // Non-2xx replies never pass for success, whatever their code says.
        QTest::newRow("500 code 0 with message")
            << 500 << QByteArray(R"({"code":0,"msg":"x"})") << json << serviceUnavailable << QStringLiteral("x")
            << QByteArray("undefined");
        // With no message to pass on, the answer counts as a network failure and the data that
        // came with it is withheld.
        QTest::newRow("500 code 0 without message") << 500 << QByteArray(R"({"code":0,"data":{"id":"t1"}})") << json
                                                    << serviceUnavailable << networkFailure << QByteArray("null");
        QTest::newRow("302 is not followed")
            << 302 << QByteArray() << json << serviceUnavailable << networkFailure << QByteArray("null");
    }

    void replyTable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, errorCode);
        QFETCH(QString, message);
        QFETCH(QByteArray, data);
        FakeReply reply;
        reply.status = status;
        reply.body = body;
        reply.contentType = contentType;
        // The redirect points to the other server, which records its requests. Following it would
        // carry the request, token header included, to a place the caller never chose.
        if (status == 302)
            reply.headers.append({ "Location", (m_mainApi.baseUrl().toString() + QStringLiteral("/steal")).toUtf8() });
        m_service.setRawReply("GET", QStringLiteral("tasks/t1"), reply);

        const Outcome outcome = waitFor(*m_spy, m_repository->fetchTask(QStringLiteral("t1")));
        QCOMPARE(outcome.operation, QStringLiteral("detail"));
        QCOMPARE(outcome.httpStatus, status);
        QCOMPARE(outcome.errorCode, errorCode);
        QCOMPARE(outcome.message, message);
        // A missing data member and a null one are different QJsonValues, hence the two checks.
        // The one row with real data holds an array.
        if (data == "undefined")
            QVERIFY(outcome.data.isUndefined());
        else if (data == "null")
            QVERIFY(outcome.data.isNull());
        else
            QCOMPARE(outcome.data, QJsonValue(QJsonDocument::fromJson(data).array()));
        // Holds for every row, but matters for the 302: nothing may have followed its Location.
        QVERIFY(m_mainApi.requests().isEmpty());
    }

    void silenceEndsAfterTheShortestReadTimeOut()
    {
        // The peer sends a header that announces 1000 bytes and then keeps quiet, so the request
        // can end only by its time-out.
        SilentHttpServer silent(1000);
        QVERIFY(silent.start());
        ReminderRepository repository(&m_tokens, QUrl(), silent.url(QStringLiteral("/cashier-reminders/api/v1/")));
        QSignalSpy spy(&repository, &ReminderRepository::finished);
        QElapsedTimer clock;
        clock.start();
        // Asks for 500 ms but is given the least allowed, 1000 ms; ending after half a second
        // would fail the elapsed check below.
        const QString id = repository.fetchSyncPage(
            QString(), QStringLiteral("current-store"), QStringLiteral("s1"), QStringLiteral("fp"), 500);
        QTRY_COMPARE_WITH_TIMEOUT(silent.answeredCount(), 1, 5000);
        const Outcome outcome = waitFor(spy, id, 10000);
        // Qt's transfer time-out of the same length is a coarse timer, which may fire up to 5 % early.
        QVERIFY2(clock.elapsed() >= 950, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(outcome.operation, QStringLiteral("sync"));
        QCOMPARE(outcome.httpStatus, 200); // the status that had arrived
        QCOMPARE(outcome.errorCode, serviceUnavailable);
        QCOMPARE(outcome.message, QStringLiteral("请求超时，请检查网络后重试"));
        QVERIFY(outcome.data.isNull());
        // However the request is ended, it must be reported exactly once.
        QCOMPARE(spy.size(), 1);
    }

    // A peer that announces a length and closes before it: what arrived may parse, but it is not
    // the answer. The last row sends the whole announced length and is read as usual.
    void cutAnswersAreNetworkFailures_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<QString>("message");

        // Complete, valid JSON with code 0: parsed by itself it would pass for a success, so only
        // the announced length shows that something is missing.
        const QByteArray page = R"({"code":0,"data":{"taskUpserts":[],"hasMore":false}})";
        QTest::newRow("a success envelope cut short")
            << page << qint64(page.size() + 40) << serviceUnavailable << networkFailure;
        const QByteArray authFailure = R"({"code":401,"errorCode":"AUTH_REQUIRED","msg":"请重新登录"})";
        // One byte short is enough to reject the answer; even its AUTH_REQUIRED is not passed on,
        // since the envelope can't be trusted to be whole.
        QTest::newRow("a failure envelope cut short")
            << authFailure << qint64(authFailure.size() + 1) << serviceUnavailable << networkFailure;
        QTest::newRow("the whole announced length") << page << qint64(page.size()) << QString() << QString();
    }

    void cutAnswersAreNetworkFailures()
    {
        QFETCH(QByteArray, sent);
        QFETCH(qint64, announced);
        QFETCH(QString, errorCode);
        QFETCH(QString, message);
        SilentHttpServer peer(announced);
        QVERIFY(peer.start());
        ReminderRepository repository(&m_tokens, QUrl(), peer.url(QStringLiteral("/cashier-reminders/api/v1/")));
        QSignalSpy spy(&repository, &ReminderRepository::finished);
        const QString id = repository.fetchSyncPage(
            QString(), QStringLiteral("current-store"), QStringLiteral("s1"), QStringLiteral("fp"), 30000);
        // Waits until the header has gone out, so the body follows it and the close comes last.
        QTRY_COMPARE_WITH_TIMEOUT(peer.answeredCount(), 1, 5000);
        peer.send(sent);
        peer.closeAll();

        const Outcome outcome = waitFor(spy, id, 10000);
        QCOMPARE(outcome.operation, QStringLiteral("sync"));
        // The status line arrived whole, so 200 is reported even for the cut answers; callers must
        // go by errorCode.
        QCOMPARE(outcome.httpStatus, 200);
        QCOMPARE(outcome.errorCode, errorCode);
        QCOMPARE(outcome.message, message);
        if (errorCode.isEmpty())
            QCOMPARE(outcome.data.toObject().value(QStringLiteral("hasMore")), QJsonValue(false));
        else
            QVERIFY(outcome.data.isNull());
        QCOMPARE(spy.size(), 1);
    }

    // What each request would wait, read off the reply in flight against a silent peer; the
    // repository is destroyed with the reply still open, which abandons it without an answer.
    void effectiveTimeouts_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("timeoutMs");
        // Sync waits are held between 1000 and 60000 ms: 90000 comes down to 60000, 500 goes up to
        // 1000, and 45000 passes unchanged.
        QTest::newRow("sync asked 90 s") << QStringLiteral("sync 90000") << 60000;
        QTest::newRow("sync asked 500 ms") << QStringLiteral("sync 500") << 1000;
        QTest::newRow("sync asked 45 s") << QStringLiteral("sync 45000") << 45000;
        // The caller can't set the wait of the other calls: 30 s for this read, 60 s for both
        // writes.
        QTest::newRow("detail") << QStringLiteral("detail") << 30000;
        QTest::newRow("create") << QStringLiteral("create") << 60000;
        QTest::newRow("delete") << QStringLiteral("delete") << 60000;
    }

    void effectiveTimeouts()
    {
        QFETCH(QString, call);
        QFETCH(int, timeoutMs);
        // 1000 is the announced length in bytes, not a time. As the body never comes, the reply
        // stays open long enough to be examined.
        SilentHttpServer silent(1000);
        QVERIFY(silent.start());
        auto repository = std::make_unique<ReminderRepository>(
            &m_tokens, QUrl(), silent.url(QStringLiteral("/cashier-reminders/api/v1/")));
        QSignalSpy spy(repository.get(), &ReminderRepository::finished);
        // The sync rows carry their time-out in the name: in "sync 90000" the second word is the
        // value passed in.
        if (call.startsWith(QLatin1String("sync")))
            repository->fetchSyncPage(QString(), QStringLiteral("current-store"), QStringLiteral("s1"),
                QStringLiteral("fp"), call.section(QLatin1Char(' '), 1).toInt());
        else if (call == QLatin1String("detail"))
            repository->fetchTask(QStringLiteral("t1"));
        else if (call == QLatin1String("create"))
            repository->createTask(createBody());
        else
            repository->deleteTask(QStringLiteral("t1"),
                QJsonObject {
                    { QStringLiteral("password"), QStringLiteral("pw") }, { QStringLiteral("expectedVersion"), 2 } });
        QTRY_COMPARE_WITH_TIMEOUT(silent.answeredCount(), 1, 5000);
        // Must be the only reply under the repository; null here means the request has ended or a
        // second one was started.
        QNetworkReply* reply = inFlightReply(*repository);
        QVERIFY(reply);
        QVERIFY(reply->isRunning());
        // The limit is kept in two places, the repository's own property and Qt's transfer
        // time-out, and both must hold the adjusted value.
        QCOMPARE(reply->property(ReminderRepository::timeoutProperty).toInt(), timeoutMs);
        QCOMPARE(reply->request().transferTimeout(), timeoutMs);

        repository.reset();
        // Runs the event loop for a moment, so an emission queued during destruction would be
        // delivered and counted.
        QTest::qWait(50);
        QCOMPARE(spy.size(), 0);
    }

    // The caller holds the request id before the answer comes, so it can match the answer.
    void unusableBaseAnswersAfterTheCallReturns_data()
    {
        QTest::addColumn<QUrl>("apiBase");
        QTest::addColumn<QUrl>("remindersBase");
        QTest::addColumn<QString>("operation");
        // The reminder address in the main-order rows is well formed, so the refusal comes from
        // the main API base: each call is judged by the base it uses.
        QTest::newRow("no main API base")
            << QUrl() << QUrl(QStringLiteral("http://127.0.0.1:9/r/")) << QStringLiteral("main-order");
        // Plain http is turned down for a named host, while the loopback addresses used by the
        // other tests are accepted.
        QTest::newRow("main API over plain http")
            << QUrl(QStringLiteral("http://api.example.com/")) << QUrl(QStringLiteral("http://127.0.0.1:9/r/"))
            << QStringLiteral("main-order");
        // complete is a write, so this row also covers a refusal on the write path.
        QTest::newRow("reminders over plain http")
            << QUrl() << QUrl(QStringLiteral("http://reminders.example.com/cashier-reminders/api/v1/"))
            << QStringLiteral("complete");
        QTest::newRow("reminders without host")
            << QUrl() << QUrl(QStringLiteral("/cashier-reminders/api/v1/")) << QStringLiteral("session");
        QTest::newRow("reminders over ftp")
            << QUrl() << QUrl(QStringLiteral("ftp://reminders.example.com/")) << QStringLiteral("session");
    }

    void unusableBaseAnswersAfterTheCallReturns()
    {
        QFETCH(QUrl, apiBase);
        QFETCH(QUrl, remindersBase);
        QFETCH(QString, operation);
        ReminderRepository repository(&m_tokens, apiBase, remindersBase);
        QSignalSpy spy(&repository, &ReminderRepository::finished);
        QString id;
        if (operation == QLatin1String("main-order"))
            id = repository.fetchPaymentOrder(QStringLiteral("20261212000042"));
        else if (operation == QLatin1String("complete"))
            id = repository.completeTask(QStringLiteral("t1"),
                QJsonObject { { QStringLiteral("password"), QStringLiteral("pw") },
                    { QStringLiteral("deleteTask"), false }, { QStringLiteral("expectedVersion"), 2 } });
        else
            id = repository.fetchSessionContext();
        // Nothing may be emitted inside the call itself, as the caller would then get the answer
        // before the id needed to recognise it.
        QCOMPARE(spy.size(), 0);
        QCOMPARE(id.size(), 36);
        const Outcome outcome = waitFor(spy, id);
        QCOMPARE(outcome.operation, operation);
        // 0 means that no HTTP exchange took place.
        QCOMPARE(outcome.httpStatus, 0);
        QCOMPARE(outcome.errorCode, serviceUnavailable);
        QCOMPARE(outcome.message, QStringLiteral("提醒服务地址无效"));
        QVERIFY(outcome.data.isNull());
        QCOMPARE(spy.size(), 1);
    }

    void paymentOrderGoesToTheMainApi()
    {
        // The expected path is the /api base given in init() plus transaction/ and the trimmed
        // order id.
        m_mainApi.setJsonRoute("GET", QStringLiteral("/api/transaction/20261212000042"),
            QJsonObject { { QStringLiteral("code"), 0 },
                { QStringLiteral("data"), QJsonObject { { QStringLiteral("payType"), QStringLiteral("alipay") } } } });
        const Outcome outcome = waitFor(*m_spy, m_repository->fetchPaymentOrder(QStringLiteral(" 20261212000042 ")));
        QCOMPARE(outcome.operation, QStringLiteral("main-order"));
        QCOMPARE(outcome.errorCode, QString());
        // The caller gets the inside of data, not the envelope, as with the reminder service.
        QCOMPARE(outcome.data.toObject().value(QStringLiteral("payType")).toString(), QStringLiteral("alipay"));
        const QList<RecordedRequest> requests = m_mainApi.requestsTo(QStringLiteral("/api/transaction/20261212000042"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("Authorization"), token.toUtf8());
        // The other half of the routing check: the order lookup leaves the reminder service
        // untouched.
        QVERIFY(m_service.requests().isEmpty());
    }

    void logsHoldNoTokenBodyQueryOrMessage()
    {
        // Installed before the first request, so that the lines logged at the start are captured
        // too.
        MessageCapture capture;
        m_service.setEnvelope("POST", QStringLiteral("tasks/t1/complete"),
            FakeReminderService::failure(403, QStringLiteral("PASSWORD_INVALID"), QStringLiteral("msg-SECRET")), 403);
        FakeReply notFound = FakeReply::json(QJsonValue(), 404);
        notFound.body = "<html>nope</html>";
        notFound.contentType = "text/html";
        m_service.setRawReply("GET", QStringLiteral("tasks"), notFound);
        // The three calls put secrets in different places: a password in a body, a keyword in a
        // query, and a cursor and a fingerprint in another. The refusal adds one in the service's
        // message.
        const QString complete = m_repository->completeTask(QStringLiteral("t1"),
            QJsonObject { { QStringLiteral("password"), QStringLiteral("pw-SECRET") },
                { QStringLiteral("deleteTask"), true }, { QStringLiteral("expectedVersion"), 2 } });
        const QString list
            = m_repository->fetchTaskPage(QStringLiteral("s1"), QString(), QStringLiteral("keyword-SECRET"), 1, 50);
        const QString sync = m_repository->fetchSyncPage(QStringLiteral("cursor-SECRET"),
            QStringLiteral("current-store"), QStringLiteral("s1"), QStringLiteral("fingerprint-SECRET"), 5000);
        // The caller does get the service's message in full; only the log must leave it out.
        QCOMPARE(waitFor(*m_spy, complete).message, QStringLiteral("msg-SECRET"));
        QCOMPARE(waitFor(*m_spy, list).message, networkFailure);
        // The outcome is of no interest here. The wait makes sure the third "completed" line is
        // written before the log is read.
        waitFor(*m_spy, sync);

        const QStringList lines = capture.all();
        QCOMPARE(capture.starting(QStringLiteral("Reminder API started:")).size(), 3);
        // Failed requests log a "completed" line as well, so starts and ends can be paired by
        // request id.
        QCOMPARE(capture.starting(QStringLiteral("Reminder API completed:")).size(), 3);
        // The endpoint is logged as host and path, without scheme, port or query.
        QVERIFY(capture.anyContains(QStringLiteral("operation=complete requestId=%1 method=POST endpoint=127.0.0.1/"
                                                   "cashier-reminders/api/v1/tasks/t1/complete")
                                        .arg(complete)));
        QVERIFY(capture.anyContains(QStringLiteral("operation=list requestId=%1 httpStatus=404").arg(list)));
        for (const QString& line : lines) {
            // "?" catches a query string even if none of the marked values is in it.
            for (const char* secret : { "SECRET", "?" })
                QVERIFY2(!line.contains(QLatin1String(secret)), qPrintable(line));
            QVERIFY2(!line.contains(token), qPrintable(line));
        }
    }

    void destroyedRepositoryAbandonsItsReplies()
    {
        m_service.setEnvelope(
            "GET", QStringLiteral("session/context"), FakeReminderService::ok(QJsonObject {}), 200, 200);
        m_repository->fetchSessionContext();
        // Waits until the server has the request, so the repository is destroyed with a reply
        // really open, not with a call that never left.
        QTRY_COMPARE(m_service.requestsTo(QStringLiteral("session/context")).size(), 1);
        m_repository.reset();
        QTest::qWait(400);
        // The spy keeps its own list and can still be read after the object it watched is gone.
        QCOMPARE(m_spy->size(), 0);
    }

private:
    // Members are destroyed in reverse order, so the repository goes before the token store it
    // holds a pointer to, and the servers go last.
    FakeReminderService m_service;
    FakeBackend m_mainApi;
    TokenStore m_tokens { nullptr };
    std::unique_ptr<ReminderRepository> m_repository;
    std::unique_ptr<QSignalSpy> m_spy;
};

// Sets up a QCoreApplication without any GUI: the network code and the spies need an event loop
// but no display.
QTEST_GUILESS_MAIN(tst_ReminderRepository)
#include "tst_ReminderRepository.moc"
