/*
 * Exercises the updater from manifest check to installer start against a fake backend. A test
 * first puts its routes on the peer, then makes a controller and calls checkForUpdates or
 * openDownload. Replies arrive through the event loop, so a test waits for checking() or
 * downloading() to turn false, or for a launch to be recorded, before it reads the results. The
 * controller reads its settings from the peer, so the peer has to outlive it. What reached the
 * outside is judged from the backend's recorded requests, the files in the download folder and the
 * fake launcher's calls.
 */
#include "BuildConfig.h"
#include "FakeBackend.h"
#include "FakeInstallerLauncher.h"
#include "ManifestPeer.h"
#include "MessageCapture.h"
#include "SilentHttpServer.h"
#include "TestFolders.h"
#include "core/UpdateController.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

// Lets a FakeReply be a column of a data table: refusedDownloads_data() stores whole replies with
// addColumn and QFETCH takes them out again.
Q_DECLARE_METATYPE(FakeReply)

namespace {

const QString ManifestPath = ManifestPeer::manifestPath;

// Serves the bytes as given, so a test can send a malformed manifest, an HTML page or an
// installer. The defaults suit an installer; manifest rows pass application/json themselves.
FakeReply rawReply(const QByteArray& body, int status = 200, const QByteArray& contentType = "application/octet-stream")
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

// Hidden and system files are listed too, so a leftover partial download cannot go unnoticed.
// Subfolders are not entered, and a folder that does not exist gives an empty list. Sorting makes
// the result comparable with a fixed list.
QStringList filesIn(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext())
        files << QFileInfo(it.next()).fileName();
    files.sort();
    return files;
}

// Small waits, so that retries run in milliseconds. The stall watch stays long enough that a
// loaded machine never takes a slow transfer for a stalled one; the stall test shortens it.
UpdateTimings fastTimings()
{
    UpdateTimings timings;
    timings.manifestTimeoutMs = 5000;
    // The three delays differ, so the value of pendingRetryDelay() also tells which retry is
    // armed.
    timings.retryDelaysMs = { 60, 120, 300 };
    // Four silent checks end a transfer, so at this value it takes about 4 x 2500 ms = 10 s of
    // silence, longer than the 5 s most tests wait.
    timings.stallCheckMs = 2500;
    timings.transferTimeoutMs = 10000;
    return timings;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and around each row of one
// that has a _data() table. Every row therefore starts with a new peer and an empty request log,
// which is what makes exact request counts possible.
class tst_UpdateController : public QObject {
    Q_OBJECT

private:
    // Holds the backend and the settings. Controllers keep a plain pointer to the settings, so
    // they are locals of the test functions and are gone before cleanup() resets the peer.
    std::unique_ptr<ManifestPeer> m_peer;
    FakeInstallerLauncher* m_launcher = nullptr; // owned by the controller

    // Each call replaces m_launcher, so it refers to the launcher of the controller made last and
    // may be read only while that controller lives.
    std::unique_ptr<UpdateController> makeController(const UpdateTimings& timings = fastTimings())
    {
        auto launcher = std::make_unique<FakeInstallerLauncher>();
        // Taken before the move below, after which launcher is null.
        m_launcher = launcher.get();
        return std::make_unique<UpdateController>(m_peer->settings.get(), std::move(launcher), timings);
    }

    QString url(const QString& path) const { return m_peer->url(path); }

    // Wraps the entry under the key of the platform the controller reports. Calling it again
    // replaces the earlier answer, which is how a test publishes another release between two
    // checks.
    void serveManifest(const QJsonObject& desktop)
    {
        m_peer->backend.setJsonRoute("GET", ManifestPath, QJsonObject { { "desktop", desktop } });
    }

    // A newer desktop entry whose installer the backend serves at path.
    void serveRelease(
        const QString& version, const QString& path, const QByteArray& installer, const QString& digest = QString())
    {
        // Tests for null, not for empty: a digest left out is computed from the installer, while
        // an empty but non-null one is served as it stands. The "no digest" row of
        // refusedDownloads depends on that difference.
        serveManifest(QJsonObject { { "version", version }, { "downloadUrl", url(path) },
            { "sha256", digest.isNull() ? sha256Hex(installer) : digest } });
        m_peer->backend.setRoute("GET", path, rawReply(installer));
    }

    // A manual check that finds an update.
    static void checkAndExpectUpdate(UpdateController& controller)
    {
        // Manual, because a manual check also offers a version that was ignored earlier and arms
        // no retry when it fails.
        controller.checkForUpdates(true);
        QTRY_COMPARE_WITH_TIMEOUT(controller.checking(), false, 5000);
        // On failure the controller's message is printed, since it carries the reason why nothing
        // was offered.
        QVERIFY2(controller.updateAvailable(), qPrintable(controller.message()));
    }

private slots:
    void initTestCase() { ManifestPeer::useStationIdentity(); }

    void init()
    {
        m_peer = std::make_unique<ManifestPeer>();
        QVERIFY(m_peer->isValid());
    }

    void cleanup() { m_peer.reset(); }

    // Adds the sources in rising order of precedence: the build's constant, then the setting, then
    // the environment variable. Each source stays in place when the next is added, so the last
    // comparison shows that the environment wins over a setting. Spaces around an address are
    // trimmed in both.
    void manifestAddress()
    {
        m_peer->settings->remove(QStringLiteral("updates/manifestUrl"));
        QCOMPARE(makeController()->manifestUrl(), QString::fromUtf8(BuildConfig::updateManifestUrl));
        m_peer->settings->setValue(QStringLiteral("updates/manifestUrl"), QStringLiteral(" https://s.invalid/m.json "));
        QCOMPARE(makeController()->manifestUrl(), QStringLiteral("https://s.invalid/m.json"));
        qputenv("NORVALY_UPDATE_MANIFEST_URL", " https://e.invalid/m.json ");
        auto controller = makeController();
        QCOMPARE(controller->manifestUrl(), QStringLiteral("https://e.invalid/m.json"));
        QCOMPARE(controller->currentVersion(), QStringLiteral("1.5.4"));
        QCOMPARE(controller->currentVersionCode(), 154);
        QCOMPARE(controller->platform(), QStringLiteral("desktop"));
        // Lets the event loop run, so that a request started by constructing a controller would
        // have time to reach the backend.
        QTest::qWait(20);
        QCOMPARE(m_peer->backend.requests().size(), 0); // nothing is fetched before a check
    }

    // The message column also decides the outcome: a text that begins with the "new version found"
    // words means an offer, any other means a notice. A code of 0 stands for an entry that gave no
    // usable number. The running version is 1.5.4 with code 154, which the rows are compared
    // against.
    void manifestTable_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("downloadUrl");
        QTest::addColumn<bool>("force");

        const QString latest = QStringLiteral("当前已是最新版本");
        // Without a desktop entry the root object itself serves as the entry, so 1.6.0 is found
        // and the 9 under android is not considered.
        QTest::newRow("root entry") << QByteArray("{\"version\":\"1.6.0\",\"android\":{\"version\":\"9\"}}")
                                    << "发现新版本 1.6.0"
                                    << "1.6.0" << 0 << ""
                                    << ""
                                    << "" << false;
        // Here the root has no version of its own either, so the other platforms' entries lead to
        // the missing-platform message, not to an offer.
        QTest::newRow("only other platforms")
            << QByteArray("{\"android\":{\"version\":\"9.0\"},\"ios\":{\"versionCode\":900}}")
            << "升级清单缺少当前平台配置"
            << "" << 0 << ""
            << ""
            << "" << false;
        // A desktop value that is not an object is passed over and the search goes on to
        // platforms.desktop: 1.7 is offered, not 1.9.
        QTest::newRow("desktop a string, platforms tried")
            << QByteArray("{\"desktop\":\"1.9\",\"platforms\":{\"desktop\":{\"version\":\"1.7\"}}}") << "发现新版本 1.7"
            << "1.7" << 0 << ""
            << ""
            << "" << false;
        // A JSON number is accepted as version text: 2 becomes "2" and is newer than 1.5.4.
        QTest::newRow("version a number") << QByteArray("{\"desktop\":{\"version\":2}}") << "发现新版本 2"
                                          << "2" << 0 << ""
                                          << ""
                                          << "" << false;
        // The text "155" is read as the number 155, which is greater than 154. With no version
        // text to show, the label is built from the code.
        QTest::newRow("versionCode as text")
            << QByteArray("{\"desktop\":{\"versionCode\":\"155\"}}") << "发现新版本 code:155"
            << "" << 155 << ""
            << ""
            << "" << false;
        // Read as 15 it would not be newer than 154; skipped, the version text decides.
        QTest::newRow("versionCode 15a skipped")
            << QByteArray("{\"desktop\":{\"versionCode\":\"15a\",\"code\":\"x\",\"version\":\"1.6\"}}")
            << "发现新版本 1.6"
            << "1.6" << 0 << ""
            << ""
            << "" << false;
        // A lone name serves twice, as the version that is compared and as the title.
        QTest::newRow("only name") << QByteArray("{\"desktop\":{\"name\":\"1.6.1\"}}") << "发现新版本 1.6.1"
                                   << "1.6.1" << 0 << "1.6.1"
                                   << ""
                                   << "" << false;
        // When the entry has a code, the codes decide: 154 is not greater than 154, so 9.9.9 does
        // not count. With nothing offered, the version stays empty.
        QTest::newRow("code 154 with 9.9.9")
            << QByteArray("{\"desktop\":{\"versionCode\":154,\"version\":\"9.9.9\"}}") << latest << "" << 0 << ""
            << ""
            << "" << false;
        // The text is shown unchanged, word included, while the comparison uses its numbers 1 and
        // 6.
        QTest::newRow("release word") << QByteArray("{\"desktop\":{\"version\":\"release 1.6\"}}")
                                      << "发现新版本 release 1.6"
                                      << "release 1.6" << 0 << ""
                                      << ""
                                      << "" << false;
        // A number is not taken as a yes. The forms that do force in these tests are JSON true and
        // the word yes.
        QTest::newRow("force 1 does not force")
            << QByteArray("{\"desktop\":{\"version\":\"1.6\",\"force\":1}}") << "发现新版本 1.6"
            << "1.6" << 0 << ""
            << ""
            << "" << false;
        // The word is trimmed and compared without regard to case.
        QTest::newRow("force YES") << QByteArray("{\"desktop\":{\"version\":\"1.6\",\"force\":\" YES \"}}")
                                   << "发现新版本 1.6"
                                   << "1.6" << 0 << ""
                                   << ""
                                   << "" << true;
        // The blank entry and the number 3 are dropped, and the remaining texts are joined with a
        // line break.
        QTest::newRow("notes list") << QByteArray("{\"desktop\":{\"version\":\"1.6\",\"notes\":[\"a\",\" \",\"b\",3]}}")
                                    << "发现新版本 1.6"
                                    << "1.6" << 0 << ""
                                    << "a\nb"
                                    << "" << false;
        // A text under log is preferred to a list under notes, although notes is also a notes key,
        // and it is trimmed.
        QTest::newRow("notes text wins over an earlier list")
            << QByteArray("{\"desktop\":{\"version\":\"1.6\",\"notes\":[\"a\"],\"log\":\" text \"}}")
            << "发现新版本 1.6"
            << "1.6" << 0 << ""
            << "text"
            << "" << false;
        // The first address key that is present decides. Its ftp address is rejected, and the
        // https address under url is not used in its place, so the result is empty. The update is
        // still offered.
        QTest::newRow("ftp downloadUrl") << QByteArray("{\"desktop\":{\"version\":\"1.6\",\"downloadUrl\":\"ftp://"
                                                       "h.invalid/a.exe\",\"url\":\"https://h.invalid/b.exe\"}}")
                                         << "发现新版本 1.6"
                                         << "1.6" << 0 << ""
                                         << ""
                                         << "" << false;
        // With no downloadUrl key the address comes from url, with the spaces around it trimmed.
        QTest::newRow("https downloadUrl")
            << QByteArray("{\"desktop\":{\"version\":\"1.6\",\"url\":\" https://h.invalid/b.exe \"}}")
            << "发现新版本 1.6"
            << "1.6" << 0 << ""
            << ""
            << "https://h.invalid/b.exe" << false;
        // An entry was found, so the message names the missing version and not a missing platform.
        // The title is not kept.
        QTest::newRow("no version") << QByteArray("{\"desktop\":{\"title\":\"T\"}}") << "升级清单缺少版本号"
                                    << "" << 0 << ""
                                    << ""
                                    << "" << false;
        // Valid JSON whose root is an array counts as a format error, not as an entry without a
        // version.
        QTest::newRow("not an object") << QByteArray("[1,2]") << "升级清单格式错误"
                                       << "" << 0 << ""
                                       << ""
                                       << "" << false;
    }

    void manifestTable()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, message);
        QFETCH(QString, version);
        QFETCH(int, code);
        QFETCH(QString, title);
        QFETCH(QString, notes);
        QFETCH(QString, downloadUrl);
        QFETCH(bool, force);

        m_peer->backend.setRoute("GET", ManifestPath, rawReply(manifest, 200, "application/json"));
        auto controller = makeController();
        QSignalSpy prompts(controller.get(), &UpdateController::updatePromptRequested);
        QSignalSpy notices(controller.get(), &UpdateController::updateNoticeRequested);
        controller->checkForUpdates(true);
        // Set before the call returns, so the user sees the check running before any reply has
        // arrived.
        QCOMPARE(controller->message(), QStringLiteral("正在检查更新"));
        QTRY_COMPARE_WITH_TIMEOUT(controller->checking(), false, 5000);
        QCOMPARE(controller->message(), message);
        // Derived from the expected text to spare a separate column; reworded offer messages have
        // to keep this beginning, or the rows will be judged as notices.
        const bool offered = message.startsWith(QStringLiteral("发现新版本"));
        QCOMPARE(controller->updateAvailable(), offered);
        // A finished manual check raises exactly one of the two signals: a prompt when there is an
        // offer, otherwise a notice.
        QCOMPARE(prompts.size(), offered ? 1 : 0);
        QCOMPARE(notices.size(), offered ? 0 : 1);
        QCOMPARE(controller->latestVersion(), version);
        QCOMPARE(controller->latestVersionCode(), code);
        QCOMPARE(controller->updateTitle(), title);
        QCOMPARE(controller->releaseNotes(), notes);
        QCOMPARE(controller->downloadUrl(), downloadUrl);
        QCOMPARE(controller->forceUpdate(), force);
        // value(0) yields a default-constructed record when no request came, so the header
        // comparison fails instead of reading past the end of the list.
        const RecordedRequest request = m_peer->backend.requestsTo(ManifestPath).value(0);
        QCOMPARE(request.header("User-Agent"), QByteArray("NorvalyCashier/1.5.4 (desktop)"));
    }

    void versionComparison_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        // Parts are compared as numbers. As text, "10" would sort before "9" and the result would
        // be reversed.
        QTest::newRow("1.5.10 vs 1.5.9") << "1.5.10"
                                         << "1.5.9" << 1;
        QTest::newRow("release 1.6 vs 1.5.4") << "release 1.6"
                                              << "1.5.4" << 1;
        // A missing part counts as zero, so the two are equal and 1.5 is not offered over 1.5.0.
        QTest::newRow("1.5 vs 1.5.0") << "1.5"
                                      << "1.5.0" << 0;
        QTest::newRow("1.5.4 vs 1.5.10") << "1.5.4"
                                         << "1.5.10" << -1;
    }

    void versionComparison()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(UpdateController::compareVersionStrings(a, b), expected);
        // One side has no code, given as 0, so the codes must not be compared: 0 against 154 would
        // say "older" for 1.5.10 against 1.5.9. The version texts decide instead.
        QCOMPARE(UpdateController::isNewerVersion(a, 0, b, 154), expected == 1);
    }

    // Four automatic failures arm exactly three retries, at the scaled 60/120/300 s.
    void automaticFailuresRetryThreeTimes()
    {
        m_peer->backend.setRoute("GET", ManifestPath, rawReply("down", 500));
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &UpdateController::updateNoticeRequested);
        QSignalSpy messages(controller.get(), &UpdateController::messageChanged);
        const QList<int> delays { 60, 120, 300 };
        controller->checkForUpdates(false);
        for (int i = 0; i < 3; ++i) {
            // The first pass sees the original check, the following two see the first and second
            // retry. The third retry is awaited after the loop, which makes four requests in
            // total.
            QTRY_COMPARE_WITH_TIMEOUT(m_peer->backend.requestsTo(ManifestPath).size(), i + 1, 5000);
            // The delay is armed only once the failed reply has been handled, which happens after
            // the backend has recorded the request, hence a wait of its own.
            QTRY_COMPARE_WITH_TIMEOUT(controller->pendingRetryDelay(), delays.at(i), 5000);
            QCOMPARE(controller->message(), QString());
            // Automatic calls wait for the pending retry.
            controller->checkForUpdates(false);
            // The automatic call just above started no check, so it neither replaces the pending
            // retry nor adds a request to the count.
            QCOMPARE(controller->checking(), false);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->backend.requestsTo(ManifestPath).size(), 4, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(controller->checking(), false, 5000);
        // -1 means that no retry is pending; the three delays are used up.
        QCOMPARE(controller->pendingRetryDelay(), -1);
        QTest::qWait(400); // longer than the last retry delay: nothing else is sent
        QCOMPARE(m_peer->backend.requestsTo(ManifestPath).size(), 4);
        QCOMPARE(notices.size(), 0);
        // Automatic failures are silent throughout: neither a notice nor a change of message in
        // four failed checks.
        QCOMPARE(messages.size(), 0);
    }

    void manualCheckCancelsPendingRetry()
    {
        m_peer->backend.setRoute("GET", ManifestPath, rawReply("down", 503));
        UpdateTimings timings = fastTimings();
        // Far longer than the test runs, so a retry cannot fire by itself and the second request
        // must come from the manual check.
        timings.retryDelaysMs = { 60000, 120000, 300000 };
        auto controller = makeController(timings);
        QSignalSpy notices(controller.get(), &UpdateController::updateNoticeRequested);
        controller->checkForUpdates(false);
        QTRY_COMPARE_WITH_TIMEOUT(controller->pendingRetryDelay(), 60000, 5000);
        QCOMPARE(notices.size(), 0);

        controller->checkForUpdates(true);
        // The pending retry is dropped during the call itself, not when the reply comes.
        QCOMPARE(controller->pendingRetryDelay(), -1);
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        // The notice carries its text as the signal's first argument, and message() holds the same
        // text.
        const QString text = notices.at(0).at(0).toString();
        QCOMPARE(text, QStringLiteral("检查更新失败：升级服务器暂时无法应答（503），请稍后重试"));
        QCOMPARE(controller->message(), text);
        QCOMPARE(controller->pendingRetryDelay(), -1); // a manual failure arms no retry
        // One request from the automatic check and one from the manual check.
        QCOMPARE(m_peer->backend.requestsTo(ManifestPath).size(), 2);
    }

    // Nothing answers at the address: the notice says so in words, without Qt's text or the address.
    void unreachableManifestToldInWords()
    {
        // Listening on a port chosen by the system and closing it again gives an address on this
        // machine where a connection is refused at once, so the test need not wait for a timeout.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        // The environment takes precedence over the setting, so the controller made next asks the
        // closed port and not the backend.
        qputenv("NORVALY_UPDATE_MANIFEST_URL",
            QStringLiteral("http://127.0.0.1:%1/update-manifest.json").arg(port).toLocal8Bit());
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &UpdateController::updateNoticeRequested);
        controller->checkForUpdates(true);
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("检查更新失败：网络连接异常，请检查网络后重试"));
    }

    void unusableManifestAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("manual");
        // Plain http is accepted for this machine, as the other tests use it, but not for another
        // host. The ftp row names this machine, so its scheme is the reason for refusal. The last
        // address has both https and a host, so a check of those two alone would let it through.
        const QList<std::pair<const char*, const char*>> addresses {
            { "plain http elsewhere", "http://example.invalid/update-manifest.json" },
            { "ftp", "ftp://127.0.0.1/update-manifest.json" },
            { "no host", "https:///update-manifest.json" },
            { "the build's placeholder", "https://update.norvaly.invalid/manifest.json" },
        };
        // Each address gives two rows, one manual and one automatic, so four addresses make eight
        // runs.
        for (const auto& [name, address] : addresses) {
            QTest::addRow("%s, manual", name) << QString::fromLatin1(address) << true;
            QTest::addRow("%s, automatic", name) << QString::fromLatin1(address) << false;
        }
    }

    // Nothing to ask: a manual check says so, an automatic one is silent and arms no retry, since no
    // retry could change a setting; the log says it once, as the setting it is, not as a warning.
    void unusableManifestAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, manual);
        qputenv("NORVALY_UPDATE_MANIFEST_URL", address.toLocal8Bit());
        auto controller = makeController();
        // The address is still reported as configured; it is judged when a check is asked for.
        QCOMPARE(controller->manifestUrl(), address);
        QSignalSpy notices(controller.get(), &UpdateController::updateNoticeRequested);
        // Created after the controller, so that the count below covers what the check logs.
        MessageCapture capture;
        controller->checkForUpdates(manual);
        const QString text = QStringLiteral("还没有配置升级清单地址");
        // Read straight after the call, without waiting: the refusal is decided before any network
        // work.
        QCOMPARE(notices.size(), manual ? 1 : 0);
        if (manual)
            QCOMPARE(notices.at(0).at(0).toString(), text);
        QCOMPARE(controller->message(), manual ? text : QString());
        QCOMPARE(controller->checking(), false);
        QCOMPARE(controller->pendingRetryDelay(), -1);
        // Gives a request sent by mistake time to show up in the backend's log.
        QTest::qWait(20);
        QCOMPARE(m_peer->backend.requests().size(), 0);
        const QList<MessageCapture::Line> lines = capture.lines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtInfoMsg);
        QCOMPARE(lines.first().text, QStringLiteral("Update manifest check skipped: message=") + text);
    }

    // A manifest that redirects off this machine over plain http is not followed.
    void manifestRedirectOffMachineRefused()
    {
        FakeReply redirect = rawReply("", 302);
        redirect.headers = { { "Location", "http://example.invalid/update-manifest.json" } };
        m_peer->backend.setRoute("GET", ManifestPath, redirect);
        auto controller = makeController();
        controller->checkForUpdates(true);
        QTRY_COMPARE_WITH_TIMEOUT(controller->checking(), false, 5000);
        // A refused redirect target gets the same message as an unusable configured address.
        QCOMPARE(controller->message(), QStringLiteral("还没有配置升级清单地址"));

        // A redirect that stays on this machine is followed.
        m_peer->backend.setJsonRoute("GET", QStringLiteral("/moved.json"), QJsonObject { { "version", "1.6" } });
        // The moved manifest has its version at the root, which is accepted as the entry when
        // there is no desktop key, hence 1.6 below.
        redirect.headers = { { "Location", url(QStringLiteral("/moved.json")).toUtf8() } };
        m_peer->backend.setRoute("GET", ManifestPath, redirect);
        controller->checkForUpdates(true);
        QTRY_COMPARE_WITH_TIMEOUT(controller->checking(), false, 5000);
        QCOMPARE(controller->message(), QStringLiteral("发现新版本 1.6"));
    }

    void ignoredVersion()
    {
        serveManifest(QJsonObject { { "versionCode", 155 }, { "version", "1.5.5" } });
        auto controller = makeController();
        QSignalSpy prompts(controller.get(), &UpdateController::updatePromptRequested);
        QSignalSpy notices(controller.get(), &UpdateController::updateNoticeRequested);
        checkAndExpectUpdate(*controller);
        controller->ignoreCurrentVersion();
        // The ignored version is stored under the platform's name, and the code is preferred to
        // the text: code:155, not 1.5.5.
        QCOMPARE(
            m_peer->settings->value(QStringLiteral("updates/ignored/desktop")).toString(), QStringLiteral("code:155"));
        QCOMPARE(controller->updateAvailable(), false);
        // Ignoring sets the message without raising a notice, as the count on the next line shows.
        QCOMPARE(controller->message(), QStringLiteral("已忽略当前版本"));
        QCOMPARE(notices.size(), 0);

        // Automatically the ignored version is passed over, silently.
        controller->checkForUpdates(false);
        QTRY_COMPARE_WITH_TIMEOUT(controller->checking(), false, 5000);
        QCOMPARE(controller->updateAvailable(), false);
        QCOMPARE(controller->message(), QString());
        // What the manifest announced is still recorded; only the offer and the prompt are held
        // back.
        QCOMPARE(controller->latestVersionCode(), 155);
        QCOMPARE(prompts.size(), 1);

        // Manually it is offered.
        checkAndExpectUpdate(*controller);
        QCOMPARE(prompts.size(), 2);

        // Forced, it is offered automatically too.
        serveManifest(QJsonObject { { "versionCode", 155 }, { "version", "1.5.5" }, { "force", true } });
        controller->checkForUpdates(false);
        QTRY_COMPARE_WITH_TIMEOUT(controller->checking(), false, 5000);
        QCOMPARE(controller->updateAvailable(), true);
        QCOMPARE(prompts.size(), 3);

        // A newer code is no longer the ignored one.
        serveManifest(QJsonObject { { "versionCode", 156 } });
        // Neither manual nor forced, so it is the difference between code:156 and the stored
        // code:155 that lets the offer through.
        controller->checkForUpdates(false);
        QTRY_COMPARE_WITH_TIMEOUT(controller->checking(), false, 5000);
        QCOMPARE(controller->updateAvailable(), true);
        // Covers the whole test: even the silent automatic check that passed the version over
        // raised no notice.
        QCOMPARE(notices.size(), 0);
    }

    void downloadVerifiesAndStartsInstaller()
    {
        // Large enough, at 3 MiB, to arrive in several pieces, so that progress changes more than
        // once on the way to 100.
        const QByteArray installer = installerBytes(3 * 1024 * 1024);
        const QString path = QStringLiteral("/files/NorvalyCashierPro-1.5.5.exe");
        // The digest is served in upper case to show that the comparison with the computed one
        // ignores case.
        serveRelease(QStringLiteral("1.5.5"), path, installer, sha256Hex(installer).toUpper());
        auto controller = makeController();
        checkAndExpectUpdate(*controller);
        QSignalSpy progress(controller.get(), &UpdateController::downloadProgressChanged);
        QSignalSpy paths(controller.get(), &UpdateController::downloadedFilePathChanged);

        // True means that the download has begun. Verification and the installer start follow
        // later from the event loop, so their outcome is read from the state after the launch
        // below.
        QVERIFY(controller->openDownload());
        QCOMPARE(controller->downloading(), true);
        QCOMPARE(controller->message(), QStringLiteral("正在下载升级包 0%"));
        QVERIFY(controller->openDownload()); // while running it only reports
        QCOMPARE(controller->message(), QStringLiteral("正在下载升级包 0%"));
        // The launch comes last, after the file has been verified and given its final name, so
        // once it is recorded the path, progress and folder contents can be read.
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher->calls.size(), 1, 10000);

        const QString target = QDir(UpdateController::downloadFolder()).filePath("NorvalyCashierPro-1.5.5.exe");
        QCOMPARE(controller->downloadedFilePath(), QFileInfo(target).absoluteFilePath());
        QCOMPARE(paths.size(), 1);
        QVERIFY(progress.size() >= 2);
        QCOMPARE(controller->downloadProgress(), 100);
        QCOMPARE(controller->downloadProgressText(), QStringLiteral("100%"));
        QCOMPARE(readFileBytes(target), installer);
        // Exactly one file: the partial file used during the transfer must not remain beside the
        // finished one.
        QCOMPARE(filesIn(UpdateController::downloadFolder()), QStringList { "NorvalyCashierPro-1.5.5.exe" });

        const FakeInstallerLauncher::Call call = m_launcher->calls.at(0);
        QCOMPARE(call.filePath, QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()));
        // The installer is told the process id and the program path of the running application.
        // The order and spelling of these arguments are a contract with the installer.
        QCOMPARE(call.arguments,
            QStringList({ "--old-pid", QString::number(QCoreApplication::applicationPid()), "--old-exe",
                QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) }));
        QCOMPARE(call.workingDirectory, QDir::toNativeSeparators(QFileInfo(target).absolutePath()));
        QCOMPARE(controller->message(), QStringLiteral("下载完成，已启动升级安装程序"));

        const RecordedRequest request = m_peer->backend.requestsTo(path).value(0);
        QCOMPARE(request.header("User-Agent"), QByteArray("NorvalyCashier/1.5.4 (desktop; updater)"));

        // Again: the same installer starts without a second download.
        QVERIFY(controller->openDownload());
        // No waiting is needed here: with a verified file at hand the launch happens inside the
        // call.
        QCOMPARE(m_launcher->calls.size(), 2);
        QCOMPARE(m_peer->backend.requestsTo(path).size(), 1);

        // Replaced on disk by something that is not an installer: refused and deleted.
        QVERIFY(writeFile(target, "<html></html>"));
        // The file is examined before each launch, not just after the download, so a change on
        // disk in between is noticed.
        QVERIFY(!controller->openDownload());
        QCOMPARE(controller->message(), QStringLiteral("升级包不是有效的电脑安装包，请重新下载"));
        QCOMPARE(controller->downloadedFilePath(), QString());
        QVERIFY(!QFile::exists(target));
        QCOMPARE(m_launcher->calls.size(), 2);
    }

    // This system's own layer cannot start a Windows installer and says so.
    void platformLauncherIsUnavailable()
    {
        const QByteArray installer = installerBytes(4096);
        serveRelease(QStringLiteral("1.6"), QStringLiteral("/setup.exe"), installer);
        // Built without a launcher argument, so the controller uses the platform's own one instead
        // of the fake.
        UpdateController controller(m_peer->settings.get());
        checkAndExpectUpdate(controller);
        QVERIFY(controller.openDownload());
        // The download itself succeeds; the failed start is reported afterwards through the
        // message.
        QTRY_COMPARE_WITH_TIMEOUT(controller.message(), QStringLiteral("无法启动升级安装程序"), 5000);
        // A start that fails does not cost the user the verified file, unlike a failed
        // verification.
        QVERIFY(QFile::exists(controller.downloadedFilePath()));
    }

    void refusedDownloads_data()
    {
        QTest::addColumn<FakeReply>("served");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");

        const QByteArray good = installerBytes(5000, 'g');
        // The digest given is that of the HTML itself, so the digest check would pass and the
        // refusal must come from the check that the content is an installer.
        QTest::newRow("html with 200") << rawReply("<html>login</html>", 200, "text/html")
                                       << sha256Hex("<html>login</html>")
                                       << "下载升级包失败：服务器返回的不是电脑安装包" << 1;
        // Both are installers of 5000 bytes that differ only in their filling, so neither size nor
        // format can explain the refusal.
        QTest::newRow("digest mismatch") << rawReply(installerBytes(5000, 'e')) << sha256Hex(good)
                                         << "下载升级包失败：文件校验不通过" << 1;
        // Without a digest the result could never be verified, so the refusal comes before any
        // request: the expected count is 0.
        QTest::newRow("no digest: nothing downloaded") << rawReply(good) << ""
                                                       << "下载升级包失败：文件校验不通过" << 0;
        QTest::newRow("empty body") << rawReply("") << sha256Hex(good) << "下载升级包失败：文件为空" << 1;
        FakeReply offMachine = rawReply("", 302);
        offMachine.headers = { { "Location", "http://example.invalid/setup.exe" } };
        // The first request is made and answered with the redirect; the target is then refused
        // like an unusable address in the manifest.
        QTest::newRow("redirect off the machine") << offMachine << sha256Hex(good) << "升级包下载地址无效" << 1;
        // The message goes on with a detail that is not fixed here. Ending the expected text in a
        // full-width colon tells the test to compare just the beginning.
        QTest::newRow("http 404") << rawReply("missing", 404) << sha256Hex(good) << "下载升级包失败：" << 1;
    }

    void refusedDownloads()
    {
        QFETCH(FakeReply, served);
        QFETCH(QString, digest);
        QFETCH(QString, message);
        QFETCH(int, requests);

        const QString path = QStringLiteral("/files/setup.exe");
        serveRelease(QStringLiteral("1.6"), path, QByteArray(), digest);
        // Replaces the empty installer that serveRelease() put on this path. The row's digest is
        // never null, so it was served unchanged.
        m_peer->backend.setRoute("GET", path, served);
        auto controller = makeController();
        checkAndExpectUpdate(*controller);
        // The return value is left unchecked, because some rows fail before a transfer starts and
        // others after it.
        controller->openDownload();
        QTRY_COMPARE_WITH_TIMEOUT(controller->downloading(), false, 5000);
        // 0xff1a is the full-width colon. Such a row needs the given beginning and at least one
        // more character after it, so a message without a detail fails.
        if (message.endsWith(QChar(0xff1a)))
            QVERIFY2(controller->message().startsWith(message) && controller->message().size() > message.size(),
                qPrintable(controller->message()));
        else
            QCOMPARE(controller->message(), message);
        QCOMPARE(controller->downloadProgress(), 0);
        QCOMPARE(controller->downloadedFilePath(), QString());
        QCOMPARE(filesIn(UpdateController::downloadFolder()), QStringList());
        // Tells a refusal before the transfer (0) from one after it (1), and shows that a failed
        // download is not repeated by itself.
        QCOMPARE(m_peer->backend.requestsTo(path).size(), requests);
        QCOMPARE(m_launcher->calls.size(), 0);
    }

    void downloadFileNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // The query is not part of the name, and "download" says nothing about the file, so the
        // default name is used.
        QTest::newRow("download") << "https://h.invalid/release/download?id=7"
                                  << "NorvalyCashierPro-Setup.exe";
        // The list of meaningless names is matched without regard to case.
        QTest::newRow("attach_files") << "https://h.invalid/ATTACH_FILES"
                                      << "NorvalyCashierPro-Setup.exe";
        QTest::newRow("no name") << "https://h.invalid/"
                                 << "NorvalyCashierPro-Setup.exe";
        // The ending .exe is appended, not exchanged, when the name does not already have it.
        QTest::newRow("msi") << "https://h.invalid/setup.msi"
                             << "setup.msi.exe";
        // A colon is not allowed in Windows file names and becomes an underscore.
        QTest::newRow("colon") << "https://h.invalid/a:b.exe"
                               << "a_b.exe";
        // The encoded slashes are decoded first and the part after the last one is taken, so
        // ..%2F..%2Fevil.exe gives evil.exe and the file cannot be saved outside the download
        // folder.
        QTest::newRow("encoded slashes") << "https://h.invalid/x/..%2F..%2Fevil.exe"
                                         << "evil.exe";
        // A decoded backslash is replaced, not treated as a separator: ..\evil.EXE becomes the
        // single name .._evil.EXE. The ending counts as present in upper case, so no second one is
        // added.
        QTest::newRow("encoded backslashes") << "https://h.invalid/x/..%5Cevil.EXE"
                                             << ".._evil.EXE";
    }

    void downloadFileNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(UpdateController::updateDownloadFileName(QUrl(url)), expected);
    }

    // The names above, as saved by a real download.
    void downloadSavesUnderSanitisedName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("download") << "/release/download"
                                  << "NorvalyCashierPro-Setup.exe";
        QTest::newRow("msi") << "/setup.msi"
                             << "setup.msi.exe";
        QTest::newRow("colon") << "/a:b.exe"
                               << "a_b.exe";
    }

    void downloadSavesUnderSanitisedName()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const QByteArray installer = installerBytes(2048);
        serveRelease(QStringLiteral("1.6"), path, installer);
        auto controller = makeController();
        checkAndExpectUpdate(*controller);
        QVERIFY(controller->openDownload());
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher->calls.size(), 1, 5000);
        // The exact list shows both the cleaned name and that nothing else was left in the folder.
        QCOMPARE(filesIn(UpdateController::downloadFolder()), QStringList { expected });
    }

    void unusableDownloadAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("plain http elsewhere") << "http://example.invalid/setup.exe";
        QTest::newRow("market") << "market://details?id=x";
        QTest::newRow("none") << "";
    }

    void unusableDownloadAddress()
    {
        QFETCH(QString, address);
        // The digest is well formed, so the address is the only thing that can stop the download.
        serveManifest(QJsonObject {
            { "version", "1.6" }, { "downloadUrl", address }, { "sha256", sha256Hex(installerBytes(10)) } });
        auto controller = makeController();
        // An unusable address does not hold back the offer; it matters only when the user asks for
        // the download.
        checkAndExpectUpdate(*controller);
        QVERIFY(!controller->openDownload());
        QCOMPARE(controller->message(), QStringLiteral("升级包下载地址无效"));
        QCOMPARE(controller->downloading(), false);
        QTest::qWait(20);
        QCOMPARE(m_peer->backend.requests().size(), 1); // the manifest only
    }

    // A server that sends its headers and then nothing: four silent stall checks stop it.
    void silentServerStalls()
    {
        SilentHttpServer server(1 << 20);
        QVERIFY(server.start());
        serveManifest(QJsonObject { { "version", "1.6" }, { "downloadUrl", server.url("/setup.exe").toString() },
            { "sha256", sha256Hex(installerBytes(10)) } });
        // The 40 ms check makes four silent checks take about 160 ms. That is well below the 10 s
        // transfer timeout, so it is the stall watch that ends the transfer.
        auto controller = makeController([] {
            UpdateTimings timings = fastTimings();
            timings.stallCheckMs = 40;
            return timings;
        }());
        checkAndExpectUpdate(*controller);
        QVERIFY(controller->openDownload());
        QTRY_COMPARE_WITH_TIMEOUT(server.answeredCount(), 1, 5000);
        // Some data arrives before the silence, so a transfer that has already begun can stall
        // too, not just one that never started.
        server.send(installerBytes(1000));
        QTRY_COMPARE_WITH_TIMEOUT(controller->downloading(), false, 5000);
        QCOMPARE(controller->message(), QStringLiteral("下载升级包长时间没有收到数据，已停止，请重新下载"));
        QCOMPARE(controller->downloadProgress(), 0);
        QCOMPARE(filesIn(UpdateController::downloadFolder()), QStringList());
        QCOMPARE(m_launcher->calls.size(), 0);
    }

    void cancelLeavesNothing()
    {
        SilentHttpServer server(1 << 20);
        QVERIFY(server.start());
        serveManifest(QJsonObject { { "version", "1.6" }, { "downloadUrl", server.url("/setup.exe").toString() },
            { "sha256", sha256Hex(installerBytes(10)) } });
        UpdateTimings timings = fastTimings();
        // Four checks of 60 s each cannot pass during the test, so the transfer ends through the
        // cancel alone.
        timings.stallCheckMs = 60000;
        auto controller = makeController(timings);
        checkAndExpectUpdate(*controller);
        QVERIFY(controller->openDownload());
        QTRY_COMPARE_WITH_TIMEOUT(server.answeredCount(), 1, 5000);
        // Qt reports progress at most every 100 ms, so keep data coming until it does.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Runs again on each poll, so data keeps flowing until the controller reports
                // progress above zero.
                server.send(installerBytes(20000));
                return controller->downloadProgress() > 0;
            },
            5000));
        // Until it is complete and verified, the download carries the extra ending .part, so an
        // unfinished file cannot be mistaken for an installer.
        QCOMPARE(filesIn(UpdateController::downloadFolder()), QStringList { "setup.exe.part" });

        // Created after the progress messages, so that the count of 1 below belongs to the cancel.
        QSignalSpy messages(controller.get(), &UpdateController::messageChanged);
        controller->cancelDownload();
        QCOMPARE(controller->message(), QStringLiteral("已取消下载，可以重新下载"));
        QCOMPARE(controller->downloading(), false);
        QCOMPARE(controller->downloadProgressText(), QString());
        // Late data must not bring the deleted partial file back.
        server.send(installerBytes(1000));
        QTest::qWait(50); // the aborted transfer settles without touching the message
        QCOMPARE(messages.size(), 1);
        QCOMPARE(controller->message(), QStringLiteral("已取消下载，可以重新下载"));
        QCOMPARE(filesIn(UpdateController::downloadFolder()), QStringList());
    }

    // A full disk (here: a file size limit) stops the transfer with the write message.
    void writeFailureKeepsItsMessage()
    {
        const QByteArray installer = installerBytes(2 * 1024 * 1024);
        serveRelease(QStringLiteral("1.6"), QStringLiteral("/big.exe"), installer);
        auto controller = makeController();
        checkAndExpectUpdate(*controller);

        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // The default action of SIGXFSZ ends the process. Ignored, the write past the limit fails
        // with an error instead, which is what the controller has to handle.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // The 2 MiB installer exceeds 256 KiB, so a write fails partway through. Only the soft
        // limit is lowered; the hard limit stays, so the process may raise it again afterwards.
        limited.rlim_cur = 256 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        QVERIFY(controller->openDownload());
        // The result is kept and checked later, because a failed check returns at once and would
        // skip restoring the limit and the signal handler.
        const bool settled = QTest::qWaitFor([&] { return !controller->downloading(); }, 5000);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(settled);

        // The message must name the failed write, not the aborted transfer that follows from it.
        QCOMPARE(controller->message(), QStringLiteral("写入升级包失败，请检查磁盘空间后重试"));
        QCOMPARE(controller->downloadProgress(), 0);
        QCOMPARE(filesIn(UpdateController::downloadFolder()), QStringList());
        QCOMPARE(m_launcher->calls.size(), 0);
    }

    // After a newer manifest the installer of the older one is neither started nor
    // refused: the new one is downloaded.
    void newerManifestForgetsOldInstaller()
    {
        // Same size as the second installer but other contents, so a mix-up shows in the byte
        // comparison further down.
        const QByteArray first = installerBytes(4096, 'a');
        serveRelease(QStringLiteral("1.5.5"), QStringLiteral("/a/setup-1.5.5.exe"), first);
        auto controller = makeController();
        checkAndExpectUpdate(*controller);
        QVERIFY(controller->openDownload());
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher->calls.size(), 1, 5000);
        const QString firstPath = controller->downloadedFilePath();
        QVERIFY(!firstPath.isEmpty());

        // The same entry again keeps it.
        checkAndExpectUpdate(*controller);
        QCOMPARE(controller->downloadedFilePath(), firstPath);

        const QByteArray second = installerBytes(4096, 'b');
        serveRelease(QStringLiteral("1.5.6"), QStringLiteral("/a/setup-1.5.6.exe"), second);
        checkAndExpectUpdate(*controller);
        // The old path is forgotten as soon as the newer manifest is read, not when the download
        // is asked for.
        QCOMPARE(controller->downloadedFilePath(), QString());
        QVERIFY(controller->openDownload());
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher->calls.size(), 2, 5000);
        QCOMPARE(m_peer->backend.requestsTo(QStringLiteral("/a/setup-1.5.6.exe")).size(), 1);
        QCOMPARE(readFileBytes(controller->downloadedFilePath()), second);
        QCOMPARE(controller->message(), QStringLiteral("下载完成，已启动升级安装程序"));

        // Same version label, another address: fetched anew as well.
        serveManifest(QJsonObject {
            { "version", "1.5.6" }, { "downloadUrl", url("/b/setup-1.5.6.exe") }, { "sha256", sha256Hex(second) } });
        // Version, digest and file name all match the file already on disk; only the address
        // differs, and that is enough to count as another installer.
        m_peer->backend.setRoute("GET", QStringLiteral("/b/setup-1.5.6.exe"), rawReply(second));
        checkAndExpectUpdate(*controller);
        QCOMPARE(controller->downloadedFilePath(), QString());
        QVERIFY(controller->openDownload());
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher->calls.size(), 3, 5000);
        QCOMPARE(m_peer->backend.requestsTo(QStringLiteral("/b/setup-1.5.6.exe")).size(), 1);
    }

    // A forced update starts its download by itself.
    void forcedUpdateDownloadsAtOnce()
    {
        const QByteArray installer = installerBytes(4096);
        // The word yes forces just as the JSON value true does in ignoredVersion().
        serveManifest(QJsonObject { { "version", "1.6" }, { "force", "yes" }, { "downloadUrl", url("/f.exe") },
            { "sha256", sha256Hex(installer) } });
        m_peer->backend.setRoute("GET", QStringLiteral("/f.exe"), rawReply(installer));
        auto controller = makeController();
        controller->checkForUpdates(false);
        // The test never calls openDownload(), so a recorded launch proves that the check led to
        // the download and the start by itself, even though it was automatic.
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher->calls.size(), 1, 5000);
        QCOMPARE(controller->forceUpdate(), true);
    }
};

// Runs with a QCoreApplication: the network, timers and signals need its event loop, but no window
// system is required.
QTEST_GUILESS_MAIN(tst_UpdateController)
#include "tst_UpdateController.moc"
