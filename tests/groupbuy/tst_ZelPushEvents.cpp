/*
 * Runs the controller's two push calls, the poll that fetches events and the acknowledgement that
 * settles one, and checks what reaches the signals, the wire and the log. Each test starts from a
 * fresh fixture and a signed-in controller whose signals are recorded in one list, m_steps. A test
 * first queues events or scripts a reply on the fake platform, then makes the call, then compares
 * the steps, the recorded requests and the captured log lines. Asynchronous polls need the event
 * loop to run before their steps can be read, while blocking calls have theirs on return.
 */
#include "MessageCapture.h"
#include "StorePlatformSession.h"
#include "ZelFixture.h"
#include "groupbuy/GroupBuyController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString clientId = u"jglszzq-neijdbx-till-7"_s;
const QString eventsPath = u"api/open/v1/push/events"_s;

// JSON written with single quotes, so that the fixtures read without escapes.
QByteArray json(const char* text)
{
    // Replaces each single quote, so a fixture text cannot hold an apostrophe. A backslash before
    // the quote survives and makes a nested JSON string: \'ZO-7\' becomes \"ZO-7\".
    return QByteArray(text).replace('\'', '"');
}

QJsonObject jsonObject(const char* text)
{
    // Text that does not parse, or whose root is an array, gives an empty object and no error
    // here; a mistyped fixture shows up only in a later comparison.
    return QJsonDocument::fromJson(json(text)).object();
}

// One handed-out event as the receiver saw it, or the end of the poll.
struct Step {
    // A step for an event leaves both flags false, and a step for the finish leaves id, type and
    // payload empty, so `finished` tells the two kinds apart.
    QString eventId;
    QString type;
    QJsonObject payload;
    bool finished = false;
    bool success = false;
};

} // namespace

// The store-platform push event calls of the group-buy controller against the fake store platform
// over real sockets: the frame logs in, registers the device and signs every poll and acknowledgement.
class TestZelPushEvents : public QObject {
    Q_OBJECT

    std::unique_ptr<ZelFixture> m_zel;
    // The controller is built on raw pointers to this repository and to the fixture's settings, so
    // both must outlive it.
    std::unique_ptr<GroupBuyRepository> m_repository;
    std::unique_ptr<GroupBuyController> m_controller;
    // Events and finishes share one list because their relative order is part of what is checked:
    // two lists could not show that the finish came last.
    QList<Step> m_steps;

    // The connections belong to the current controller and end with it, so init() has to call this
    // again for each new one.
    void record()
    {
        connect(m_controller.get(), &GroupBuyController::zelPushEventReceived, this,
            [this](const QString& id, const QString& type, const QJsonObject& payload) {
                m_steps.append({ id, type, payload });
            });
        connect(m_controller.get(), &GroupBuyController::zelPushPollFinished, this, [this](bool success) {
            m_steps.append({ {}, {}, {}, true, success });
        });
    }

    // Gives false at once when the poll is refused, and after ten seconds when no finish comes.
    // The wait counts only signals emitted while it runs, so the finish has to come from the event
    // loop and not from inside the poll call. The recorder was connected before this spy, so the
    // finish step is already in m_steps when this returns true.
    bool pollAndWait()
    {
        QSignalSpy finished(m_controller.get(), &GroupBuyController::zelPushPollFinished);
        return m_controller->pollZelPushEventsAsync(clientId) && finished.wait(10000);
    }

private slots:
    void init()
    {
        m_zel = std::make_unique<ZelFixture>();
        QVERIFY(m_zel->isValid());
        m_repository = m_zel->makeRepository();
        m_controller = std::make_unique<GroupBuyController>(m_repository.get(), m_zel->settings.get());
        QVERIFY(signInToStorePlatform(m_zel->platform, *m_controller));
        // Qt Test runs every test function and data row on the same object, so steps from the
        // previous run would otherwise still be here. Recording starts only after the sign-in,
        // which leaves that out of the steps.
        m_steps.clear();
        record();
    }

    void cleanup()
    {
        // Users go before what they use: the controller, then the repository, then the fixture
        // with the settings and the platform.
        m_controller.reset();
        m_repository.reset();
        m_zel.reset();
    }

    // Three events spelled in different ways come out in queue order, followed by one successful
    // finish: 3 + 1 = 4 steps. The whole batch takes a single request and a single log line
    // carrying its count.
    void eventsInOrderThenOneFinish()
    {
        m_zel->platform.queuePushEvent(jsonObject("{'id':'ev-1','type':'verify','payload':{'verifyNo':'V1'}}"));
        m_zel->platform.queuePushEvent(jsonObject("{'id':'ev-2','type':'order_paid','data':{'orderNo':'ZO-2'}}"));
        m_zel->platform.queuePushEvent(jsonObject("{'eventId':'ev-3','eventType':'order_refund'}"));
        MessageCapture log("cashier.groupbuy");

        QVERIFY(pollAndWait());

        QCOMPARE(m_steps.size(), 4);
        QCOMPARE(m_steps[0].eventId, u"ev-1"_s);
        QCOMPARE(m_steps[0].payload, jsonObject("{'verifyNo':'V1'}"));
        QCOMPARE(m_steps[1].eventId, u"ev-2"_s);
        QCOMPARE(m_steps[1].type, u"order_paid"_s);
        QCOMPARE(m_steps[2].eventId, u"ev-3"_s);
        QCOMPARE(m_steps[2].type, u"order_refund"_s);
        QVERIFY(m_steps[3].finished);
        QVERIFY(m_steps[3].success);
        QVERIFY(!m_controller->zelPushPollInFlight());
        QCOMPARE(log.starting(u"ZEL push events fetched:"_s), QStringList { u"ZEL push events fetched: 3"_s });

        const QList<RecordedRequest> polls = m_zel->platform.requestsTo(eventsPath);
        QCOMPARE(polls.size(), 1);
        QCOMPARE(polls[0].method, QByteArray("GET"));
        // The call passed no limit, so this pins the default of 100. The client id travels twice,
        // in the query and in the header compared next.
        QCOMPARE(polls[0].query, u"clientId=%1&limit=100"_s.arg(clientId));
        QCOMPARE(polls[0].header("X-Open-Client-Id"), clientId.toUtf8());
        QVERIFY(!polls[0].header("x-zel-signature").isEmpty());
        QVERIFY(m_controller->errorMessage().isEmpty());
    }

    // Each row gives an event as the platform hands it out, then the id, type and payload the
    // signal must carry. The rows fix which spelling wins and when a key falls through to the next
    // one.
    void eventFields_data()
    {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QString>("eventId");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("payload");

        // A number is accepted as an id and arrives as its decimal text.
        QTest::newRow("numeric id") << json("{'id':1001,'type':'verify','payload':{'a':1}}") << u"1001"_s << u"verify"_s
                                    << json("{'a':1}");
        QTest::newRow("id before eventId") << json("{'eventId':'e-2','id':'e-1','event':'paid','order':{'b':2}}")
                                           << u"e-1"_s << u"paid"_s << json("{'b':2}");
        // An id of blanks counts as absent, so eventId is tried next and its own blanks are cut: '
        // e-3 ' becomes e-3.
        QTest::newRow("blank id, eventId trimmed")
            << json("{'id':'  ','eventId':' e-3 ','notifyType':'paid','Data':{'c':3}}") << u"e-3"_s << u"paid"_s
            << json("{'c':3}");
        // The order's id inside the payload is not the event's: such an event has no id of its own.
        QTest::newRow("id only in the payload")
            << json("{'type':'order_paid','payload':{'id':'ZO-77','orderNo':'ZO-77','type':'x'}}") << QString()
            << u"order_paid"_s << json("{'id':'ZO-77','orderNo':'ZO-77','type':'x'}");
        QTest::newRow("type only in the payload")
            << json("{'id':'e-4','payload':{'type':'verify'}}") << u"e-4"_s << QString() << json("{'type':'verify'}");
        // Unlike a blank id, an object under id ends the search: eventId is present here and still
        // not used, so the id stays empty.
        QTest::newRow("object id gives no id") << json("{'id':{'value':'e-5'},'eventId':'e-6','type':'t','payload':{}}")
                                               << QString() << u"t"_s << json("{}");
        QTest::newRow("payload as JSON text") << json("{'id':'e-7','type':'t','payload':'{\\'orderNo\\':\\'ZO-7\\'}'}")
                                              << u"e-7"_s << u"t"_s << json("{'orderNo':'ZO-7'}");
        // Empty text under payload does not count as a payload, and the search goes on to data.
        QTest::newRow("empty payload text, data object")
            << json("{'id':'e-8','type':'t','payload':'','data':{'orderNo':'ZO-8'}}") << u"e-8"_s << u"t"_s
            << json("{'orderNo':'ZO-8'}");
        // With none of the payload keys present the receiver gets the whole event, id and type
        // included, so that orderNo is not lost.
        QTest::newRow("no payload key: the event itself")
            << json("{'id':'e-9','type':'t','orderNo':'ZO-9'}") << u"e-9"_s << u"t"_s
            << json("{'id':'e-9','type':'t','orderNo':'ZO-9'}");
    }

    void eventFields()
    {
        QFETCH(QByteArray, event);
        QFETCH(QString, eventId);
        QFETCH(QString, type);
        QFETCH(QByteArray, payload);
        m_zel->platform.queuePushEvent(QJsonDocument::fromJson(event).object());

        // The signals are delivered directly within this call, so the steps can be read without
        // running the event loop.
        QVERIFY(m_controller->pollZelPushEvents(clientId));

        QCOMPARE(m_steps.size(), 1); // the blocking poll reports no finish
        QCOMPARE(m_steps[0].eventId, eventId);
        QCOMPARE(m_steps[0].type, type);
        QCOMPARE(m_steps[0].payload, QJsonDocument::fromJson(payload).object());
    }

    // The platform's data may be the array of events itself or an object holding it under a key
    // such as list or Rows. The element 7 in the first row is no object and is skipped, leaving a
    // and b.
    void batchShapes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("eventIds");

        QTest::newRow("data is the array") << json("[{'id':'a'},7,{'id':'b'}]") << QStringList { "a", "b" };
        QTest::newRow("list") << json("{'list':[{'id':'c'}]}") << QStringList { "c" };
        QTest::newRow("Rows") << json("{'Rows':[{'id':'d'}]}") << QStringList { "d" };
        QTest::newRow("empty array") << json("[]") << QStringList();
        QTest::newRow("object without records") << json("{'total':0}") << QStringList();
    }

    // The finish reports success for an empty batch too; such a batch just writes no "fetched"
    // line.
    void batchShapes()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, eventIds);
        m_zel->platform.openPushQueue();
        m_zel->platform.scriptReply(eventsPath,
            FakeReply::json(FakeStorePlatform::ok(QJsonDocument::fromJson(data).isArray()
                    ? QJsonValue(QJsonDocument::fromJson(data).array())
                    : QJsonValue(QJsonDocument::fromJson(data).object()))));
        MessageCapture log("cashier.groupbuy");

        QVERIFY(pollAndWait());

        QStringList seenIds;
        for (const Step& step : std::as_const(m_steps)) {
            if (!step.finished)
                seenIds.append(step.eventId);
        }
        QCOMPARE(seenIds, eventIds);
        QVERIFY(m_steps.last().finished && m_steps.last().success);
        // Elements that are not objects still count in the log.
        QCOMPARE(log.starting(u"ZEL push events fetched:"_s).size(), eventIds.isEmpty() ? 0 : 1);
    }

    void secondConcurrentPollRefused()
    {
        m_zel->platform.queuePushEvent(jsonObject("{'id':'ev-1','type':'verify'}"));
        QSignalSpy finished(m_controller.get(), &GroupBuyController::zelPushPollFinished);

        QVERIFY(m_controller->pollZelPushEventsAsync(clientId));
        // The in-flight mark is set before the first call returns, so the second call is refused
        // even though no event has been processed between them. That refusal emits no finish of
        // its own, which would look like the end of the first poll.
        QVERIFY(m_controller->zelPushPollInFlight());
        QVERIFY(!m_controller->pollZelPushEventsAsync(clientId));
        QVERIFY(finished.wait(10000));
        QTest::qWait(50); // a second finish would be queued behind the first answer

        QCOMPARE(finished.size(), 1);
        QCOMPARE(m_zel->platform.requestsTo(eventsPath).size(), 1);
        // Once it is over, the next one is accepted.
        QVERIFY(pollAndWait());
    }

    // The limit is held between 1 and 100: -5 is sent as 1, 37 goes unchanged and 250 is sent as
    // 100.
    void limitBounds_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("sent");
        QTest::newRow("zero") << 0 << u"1"_s;
        QTest::newRow("negative") << -5 << u"1"_s;
        QTest::newRow("within") << 37 << u"37"_s;
        QTest::newRow("above") << 250 << u"100"_s;
    }

    void limitBounds()
    {
        QFETCH(int, limit);
        QFETCH(QString, sent);
        m_zel->platform.openPushQueue();
        // The client id is padded with blanks here and must arrive trimmed.
        QVERIFY(m_controller->pollZelPushEvents(u"  %1 "_s.arg(clientId), limit));
        const QList<RecordedRequest> polls = m_zel->platform.requestsTo(eventsPath);
        QCOMPARE(polls.size(), 1);
        QCOMPARE(QUrlQuery(polls[0].query).queryItemValue(u"limit"_s), sent);
        QCOMPARE(QUrlQuery(polls[0].query).queryItemValue(u"clientId"_s), clientId);
    }

    // Being signed out is refused silently, while a blank client id is refused with a warning in
    // the log.
    void refusedWithoutSignal_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("warning");
        QTest::newRow("signed out") << false << clientId << QString();
        QTest::newRow("blank client id") << true << u"   "_s << u"ZEL push poll skipped because clientId is empty"_s;
    }

    void refusedWithoutSignal()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, client);
        QFETCH(QString, warning);
        if (!signedIn)
            m_controller->logoutZel();
        // With an event waiting, a poll that wrongly went out would have something to deliver and
        // would show up in m_steps.
        m_zel->platform.queuePushEvent(jsonObject("{'id':'ev-1','type':'verify'}"));
        // Taken after the logout, so that requests made by signing in or out are in both lists and
        // only a request from the polls would make them differ.
        const QStringList platformPaths = m_zel->platform.requestedApiPaths();
        MessageCapture log("cashier.groupbuy");

        QVERIFY(!m_controller->pollZelPushEventsAsync(client));
        QVERIFY(!m_controller->pollZelPushEvents(client));
        QVERIFY(!m_controller->zelPushPollInFlight());
        QTest::qWait(50);

        QVERIFY(m_steps.isEmpty());
        QCOMPARE(m_zel->platform.requestedApiPaths(), platformPaths);
        // Two warnings, because the asynchronous and the blocking call are each refused once.
        const QStringList expected = warning.isEmpty() ? QStringList() : QStringList { warning, warning };
        QCOMPARE(log.all(), expected);
    }

    // A refusal in the platform's envelope ends the poll with a false finish and delivers no
    // event, though one is queued. Its message goes to the log only; errorMessage stays empty.
    void failedPollReportsFalse()
    {
        m_zel->platform.queuePushEvent(jsonObject("{'id':'ev-1','type':'verify'}"));
        m_zel->platform.scriptReply(
            eventsPath, FakeReply::json(QJsonObject { { u"code"_s, 500 }, { u"message"_s, u"队列繁忙"_s } }));
        MessageCapture log("cashier.groupbuy");

        QVERIFY(pollAndWait());

        QCOMPARE(m_steps.size(), 1);
        QVERIFY(m_steps[0].finished);
        QVERIFY(!m_steps[0].success);
        QCOMPARE(log.starting(u"ZEL push poll failed:"_s), QStringList { u"ZEL push poll failed: 队列繁忙"_s });
        QVERIFY(m_controller->errorMessage().isEmpty());
    }

    // The answer arrives after the session changed: dropped unread, the poll reports false.
    void answerForAnotherSessionDropped_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("signed out meanwhile") << true;
        QTest::newRow("other account meanwhile") << false;
    }

    void answerForAnotherSessionDropped()
    {
        QFETCH(bool, signOut);
        m_zel->platform.addAccount(u"bob"_s, u"pw2"_s);
        m_zel->platform.queuePushEvent(jsonObject("{'id':'ev-1','type':'verify'}"));
        // Holding the answer fixes the order of things: the session changes while the poll is
        // still open, however fast the sockets are.
        m_zel->platform.holdRoute(eventsPath);
        QSignalSpy finished(m_controller.get(), &GroupBuyController::zelPushPollFinished);
        QVERIFY(m_controller->pollZelPushEventsAsync(clientId));
        // Waits until the platform has the request. Changing the session earlier could overtake
        // the poll, and the test would no longer cover a late answer.
        QTRY_COMPARE_WITH_TIMEOUT(m_zel->platform.heldCount(), 1, 10000);
        if (signOut)
            m_controller->logoutZel();
        else
            QVERIFY(signInToStorePlatform(m_zel->platform, *m_controller, u"bob"_s, u"pw2"_s));
        // Starts after the session change, so lines from that are not captured. The empty log
        // checked below means the dropped answer is reported neither as fetched nor as failed.
        MessageCapture log("cashier.groupbuy");

        m_zel->platform.releaseHeld();
        QVERIFY(finished.wait(10000));

        QCOMPARE(m_steps.size(), 1);
        QVERIFY(m_steps[0].finished);
        QVERIFY(!m_steps[0].success);
        QVERIFY(log.all().isEmpty());
    }

    void ackSendsEncodedIdWithClientHeader()
    {
        // A slash, a blank and a non-ASCII letter: they must be sent as %2F, %20 and %C3%BC. A
        // bare slash would split the id into two path segments and address another route.
        const QString eventId = u"ev/1 ü"_s;
        m_zel->platform.queuePushEvent(QJsonObject { { u"id"_s, eventId }, { u"type"_s, u"verify"_s } });

        QVERIFY(m_controller->ackZelPushEvent(eventId, u" %1 "_s.arg(clientId)));

        const QList<FakeStorePlatform::PushAck> acks = m_zel->platform.pushAcks();
        QCOMPARE(acks.size(), 1);
        QCOMPARE(acks[0].eventId, eventId);
        QCOMPARE(acks[0].encodedPath, u"/zel-api/api/open/v1/push/events/ev%2F1%20%C3%BC/ack"_s);
        QCOMPARE(acks[0].clientIdHeader, clientId.toUtf8());
        QCOMPARE(acks[0].bodyClientId, clientId);
        // The acknowledged event has left the platform's queue, so the decoded id matched the
        // queued one.
        QCOMPARE(m_zel->platform.pendingPushEventCount(), 0);
        QVERIFY(m_zel->platform.rejections().isEmpty()); // signed over the encoded path
    }

    void ackRefusals_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("eventId");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("warning");
        QTest::newRow("signed out") << false << u"ev-1"_s << clientId << QString();
        // The id is logged as it was passed, untrimmed: its two blanks and a separator on either
        // side make the four blanks after "eventId=".
        QTest::newRow("blank event id") << true << u"  "_s << clientId
                                        << u"ZEL push ack failed: eventId=    Zelmart推送事件编号无效"_s;
        QTest::newRow("blank client id") << true << u"ev-1"_s << u" "_s
                                         << u"ZEL push ack failed: eventId= ev-1 Zelmart推送客户端编号无效"_s;
    }

    void ackRefusals()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, eventId);
        QFETCH(QString, client);
        QFETCH(QString, warning);
        if (!signedIn)
            m_controller->logoutZel();
        const QStringList platformPaths = m_zel->platform.requestedApiPaths();
        MessageCapture log("cashier.groupbuy");

        QVERIFY(!m_controller->ackZelPushEvent(eventId, client));

        QCOMPARE(m_zel->platform.requestedApiPaths(), platformPaths);
        const QStringList expected = warning.isEmpty() ? QStringList() : QStringList { warning };
        QCOMPARE(log.all(), expected);
        // Refused acknowledgements leave errorMessage empty, also when signed out, where the log
        // stays empty too and the return value is the only sign.
        QVERIFY(m_controller->errorMessage().isEmpty());
    }

    void failedAckLogged()
    {
        m_zel->platform.queuePushEvent(jsonObject("{'id':'ev-9','type':'verify'}"));
        m_zel->platform.scriptReply(u"%1/ev-9/ack"_s.arg(eventsPath),
            FakeReply::json(QJsonObject { { u"code"_s, 409 }, { u"message"_s, u"事件已过期"_s } }));
        MessageCapture log("cashier.groupbuy");

        QVERIFY(!m_controller->ackZelPushEvent(u"ev-9"_s, clientId));

        // The line joins the event id with the message from the platform's envelope, and comparing
        // the whole log shows that nothing else was written.
        QCOMPARE(log.all(), QStringList { u"ZEL push ack failed: eventId= ev-9 事件已过期"_s });
        // Not sent again: an acknowledgement carries no idempotency key.
        QCOMPARE(m_zel->platform.requestsTo(u"%1/ev-9/ack"_s.arg(eventsPath)).size(), 1);
    }
};

// No GUI is needed, but the application object is: the sockets and the signal waits depend on its
// event loop.
QTEST_GUILESS_MAIN(TestZelPushEvents)
#include "tst_ZelPushEvents.moc"
