#include "../groupbuy/ZelFixture.h"
#include "MessageCapture.h"
#include "NotificationPipeline.h"
#include "RecordingSpeechService.h"
#include "StorePlatformSession.h"
#include "ZelPushPolling.h"
#include "core/LocalNetworkMonitor.h"
#include "core/PermissionController.h"
#include "groupbuy/GroupBuyController.h"
#include "groupbuy/ZelDeviceIdentity.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"
#include "speech/FeedbackController.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString eventsPath = u"api/open/v1/push/events"_s;

// The real delays a hundred times shorter, so that the polls run on real timers within a test.
ZelPushPolling::Delays scaledDelays()
{
    ZelPushPolling::Delays delays;
    delays.minimumStartMs = 20;
    delays.successMs = 50;
    delays.failureMs = { 50, 100, 200, 300, 600 };
    return delays;
}

QJsonObject verifyEvent(const QString& id, const QString& verifyNo)
{
    return QJsonObject { { u"id"_s, id }, { u"type"_s, u"verify"_s },
        { u"payload"_s,
            QJsonObject { { u"verifyNo"_s, verifyNo }, { u"productName"_s, u"双人餐"_s }, { u"quantity"_s, 2 } } } };
}

// A paid order of the store platform's offline checkout, sold at another device unless this station's
// own retail checkout recorded its number.
QJsonObject retailSaleEvent(const QString& id, const QString& orderNo)
{
    return QJsonObject { { u"id"_s, id }, { u"type"_s, u"order_paid"_s },
        { u"payload"_s,
            QJsonObject { { u"orderNo"_s, orderNo }, { u"serviceModeText"_s, u"线下收银"_s },
                { u"productName"_s, u"矿泉水"_s }, { u"amount"_s, 3 } } } };
}

const QString detailPath = u"api/open/v1/orders/ZO-5"_s;

QJsonObject refundEvent(const QString& id, const QString& orderNo)
{
    return QJsonObject { { u"id"_s, id }, { u"type"_s, u"order_refund"_s },
        { u"payload"_s, QJsonObject { { u"orderNo"_s, orderNo }, { u"refundAmount"_s, 5 } } } };
}

FakeReply refusal()
{
    return FakeReply::json(QJsonObject { { u"code"_s, 503 }, { u"message"_s, u"维护中"_s } });
}

QStringList ackedIds(const FakeStorePlatform& platform)
{
    QStringList ids;
    for (const FakeStorePlatform::PushAck& ack : platform.pushAcks())
        ids.append(ack.eventId);
    return ids;
}

// One run of the station's store-platform push side over the files of the fixture: the real
// controller and repository against the fake store platform, the real pipeline and polling, the
// settings as saved. Group-buy speech goes to a recording voice; while the settings switch it off,
// the feedback controller refuses it as in the station.
struct Station {
    explicit Station(ZelFixture& zel)
        : store(zel.settings.get(), zel.folders.root() + u"/config.json"_s)
        , settingsController(&store, store.load(defaultSettings()))
        , feedback(&settingsController)
        , repository(zel.makeRepository())
        , groupBuy(repository.get(), zel.settings.get())
        , network(nullptr, nullptr)
    {
        NotificationPipeline::Dependencies deps;
        deps.settingsStore = &store;
        deps.groupBuy = &groupBuy;
        deps.settings = zel.settings.get();
        deps.speakGroupBuy = [this](const QString& text) {
            if (!settingsController.groupBuySpeechEnabled())
                return feedback.speakGroupBuy(text);
            return speech.speak(text);
        };
        deps.permission = &permission;
        deps.zelPushClientId = ensureZelPushClientId(zel.settings.get());
        pipeline = std::make_unique<NotificationPipeline>(std::move(deps), PipelineStores());
        polling
            = std::make_unique<ZelPushPolling>(groupBuy, network, *pipeline, ensureZelPushClientId(zel.settings.get()));
        polling->setDelays(scaledDelays());
        polling->updateZelPushPolling();
    }

    SettingsStore store;
    SettingsController settingsController;
    FeedbackController feedback;
    RecordingSpeechService speech;
    PermissionController permission;
    std::unique_ptr<GroupBuyRepository> repository;
    GroupBuyController groupBuy;
    LocalNetworkMonitor network;
    std::unique_ptr<NotificationPipeline> pipeline;
    std::unique_ptr<ZelPushPolling> polling;
};

} // namespace

// Store-platform push polling of the station: when it polls, how it backs off, and what each event
// becomes (spoken once, remembered across restarts, acknowledged once handled).
class TestZelPushPolling : public QObject {
    Q_OBJECT

    std::unique_ptr<ZelFixture> m_zel;
    std::unique_ptr<Station> m_station;

    FakeStorePlatform& platform() { return m_zel->platform; }

    // The session of a sign-in, switched on in one step: a real login would announce it before its
    // store requests, inside which the scaled first-poll timer could already fire.
    void signIn() { GroupBuyControllerTestAccess::setSession(m_station->groupBuy, u"alice"_s, u"pw"_s, u"s-1"_s); }

    // Signs in and waits for the given number of finished polls.
    bool signInAndPoll(int polls = 1)
    {
        QSignalSpy finished(&m_station->groupBuy, &GroupBuyController::zelPushPollFinished);
        signIn();
        return waitForPolls(finished, polls);
    }

    static bool waitForPolls(QSignalSpy& finished, int polls)
    {
        while (finished.size() < polls) {
            if (!finished.wait(10000))
                return false;
        }
        return true;
    }

    // The station quits and starts again over the same files.
    void restart()
    {
        m_station.reset();
        m_zel->settings->sync();
        m_zel->settings = std::make_unique<QSettings>(m_zel->settingsPath(), QSettings::IniFormat);
        m_station = std::make_unique<Station>(*m_zel);
    }

    void saveSettings(const std::function<void(SettingsValues&)>& change)
    {
        SettingsValues values = m_station->store.load(defaultSettings()).values();
        change(values);
        QVERIFY(m_station->store.save(normalizeSettings(values)));
        QVERIFY(m_station->settingsController.reload());
    }

    // The order detail of ZO-5 with its empty record lookups, and one empty orders page.
    void serveOrderRefreshes()
    {
        const FakeReply empty = FakeReply::json(FakeStorePlatform::ok(QJsonObject { { u"records"_s, QJsonArray() } }));
        platform().setOpenRoute(
            "GET", detailPath, FakeReply::json(FakeStorePlatform::ok(QJsonObject { { u"orderNo"_s, u"ZO-5"_s } })));
        platform().setOpenRoute("GET", u"api/open/v1/verify-records"_s, empty);
        platform().setOpenRoute("GET", u"api/open/v1/verify-revoke-records"_s, empty);
        platform().setOpenRoute("GET", ordersPath,
            FakeReply::json(FakeStorePlatform::ok(QJsonObject { { u"items"_s, QJsonArray() }, { u"total"_s, 0 } })));
    }

    // The detail and list requests the platform saw, in order.
    QStringList refreshRequests()
    {
        QStringList paths;
        for (const QString& path : platform().requestedApiPaths()) {
            if (path.startsWith(ordersPath))
                paths.append(path.section(u'?', 0, 0));
        }
        return paths;
    }

    QStringList savedKeys()
    {
        m_zel->settings->sync();
        return QSettings(m_zel->settingsPath(), QSettings::IniFormat)
            .value(QLatin1String(handledPushKeysSettingsKey))
            .toStringList();
    }

private slots:
    void init()
    {
        m_zel = std::make_unique<ZelFixture>();
        QVERIFY(m_zel->isValid());
        m_station = std::make_unique<Station>(*m_zel);
        platform().openPushQueue();
    }

    void cleanup()
    {
        m_station.reset();
        m_zel.reset();
    }

    // The real sequence, read without waiting: a fake monotonic clock and the timer's intervals.
    void backoffSequence()
    {
        qint64 now = 1'000'000;
        ZelPushPolling& polling = *m_station->polling;
        polling.setDelays({});
        polling.setMonotonicClock([&now] { return now; });

        QList<int> delays;
        for (int i = 0; i < 6; ++i)
            delays.append(polling.nextPushPollDelay(false));
        QCOMPARE(delays, (QList<int> { 5000, 10000, 20000, 30000, 60000, 60000 }));
        QCOMPARE(polling.pushPollState().failureCount, 5);
        QCOMPARE(polling.nextPushPollDelay(true), 5000);
        QCOMPARE(polling.pushPollState().failureCount, 0);
        QCOMPARE(*polling.pushPollState().deadlineMs, now + 5000);
        QCOMPARE(polling.nextPushPollDelay(false), 5000);
    }

    // A session restored at start, or a sign-in: the first poll 2000 ms later at the earliest.
    void firstPollTwoSecondsAfterSignIn()
    {
        ZelPushPolling& polling = *m_station->polling;
        polling.setDelays({});
        MessageCapture log;
        QVERIFY(!polling.pushPollTimer().isActive());

        signIn();

        QVERIFY(polling.pushPollTimer().isActive());
        QCOMPARE(polling.pushPollTimer().interval(), 2000);
        QCOMPARE(log.starting(u"ZEL push polling started:"_s),
            QStringList { u"ZEL push polling started: "_s + polling.clientId() });
        QVERIFY(platform().requestsTo(eventsPath).isEmpty());
    }

    // On real timers, scaled: first poll after the start delay, failures 50, 100, 200, success 50.
    void pollsBackOffAndRecover()
    {
        for (int i = 0; i < 3; ++i)
            platform().scriptReply(
                eventsPath, FakeReply::json(QJsonObject { { u"code"_s, 503 }, { u"message"_s, u"维护中"_s } }));
        QList<int> intervals;
        QList<bool> outcomes;
        QObject scope;
        connect(&m_station->groupBuy, &GroupBuyController::zelPushPollFinished, &scope, [&](bool success) {
            outcomes.append(success);
            intervals.append(m_station->polling->pushPollTimer().interval());
        });
        QSignalSpy finished(&m_station->groupBuy, &GroupBuyController::zelPushPollFinished);
        signIn();
        QCOMPARE(m_station->polling->pushPollTimer().interval(), 20);

        QVERIFY(waitForPolls(finished, 4));

        QCOMPARE(outcomes, (QList<bool> { false, false, false, true }));
        QCOMPARE(intervals, (QList<int> { 50, 100, 200, 50 }));
        QCOMPARE(m_station->polling->pushPollState().failureCount, 0);
        QVERIFY(m_station->polling->pushPollTimer().isActive());
        const QList<RecordedRequest> polls = platform().requestsTo(eventsPath);
        QVERIFY(polls.size() >= 4);
        QCOMPARE(polls[0].header("X-Open-Client-Id"), m_station->polling->clientId().toUtf8());
    }

    // Signing out stops polling and forgets the back-off; going offline only pauses it.
    void stopsWhenSignedOutPausesWhenOffline()
    {
        qint64 now = 1'000'000;
        ZelPushPolling& polling = *m_station->polling;
        polling.setDelays({});
        polling.setMonotonicClock([&now] { return now; });
        signIn();
        polling.nextPushPollDelay(false);
        polling.nextPushPollDelay(false); // 10000 ms until the next poll

        m_station->network.applyReachability(QNetworkInformation::Reachability::Disconnected);
        QVERIFY(!polling.pushPollTimer().isActive());
        now += 3000;
        m_station->network.applyReachability(QNetworkInformation::Reachability::Online);
        QVERIFY(polling.pushPollTimer().isActive());
        QCOMPARE(polling.pushPollTimer().interval(), 7000);
        QCOMPARE(polling.pushPollState().failureCount, 2);

        MessageCapture log;
        m_station->groupBuy.logoutZel();
        QVERIFY(!polling.pushPollTimer().isActive());
        QCOMPARE(polling.pushPollState().failureCount, 0);
        QVERIFY(!polling.pushPollState().deadlineMs);
        QCOMPARE(log.starting(u"ZEL push polling stopped"_s).size(), 1);

        // A tick that was already due polls nothing without a session.
        polling.onPushPollTimer();
        QVERIFY(platform().requestsTo(eventsPath).isEmpty());
        QVERIFY(!polling.pollInFlight());
    }

    void verifyEventTwiceSpokenOnceAckedTwice()
    {
        platform().queuePushEvent(verifyEvent(u"ev-1"_s, u"V-1"_s));
        platform().queuePushEvent(verifyEvent(u"ev-1"_s, u"V-1"_s));
        MessageCapture log;

        QVERIFY(signInAndPoll());

        QCOMPARE(m_station->speech.spokenTexts, QStringList { u"NorvalyZelmart核销成功，双人餐，核销2份"_s });
        QCOMPARE(ackedIds(platform()), (QStringList { u"ev-1"_s, u"ev-1"_s }));
        QCOMPARE(platform().pendingPushEventCount(), 0);
        QCOMPARE(savedKeys(), QStringList { u"verify:V-1"_s });
        QCOMPARE(log.starting(u"ZEL push event skipped by dedup:"_s),
            QStringList { u"ZEL push event skipped by dedup: eventId= ev-1 type= verify key= verify:V-1"_s });
        for (const FakeStorePlatform::PushAck& ack : platform().pushAcks())
            QCOMPARE(ack.clientIdHeader, m_station->polling->clientId().toUtf8());
    }

    void keysSurviveRestart()
    {
        platform().queuePushEvent(verifyEvent(u"ev-1"_s, u"V-1"_s));
        QVERIFY(signInAndPoll());
        QCOMPARE(m_station->speech.spokenTexts.size(), 1);

        restart();
        // The platform never got the acknowledgement and delivers the event again.
        platform().queuePushEvent(verifyEvent(u"ev-1"_s, u"V-1"_s));
        QVERIFY(signInAndPoll());

        QVERIFY(m_station->speech.spokenTexts.isEmpty());
        QCOMPARE(ackedIds(platform()), (QStringList { u"ev-1"_s, u"ev-1"_s }));
    }

    // The file on disk, as another program (or the next start) reads it, without syncing the station's settings.
    QStringList keysOnDisk() const
    {
        return QSettings(m_zel->settingsPath(), QSettings::IniFormat)
            .value(QLatin1String(handledPushKeysSettingsKey))
            .toStringList();
    }

    // A poll's keys are on disk when the poll ends; keys handled outside a poll follow within a moment.
    void keysReachTheFileWithoutWaitingForAnExit()
    {
        for (int i = 1; i <= 3; ++i)
            platform().queuePushEvent(verifyEvent(u"ev-%1"_s.arg(i), u"V-%1"_s.arg(i)));
        QVERIFY(signInAndPoll());
        QCOMPARE(keysOnDisk(), (QStringList { u"verify:V-1"_s, u"verify:V-2"_s, u"verify:V-3"_s }));

        const QJsonObject event = verifyEvent(u"ev-4"_s, u"V-4"_s);
        m_station->pipeline->handleZelPushEvent(
            event.value(u"id"_s).toString(), event.value(u"type"_s).toString(), event.value(u"payload"_s).toObject());
        QTRY_COMPARE_WITH_TIMEOUT(keysOnDisk().size(), 4, 5000);
        QCOMPARE(keysOnDisk().constLast(), u"verify:V-4"_s);
    }

    void oldestKeyDroppedBeyondFiveHundred()
    {
        QStringList keys;
        for (int i = 0; i < 500; ++i)
            keys.append(u"verify:K-%1"_s.arg(i, 3, 10, QLatin1Char('0')));
        m_zel->settings->setValue(QLatin1String(handledPushKeysSettingsKey), keys);
        restart();

        platform().queuePushEvent(verifyEvent(u"ev-new"_s, u"V-NEW"_s));
        QVERIFY(signInAndPoll());

        const QStringList saved = savedKeys();
        QCOMPARE(saved.size(), 500);
        QCOMPARE(saved.first(), u"verify:K-001"_s);
        QCOMPARE(saved.last(), u"verify:V-NEW"_s);

        // The forgotten one is news again; the oldest kept one is not.
        restart();
        platform().queuePushEvent(verifyEvent(u"ev-1"_s, u"K-001"_s));
        platform().queuePushEvent(verifyEvent(u"ev-0"_s, u"K-000"_s));
        QVERIFY(signInAndPoll());
        QCOMPARE(m_station->speech.spokenTexts.size(), 1);
        QCOMPARE(ackedIds(platform()).mid(1), (QStringList { u"ev-1"_s, u"ev-0"_s }));
    }

    // Offline retail sales: spoken unless this station sold it or retail speech is off; acknowledged either way.
    void retailSales_data()
    {
        QTest::addColumn<bool>("retailSpeech");
        QTest::addColumn<bool>("soldHere");
        QTest::addColumn<bool>("spoken");

        QTest::newRow("another device's sale") << true << false << true;
        QTest::newRow("retail speech off") << false << false << false;
        QTest::newRow("sold at this station") << true << true << false;
    }

    void retailSales()
    {
        QFETCH(bool, retailSpeech);
        QFETCH(bool, soldHere);
        QFETCH(bool, spoken);
        saveSettings([retailSpeech](SettingsValues& values) { values.zelRetailSpeechEnabled = retailSpeech; });
        if (soldHere)
            m_station->pipeline->stores().zelRetailOrderKeys->record(u"ZO-RETAIL-9"_s);
        platform().queuePushEvent(retailSaleEvent(u"ev-9"_s, u" zo-retail-9 "_s));
        MessageCapture log;

        QVERIFY(signInAndPoll());

        QCOMPARE(m_station->speech.spokenTexts.size(), spoken ? 1 : 0);
        QCOMPARE(ackedIds(platform()), QStringList { u"ev-9"_s });
        QCOMPARE(savedKeys(), QStringList { u"paid:zo-retail-9"_s });
        const QStringList speechLines = log.starting(u"ZEL push event speech:"_s);
        QCOMPARE(speechLines.size(), 1);
        QVERIFY2(speechLines[0].contains(u"offlineRetail= true locallySpoken= %1 enabled= %2 accepted= true"_s.arg(
                     soldHere ? u"true"_s : u"false"_s, retailSpeech ? u"true"_s : u"false"_s)),
            qPrintable(speechLines[0]));
    }

    // Events that could not be handled stay with the platform, unrecorded, and come again.
    void unhandledEventsStayUnacknowledged_data()
    {
        QTest::addColumn<QJsonObject>("event");
        QTest::addColumn<bool>("groupBuySpeech");
        QTest::addColumn<QString>("failingPath"); // a refresh the platform refuses

        QTest::newRow("group-buy speech off") << verifyEvent(u"ev-5"_s, u"V-5"_s) << false << QString();
        QTest::newRow("refund: detail refresh fails") << refundEvent(u"ev-5"_s, u"ZO-5"_s) << true << detailPath;
        QTest::newRow("refund: list refresh fails") << refundEvent(u"ev-5"_s, u"ZO-5"_s) << true << ordersPath;
        QTest::newRow("no announcement: list refresh fails") << QJsonObject { { u"id"_s, u"ev-5"_s },
            { u"type"_s, u"order_created"_s },
            { u"payload"_s, QJsonObject { { u"orderNo"_s, u"ZO-5"_s }, { u"serviceModeText"_s, u"到店核销"_s } } } }
                                                             << true << ordersPath;
    }

    void unhandledEventsStayUnacknowledged()
    {
        QFETCH(QJsonObject, event);
        QFETCH(bool, groupBuySpeech);
        QFETCH(QString, failingPath);
        serveOrderRefreshes();
        if (!failingPath.isEmpty())
            platform().setOpenRoute("GET", failingPath, refusal());
        saveSettings([groupBuySpeech](SettingsValues& values) { values.groupBuySpeechEnabled = groupBuySpeech; });
        QCOMPARE(m_station->settingsController.groupBuySpeechEnabled(), groupBuySpeech);
        platform().queuePushEvent(event);
        MessageCapture log;

        QVERIFY(signInAndPoll(2));

        QVERIFY(m_station->speech.spokenTexts.isEmpty());
        QVERIFY(platform().pushAcks().isEmpty());
        QCOMPARE(platform().pendingPushEventCount(), 1);
        QVERIFY(savedKeys().isEmpty());
        const QStringList warnings = log.starting(u"ZEL push event left unacknowledged for retry:"_s);
        QVERIFY(warnings.size() >= 2);
        QCOMPARE(warnings[0],
            u"ZEL push event left unacknowledged for retry: eventId= ev-5 type= "_s
                + event.value(u"type"_s).toString());
        QCOMPARE(warnings[1], warnings[0]);
    }

    // A refund refreshes the order's detail, then the list on screen; an event without an
    // announcement only the list. Handled once both worked: recorded and acknowledged once.
    void orderRefreshesHandleTheEvent_data()
    {
        QTest::addColumn<QJsonObject>("event");
        QTest::addColumn<QStringList>("refreshes");

        QTest::newRow("refund") << refundEvent(u"ev-6"_s, u"ZO-5"_s) << QStringList { detailPath, ordersPath };
        QTest::newRow("refund without order number") << QJsonObject { { u"id"_s, u"ev-6"_s },
            { u"type"_s, u"verify_revoke"_s }, { u"payload"_s, QJsonObject { { u"revokeNo"_s, u"RV-6"_s } } } }
                                                     << QStringList { ordersPath };
        QTest::newRow("no announcement") << QJsonObject { { u"id"_s, u"ev-6"_s }, { u"type"_s, u"order_created"_s },
            { u"payload"_s, QJsonObject { { u"orderNo"_s, u"ZO-5"_s } } } }
                                         << QStringList { ordersPath };
    }

    void orderRefreshesHandleTheEvent()
    {
        QFETCH(QJsonObject, event);
        QFETCH(QStringList, refreshes);
        serveOrderRefreshes();
        platform().queuePushEvent(event);
        MessageCapture log;

        QVERIFY(signInAndPoll(2));

        QCOMPARE(refreshRequests(), refreshes);
        QCOMPARE(ackedIds(platform()), QStringList { u"ev-6"_s });
        QCOMPARE(platform().pendingPushEventCount(), 0);
        QCOMPARE(savedKeys().size(), 1);
        QVERIFY(m_station->speech.spokenTexts.isEmpty());
        QVERIFY(log.starting(u"ZEL push event left unacknowledged for retry:"_s).isEmpty());
    }

    // A refund whose detail could not be refreshed comes again and is handled then.
    void refundHandledWhenRedelivered()
    {
        serveOrderRefreshes();
        platform().scriptReply(detailPath, refusal());
        platform().queuePushEvent(refundEvent(u"ev-7"_s, u"ZO-5"_s));
        MessageCapture log;

        QVERIFY(signInAndPoll(3));

        QCOMPARE(log.starting(u"ZEL push event left unacknowledged for retry:"_s),
            QStringList { u"ZEL push event left unacknowledged for retry: eventId= ev-7 type= order_refund"_s });
        QCOMPARE(ackedIds(platform()), QStringList { u"ev-7"_s });
        QCOMPARE(platform().pendingPushEventCount(), 0);
        QCOMPARE(refreshRequests(), (QStringList { detailPath, ordersPath, detailPath, ordersPath }));
    }

    // An event whose only id is its order's: announced and remembered under its order, never
    // acknowledged under the order's id.
    void eventWithoutItsOwnIdIsNotAcknowledged()
    {
        platform().queuePushEvent(QJsonObject { { u"type"_s, u"order_paid"_s },
            { u"payload"_s,
                QJsonObject { { u"id"_s, u"ZO-77"_s }, { u"orderNo"_s, u"ZO-77"_s }, { u"amount"_s, 12.5 } } } });
        platform().queuePushEvent(verifyEvent(u"ZO-77"_s, u"V-77"_s)); // the ack path of that id exists

        QVERIFY(signInAndPoll());

        QCOMPARE(m_station->speech.spokenTexts.size(), 2);
        QCOMPARE(savedKeys(), (QStringList { u"paid:ZO-77"_s, u"verify:V-77"_s }));
        QCOMPARE(ackedIds(platform()), QStringList { u"ZO-77"_s });
    }
};

QTEST_MAIN(TestZelPushPolling)
#include "tst_ZelPushPolling.moc"
