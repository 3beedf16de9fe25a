/*
 * Runs the voice package controller against a local fake backend, from manifest lookup through
 * download and digest check to the installer launch. A typical test sets the manifest and package
 * routes, creates a controller, starts an install and waits for the user notice, because replies
 * arrive through the event loop. Results are then read from notices, messages, recorded requests,
 * the fake launcher and the files on disk. The peer that owns the backend and settings is rebuilt
 * for each data row, and the controller holds a plain pointer to those settings, so it has to be
 * destroyed before the peer.
 */
#include "BuildConfig.h"
#include "FakeBackend.h"
#include "FakeInstallerLauncher.h"
#include "ManifestPeer.h"
#include "TestFolders.h"
#include "speech/VoicePackageController.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

// Lets a FakeReply travel through a QVariant, which the data columns and QFETCH need. The macro
// has to stand outside the anonymous namespace because it specializes a Qt template.
Q_DECLARE_METATYPE(FakeReply)

namespace {

const QString ManifestPath = ManifestPeer::manifestPath;
const QString SapiTitle = QStringLiteral("SAPI5语音资源包");
const QString OfflineTitle = QStringLiteral("本地离线语音资源包");
// The final notice after the launcher reports a start. The texts differ in their advice: the SAPI5
// one asks for a refresh of the voice list, the offline one announces a restart of the main
// program.
const QString SapiStarted = QStringLiteral("已启动SAPI5语音资源包安装程序，安装完成后请刷新语音列表");
const QString OfflineStarted = QStringLiteral("已启动本地离线语音资源安装程序，安装完成后会重启主程序");

// Answers with exactly these bytes under a generic binary type. The manifest tests send their JSON
// this way too, so the controller must not depend on a JSON content type.
FakeReply rawReply(const QByteArray& body, int status = 200, int delayMs = 0)
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = "application/octet-stream";
    reply.delayMs = delayMs;
    return reply;
}

// Every file below a folder, relative to it, symlinks included.
QStringList filesBelow(const QString& root)
{
    QStringList files;
    // System makes dangling links show up and Hidden covers dot files, so leftovers of either sort
    // are listed. Folders themselves are not, and a missing root gives an empty list just like an
    // empty one.
    QDirIterator it(
        root, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order, and callers compare whole lists.
    files.sort();
    return files;
}

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name plus
// _data, which fills its rows. initTestCase, init and cleanup are called by the framework and are
// not tests.
class tst_VoicePackageController : public QObject {
    Q_OBJECT

private:
    // Holds the backend, settings and folders of the current row; empty between cleanup() and the
    // next init().
    std::unique_ptr<ManifestPeer> m_peer;
    // Valid only while the controller from the latest makeController() call lives, so read launch
    // results before that controller goes away.
    FakeInstallerLauncher* m_launcher = nullptr; // owned by the controller

    std::unique_ptr<VoicePackageController> makeController()
    {
        auto launcher = std::make_unique<FakeInstallerLauncher>();
        // The raw pointer has to be taken before the move below, which leaves the local unique_ptr
        // empty.
        m_launcher = launcher.get();
        return std::make_unique<VoicePackageController>(m_peer->settings.get(), std::move(launcher));
    }

    QString url(const QString& path) const { return m_peer->url(path); }

    // Tests call this again after servePackage() to put another manifest, often a delayed one, in
    // place of the first.
    void serveManifest(const QJsonObject& manifest, int delayMs = 0)
    {
        m_peer->backend.setJsonRoute("GET", ManifestPath, manifest, 200, delayMs);
    }

    // A manifest whose kind entry points at the given download path with the payload's digest.
    void servePackage(int kind, const QString& downloadPath, const QByteArray& payload, int delayMs = 0,
        const QJsonObject& extra = {})
    {
        QJsonObject entry { { "title", "Voice" }, { "version", "2.0" }, { "downloadUrl", url(downloadPath) },
            { "sha256", sha256Hex(payload) } };
        // Extra fields go in last and replace a default of the same name. Passing an empty sha256,
        // for example, overwrites the computed digest instead of adding a second one.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            entry.insert(it.key(), it.value());
        // Only the requested kind gets an entry, so a lookup for the other kind finds no address
        // in this manifest.
        const QString key
            = kind == VoicePackageKind::OfflineVoice ? QStringLiteral("offlineVoice") : QStringLiteral("sapi5");
        serveManifest(QJsonObject { { "voicePackages", QJsonObject { { key, entry } } } });
        // The delay holds back the download alone; the manifest set above answers at once.
        m_peer->backend.setRoute("GET", downloadPath, rawReply(payload, 200, delayMs));
    }

    // True does not mean installed: it also comes back when the request only starts a fetch, joins
    // one or ends in an address notice. The tests see false when an already downloaded file is
    // refused or its launch does not succeed.
    static bool install(VoicePackageController& controller, int kind)
    {
        return kind == VoicePackageKind::OfflineVoice ? controller.installOfflineVoicePackage()
                                                      : controller.installSapi5Package();
    }

    // Looked up anew on each call, since the folder lies below the data home of the current peer.
    static QString downloadFolder() { return VoicePackageController::voicePackageDownloadDirectory(); }

private slots:
    void initTestCase() { ManifestPeer::useStationIdentity(); }

    // Called before each data row, not just once per function. If the check fails, the body of
    // that test is not run.
    void init()
    {
        m_peer = std::make_unique<ManifestPeer>();
        QVERIFY(m_peer->isValid());
    }

    // The controller is a local of the test function and is gone by now, so its settings pointer
    // is no longer in use.
    void cleanup() { m_peer.reset(); }

    void manifestAddress_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");

        // Taken from the build configuration, so the rows keep matching when the built-in address
        // changes.
        const QString builtIn = QString::fromUtf8(BuildConfig::updateManifestUrl);
        // The environment wins over the setting, and the spaces around its value are trimmed.
        QTest::newRow("environment first") << " https://env.example.invalid/m.json "
                                           << "https://settings.example.invalid/m.json"
                                           << "https://env.example.invalid/m.json";
        // A variable holding only spaces counts as not set, so the lookup moves on to the setting.
        QTest::newRow("blank environment, settings") << "   "
                                                     << " https://settings.example.invalid/m.json"
                                                     << "https://settings.example.invalid/m.json";
        QTest::newRow("blank setting, built-in") << QString() << "   " << builtIn;
        QTest::newRow("nothing set, built-in") << QString() << QString() << builtIn;
    }

    void manifestAddress()
    {
        QFETCH(QString, environment);
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        // Null means leave the source unset, while blank is really stored. QString() and "   "
        // thus reach the built-in address along different paths, which is why this asks isNull()
        // and not isEmpty().
        if (!environment.isNull())
            qputenv("NORVALY_UPDATE_MANIFEST_URL", environment.toLocal8Bit());
        if (setting.isNull())
            m_peer->settings->remove(QStringLiteral("updates/manifestUrl"));
        else
            m_peer->settings->setValue(QStringLiteral("updates/manifestUrl"), setting);
        auto controller = makeController();
        QCOMPARE(controller->manifestUrl(), expected);
        // Covers the built-in address as well: names under the reserved .invalid domain never
        // resolve, so a stray request from a test build reaches no real host.
        QVERIFY(expected.contains(QLatin1String(".invalid")));
        // Nothing is fetched at construction.
        QTest::qWait(20);
        // The wait above lets the event loop deliver a request that was merely queued; without it
        // a count of zero would show little.
        QCOMPARE(m_peer->backend.requests().size(), 0);
        QCOMPARE(controller->checking(), false);
    }

    void invalidManifestAddressSendsNothing()
    {
        m_peer->settings->setValue(
            QStringLiteral("updates/manifestUrl"), QStringLiteral("ftp://files.example.invalid/m.json"));
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        controller->refreshSapi5PackageInfo();
        QVERIFY(controller->installOfflineVoicePackage());
        // One notice comes from the refresh and one from the install. Both are raised inside the
        // calls, as no event loop has run yet.
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("语音资源包清单地址无效"));
        QCOMPARE(controller->message(), QStringLiteral("语音资源包清单地址无效"));
        QCOMPARE(controller->checking(), false);
        QTest::qWait(20);
        QCOMPARE(m_peer->backend.requests().size(), 0);
    }

    // The build's placeholder address: nothing is configured, so nothing is asked. The pane's own
    // lookup on opening stays silent; an install the cashier asks for says why nothing comes.
    void placeholderManifestAddressAsksNothing()
    {
        m_peer->settings->setValue(
            QStringLiteral("updates/manifestUrl"), QStringLiteral("https://update.norvaly.invalid/manifest.json"));
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        controller->refreshSapi5PackageInfo();
        controller->refreshOfflineVoicePackageInfo();
        // The ftp address is announced even for a refresh, whereas the placeholder leaves notices,
        // message and checking state untouched until an install is requested.
        QCOMPARE(notices.size(), 0);
        QCOMPARE(controller->message(), QString());
        QCOMPARE(controller->checking(), false);

        QVERIFY(controller->installSapi5Package());
        QCOMPARE(notices.size(), 1);
        // The install still returns true here, so the notice is the caller's only sign that
        // nothing will follow.
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("还没有配置语音资源包地址"));
        QTest::qWait(20);
        QCOMPARE(m_peer->backend.requests().size(), 0);
    }

    void manifestEntries_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected"); // title, version, url, sha256, file name
        QTest::addColumn<QString>("message");

        // The digit at the end of these names is the kind number used in the rows, 0 for SAPI5 and
        // 1 for offline. A row expects "got" when a download address survives and "none"
        // otherwise.
        const QString got0 = QStringLiteral("已获取SAPI5语音资源包信息");
        const QString got1 = QStringLiteral("已获取本地离线语音资源包信息");
        const QString none0 = QStringLiteral("清单里没有配置SAPI5语音资源包下载地址");
        const QString none1 = QStringLiteral("清单里没有配置本地离线语音资源包下载地址");

        // Title and address are trimmed and the digest is lowercased, so "ABCDEF01" is stored as
        // "abcdef01".
        QTest::newRow("first keys") << QByteArray(
            "{\"voicePackages\":{\"sapi5\":{\"title\":\" Voices \",\"version\":\"1.2\","
            "\"downloadUrl\":\" https://cdn.example.invalid/v.exe \",\"sha256\":\"ABCDEF01\","
            "\"fileName\":\"voices.exe\"}}}")
                                    << 0
                                    << QStringList { "Voices", "1.2", "https://cdn.example.invalid/v.exe", "abcdef01",
                                           "voices.exe" }
                                    << got0;
        // Each field has fallback keys. The digest keeps its hex digits only: "12 34:ab-CD" loses
        // the space, colon and dash and becomes "1234abcd".
        QTest::newRow("second keys") << QByteArray(
            "{\"voicePackages\":{\"sapi5\":{\"name\":\"N\",\"versionName\":\"v3\","
            "\"url\":\"https://cdn.example.invalid/a\",\"sha256sum\":\"12 34:ab-CD\",\"filename\":\"f\"}}}")
                                     << 0 << QStringList { "N", "v3", "https://cdn.example.invalid/a", "1234abcd", "f" }
                                     << got0;
        // An installer travels over plain http only from this machine itself.
        QTest::newRow("plain http elsewhere")
            << QByteArray("{\"voicePackages\":{\"sapi5\":{\"url\":\"http://cdn.example.invalid/a\"}}}") << 0
            << QStringList { "", "", "", "", "" } << none0;
        QTest::newRow("plain http to loopback")
            << QByteArray("{\"voicePackages\":{\"sapi5\":{\"url\":\"http://localhost:8080/a\"}}}") << 0
            << QStringList { "", "", "http://localhost:8080/a", "", "" } << got0;
        // The "sha256:" prefix is not recognized as such. Dropping the non-hex characters removes
        // s, h and the colon but keeps a, 2, 5 and 6, so "sha256:FF" ends up as "a256ff".
        QTest::newRow("third keys") << QByteArray(
            "{\"voicePackages\":{\"sapi5\":{\"label\":\"L\",\"installerUrl\":\"https://h.invalid/i\","
            "\"hash\":\"sha256:FF\",\"nameOnDisk\":\"d.exe\"}}}")
                                    << 0 << QStringList { "L", "", "https://h.invalid/i", "a256ff", "d.exe" } << got0;
        // A key that is present but blank does not end the search: title gives way to name, and
        // the empty downloadUrl to url.
        QTest::newRow("blank values move on")
            << QByteArray("{\"voicePackages\":{\"sapi5\":{\"title\":\"  \",\"name\":\"Second\",\"downloadUrl\":\"\","
                          "\"url\":\"https://h.invalid/u\"}}}")
            << 0 << QStringList { "Second", "", "https://h.invalid/u", "", "" } << got0;
        // A JSON number is accepted for the version and turned into text, 12 into "12".
        QTest::newRow("whole number version")
            << QByteArray("{\"voicePackages\":{\"sapi5\":{\"version\":12,\"url\":\"https://h.invalid/u\"}}}") << 0
            << QStringList { "", "12", "https://h.invalid/u", "", "" } << got0;
        // Numbers are read as integers, and one with a fraction yields 0 instead of being rounded
        // to 1 or 2.
        QTest::newRow("fraction version reads 0")
            << QByteArray("{\"voicePackages\":{\"sapi5\":{\"version\":1.5,\"url\":\"https://h.invalid/u\"}}}") << 0
            << QStringList { "", "0", "https://h.invalid/u", "", "" } << got0;
        // An entry has to be an object. The plain string is passed over, though it looks like a
        // usable address, and the search goes on under resources.
        QTest::newRow("string under voicePackages, resources.sapi5")
            << QByteArray("{\"voicePackages\":{\"sapi5\":\"https://h.invalid/ignored\"},"
                          "\"resources\":{\"sapi5\":{\"url\":\"https://h.invalid/r\"}}}")
            << 0 << QStringList { "", "", "https://h.invalid/r", "", "" } << got0;
        // Both entries are usable, so the result shows the controller's own search order, not the
        // order in the document.
        QTest::newRow("resources.sapi5VoicePackage before resources.sapi5")
            << QByteArray("{\"resources\":{\"sapi5\":{\"url\":\"https://h.invalid/late\"},"
                          "\"sapi5VoicePackage\":{\"url\":\"https://h.invalid/early\"}}}")
            << 0 << QStringList { "", "", "https://h.invalid/early", "", "" } << got0;
        QTest::newRow("voicePackages before resources")
            << QByteArray("{\"resources\":{\"sapi5\":{\"url\":\"https://h.invalid/r\"}},"
                          "\"voicePackages\":{\"sapi5\":{\"url\":\"https://h.invalid/v\"}}}")
            << 0 << QStringList { "", "", "https://h.invalid/v", "", "" } << got0;
        // An array is passed over in the same way as a string, and the next offline key is tried.
        QTest::newRow("offline: sherpaOnnx after non-object offlineVoice")
            << QByteArray("{\"voicePackages\":{\"offlineVoice\":[1],\"sherpaOnnx\":{\"url\":\"https://h.invalid/s\"}}}")
            << 1 << QStringList { "", "", "https://h.invalid/s", "", "" } << got1;
        QTest::newRow("offline: sherpaOnnxVoice before sherpaOnnx")
            << QByteArray("{\"voicePackages\":{\"sherpaOnnx\":{\"url\":\"https://h.invalid/2\"},"
                          "\"sherpaOnnxVoice\":{\"url\":\"https://h.invalid/1\"}}}")
            << 1 << QStringList { "", "", "https://h.invalid/1", "", "" } << got1;
        // Two steps in one row: the text under offlineVoicePackage is skipped, then
        // sherpaOnnxVoicePackage is found ahead of sherpaOnnx.
        QTest::newRow("offline: resources order")
            << QByteArray("{\"resources\":{\"sherpaOnnx\":{\"url\":\"https://h.invalid/4\"},"
                          "\"sherpaOnnxVoicePackage\":{\"url\":\"https://h.invalid/2\"},"
                          "\"offlineVoicePackage\":\"text\"}}")
            << 1 << QStringList { "", "", "https://h.invalid/2", "", "" } << got1;
        QTest::newRow("offline entry not read for sapi5")
            << QByteArray("{\"voicePackages\":{\"offlineVoice\":{\"url\":\"https://h.invalid/o\"}}}") << 0
            << QStringList { "", "", "", "", "" } << none0;
        // Only the address is dropped; the title stays. The info signal is therefore expected once
        // although the message says no address is configured.
        QTest::newRow("other scheme stored empty")
            << QByteArray("{\"voicePackages\":{\"offlineVoice\":{\"title\":\"T\",\"url\":\"ftp://h.invalid/o.exe\"}}}")
            << 1 << QStringList { "T", "", "", "", "" } << none1;
        QTest::newRow("javascript url stored empty")
            << QByteArray("{\"voicePackages\":{\"sapi5\":{\"url\":\"javascript:alert(1)\"}}}") << 0
            << QStringList { "", "", "", "", "" } << none0;
        QTest::newRow("no section") << QByteArray("{\"version\":\"1.5.9\"}") << 0 << QStringList { "", "", "", "", "" }
                                    << none0;
    }

    // Refreshes one kind from the row's manifest and checks the stored fields, the properties, the
    // signals and the texts, then repeats the refresh to see that an unchanged answer stays quiet.
    void manifestEntries()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        QFETCH(QString, message);

        m_peer->backend.setRoute("GET", ManifestPath, rawReply(manifest));
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        QSignalSpy checking(controller.get(), &VoicePackageController::checkingChanged);
        QSignalSpy sapiInfo(controller.get(), &VoicePackageController::sapi5PackageInfoChanged);
        QSignalSpy offlineInfo(controller.get(), &VoicePackageController::offlineVoicePackageInfoChanged);
        if (kind == VoicePackageKind::OfflineVoice)
            controller->refreshOfflineVoicePackageInfo();
        else
            controller->refreshSapi5PackageInfo();
        // The state and the message change inside the refresh call, before any reply can arrive.
        QCOMPARE(controller->checking(), true);
        QCOMPARE(controller->message(),
            QStringLiteral("正在获取%1信息").arg(VoicePackageController::packageKindTitle(kind)));
        QTRY_COMPARE_WITH_TIMEOUT(controller->checking(), false, 5000);
        // One change to true and one back to false.
        QCOMPARE(checking.size(), 2);

        const VoicePackageInfo info = controller->packageInfo(kind);
        QCOMPARE((QStringList { info.title, info.version, info.downloadUrl, info.sha256, info.fileName }), expected);
        if (kind == VoicePackageKind::OfflineVoice) {
            QCOMPARE(controller->offlineVoicePackageTitle(), expected.at(0));
            QCOMPARE(controller->offlineVoicePackageVersion(), expected.at(1));
            QCOMPARE(controller->offlineVoiceDownloadUrl(), expected.at(2));
            // The signal of the other kind must stay silent, so its part of the pane is not
            // redrawn for nothing.
            QCOMPARE(sapiInfo.size(), 0);
        } else {
            QCOMPARE(controller->sapi5PackageTitle(), expected.at(0));
            QCOMPARE(controller->sapi5PackageVersion(), expected.at(1));
            QCOMPARE(controller->sapi5DownloadUrl(), expected.at(2));
            QCOMPARE(offlineInfo.size(), 0);
        }
        // The info signal depends on whether any field differs from the initial empty state. With
        // "no section" nothing is stored and no signal comes; with "other scheme stored empty" the
        // title alone is enough for one.
        const bool anyField = !expected.join(QString()).isEmpty();
        QCOMPARE((kind == VoicePackageKind::OfflineVoice ? offlineInfo : sapiInfo).size(), anyField ? 1 : 0);
        QCOMPARE(controller->message(), message);
        // A found address only changes the message, while a missing one is also raised as a
        // notice.
        QCOMPARE(notices.size(), expected.at(2).isEmpty() ? 1 : 0);
        QCOMPARE(m_peer->backend.requests().size(), 1);

        // The same answer again changes nothing.
        if (kind == VoicePackageKind::OfflineVoice)
            controller->refreshOfflineVoicePackageInfo();
        else
            controller->refreshSapi5PackageInfo();
        QTRY_COMPARE_WITH_TIMEOUT(controller->checking(), false, 5000);
        // Both counters are summed, so a repeated signal for either kind would break the
        // comparison.
        QCOMPARE(sapiInfo.size() + offlineInfo.size(), anyField ? 1 : 0);
    }

    void manifestFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("expectedNotice");

        // Content that cannot be read gives this fixed text without naming the kind; failures of
        // the request itself carry the prefix below plus a reason.
        const QString malformed = QStringLiteral("语音资源包清单格式错误");
        const QString failed = QStringLiteral("获取SAPI5语音资源包信息失败：");
        FakeReply closed;
        closed.closeConnection = true;
        QTest::newRow("not json") << rawReply("<html>maintenance</html>") << malformed;
        // This is valid JSON, but the manifest has to be an object at the top level.
        QTest::newRow("top-level array") << rawReply("[{\"sapi5\":{}}]") << malformed;
        QTest::newRow("truncated json") << rawReply("{\"voicePackages\":{\"sapi5\":") << malformed;
        QTest::newRow("empty body") << rawReply(QByteArray()) << malformed;
        // The body would parse as an empty manifest, so the notice shows that the status is judged
        // before the content.
        QTest::newRow("http 500") << rawReply("{}", 500)
                                  << failed + QStringLiteral("语音资源服务器暂时不可用（500），请稍后重试");
        QTest::newRow("http 404") << rawReply("{}", 404)
                                  << failed + QStringLiteral("语音资源服务器暂时不可用（404），请稍后重试");
        QTest::newRow("connection dropped")
            << closed << failed + QStringLiteral("无法连接语音资源服务器，请检查网络后重试");
    }

    void manifestFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, expectedNotice);
        m_peer->backend.setRoute("GET", ManifestPath, reply);
        // The package is available from the start, so a download begun by mistake would succeed
        // and show up in the request log.
        m_peer->backend.setRoute("GET", QStringLiteral("/pkg.exe"), rawReply(installerBytes(64)));
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        // An install that needs the manifest gives up with the failure.
        QVERIFY(controller->installSapi5Package());
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        // Plain words: never Qt's error text, which names the server's address.
        QCOMPARE(notices.at(0).at(0).toString(), expectedNotice);
        QCOMPARE(controller->message(), expectedNotice);
        QCOMPARE(controller->checking(), false);
        QCOMPARE(controller->downloading(), false);

        // The failure also cleared the pending install: a later good manifest only refreshes.
        servePackage(VoicePackageKind::Sapi5, QStringLiteral("/pkg.exe"), installerBytes(64));
        controller->refreshSapi5PackageInfo();
        QTRY_COMPARE_WITH_TIMEOUT(controller->message(), QStringLiteral("已获取SAPI5语音资源包信息"), 5000);
        QTest::qWait(50);
        // With the pending install still set, the good manifest would have started this download
        // during the 50 ms wait above.
        QCOMPARE(m_peer->backend.requestsTo(QStringLiteral("/pkg.exe")).size(), 0);
        QCOMPARE(controller->downloading(), false);
    }

    // A host that is not found (a reserved test name, so no lookup ever finds it): the screen reader
    // hears what failed, not the host's name.
    void unknownManifestHostIsNotNamed()
    {
        m_peer->settings->setValue(
            QStringLiteral("updates/manifestUrl"), QStringLiteral("https://voice-files.example.test/manifest.json"));
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        controller->refreshSapi5PackageInfo();
        // The answer depends on the system's resolver rather than the local backend, hence 15
        // seconds instead of the usual 5.
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 15000);
        QCOMPARE(notices.at(0).at(0).toString(),
            QStringLiteral("获取SAPI5语音资源包信息失败：无法连接语音资源服务器，请检查网络后重试"));
        QCOMPARE(controller->checking(), false);
    }

    void manifestTransferTimeout()
    {
        // The reply comes after 5 seconds, the transfer limit is 100 ms and the wait below ends at
        // 4 seconds, so a notice in time can only stem from the limit.
        serveManifest(QJsonObject {}, 5000);
        auto controller = makeController();
        controller->setTransferTimeout(100);
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        controller->refreshOfflineVoicePackageInfo();
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 4000);
        // Only the prefix is compared; the reason after it is left open.
        QVERIFY(notices.at(0).at(0).toString().startsWith(QStringLiteral("获取本地离线语音资源包信息失败：")));
        QCOMPARE(controller->checking(), false);
    }

    void sameKindFetchIsShared()
    {
        const QByteArray payload = installerBytes(2048);
        servePackage(VoicePackageKind::Sapi5, QStringLiteral("/files/voices.exe"), payload);
        // Replaces the manifest from servePackage() with one that answers after 300 ms, so all
        // three calls below fall into the same pending fetch. It has no fileName, so the name must
        // come from the address.
        serveManifest(
            QJsonObject { { "voicePackages",
                QJsonObject { { "sapi5",
                    QJsonObject { { "url", url("/files/voices.exe") }, { "sha256", sha256Hex(payload) } } } } } },
            300);
        auto controller = makeController();
        controller->refreshSapi5PackageInfo();
        controller->refreshSapi5PackageInfo();
        QVERIFY(controller->installSapi5Package()); // no URL yet: joins the pending fetch
        QCOMPARE(controller->message(), QStringLiteral("正在获取SAPI5语音资源包信息"));
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher->launched.size(), 1, 5000);

        // Two refreshes and an install led to one request, and the install joined to it still ran.
        QCOMPARE(m_peer->backend.requestsTo(ManifestPath).size(), 1);
        const RecordedRequest manifestRequest = m_peer->backend.requestsTo(ManifestPath).at(0);
        // Manifest lookups and downloads identify themselves differently, so the server can tell
        // them apart.
        QCOMPARE(manifestRequest.header("user-agent"), QByteArray("NorvalyCashier/1.5.4 (voice-package)"));
        const RecordedRequest download = m_peer->backend.requestsTo(QStringLiteral("/files/voices.exe")).at(0);
        QCOMPARE(download.header("user-agent"), QByteArray("NorvalyCashier/1.5.4 (voice-package-download)"));
        QCOMPARE(m_launcher->launched.at(0), QDir(downloadFolder()).filePath(QStringLiteral("voices.exe")));
        QCOMPARE(controller->message(), SapiStarted);
    }

    void otherKindFetchReplacesPending()
    {
        const QByteArray payload = installerBytes(128);
        // Both kinds are complete, so a SAPI5 fetch that wrongly survived would have an address to
        // store and a file to download.
        const QJsonObject manifest { { "voicePackages",
            QJsonObject { { "sapi5", QJsonObject { { "url", url("/s.exe") }, { "sha256", sha256Hex(payload) } } },
                { "offlineVoice",
                    QJsonObject {
                        { "title", "Offline" }, { "url", url("/o.exe") }, { "sha256", sha256Hex(payload) } } } } } };
        serveManifest(manifest, 300);
        m_peer->backend.setRoute("GET", QStringLiteral("/s.exe"), rawReply(payload));
        m_peer->backend.setRoute("GET", QStringLiteral("/o.exe"), rawReply(payload));
        auto controller = makeController();
        QSignalSpy checking(controller.get(), &VoicePackageController::checkingChanged);
        QVERIFY(controller->installSapi5Package()); // fetch with install
        // Only one manifest fetch is kept at a time: asking for the other kind drops the first one
        // together with its install wish.
        controller->refreshOfflineVoicePackageInfo(); // replaces it, without install
        QCOMPARE(controller->checking(), true);
        QTRY_COMPARE_WITH_TIMEOUT(controller->message(), QStringLiteral("已获取本地离线语音资源包信息"), 5000);
        QCOMPARE(controller->offlineVoicePackageTitle(), QStringLiteral("Offline"));
        QCOMPARE(controller->sapi5DownloadUrl(), QString()); // the first answer was dropped
        // Longer than the 300 ms manifest delay, so a late answer to the dropped fetch would have
        // come in by now.
        QTest::qWait(400);
        QCOMPARE(controller->sapi5DownloadUrl(), QString());
        QCOMPARE(m_peer->backend.requestsTo(QStringLiteral("/s.exe")).size(), 0);
        QCOMPARE(m_peer->backend.requestsTo(QStringLiteral("/o.exe")).size(), 0);
        QCOMPARE(controller->checking(), false);
        QCOMPARE(m_launcher->launched.size(), 0);
    }

    void successfulInstall_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("downloadPath");
        QTest::addColumn<QString>("fileName"); // from the manifest
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("startedNotice");

        QTest::newRow("sapi5, name from url")
            << 0 << "/pkg/Voices-2.0.exe" << QString() << "Voices-2.0.exe" << SapiStarted;
        // "download" says nothing about the file, so the default name of the kind is used instead.
        QTest::newRow("sapi5, generic url name") << 0 << "/download" << QString() << "Quarnel_Setup.exe" << SapiStarted;
        // The manifest name takes precedence over the address and gets ".exe" added because it has
        // no such ending.
        QTest::newRow("offline, manifest name") << 1 << "/attach_files"
                                                << "offline-voice"
                                                << "offline-voice.exe" << OfflineStarted;
        // The generic names are matched without regard to case, so ATTACH_FILES leads to the
        // default as well.
        QTest::newRow("offline, generic url name")
            << 1 << "/files/ATTACH_FILES" << QString() << "NorvalyCashierPro-OfflineVoice-Setup.exe" << OfflineStarted;
    }

    void successfulInstall()
    {
        QFETCH(int, kind);
        QFETCH(QString, downloadPath);
        QFETCH(QString, fileName);
        QFETCH(QString, expectedName);
        QFETCH(QString, startedNotice);

        // 3 MiB plus 17 bytes, 3145745 in all: an odd size, so a tail lost between buffers shows
        // in the byte comparison below.
        const QByteArray payload = installerBytes(3 * 1024 * 1024 + 17, 'v');
        QJsonObject extra;
        if (!fileName.isEmpty())
            extra.insert("fileName", fileName);
        servePackage(kind, downloadPath, payload, 0, extra);
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        QSignalSpy downloading(controller.get(), &VoicePackageController::downloadingChanged);
        QStringList progressTexts;
        QList<int> progress;
        QStringList messages;
        // The values are copied at the moment of each signal. Reading the properties after the
        // install would give the final state only.
        connect(controller.get(), &VoicePackageController::downloadProgressChanged, this, [&] {
            progress << controller->downloadProgress();
            progressTexts << controller->downloadProgressText();
        });
        connect(controller.get(), &VoicePackageController::messageChanged, this,
            [&] { messages << controller->message(); });

        QVERIFY(install(*controller, kind));
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 10000);
        // The first notice is already the final one; the steps before it show up in the message
        // alone.
        QCOMPARE(notices.at(0).at(0).toString(), startedNotice);

        const QString title = VoicePackageController::packageKindTitle(kind);
        const QString installer = QDir(downloadFolder()).filePath(expectedName);
        QCOMPARE(m_launcher->launched, QStringList { installer });
        QVERIFY(downloadFolder().startsWith(m_peer->folders.dataHome()));
        QCOMPARE(readFileBytes(installer), payload);
        // The installer is the only file below the data home, so the partial file is gone after a
        // successful download.
        QCOMPARE(filesBelow(m_peer->folders.dataHome()),
            QStringList { QDir(m_peer->folders.dataHome()).relativeFilePath(installer) });

        QCOMPARE(downloading.size(), 2);
        QCOMPARE(controller->downloading(), false);
        // After success the progress stays at 100, whereas a refused or failed download sets it
        // back to 0.
        QCOMPARE(controller->downloadProgress(), 100);
        QCOMPARE(controller->downloadProgressText(), QStringLiteral("100%"));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 100);
        // Progress may repeat a value but must not run backwards.
        for (int i = 1; i < progress.size(); ++i)
            QVERIFY(progress.at(i) >= progress.at(i - 1));
        QCOMPARE(progressTexts.first(), QStringLiteral("0%")); // download started: the text appears
        QVERIFY(messages.contains(QStringLiteral("正在获取%1信息").arg(title)));
        QVERIFY(messages.contains(QStringLiteral("正在下载%1 0%").arg(title)));
        QVERIFY(messages.contains(QStringLiteral("%1下载完成，正在启动安装程序").arg(title)));
        QCOMPARE(messages.last(), startedNotice);
        for (const QString& message : messages) {
            // Each download message seen here ends in a percentage, so none was sent without a
            // known total size.
            if (message.startsWith(QStringLiteral("正在下载")))
                QVERIFY2(message.endsWith(QLatin1Char('%')), qPrintable(message));
        }
    }

    void secondInstallReusesVerifiedFile()
    {
        const QByteArray payload = installerBytes(4096);
        servePackage(VoicePackageKind::Sapi5, QStringLiteral("/v.exe"), payload);
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        QVERIFY(controller->installSapi5Package());
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher->launched.size(), 1, 5000);

        QVERIFY(controller->installSapi5Package());
        // No waiting is needed: the remembered file is checked and launched within the call, and
        // the request count below stays at 1.
        QCOMPARE(m_launcher->launched.size(), 2);
        QCOMPARE(m_peer->backend.requestsTo(QStringLiteral("/v.exe")).size(), 1);

        // A file changed on disk is refused and forgotten, so the next request fetches a fresh copy.
        const QString installer = m_launcher->launched.at(0);
        // Same length, different content, so only the digest can reveal the change.
        QVERIFY(writeFile(installer, installerBytes(4096, 'q')));
        QVERIFY(!controller->installSapi5Package());
        QCOMPARE(notices.last().at(0).toString(), QStringLiteral("SAPI5语音资源包校验不通过，请重新下载"));
        QCOMPARE(m_launcher->launched.size(), 2);
        // Forgetting the file is what makes this call download again; otherwise every further
        // attempt would meet the same refused file.
        QVERIFY(controller->installSapi5Package());
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher->launched.size(), 3, 5000);
        QCOMPARE(m_peer->backend.requestsTo(QStringLiteral("/v.exe")).size(), 2);
        QCOMPARE(readFileBytes(installer), payload);
    }

    void launchOutcomes_data()
    {
        // Passed as a plain int, which needs no metatype registration for the enum.
        QTest::addColumn<int>("result");
        // What the second install call returns; the first returns true in all rows.
        QTest::addColumn<bool>("returned");
        QTest::addColumn<QString>("notice");

        QTest::newRow("started") << int(InstallerLauncher::Result::Started) << true << SapiStarted;
        QTest::newRow("elevation declined")
            << int(InstallerLauncher::Result::Cancelled) << false << QStringLiteral("已取消SAPI5语音资源包安装");
        QTest::newRow("shell failed") << int(InstallerLauncher::Result::Failed) << false
                                      << QStringLiteral("无法启动SAPI5语音资源包安装程序");
    }

    void launchOutcomes()
    {
        QFETCH(int, result);
        QFETCH(bool, returned);
        QFETCH(QString, notice);
        servePackage(VoicePackageKind::Sapi5, QStringLiteral("/v.exe"), installerBytes(100));
        auto controller = makeController();
        // Has to follow makeController(), which creates the launcher, and come before the install
        // that uses it.
        m_launcher->result = InstallerLauncher::Result(result);
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        // Launching happens after the download, too late for this return value. The second call
        // below finds the verified file at once and can hand back the launcher's own outcome.
        QVERIFY(controller->installSapi5Package());
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        QCOMPARE(notices.at(0).at(0).toString(), notice);
        // The verified file stays remembered whatever the shell said.
        QCOMPARE(controller->installSapi5Package(), returned);
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices.at(1).at(0).toString(), notice);
        // A declined or failed launch does not cost the user another download.
        QCOMPARE(m_peer->backend.requestsTo(QStringLiteral("/v.exe")).size(), 1);
    }

    // This system's own layer cannot start Windows installers and says so.
    void platformLauncherIsUnavailable()
    {
        servePackage(VoicePackageKind::OfflineVoice, QStringLiteral("/o.exe"), installerBytes(100));
        // Built without a launcher argument, so the controller uses its default one and m_launcher
        // plays no part here.
        VoicePackageController controller(m_peer->settings.get());
        QSignalSpy notices(&controller, &VoicePackageController::userNoticeRequested);
        QVERIFY(controller.installOfflineVoicePackage());
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("无法启动本地离线语音资源包安装程序"));
        // The failed launch leaves the downloaded installer in place.
        QVERIFY(QFile::exists(QDir(downloadFolder()).filePath(QStringLiteral("o.exe"))));
    }

    void refusedDownloadKeepsPreviousInstaller_data()
    {
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<QString>("sha256"); // in the manifest
        QTest::addColumn<QString>("notice");

        const QByteArray good = installerBytes(5000, 'g');
        // The manifest carries the digest of other bytes, which would not match either, so the
        // notice shows that emptiness is checked first.
        QTest::newRow("empty file") << QByteArray() << sha256Hex(good)
                                    << QStringLiteral("下载SAPI5语音资源包失败：文件为空");
        // The digest fits the served page, so the check for an executable is the only one that can
        // refuse it.
        QTest::newRow("not an executable")
            << QByteArray("<html>login required</html>") << sha256Hex("<html>login required</html>")
            << QStringLiteral("下载SAPI5语音资源包失败：服务器返回的不是安装程序");
        QTest::newRow("digest mismatch") << installerBytes(5000, 'e') << sha256Hex(good)
                                         << QStringLiteral("下载SAPI5语音资源包失败：文件校验不通过");
        // 63 of the 64 hex digits: a digest that merely begins the right one does not count as a
        // match.
        QTest::newRow("truncated digest")
            << good << sha256Hex(good).left(63) << QStringLiteral("下载SAPI5语音资源包失败：文件校验不通过");
        // A package without a published digest is refused just like one with a wrong digest.
        QTest::newRow("no digest published")
            << good << QString() << QStringLiteral("下载SAPI5语音资源包失败：文件校验不通过");
    }

    void refusedDownloadKeepsPreviousInstaller()
    {
        QFETCH(QByteArray, served);
        QFETCH(QString, sha256);
        QFETCH(QString, notice);

        // An installer from an earlier session sits where the new one would go.
        QVERIFY(QDir().mkpath(downloadFolder()));
        // The generic path /download leads to this default name, so the new file would replace
        // exactly this one.
        const QString installer = QDir(downloadFolder()).filePath(QStringLiteral("Quarnel_Setup.exe"));
        const QByteArray previous = installerBytes(700, 'p');
        QVERIFY(writeFile(installer, previous));

        // The sha256 passed as an extra field replaces the digest servePackage() computes from the
        // served bytes.
        servePackage(
            VoicePackageKind::Sapi5, QStringLiteral("/download"), served, 0, QJsonObject { { "sha256", sha256 } });
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        QVERIFY(controller->installSapi5Package());
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        QCOMPARE(notices.at(0).at(0).toString(), notice);
        QCOMPARE(controller->message(), notice);
        QCOMPARE(m_launcher->launched, QStringList());
        QCOMPARE(controller->downloading(), false);
        QCOMPARE(controller->downloadProgress(), 0);
        QCOMPARE(controller->downloadProgressText(), QString());
        // The old installer is untouched, so the final name is only taken over after the checks
        // have passed.
        QCOMPARE(readFileBytes(installer), previous);
        // No partial file is left beside it.
        QCOMPARE(filesBelow(downloadFolder()), QStringList { QStringLiteral("Quarnel_Setup.exe") });
        // The package information stays, so trying again downloads again without the manifest.
        QCOMPARE(controller->sapi5DownloadUrl(), url(QStringLiteral("/download")));
        QVERIFY(controller->installSapi5Package());
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 2, 5000);
        // The same bad file is served again, so the retry fails too. What counts is one more
        // download with still a single manifest request.
        QCOMPARE(m_peer->backend.requestsTo(QStringLiteral("/download")).size(), 2);
        QCOMPARE(m_peer->backend.requestsTo(ManifestPath).size(), 1);
        QCOMPARE(readFileBytes(installer), previous);
    }

    void installerFileNames_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("manifestName");
        QTest::addColumn<QString>("expected");

        // The ending is compared without regard to case, so ".EXE" stays as written and only the
        // outer spaces go.
        QTest::newRow("manifest name") << 0 << "https://h.invalid/a.exe"
                                       << " Voices.EXE "
                                       << "Voices.EXE";
        // Only ".exe" is accepted as an ending; others are kept and extended, so "voices.msi"
        // becomes "voices.msi.exe".
        QTest::newRow("extension added") << 0 << "https://h.invalid/a.exe"
                                         << "voices.msi"
                                         << "voices.msi.exe";
        // The name is percent-decoded, %20 to a space, and the query after the question mark is
        // left out.
        QTest::newRow("url name") << 1 << "https://h.invalid/dl/Offline%20Voice.exe?x=1"
                                  << ""
                                  << "Offline Voice.exe";
        QTest::newRow("url without name") << 1 << "https://h.invalid/"
                                          << ""
                                          << "NorvalyCashierPro-OfflineVoice-Setup.exe";
        QTest::newRow("download") << 0 << "https://h.invalid/x/Download"
                                  << ""
                                  << "Quarnel_Setup.exe";
        // A generic manifest name goes straight to the default; the usable x.exe in the address is
        // not tried.
        QTest::newRow("manifest download") << 1 << "https://h.invalid/x.exe"
                                           << "download"
                                           << "NorvalyCashierPro-OfflineVoice-Setup.exe";
        // Separators become underscores and the dots stay, so the result is one file name without
        // any folder part.
        QTest::newRow("parent path") << 0 << ""
                                     << "../../escape.exe"
                                     << ".._.._escape.exe";
        QTest::newRow("windows parent path") << 0 << ""
                                             << "..\\..\\escape.exe"
                                             << ".._.._escape.exe";
        QTest::newRow("absolute path") << 0 << ""
                                       << "/etc/cron.d/job"
                                       << "_etc_cron.d_job.exe";
        // The colon and the backslash after the drive letter are replaced one by one, which gives
        // two underscores in "C__Windows".
        QTest::newRow("drive path") << 0 << ""
                                    << "C:\\Windows\\evil.exe"
                                    << "C__Windows_evil.exe";
        // The added ending turns ".." into "...exe", an ordinary file name that no longer refers
        // to the parent folder.
        QTest::newRow("dot dot alone") << 0 << ""
                                       << ".."
                                       << "...exe";
        QTest::newRow("reserved characters") << 0 << ""
                                             << "a*b?c\"d<e>f|g"
                                             << "a_b_c_d_e_f_g.exe";
        // The line break and the null character each become an underscore. The null is appended as
        // a QChar because it would end a C string.
        QTest::newRow("control characters")
            << 0 << "" << QStringLiteral("a\nb") + QChar(0) + QStringLiteral("c") << "a_b_c.exe";
        // After decoding, %2F is a real slash and only the part behind the last one is used, so
        // nothing of the ".." steps remains.
        QTest::newRow("encoded slashes in url") << 0 << "https://h.invalid/dl/..%2F..%2Fevil.exe"
                                                << ""
                                                << "evil.exe";
        // A decoded backslash does not split the path, so the whole "..\..\evil.exe" stays as the
        // name and each backslash is then replaced.
        QTest::newRow("encoded backslashes in url") << 0 << "https://h.invalid/dl/..%5C..%5Cevil.exe"
                                                    << ""
                                                    << ".._.._evil.exe";
    }

    void installerFileNames()
    {
        QFETCH(int, kind);
        QFETCH(QString, url);
        QFETCH(QString, manifestName);
        QFETCH(QString, expected);
        // A static function of its three arguments, so the rows need no controller, request or
        // file.
        QCOMPARE(VoicePackageController::installerFileName(kind, QUrl(url), manifestName), expected);
    }

    // Names that try to leave the folder land inside it, and nothing is written anywhere else.
    void downloadStaysInFolder_data()
    {
        QTest::addColumn<QString>("downloadPath");
        QTest::addColumn<QString>("manifestName");
        QTest::addColumn<QString>("expectedName");

        QTest::newRow("parent path") << "/pkg.exe"
                                     << "../../../escape.exe"
                                     << ".._.._.._escape.exe";
        QTest::newRow("absolute path") << "/pkg.exe"
                                       << "/tmp/outside-voice.exe"
                                       << "_tmp_outside-voice.exe";
        QTest::newRow("encoded url path") << "/dl/..%2F..%2F..%2Fescape.exe"
                                          << ""
                                          << "escape.exe";
    }

    void downloadStaysInFolder()
    {
        QFETCH(QString, downloadPath);
        QFETCH(QString, manifestName);
        QFETCH(QString, expectedName);

        const QByteArray payload = installerBytes(900);
        // The route is registered under the decoded path, while the manifest keeps the encoded
        // address. In the third row %2F thus reaches the controller unchanged.
        servePackage(VoicePackageKind::Sapi5, QUrl(downloadPath).path(), payload, 0,
            QJsonObject { { "fileName", manifestName }, { "downloadUrl", url(downloadPath) } });
        // Taken from the peer's whole root, not just the download folder, so a file that lands
        // elsewhere below it shows up in the comparison.
        const QStringList before = filesBelow(m_peer->folders.root());
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        QVERIFY(controller->installSapi5Package());
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        QCOMPARE(notices.at(0).at(0).toString(), SapiStarted);

        const QString installer = QDir(downloadFolder()).filePath(expectedName);
        QCOMPARE(m_launcher->launched, QStringList { installer });
        QCOMPARE(readFileBytes(installer), payload);
        QStringList after = filesBelow(m_peer->folders.root());
        after.removeOne(QDir(m_peer->folders.root()).relativeFilePath(installer));
        // Removing an entry that is absent does nothing, so the comparison holds whether or not
        // organisation.ini exists at either listing.
        after.removeOne(QStringLiteral("organisation.ini"));
        QStringList expectedOthers = before;
        expectedOthers.removeOne(QStringLiteral("organisation.ini"));
        QCOMPARE(after, expectedOthers);
    }

    // Links planted at the partial or final name are replaced, never written through.
    void plantedLinksAreNotFollowed()
    {
        QVERIFY(QDir().mkpath(downloadFolder()));
        const QString victim = m_peer->folders.root() + QStringLiteral("/victim.bin");
        const QString victim2 = m_peer->folders.root() + QStringLiteral("/victim2.bin");
        QVERIFY(writeFile(victim, "keep me"));
        QVERIFY(writeFile(victim2, "keep me too"));
        const QString installer = QDir(downloadFolder()).filePath(QStringLiteral("Quarnel_Setup.exe"));
        // The partial file name is the installer name plus ".part". Opening such a link for
        // writing would overwrite the file it points to.
        QVERIFY(QFile::link(victim, installer + QStringLiteral(".part")));
        QVERIFY(QFile::link(victim2, installer));

        const QByteArray payload = installerBytes(1000);
        servePackage(VoicePackageKind::Sapi5, QStringLiteral("/download"), payload);
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        QVERIFY(controller->installSapi5Package());
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        QCOMPARE(notices.at(0).at(0).toString(), SapiStarted);
        QCOMPARE(readFileBytes(victim), QByteArray("keep me"));
        QCOMPARE(readFileBytes(victim2), QByteArray("keep me too"));
        // The final name must be a regular file now; moving the download into place replaced the
        // link itself.
        QVERIFY(!QFileInfo(installer).isSymLink());
        QCOMPARE(readFileBytes(installer), payload);

        // A link put in place of the verified installer is not started, even to a matching file.
        const QString lookalike = m_peer->folders.root() + QStringLiteral("/lookalike.exe");
        // The content is identical, so the digest would match and only the check for a link can
        // refuse it.
        QVERIFY(writeFile(lookalike, payload));
        QVERIFY(QFile::remove(installer));
        QVERIFY(QFile::link(lookalike, installer));
        QVERIFY(!controller->installSapi5Package());
        // A link is reported like a missing file, and the launch count below stays at 1.
        QCOMPARE(notices.last().at(0).toString(), QStringLiteral("SAPI5语音资源包文件不存在"));
        QCOMPARE(m_launcher->launched.size(), 1);
    }

    void transferFailureAndRetry_data()
    {
        QTest::addColumn<FakeReply>("failure");
        FakeReply closed;
        closed.closeConnection = true;
        QTest::newRow("connection dropped") << closed;
        QTest::newRow("http 404") << rawReply("missing", 404);
        // The body consists of installer bytes, yet the error status makes it a failed transfer.
        QTest::newRow("http 503") << rawReply(installerBytes(300), 503);
    }

    void transferFailureAndRetry()
    {
        QFETCH(FakeReply, failure);
        const QByteArray payload = installerBytes(20000);
        servePackage(VoicePackageKind::OfflineVoice, QStringLiteral("/o.exe"), payload);
        // Overrides the package route only. The manifest keeps the digest of the good payload,
        // which the retry further down needs.
        m_peer->backend.setRoute("GET", QStringLiteral("/o.exe"), failure);
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        QVERIFY(controller->installOfflineVoicePackage());
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        const QString prefix = QStringLiteral("下载本地离线语音资源包失败：");
        QVERIFY2(notices.at(0).at(0).toString().startsWith(prefix), qPrintable(notices.at(0).at(0).toString()));
        // Some reason has to follow the prefix; its wording is left open.
        QVERIFY(notices.at(0).at(0).toString().size() > prefix.size());
        QCOMPARE(controller->downloading(), false);
        QCOMPARE(controller->downloadProgress(), 0);
        QCOMPARE(filesBelow(downloadFolder()), QStringList());
        QCOMPARE(m_launcher->launched, QStringList());

        // Swapping the route is all the retry needs: the address is still stored, so the manifest
        // is requested only once in the whole test.
        m_peer->backend.setRoute("GET", QStringLiteral("/o.exe"), rawReply(payload));
        QVERIFY(controller->installOfflineVoicePackage());
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 2, 5000);
        QCOMPARE(notices.at(1).at(0).toString(), OfflineStarted);
        QCOMPARE(filesBelow(downloadFolder()), QStringList { QStringLiteral("o.exe") });
        QCOMPARE(m_peer->backend.requestsTo(ManifestPath).size(), 1);
    }

    void stalledDownloadStops()
    {
        // The reply would take 10 seconds, longer than the waits below, so the notice can only
        // come from the stall check.
        servePackage(VoicePackageKind::Sapi5, QStringLiteral("/slow.exe"), installerBytes(100), 10000);
        auto controller = makeController();
        // Shortens the interval between stall checks to 30 ms; it has to be set before the
        // download starts to matter here.
        controller->setStallCheckInterval(30);
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        QVERIFY(controller->installSapi5Package());
        QTRY_COMPARE_WITH_TIMEOUT(controller->downloading(), true, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        // A stall has a text of its own instead of the usual failure prefix, and it is the only
        // notice although the transfer was stopped as well.
        QCOMPARE(
            notices.at(0).at(0).toString(), QStringLiteral("下载SAPI5语音资源包长时间没有收到数据，已停止，请重试"));
        QCOMPARE(controller->downloading(), false);
        QCOMPARE(controller->downloadProgressText(), QString());
        QCOMPARE(filesBelow(downloadFolder()), QStringList());

        // The next failure is an ordinary one again, not a stall.
        FakeReply closed;
        closed.closeConnection = true;
        m_peer->backend.setRoute("GET", QStringLiteral("/slow.exe"), closed);
        QVERIFY(controller->installSapi5Package());
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 2, 5000);
        QVERIFY(notices.at(1).at(0).toString().startsWith(QStringLiteral("下载SAPI5语音资源包失败：")));
    }

    void installWhileDownloadingOnlyReports()
    {
        // The 400 ms delay keeps the download open while the calls below are made.
        servePackage(VoicePackageKind::Sapi5, QStringLiteral("/v.exe"), installerBytes(100), 400);
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        QVERIFY(controller->installSapi5Package());
        QTRY_COMPARE_WITH_TIMEOUT(controller->downloading(), true, 5000);
        // Accepted with true, but it neither starts a second download nor queues one.
        QVERIFY(controller->installOfflineVoicePackage());
        // The message names the kind just asked for, while the percentage belongs to the running
        // SAPI5 download.
        QCOMPARE(controller->message(), QStringLiteral("正在下载本地离线语音资源包 0%"));
        QVERIFY(controller->installSapi5Package());
        QCOMPARE(controller->message(), QStringLiteral("正在下载SAPI5语音资源包 0%"));
        QCOMPARE(notices.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        QCOMPARE(notices.at(0).at(0).toString(), SapiStarted);
        QCOMPARE(m_peer->backend.requestsTo(QStringLiteral("/v.exe")).size(), 1);
        // The offline request did not even ask for the manifest.
        QCOMPARE(m_peer->backend.requestsTo(ManifestPath).size(), 1);
    }

    void downloadFolderNotCreatable()
    {
        // Creates only the parent, so that the next line can put a file where the download folder
        // should be and creating the folder fails.
        QVERIFY(QDir().mkpath(QFileInfo(downloadFolder()).path()));
        QVERIFY(writeFile(downloadFolder(), "a file where the folder should be"));
        servePackage(VoicePackageKind::Sapi5, QStringLiteral("/v.exe"), installerBytes(100));
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        QVERIFY(controller->installSapi5Package());
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("无法创建语音资源包下载目录"));
        QCOMPARE(controller->downloading(), false);
        // The folder is prepared before the request goes out, so a failure here costs no traffic.
        QCOMPARE(m_peer->backend.requestsTo(QStringLiteral("/v.exe")).size(), 0);
    }

    void targetNotWritable()
    {
        // A folder occupies the partial file's name, so no file can be opened there. The download
        // folder itself is created along the way.
        QVERIFY(QDir().mkpath(downloadFolder() + QStringLiteral("/v.exe.part")));
        servePackage(VoicePackageKind::Sapi5, QStringLiteral("/v.exe"), installerBytes(100));
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);
        QVERIFY(controller->installSapi5Package());
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        QCOMPARE(notices.at(0).at(0).toString(),
            QStringLiteral("无法保存SAPI5语音资源包：%1").arg(QDir(downloadFolder()).filePath("v.exe.part")));
        // The partial file is opened before anything is requested from the server.
        QCOMPARE(m_peer->backend.requestsTo(QStringLiteral("/v.exe")).size(), 0);
    }

    // A full disk (here: a file size limit) stops the transfer and leaves nothing behind.
    void shortWriteStopsDownload()
    {
        const QByteArray payload = installerBytes(2 * 1024 * 1024);
        servePackage(VoicePackageKind::Sapi5, QStringLiteral("/big.exe"), payload);
        auto controller = makeController();
        QSignalSpy notices(controller.get(), &VoicePackageController::userNoticeRequested);

        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with an error the controller can handle.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // 256 KiB against a 2 MiB payload, so the failure comes in the middle of the transfer.
        // Only the soft limit is lowered, which lets the process raise it again afterwards.
        limited.rlim_cur = 256 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        QVERIFY(controller->installSapi5Package());
        // The result is stored instead of checked on the spot, so a timeout cannot leave the
        // function before the limit and the signal handler are restored.
        const bool settled = QTest::qWaitFor([&] { return notices.size() >= 2; }, 5000);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(settled);

        // Two notices for one failure, in a fixed order: first the advice about disk space, then
        // the ordinary failure of the stopped download.
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("写入语音资源包失败，请检查磁盘空间后重试"));
        QVERIFY(notices.at(1).at(0).toString().startsWith(QStringLiteral("下载SAPI5语音资源包失败：")));
        QCOMPARE(controller->downloading(), false);
        QCOMPARE(filesBelow(downloadFolder()), QStringList());
        QCOMPARE(m_launcher->launched, QStringList());
    }

    void destroyedWhileBusy()
    {
        // The 2 second delay keeps the download open until the controller is destroyed.
        servePackage(VoicePackageKind::Sapi5, QStringLiteral("/v.exe"), installerBytes(100), 2000);
        auto controller = makeController();
        controller->installSapi5Package();
        QTRY_COMPARE_WITH_TIMEOUT(controller->downloading(), true, 5000);
        // Delays the next manifest too, so a lookup and a download are both pending at
        // destruction. Checking and downloading are separate states and may be active together.
        serveManifest(QJsonObject {}, 2000);
        controller->refreshOfflineVoicePackageInfo();
        QCOMPARE(controller->checking(), true);
        controller.reset();
        QTest::qWait(50); // deferred deletions and aborted replies settle without a crash
        // Destruction does not tidy up as a failed download does: the partial file stays in the
        // folder.
        QCOMPARE(filesBelow(downloadFolder()), QStringList { QStringLiteral("v.exe.part") });
    }
};

// Creates a QCoreApplication, which supplies the event loop for the network replies and timers
// without needing a display.
QTEST_GUILESS_MAIN(tst_VoicePackageController)
#include "tst_VoicePackageController.moc"
