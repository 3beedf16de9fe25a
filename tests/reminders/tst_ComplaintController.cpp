/*
 * Runs the complaint controller over its repository and HTTP client against a local fake backend,
 * and checks both ends: the requests the backend recorded, and the JSON texts, counts and errors
 * the controller shows. The controller's calls return once the answer is in, so the tests read the
 * results on the next line without waiting. The client, repository and controller are new for each
 * test, while the backend is shared: its recorded requests are cleared in between, its routes are
 * not. A test therefore sets the routes it relies on.
 */
#include "FakeBackend.h"
#include "MessageCapture.h"
#include "backend/QtHttpClient.h"
#include "reminders/ComplaintController.h"
#include "reminders/ComplaintRepository.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

// An undefined value leaves `data` out, while a null one is sent: `ok()` gives {"code":0}, and
// `ok(QJsonValue::Null)` gives {"code":0,"data":null}. The tests tell these two cases apart.
QJsonObject ok(const QJsonValue& data = QJsonValue::Undefined)
{
    QJsonObject envelope { { QStringLiteral("code"), 0 } };
    if (!data.isUndefined())
        envelope.insert(QStringLiteral("data"), data);
    return envelope;
}

} // namespace

// The complaint desk against the fake backend over a real socket.
class tst_ComplaintController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_backend.start()); }

    void init()
    {
        // The tests compare exact numbers of requests, so those of the test before must not count.
        m_backend.clearRequests();
        m_client = std::make_unique<QtHttpClient>(QUrl(m_backend.baseUrl().toString() + QStringLiteral("/api/")));
        m_repository = std::make_unique<ComplaintRepository>(m_client.get());
        m_controller = std::make_unique<ComplaintController>(m_repository.get());
    }

    void cleanup()
    {
        // Reverse order of creation, as the controller points to the repository and the repository
        // to the client.
        m_controller.reset();
        m_repository.reset();
        m_client.reset();
    }

    // `arguments` is how many values the call passes. The rows with fewer than two pin the
    // defaults: status -1 and page 1.
    void listQueries_data()
    {
        QTest::addColumn<int>("arguments");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("pageNum");
        QTest::newRow("defaults") << 0 << "-1"
                                  << "1";
        QTest::newRow("status alone") << 1 << "2"
                                      << "1";
        QTest::newRow("both") << 2 << "2"
                              << "3";
    }

    void listQueries()
    {
        QFETCH(int, arguments);
        QFETCH(QString, status);
        QFETCH(QString, pageNum);
        const QJsonArray rows { QJsonObject { { QStringLiteral("id"), 11 } } };
        m_backend.setJsonRoute("GET", QStringLiteral("/api/complaint/list"), ok(rows));
        QSignalSpy changed(m_controller.get(), &ComplaintController::complaintsJsonChanged);
        // Defaults show only when arguments are left out, so the three forms are written as
        // separate calls.
        const bool done = arguments == 0 ? m_controller->loadComplaints()
            : arguments == 1             ? m_controller->loadComplaints(2)
                                         : m_controller->loadComplaints(2, 3);
        QVERIFY(done);
        const QList<RecordedRequest> requests = m_backend.requestsTo(QStringLiteral("/api/complaint/list"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("GET"));
        const QUrlQuery query(requests.first().query);
        QCOMPARE(query.queryItemValue(QStringLiteral("status")), status);
        QCOMPARE(query.queryItemValue(QStringLiteral("pageNum")), pageNum);
        // The rows come out as the compact JSON text of `data` without its envelope, and 11 stays
        // a whole number.
        QCOMPARE(m_controller->complaintsJson(), QStringLiteral("[{\"id\":11}]"));
        QCOMPARE(changed.count(), 1);
    }

    void idsAreOnePathSegment_data()
    {
        // Characters with a meaning in a URL must arrive escaped: `/` as %2F, `?` as %3F, `=` as
        // %3D. Left as it is, "../x" would turn /api/complaint/../x/detail into /api/x/detail,
        // another endpoint.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("encodedPath");
        QTest::newRow("slash") << "a/b"
                               << "/api/complaint/a%2Fb/detail";
        QTest::newRow("dot dot slash") << "../x"
                                       << "/api/complaint/..%2Fx/detail";
        QTest::newRow("query") << "1?y="
                               << "/api/complaint/1%3Fy%3D/detail";
        QTest::newRow("plain") << "C-42"
                               << "/api/complaint/C-42/detail";
    }

    void idsAreOnePathSegment()
    {
        QFETCH(QString, id);
        QFETCH(QString, encodedPath);
        // Answers whatever path comes in, so a wrongly encoded id still gets its reply and fails
        // at the path comparison, which shows the path that was sent.
        m_backend.setFallbackHandler([](const RecordedRequest&, FakeBackend::Responder respond) {
            respond(FakeReply::json(ok(QJsonObject { { QStringLiteral("title"), QStringLiteral("太慢") } })));
        });
        QVERIFY(m_controller->loadComplaintDetail(id));
        QCOMPARE(m_backend.requests().size(), 1);
        QCOMPARE(m_backend.requests().first().encodedPath, encodedPath);
        // An unescaped "1?y=" would have ended the path at the 1 and put the rest here.
        QCOMPARE(m_backend.requests().first().query, QString());
        QCOMPARE(m_controller->selectedComplaintJson(), QStringLiteral("{\"title\":\"太慢\"}"));
        // The backend outlives this test, so the catch-all is taken off again.
        m_backend.setFallbackHandler({});
    }

    void dotSegmentsSendNothing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message");
        // Escaping cannot help these ids: dots are ordinary characters in a URL, and a segment of
        // one or two dots is resolved away, while an empty id leaves no segment at all. Three ids
        // times four operations make twelve rows, and the expected text depends on the operation
        // alone.
        for (const char* id : { "", ".", ".." }) {
            QTest::addRow("detail '%s'", id) << id << "detail"
                                             << "投诉详情查询失败";
            QTest::addRow("complete '%s'", id) << id << "complete"
                                               << "投诉完结失败";
            QTest::addRow("image '%s'", id) << id << "image"
                                            << "投诉图片查询失败";
            QTest::addRow("upload '%s'", id) << id << "upload"
                                             << "投诉图片上传失败";
        }
    }

    void dotSegmentsSendNothing()
    {
        QFETCH(QString, id);
        QFETCH(QString, operation);
        QFETCH(QString, message);
        bool done = true;
        // The upload passes an image that is not blank, so the id is what gets it refused.
        if (operation == QLatin1String("detail"))
            done = m_controller->loadComplaintDetail(id);
        else if (operation == QLatin1String("complete"))
            done = m_controller->complete(id);
        else if (operation == QLatin1String("image"))
            done = m_controller->loadComplaintImage(id);
        else
            done = m_controller->uploadComplaintImage(id, QStringLiteral("aGVsbG8="));
        QVERIFY(!done);
        QCOMPARE(m_controller->errorMessage(), message);
        // Gives the event loop time to deliver a request sent by mistake; without it the count
        // could be 0 just because nothing had arrived yet.
        QTest::qWait(20);
        QCOMPARE(m_backend.requests().size(), 0);
    }

    void blankInputsSendNothing()
    {
        // Spaces and tabs alone count as empty. The id is valid throughout this test, so the
        // refusals come from the other inputs.
        QVERIFY(!m_controller->reply(QStringLiteral("7"), QStringLiteral("  \t ")));
        QCOMPARE(m_controller->errorMessage(), QStringLiteral("回复内容不能为空"));
        // Both inputs are empty and the content's message is the one reported: the content is
        // checked before the process code.
        QVERIFY(!m_controller->completeWithProcess(QStringLiteral("7"), QString(), QString()));
        QCOMPARE(m_controller->errorMessage(), QStringLiteral("处理内容不能为空"));
        // With the content filled in, the check reaches the process code.
        QVERIFY(!m_controller->completeWithProcess(QStringLiteral("7"), QStringLiteral("已退款"), QStringLiteral(" ")));
        QCOMPARE(m_controller->errorMessage(), QStringLiteral("请选择处理方式"));
        QVERIFY(!m_controller->uploadComplaintImage(QStringLiteral("7"), QStringLiteral(" ")));
        QCOMPARE(m_controller->errorMessage(), QStringLiteral("投诉图片不能为空"));
        // Covers the four refused calls above together.
        QCOMPARE(m_backend.requests().size(), 0);
    }

    void actionsSendTrimmedBodies()
    {
        m_backend.setJsonRoute("POST", QStringLiteral("/api/complaint/reply"), ok(QJsonValue::Null));
        m_backend.setJsonRoute("POST", QStringLiteral("/api/complaint/complete"), ok(QJsonValue::Null));
        // Placed before both actions, so the count at the end spans the two.
        QSignalSpy action(m_controller.get(), &ComplaintController::actionResultJsonChanged);
        QVERIFY(m_controller->reply(QStringLiteral("7"), QStringLiteral("  已联系顾客 ")));
        const QJsonObject reply = m_backend.requestsTo(QStringLiteral("/api/complaint/reply")).value(0).json();
        QCOMPARE(reply.value(QStringLiteral("id")).toString(), QStringLiteral("7"));
        QCOMPARE(reply.value(QStringLiteral("content")).toString(), QStringLiteral("已联系顾客"));
        QCOMPARE(reply.value(QStringLiteral("imageList")).toArray(), QJsonArray());
        // A null `data` is wrapped in an object, so the result is still a JSON object and differs
        // from the empty text of no result.
        QCOMPARE(m_controller->actionResultJson(), QStringLiteral("{\"value\":null}"));
        QVERIFY(
            m_controller->completeWithProcess(QStringLiteral("7"), QStringLiteral(" 已退款 "), QStringLiteral(" 2 ")));
        const QJsonObject done = m_backend.requestsTo(QStringLiteral("/api/complaint/complete")).value(0).json();
        // The code is trimmed as the content is: " 2 " goes out as "2".
        QCOMPARE(done.value(QStringLiteral("processCode")).toString(), QStringLiteral("2"));
        QCOMPARE(done.value(QStringLiteral("content")).toString(), QStringLiteral("已退款"));
        // The same result again: no change signal.
        QCOMPARE(action.count(), 1);
    }

    void failuresReportTheBestText_data()
    {
        QTest::addColumn<QJsonObject>("envelope");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Both rows answer with HTTP status 200: the failure lies in a `code` other than 0. The
        // backend's `msg` is shown when there is one, otherwise the operation's own text.
        QTest::newRow("backend message") << QJsonObject { { "code", 500 }, { "msg", "投诉已关闭" } } << 200
                                         << "投诉已关闭";
        QTest::newRow("no message") << QJsonObject { { "code", 7 } } << 200 << "投诉详情查询失败";
    }

    void failuresReportTheBestText()
    {
        QFETCH(QJsonObject, envelope);
        QFETCH(int, status);
        QFETCH(QString, message);
        // A first load that succeeds gives the controller a detail that the failure could wrongly
        // wipe.
        m_backend.setJsonRoute("GET", QStringLiteral("/api/complaint/5/detail"), ok(QJsonObject { { "id", 5 } }));
        QVERIFY(m_controller->loadComplaintDetail(QStringLiteral("5")));
        // Setting the same route again replaces its answer for the second load.
        m_backend.setJsonRoute("GET", QStringLiteral("/api/complaint/5/detail"), envelope, status);
        // Begins after the successful load, so the captured lines belong to the failing one.
        MessageCapture log("cashier.reminders");
        QVERIFY(!m_controller->loadComplaintDetail(QStringLiteral("5")));
        QCOMPARE(m_controller->errorMessage(), message);
        // A failed load keeps the detail shown before.
        QCOMPARE(m_controller->selectedComplaintJson(), QStringLiteral("{\"id\":5}"));
        QVERIFY(log.anyContains(QStringLiteral("Complaint request failed: operation= detail")));
        // The next operation starts with a clean error.
        m_backend.setJsonRoute("GET", QStringLiteral("/api/complaint/list"), ok());
        QVERIFY(m_controller->loadComplaints());
        QCOMPARE(m_controller->errorMessage(), QString());
        // An answer without `data` becomes an empty object, not the empty text that a reset
        // leaves.
        QCOMPARE(m_controller->complaintsJson(), QStringLiteral("{}"));
    }

    void needReplyCounts_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<int>("count");
        // A whole number is taken as it is. In an object a numeric `count` comes first, then
        // `needReplyCount`; a number sent as text is passed over, so "2" beside 5 gives 5 and "2"
        // alone gives 0.
        QTest::newRow("number") << QJsonValue(7) << 7;
        QTest::newRow("count wins") << QJsonValue(QJsonObject { { "count", 2 }, { "needReplyCount", 5 } }) << 2;
        QTest::newRow("count as text") << QJsonValue(QJsonObject { { "count", "2" }, { "needReplyCount", 5 } }) << 5;
        QTest::newRow("only count as text") << QJsonValue(QJsonObject { { "count", "2" } }) << 0;
        // A fraction is not rounded: 2.5 gives 0, not 2 or 3.
        QTest::newRow("fraction") << QJsonValue(2.5) << 0;
        // 4294967296 is 2 to the power of 32, more than an int holds, and reads as 0.
        QTest::newRow("beyond 32 bits") << QJsonValue(4294967296.0) << 0;
    }

    void needReplyCounts()
    {
        QFETCH(QJsonValue, data);
        QFETCH(int, count);
        // The count is brought to 3 first, so a row expecting 0 shows that the old value was
        // overwritten and not merely never set.
        m_backend.setJsonRoute("GET", QStringLiteral("/api/complaint/need-reply"), ok(QJsonValue(3)));
        QVERIFY(m_controller->refreshNeedReplyCount());
        QCOMPARE(m_controller->needReplyCount(), 3);
        m_backend.setJsonRoute("GET", QStringLiteral("/api/complaint/need-reply"), ok(data));
        // Data that yields no count is still a successful refresh; the call returns true and the
        // count is 0.
        QVERIFY(m_controller->refreshNeedReplyCount());
        QCOMPARE(m_controller->needReplyCount(), count);
    }

    void aResetForgetsEverything()
    {
        m_backend.setJsonRoute("GET", QStringLiteral("/api/complaint/list"), ok(QJsonArray { 1 }));
        m_backend.setJsonRoute("GET", QStringLiteral("/api/complaint/need-reply"), ok(QJsonValue(4)));
        QVERIFY(m_controller->loadComplaints());
        QVERIFY(m_controller->refreshNeedReplyCount());
        // Refused for its empty text, this leaves an error message for the reset to clear.
        QVERIFY(!m_controller->reply(QStringLiteral("1"), QString()));
        // The spies start after the loads, so they count the reset's signals alone.
        QSignalSpy list(m_controller.get(), &ComplaintController::complaintsJsonChanged);
        QSignalSpy count(m_controller.get(), &ComplaintController::needReplyCountChanged);
        m_controller->resetSessionState();
        // Back to the empty text, which no loaded list in these tests gives: one without data
        // reads "{}".
        QCOMPARE(m_controller->complaintsJson(), QString());
        QCOMPARE(m_controller->needReplyCount(), 0);
        QCOMPARE(m_controller->errorMessage(), QString());
        QCOMPARE(list.count(), 1);
        QCOMPARE(count.count(), 1);
    }

private:
    // Declared first and so destroyed last, after the objects that talk to it.
    FakeBackend m_backend;
    std::unique_ptr<QtHttpClient> m_client;
    std::unique_ptr<ComplaintRepository> m_repository;
    std::unique_ptr<ComplaintController> m_controller;
};

// Sockets and the event loop need no more than a QCoreApplication, so the test runs without a
// display.
QTEST_GUILESS_MAIN(tst_ComplaintController)
#include "tst_ComplaintController.moc"
