/*
 * Builds the station's service bundle with createBackendServices from settings made in the test,
 * then checks what it holds through its accessors, its reconfigure calls and the log lines these
 * leave. The environment is rebuilt around every test and data row: test folders, an ini-backed
 * QSettings inside them and a capture of log messages. Network cases talk to fake servers started
 * by the test itself, whose address must be in the settings or the environment before the bundle
 * is created. Requests finish asynchronously, so those tests spin the event loop until a callback
 * has counted the answer.
 */
#include "BackendServices.h"
#include "FakeBackend.h"
#include "FakeStorePlatform.h"
#include "MessageCapture.h"
#include "TestFolders.h"
#include "backend/ApiRequest.h"
#include "backend/AuthenticatedHttpClient.h"
#include "backend/BackendClock.h"
#include "backend/QtHttpClient.h"
#include "core/LogFileStore.h"
#include "core/PersistentLog.h"
#include "groupbuy/GroupBuyRepository.h"
#include "printing/QueuedPrintService.h"
#include "printing/SystemPrintService.h"
#include "push/ExternalPushService.h"
#include "settings/SettingsRecord.h"
#include "speech/NullSpeechService.h"
#include "speech/RealVoiceSpeechService.h"
#include "speech/WindowsBaoyiSpeechService.h"
#include "speech/WindowsNvdaSpeechService.h"
#include "speech/WindowsSapiSpeechService.h"
#include "speech/WindowsSkyVoiceSpeechService.h"
#include "speech/WindowsZdsrSpeechService.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

// Settings for tests that care about push or need no reachable backend. The base address points at
// this machine, so nothing goes to a remote one, and speech is off. The values pass through
// normalizeSettings, so createBackendServices gets a record rather than raw values.
SettingsRecord pushSettings(bool enabled, const QString& endpoint, const QString& secret)
{
    SettingsValues values;
    values.pushEnabled = enabled;
    values.pushEndpointUrl = QUrl(endpoint);
    values.pushSecret = secret;
    values.apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:9/api/"));
    values.speechMode = SpeechMode::Off;
    return normalizeSettings(values);
}

} // namespace

class tst_BackendServices : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that init can build a fresh set and cleanup can drop it in a chosen
    // order.
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<MessageCapture> m_log;

    QStringList linesStartingWith(const QString& prefix) const { return m_log->starting(prefix); }

private slots:
    // Qt Test runs this before each test function and before each data row. The folders come first
    // because the ini file lies under their root; the capture starts last, so a test sees messages
    // from its own services.
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        m_settings = std::make_unique<QSettings>(m_folders->root() + QStringLiteral("/org.ini"), QSettings::IniFormat);
        m_log = std::make_unique<MessageCapture>();
    }

    // Reverse order of init: QSettings writes pending changes when destroyed, so it has to go
    // while the folders are still held.
    void cleanup()
    {
        m_log.reset();
        m_settings.reset();
        m_folders.reset();
    }

    // The mode travels as int because that needs no metatype for the enum. Two rows, system and
    // sapi5, expect the same engine.
    void speechEngineFollowsMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("engine");
        QTest::newRow("real") << int(SpeechMode::Real) << QStringLiteral("real");
        QTest::newRow("system") << int(SpeechMode::System) << QStringLiteral("sapi");
        QTest::newRow("sapi5") << int(SpeechMode::Sapi5) << QStringLiteral("sapi");
        QTest::newRow("skyvoice") << int(SpeechMode::SkyVoice) << QStringLiteral("skyvoice");
        QTest::newRow("baoyi") << int(SpeechMode::Baoyi) << QStringLiteral("baoyi");
        QTest::newRow("zdsr") << int(SpeechMode::Zdsr) << QStringLiteral("zdsr");
        QTest::newRow("nvda") << int(SpeechMode::Nvda) << QStringLiteral("nvda");
        QTest::newRow("off") << int(SpeechMode::Off) << QStringLiteral("null");
    }

    void speechEngineFollowsMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, engine);
        SettingsValues values;
        values.speechMode = SpeechMode(mode);
        // Declared before the service that gets its address, so it is destroyed after it.
        QStringList sink;
        const std::unique_ptr<SpeechService> service = createSpeechServiceForMode(normalizeSettings(values), &sink);
        SpeechService* s = service.get();
        // The first matching cast decides the name. A null service fails every cast and ends as
        // "other", so it shows up as a failed comparison instead of a crash.
        const QString made = dynamic_cast<RealVoiceSpeechService*>(s) ? QStringLiteral("real")
            : dynamic_cast<WindowsSapiSpeechService*>(s)              ? QStringLiteral("sapi")
            : dynamic_cast<WindowsSkyVoiceSpeechService*>(s)          ? QStringLiteral("skyvoice")
            : dynamic_cast<WindowsBaoyiSpeechService*>(s)             ? QStringLiteral("baoyi")
            : dynamic_cast<WindowsZdsrSpeechService*>(s)              ? QStringLiteral("zdsr")
            : dynamic_cast<WindowsNvdaSpeechService*>(s)              ? QStringLiteral("nvda")
            : dynamic_cast<NullSpeechService*>(s)                     ? QStringLiteral("null")
                                                                      : QStringLiteral("other");
        QCOMPARE(made, engine);
    }

    void pushWithoutSecretIsDisabled()
    {
        // Push is switched on with a valid endpoint, leaving the empty secret as the one reason
        // for there being no service. The log line must show both facts: the setting is true, the
        // secret is absent.
        auto services = createBackendServices(
            pushSettings(true, QStringLiteral("https://push.example.invalid/hook"), QString()), m_settings.get());
        QVERIFY(!services->externalPushService());
        const QStringList lines = linesStartingWith(QStringLiteral("External push service disabled:"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("enabledSetting= true")), qPrintable(lines.first()));
        QVERIFY(lines.first().contains(QStringLiteral("hasSecret= false")));
    }

    void reconfigureKeepsOrReplacesPush()
    {
        // Carries credentials in both places a URL can hold them, the user part and the query, so
        // the log checks below cover each.
        const QString endpoint = QStringLiteral("https://user:pw@push.example.invalid/hook?key=abc");
        auto services = createBackendServices(pushSettings(true, endpoint, QStringLiteral("s1")), m_settings.get());
        ExternalPushService* first = services->externalPushService();
        QVERIFY(first);
        QCOMPARE(linesStartingWith(QStringLiteral("External push service enabled:")).size(), 1);

        // Same endpoint and secret: nothing changes, nothing logged.
        m_log->clear();
        services->reconfigureExternalPush(pushSettings(true, endpoint, QStringLiteral("s1")));
        // The same pointer shows that the running service was kept, not replaced by an equal one.
        QCOMPARE(services->externalPushService(), first);
        QVERIFY(m_log->all().isEmpty());

        // A new secret alone is enough to reconfigure. The pointer is not compared here, since a
        // new object may be allocated at the address of a freed one.
        services->reconfigureExternalPush(pushSettings(true, endpoint, QStringLiteral("s2")));
        QVERIFY(services->externalPushService());
        QCOMPARE(services->pushSecret(), QByteArray("s2"));
        const QStringList lines = linesStartingWith(QStringLiteral("External push service reconfigured:"));
        QCOMPARE(lines.size(), 1);
        // Neither credentials nor the secret reach the log.
        QVERIFY(!lines.first().contains(QStringLiteral("pw")));
        QVERIFY(!lines.first().contains(QStringLiteral("key=abc")));
        QVERIFY(!lines.first().contains(QStringLiteral("s2")));

        // Endpoint and secret are still usable; the switch alone takes the service away.
        services->reconfigureExternalPush(pushSettings(false, endpoint, QStringLiteral("s2")));
        QVERIFY(!services->externalPushService());
        QCOMPARE(linesStartingWith(QStringLiteral("External push service cleared:")).size(), 1);
    }

    // Goes from the queued service to the system one and back on a single bundle, checking the
    // concrete type after each change.
    void printServiceFollowsSettings()
    {
        SettingsValues values;
        values.speechMode = SpeechMode::Off;
        auto services = createBackendServices(normalizeSettings(values), m_settings.get());
        QVERIFY(dynamic_cast<QueuedPrintService*>(services->printService()));
        // Puts one entry in the sink; the count at the end must still be this 1 after two changes
        // of service.
        QVERIFY(services->printService()->print(QStringLiteral("__title 收款凭证\n金额 1.00")));
        QCOMPARE(services->printSink().size(), 1);

        values.systemPrintEnabled = true;
        // A name of nothing but spaces counts as no printer chosen, which the log shows as
        // <default>. The paper width in that line is not set by this test, so it comes from the
        // settings' defaults.
        values.printerName = QStringLiteral("   ");
        m_log->clear();
        services->reconfigurePrintService(normalizeSettings(values));
        QVERIFY(dynamic_cast<SystemPrintService*>(services->printService()));
        QCOMPARE(
            m_log->starting(QStringLiteral("System print service reconfigured: printer= <default> paperWidthMm= 58"))
                .size(),
            1);

        values.systemPrintEnabled = false;
        services->reconfigurePrintService(normalizeSettings(values));
        QVERIFY(dynamic_cast<QueuedPrintService*>(services->printService()));
        QCOMPARE(m_log->starting(QStringLiteral("Queued print service reconfigured")).size(), 1);
        // The sink outlives the services that fill it.
        QCOMPARE(services->printSink().size(), 1);
    }

    void onlyWritesInFlightBlockSwitching()
    {
        FakeBackend backend;
        QVERIFY(backend.start());
        // The wildcard method lets the GET and the POST below share one route, so they differ in
        // nothing but their method.
        backend.setJsonRoute("*", QStringLiteral("/api/slow"), QJsonObject { { QStringLiteral("code"), 0 } }, 200, 400);
        SettingsValues values;
        values.apiBaseUrl = QUrl(backend.baseUrl().toString() + QStringLiteral("/api/"));
        values.speechMode = SpeechMode::Off;
        auto services = createBackendServices(normalizeSettings(values), m_settings.get());

        QVERIFY(!services->hasPendingWriteRequests());
        int done = 0;
        ApiRequest get;
        get.method = ApiRequest::Get;
        get.path = QStringLiteral("slow");
        services->authenticatedClient()->sendAsync(get, this, [&done](ApiResult) { ++done; });
        // Checked before control returns to the event loop, so the GET is still unanswered and yet
        // does not count as a write.
        QVERIFY(!services->hasPendingWriteRequests());
        // The GET has to be finished before the POST starts; otherwise the next check would not be
        // about the POST alone.
        QTRY_COMPARE(done, 1);

        ApiRequest post = get;
        post.method = ApiRequest::Post;
        services->authenticatedClient()->sendAsync(post, this, [&done](ApiResult) { ++done; });
        QVERIFY(services->hasPendingWriteRequests());
        QTRY_COMPARE(done, 2);
        // By the time the callback has run and been seen here, the write is no longer counted.
        QVERIFY(!services->hasPendingWriteRequests());
    }

    // Exports and uploads read the folder the log writer fills.
    void logFileStoreIsOnTheLogFolder()
    {
        auto services = createBackendServices(pushSettings(false, QString(), QString()), m_settings.get());
        QVERIFY(services->logFileStore());
        QCOMPARE(services->logFileStore()->directory(), defaultPersistentLogDirectory());
        // The added slash demands a folder inside the data home; without it a sibling such as
        // /tmp/data2 would pass for /tmp/data.
        QVERIFY(services->logFileStore()->directory().startsWith(m_folders->dataHome() + QLatin1Char('/')));
        QVERIFY(services->logFileStore()->directory().endsWith(QStringLiteral("/logs")));
    }

    // The fixed QR codes' client is the station's too: the Date of the backend's own answer sets the
    // one backend clock, a gateway's page in its place does not.
    void fixedQrAnswersTellTheBackendTime_data()
    {
        QTest::addColumn<bool>("gatewayPage");
        QTest::newRow("the backend's answer") << false;
        QTest::newRow("a gateway's page") << true;
    }

    // Sends the same number of requests in both rows, so the difference in the clock comes from
    // who answered and not from how often.
    void fixedQrAnswersTellTheBackendTime()
    {
        QFETCH(bool, gatewayPage);
        FakeBackend backend;
        QVERIFY(backend.start());
        // Three hours ahead of this computer: only an answer's Date can say so.
        constexpr qint64 aheadMs = 3 * 60 * 60 * 1000;
        backend.setClockOffsetMs(aheadMs);
        if (gatewayPage)
            backend.setRoute("GET", QStringLiteral("/api/terminal/list/client"), FakeReply::gatewayTimeout());
        else
            backend.setJsonRoute("GET", QStringLiteral("/api/terminal/list/client"),
                QJsonObject { { QStringLiteral("code"), 0 }, { QStringLiteral("data"), QJsonArray() } });
        // A record is not edited in place: its values are taken out, given the fake backend's
        // address and normalized again.
        SettingsRecord snapshot = pushSettings(false, QString(), QString());
        SettingsValues values = snapshot.values();
        values.apiBaseUrl = QUrl(backend.baseUrl().toString() + QStringLiteral("/api/"));
        auto services = createBackendServices(normalizeSettings(values), m_settings.get());
        QVERIFY(services->fixedQrClient());
        // Nothing has been sent yet, so whatever the clock knows later was learned from the
        // answers below.
        QVERIFY(!services->backendClock().isKnown());

        ApiRequest request;
        request.path = QStringLiteral("terminal/list/client");
        // Three hours from the station's clock: the answers after the first must agree.
        for (int i = 0; i < BackendClock::AgreeingAnswers; ++i) {
            // The flag lives for one round and is captured by reference, so the wait below must
            // end before the next round. It also keeps the requests one after another.
            bool answered = false;
            services->fixedQrClient()->sendAsync(request, this, [&answered](const ApiResult&) { answered = true; });
            QTRY_VERIFY(answered);
        }
        QCOMPARE(services->backendClock().isKnown(), !gatewayPage);
        if (!gatewayPage) {
            // The Date is whole seconds; the way back is on this machine.
            const qint64 lead = services->backendClock().nowMs() - QDateTime::currentMSecsSinceEpoch();
            // Cutting the Date to whole seconds can lose up to 999 ms and the trip adds a little.
            // A lead of 10799200 ms against 10800000 is 800 off and passes; an unshifted clock
            // would be off by three hours.
            QVERIFY2(qAbs(lead - aheadMs) < 3000, qPrintable(QString::number(lead)));
        }
    }

    void storePlatformWritesBlockSwitching()
    {
        FakeStorePlatform platform;
        QVERIFY(platform.start());
        platform.addAccount(QStringLiteral("alice"), QStringLiteral("pw"));
        // Login stays unanswered until releaseHeld, which keeps the order request waiting for as
        // long as the checks need.
        platform.holdRoute(QStringLiteral("api/open/v1/auth/login"));
        // The extra path must be dropped: the login is expected at its own path on this origin.
        // The variable is removed right after creation, so the address has to be read during it,
        // and later tests do not inherit it.
        qputenv("NORVALY_STORE_PLATFORM_URL", platform.origin().toString().toUtf8() + "/ignored/path");
        auto services = createBackendServices(pushSettings(false, QString(), QString()), m_settings.get());
        qunsetenv("NORVALY_STORE_PLATFORM_URL");
        QVERIFY(services->groupBuyRepository());

        int done = 0;
        ApiRequest post;
        post.method = ApiRequest::Post;
        post.path = QStringLiteral("api/open/v1/orders");
        services->groupBuyRepository()->sendZelAuthenticatedAsync(
            post, QStringLiteral("alice"), QStringLiteral("pw"), this, [&done](ApiResult) { ++done; });
        // The order counts as a pending write from the moment it is handed over, although the
        // login it depends on has not been answered.
        QVERIFY(services->hasPendingWriteRequests());
        // The override's origin with the open API's own path.
        QTRY_COMPARE(platform.heldCount(), 1);
        QCOMPARE(platform.requestsTo(QStringLiteral("api/open/v1/auth/login")).size(), 1);
        platform.releaseHeld();
        // The callback counts any result, success or failure; what matters is that the request has
        // ended and stops blocking the switch.
        QTRY_COMPARE(done, 1);
        QVERIFY(!services->hasPendingWriteRequests());
    }
};

// The test class is declared in this source file, so its moc output has to be included here, after
// the class definition.
QTEST_MAIN(tst_BackendServices)
#include "tst_BackendServices.moc"
