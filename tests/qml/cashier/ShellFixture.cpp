/*
 * Builds the station's controllers on top of fakes and publishes them to a QML engine as context
 * properties, next to small handles through which a test scripts the fakes and reads what they
 * recorded. A scripted answer travels from the fake backend through the HTTP client into the
 * controllers, while pushes go through the subscription and the notification pipeline. The objects
 * live in structs of parts: the basic one always exists and the others depend on the options and
 * refer back to it. Inside a struct the order of members matters, because later ones are built
 * from earlier ones. isReady() tells whether the servers and folders behind all this came up.
 */
#include "ShellFixture.h"

#include "AccessibleTreeReader.h"
#include "DemoRoutes.h"
#include "FakeBackend.h"
#include "FakeClock.h"
#include "FakeDataProtection.h"
#include "FakeGlobalHotkeys.h"
#include "FakeReminderService.h"
#include "FakeSpeechAudioPlayer.h"
#include "FakeStorePlatform.h"
#include "FakeSystemPrinters.h"
#include "FakeTextTyping.h"
#include "FakeTonePlayer.h"
#include "FakeUserVerifier.h"
#include "FileFixtures.h"
#include "ManifestPeer.h"
#include "MessageCapture.h"
#include "PdfTools.h"
#include "QrImageFixture.h"
#include "RecordingPrintService.h"
#include "SerialPeer.h"
#include "VideoFrameFixture.h"
#include "app/GroupBuyNoticeWiring.h"
#include "app/HotkeyWiring.h"
#include "app/NotificationPipeline.h"
#include "backend/AuthRepository.h"
#include "backend/AuthenticatedHttpClient.h"
#include "backend/BackendClock.h"
#include "backend/LoginController.h"
#include "backend/QtHttpClient.h"
#include "backend/RefundGrant.h"
#include "backend/SecurityController.h"
#include "backend/TransactionRepository.h"
#include "core/AccessibilityAnnouncer.h"
#include "core/FileActionController.h"
#include "core/LocalNetworkMonitor.h"
#include "core/LogController.h"
#include "core/LogFileStore.h"
#include "core/PermissionController.h"
#include "core/PrivacyConsentController.h"
#include "core/QrCodeImageProvider.h"
#include "core/TextCollation.h"
#include "core/UpdateController.h"
#include "core/WindowsHotkeyService.h"
#include "groupbuy/GroupBuyController.h"
#include "groupbuy/GroupBuyRepository.h"
#include "orders/OrderController.h"
#include "payment/CameraScanController.h"
#include "payment/CashierController.h"
#include "payment/FixedQrController.h"
#include "payment/PaymentController.h"
#include "payment/ScanController.h"
#include "payment/SerialScannerService.h"
#include "payment/UnknownPaymentStore.h"
#include "platform/InstallerLauncher.h"
#include "platform/PlatformFactory.h"
#include "platform/SerialPortDevice.h"
#include "printing/PdfFolderPrintService.h"
#include "push/TransactionSubscriptionService.h"
#include "reminders/ComplaintController.h"
#include "reminders/ComplaintRepository.h"
#include "reminders/ReminderCache.h"
#include "reminders/ReminderController.h"
#include "reminders/ReminderRepository.h"
#include "settings/SavedAccountStore.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"
#include "settings/TokenStore.h"
#include "speech/FeedbackController.h"
#include "speech/RealVoiceSpeechService.h"
#include "speech/VoicePackageController.h"
#include "voice/AiVoiceCommandController.h"
#include "voice/VoiceAssistantController.h"

#include <QAudioDevice>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaDevices>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QVideoSink>
#include <QWindow>
#include <ZXing/ReadBarcode.h>
#include <utility>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Keeps references only, so the backend and the client must outlive the handle; Parts declares
// both before it.
FakeBackendHandle::FakeBackendHandle(FakeBackend& backend, QtHttpClient& stationClient, QObject* parent)
    : QObject(parent)
    , m_backend(backend)
    , m_stationClient(stationClient)
{
}

QString FakeBackendHandle::baseUrl() const
{
    return m_backend.baseUrl().toString();
}

void FakeBackendHandle::setJsonRoute(const QString& method, const QString& path, const QJsonValue& body, int status)
{
    m_backend.setJsonRoute(method.toLatin1(), path, body, status);
}

void FakeBackendHandle::removeRoute(const QString& method, const QString& path)
{
    m_backend.removeRoute(method.toLatin1(), path);
}

void FakeBackendHandle::restoreDemoRoutes()
{
    DemoRoutes::install(m_backend);
}

namespace {
// The identity key of the fake reminder session; task tokens are derived from it.
QByteArray reminderFixtureKey()
{
    return QByteArray::fromHex("8f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff");
}

// Turns recorded requests into a list of maps that QML can read. The body is given as text and not
// parsed, so a test sees what was sent.
QVariantList describe(const QList<RecordedRequest>& requests)
{
    QVariantList list;
    for (const RecordedRequest& request : requests) {
        list.append(QVariantMap { { QStringLiteral("method"), QString::fromLatin1(request.method) },
            { QStringLiteral("path"), request.path }, { QStringLiteral("query"), request.query },
            { QStringLiteral("body"), QString::fromUtf8(request.body) } });
    }
    return list;
}
} // namespace

QVariantList FakeBackendHandle::requests() const
{
    return describe(m_backend.requests());
}

QVariantList FakeBackendHandle::requestsTo(const QString& path) const
{
    return describe(m_backend.requestsTo(path));
}

void FakeBackendHandle::clearRequests()
{
    m_backend.clearRequests();
}

int FakeBackendHandle::pushText(const QString& text)
{
    return m_backend.pushText(text);
}

int FakeBackendHandle::webSocketClientCount() const
{
    return m_backend.webSocketClientCount();
}

// Parks every request to the path until answerHeld() replies. The queue goes by path alone, so a
// GET and a POST held on the same path share one queue in order of arrival.
void FakeBackendHandle::holdRoute(const QString& method, const QString& path)
{
    m_backend.setDeferredHandler(
        method.toLatin1(), path, [this, path](const RecordedRequest&, FakeBackend::Responder respond) {
            m_held[path].append(
                [respond](const QJsonValue& body, int status) { respond(FakeReply::json(body, status)); });
            // Sent after the request is in the queue, so a test that waits for the signal can
            // answer at once.
            emit requestHeld(path);
        });
}

int FakeBackendHandle::heldCount(const QString& path) const
{
    // value() gives an empty list for a path never held, and unlike operator[] it adds no entry.
    return int(m_held.value(path).size());
}

// Answers the oldest waiting request of the path and leaves the others held; false means that
// nothing was waiting.
bool FakeBackendHandle::answerHeld(const QString& path, const QJsonValue& body, int status)
{
    auto held = m_held.find(path);
    if (held == m_held.end() || held->isEmpty())
        return false;
    // Taken out before it is called, so a new request for the same path that arrives during the
    // answer cannot disturb the entry in use.
    const auto respond = held->takeFirst();
    respond(body, status);
    return true;
}

void FakeBackendHandle::stallNextAnswer(const QString& path)
{
    m_backend.stallNextAnswer(path);
}

void FakeBackendHandle::cutNextAnswer(const QString& path)
{
    m_backend.cutNextAnswer(path);
}

// Replaces one answer by an HTML page with the given status, for the case where a client gets
// something other than the JSON it expects.
void FakeBackendHandle::replaceNextAnswerWithPage(const QString& path, int status, const QString& html)
{
    FakeReply page;
    page.status = status;
    page.contentType = "text/html";
    page.body = html.toUtf8();
    m_backend.replaceNextAnswer(path, page);
}

// Shortens the client's own waiting time, so that a stalled answer runs into its time-out quickly.
void FakeBackendHandle::limitStationWait(int ms)
{
    m_stationClient.setTimeoutLimitMs(ms);
}

SettingsFixtureHandle::SettingsFixtureHandle(SettingsController& controller, const QString& path, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_path(path)
{
}

// Every call builds a new fake and hands it to the controller, so the list and the default name
// are replaced as a whole.
void SettingsFixtureHandle::setSystemPrinters(const QStringList& names, const QString& defaultName)
{
    auto printers = std::make_unique<FakeSystemPrinters>();
    printers->names = names;
    printers->defaultName = defaultName;
    m_controller.setSystemPrinters(std::move(printers));
}

void SettingsFixtureHandle::setSystemDarkMode(bool dark)
{
    m_controller.setSystemDarkMode(dark);
}

// Opens the station's ini file through a second QSettings. Within one process such objects see
// each other's changes at once, so a value shows up here even before it is written to disk.
QVariant SettingsFixtureHandle::stationValue(const QString& key) const
{
    const QSettings station(m_stationPath, QSettings::IniFormat);
    return station.value(key);
}

// Overwrites the settings file and then does what a start on it would do: set a damaged file aside
// and tell the controller. An empty result means either that the file could not be written or that
// nothing had to be set aside.
QString SettingsFixtureHandle::startOnSettingsFile(const QString& content)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(content.toUtf8());
    // Closed first, so the whole content is on disk before the store reads it.
    file.close();
    const SettingsStore store(nullptr, m_path);
    const QString kept = store.setAsideDamagedFile();
    if (!kept.isEmpty())
        m_controller.noteDamagedSettingsFile(kept);
    return kept;
}

QString SettingsFixtureHandle::startOnUnknownPaymentFile(const QString& content)
{
    // The file sits in the same folder as the settings file, and the steps are the ones of
    // startOnSettingsFile().
    const QString path = QFileInfo(m_path).absoluteDir().filePath(QStringLiteral("unknown-payments.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(content.toUtf8());
    file.close();
    UnknownPaymentStore store(path);
    const QString kept = store.setAsideDamagedFile();
    if (!kept.isEmpty())
        m_controller.noteDamagedUnknownPaymentStore(kept);
    return kept;
}

// Reads the saved file itself and not the controller, so it shows what was really written. A
// missing file or one that is no JSON gives an empty map.
QVariantMap SettingsFixtureHandle::savedSettings() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    return root.value(QStringLiteral("settings")).toObject().toVariantMap();
}

// Puts a script named xdg-open at the front of PATH, so that opening a folder writes its path to a
// text file instead of starting a file manager. PATH is changed for the whole process.
FileManagerRecorder::FileManagerRecorder(const QString& directory, QObject* parent)
    : QObject(parent)
    , m_directory(directory)
    , m_record(directory + QStringLiteral("/opened-folders.txt"))
{
    const QString bin = directory + QStringLiteral("/bin");
    QFile stub(bin + QStringLiteral("/xdg-open"));
    // The folder has to exist before the stub can be opened, so the order of the two tests
    // matters. If either fails, m_ready stays false and isReady() of the fixture reports it.
    if (!QDir().mkpath(bin) || !stub.open(QIODevice::WriteOnly))
        return;
    // The script appends its first argument as one line. The record path stands between single
    // quotes, so the folder's own path must not contain one.
    stub.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(m_record).toUtf8());
    stub.close();
    // Without the execute permission the search through PATH would pass the stub by and find the
    // real program.
    stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Each test file runs on its own engine, one after the other: the newest stub goes first.
    qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
    m_ready = true;
}

// Gives one entry per opening, oldest first; no record file yet means that nothing was opened. The
// stub runs as its own process, so an entry can appear a moment after the request.
QStringList FileManagerRecorder::openedFolders() const
{
    QFile file(m_record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void FileManagerRecorder::clear()
{
    QFile::remove(m_record);
}

// Creates an empty file below files/, with any folders it needs, and empties one that is already
// there. The absolute path comes back, or an empty string if the file could not be opened.
QString FileManagerRecorder::createFile(const QString& relativePath)
{
    const QString path = m_directory + QStringLiteral("/files/") + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    return QFileInfo(path).absoluteFilePath();
}

QString FileManagerRecorder::readText(const QString& path) const
{
    return readFileText(path);
}

bool FileManagerRecorder::writeText(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeFile(path, text.toUtf8());
}

bool FileManagerRecorder::setModified(const QString& path, const QString& time)
{
    const QDateTime when = QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QFile file(path);
    // setFileTime() needs an open file. ReadWrite keeps the content, which WriteOnly would cut to
    // nothing.
    return when.isValid() && file.open(QIODevice::ReadWrite)
        && file.setFileTime(when, QFileDevice::FileModificationTime);
}

// Prepares the folder but not the file, for paths that the program under test is to write itself.
QString FileManagerRecorder::filePath(const QString& relativePath) const
{
    const QString path = m_directory + QStringLiteral("/files/") + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QFileInfo(path).absoluteFilePath();
}

bool FileManagerRecorder::fileExists(const QString& path) const
{
    return QFileInfo::exists(path);
}

bool FileManagerRecorder::removeFile(const QString& path)
{
    return QFile::remove(path);
}

QString FileManagerRecorder::downloadFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

bool FileManagerRecorder::folderExists(const QString& path) const
{
    return QFileInfo(path).isDir();
}

bool FileManagerRecorder::makeFolder(const QString& path)
{
    return QDir().mkpath(path);
}

bool FileManagerRecorder::removeFolder(const QString& path)
{
    return QDir(path).removeRecursively();
}

QVariantMap FileManagerRecorder::readWorkbook(const QString& path) const
{
    // Debian's /usr/bin/python3 is the interpreter with python3-openpyxl.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral(CASHIER_XLSX_READBACK_SCRIPT), path });
    // Blocks for up to a minute. A script that did not start, did not finish or returned an error
    // gives an empty map and a warning with its error output.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning().noquote() << "xlsx readback failed:" << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object().toVariantMap();
}

PushLinkHandle::PushLinkHandle(TransactionSubscriptionService& service, QObject* parent)
    : QObject(parent)
    , m_service(service)
{
    // The signal's latest value is kept, so a test can ask for the state at any time instead of
    // having to catch the signal.
    connect(&service, &TransactionSubscriptionService::connectedChanged, this,
        [this](bool connected) { m_connected = connected; });
}

void PushLinkHandle::start(const QVariantList& terminalIds)
{
    QList<qint64> ids;
    for (const QVariant& id : terminalIds)
        ids.append(id.toLongLong());
    // The identifiers come from QML as variants and are converted one by one; one that is not a
    // number becomes 0.
    m_service.startSubscription(ids);
}

void PushLinkHandle::restart(const QVariantList& terminalIds)
{
    m_service.stopSubscription();
    // Set by hand, so connected() says false until the new link reports itself.
    m_connected = false;
    start(terminalIds);
}

bool PushLinkHandle::connected() const
{
    return m_connected;
}

// Returns the text of the code in an image file, or an empty string if the file is no readable
// image or holds no code.
QString QrReader::decodeFile(const QString& path) const
{
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // RGB32 keeps blue in the lowest byte, so on a little-endian machine the bytes lie in BGRX
    // order. The row length is passed on because an image's rows may be padded.
    const ZXing::ImageView view(
        image.constBits(), image.width(), image.height(), ZXing::ImageFormat::BGRX, int(image.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view);
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

QString QrReader::screenshotPath(const QString& name) const
{
    const QString folder = QStringLiteral(CASHIER_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

// Paints the text as a code and hands it to the sink as a video frame, so scanning can be tested
// without a camera. False means that the object is no video sink.
bool QrReader::showQrFrame(QObject* sink, const QString& text) const
{
    auto* videoSink = qobject_cast<QVideoSink*>(sink);
    if (!videoSink)
        return false;
    videoSink->setVideoFrame(videoFrameOf(qrImage(text, 6)));
    return true;
}

// Members are built in the order they are declared, whatever the initialiser list says, and
// destroyed in reverse. Each one that takes a pointer or reference to another must therefore stand
// below it, as feedbackController stands below soundDevice.
struct ShellFixture::Parts {
    Parts(QQmlEngine& engine, const QString& configDirectory, const ShellFixtureOptions& options)
        : speakThroughFeedback(options.stationSpeech)
        , settings(configDirectory + QStringLiteral("/station.ini"), QSettings::IniFormat)
        , store(&settings, configDirectory + QStringLiteral("/config.json"))
        , settingsController(&store, store.load(defaultSettings()))
        , client(QUrl(startedBackendUrl()))
        , tokens(&settings)
        , auth(&client, &tokens)
        , savedAccounts(&settings)
        , loginController(&auth, &savedAccounts)
        , transactions(&client)
        , paymentController(&transactions, &settings, backendClock)
        , securityController(&settings, userVerifier)
        , feedbackController(&settingsController, speechEngines(options.voicePlayer, soundDevice))
        , announcer(engine)
        , backendHandle(backend, client)
        , settingsFixture(settingsController, configDirectory + QStringLiteral("/config.json"))
        , fileManager(configDirectory)
        , subscription(QUrl(backend.webSocketUrl().toString() + QStringLiteral("/ws/main")), &tokens, backendClock)
        , pushLink(subscription)
        , logStore(configDirectory + QStringLiteral("/logs"))
        , logController(
              &logStore, configDirectory + QStringLiteral("/log-exports"), backend.baseUrl().toString(), QString())
        , unconfiguredLogController(&logStore, configDirectory + QStringLiteral("/log-exports"), QString(), QString())
        , logFixture(*engine.rootContext(), logController, unconfiguredLogController)
    {
        // The clocks are handed over in the body, when every member exists. The fake clock is
        // declared after the settings controller, so it is not yet built when that controller is.
        client.setBackendClock(&backendClock);
        settingsController.setClock(&clock);
        logController.setClock(&clock);
        unconfiguredLogController.setClock(&clock);
    }

    // The pipeline as the station builds it; with the group-buy controller its coupons and retail
    // payments reach the pipeline too, and their receipts go to the print service.
    void startPipeline(GroupBuyController* groupBuy, PrintService* printService)
    {
        // Starts from the dependencies without group buying or printing and then fills in those
        // two; both may still be null.
        NotificationPipeline::Dependencies deps = pipelineDependencies();
        deps.groupBuy = groupBuy;
        deps.printService = [printService] { return printService; };
        pipeline = std::make_unique<NotificationPipeline>(std::move(deps), PipelineStores());
        // Pushes reach the payment controller the way they do in the station: through the pipeline.
        QObject::connect(&subscription, &TransactionSubscriptionService::paymentOrderNotified, pipeline.get(),
            &NotificationPipeline::handleSubscriptionPaymentNotice);
        // The wiring keeps hold of the pipeline, so it is made after it. It is also declared after
        // it, and so goes away first.
        if (groupBuy)
            groupBuyWiring = std::make_unique<GroupBuyNoticeWiring>(subscription, *groupBuy, *pipeline);
    }

    // The functions capture this and look things up when called, so the pipeline sees the login
    // state and the store name of that moment and not those of its creation.
    NotificationPipeline::Dependencies pipelineDependencies()
    {
        NotificationPipeline::Dependencies deps;
        deps.payment = &paymentController;
        deps.settingsController = &settingsController;
        deps.settingsStore = &store;
        deps.subscription = &subscription;
        deps.isAuthenticated = [this] { return loginController.isAuthenticated(); };
        deps.storeName = [this] { return loginController.storeName(); };
        // Without the speech option the text is dropped and true is returned, so the pipeline goes
        // on as if it had been spoken.
        deps.speak
            = [this](const QString& text) { return speakThroughFeedback ? feedbackController.speak(text) : true; };
        deps.speakStatus = [](const QString&) { return true; };
        deps.printService = [] { return nullptr; };
        deps.externalPushService = [] { return nullptr; };
        deps.fetchTransaction = [this](qint64 orderId) { return transactions.fetchTransaction(orderId); };
        return deps;
    }

    QString startedBackendUrl()
    {
        // Runs inside the initialiser of client, because the backend's address is known only once
        // it listens. A failed start is kept in started, and the demo routes are in place before
        // the client can send anything.
        started = backend.start();
        DemoRoutes::install(backend);
        return backend.baseUrl().toString() + QLatin1Char('/');
    }

    // Nothing is played: the recorded voice speaks into a recorder (or the player given), the cues
    // into a fake tone player; the sound device is the one the test says.
    static FeedbackEngines speechEngines(
        std::function<std::unique_ptr<SpeechAudioPlayer>()> makePlayer, const SoundDeviceHandle& soundDevice)
    {
        FeedbackEngines engines;
        // Two factories lie inside each other: the outer makes the speech service, the inner makes
        // a player whenever the service wants one. makePlayer is copied into both, since they run
        // long after this function has returned.
        engines.makeRealVoice = [makePlayer] {
            return std::make_unique<RealVoiceSpeechService>([makePlayer]() -> std::unique_ptr<SpeechAudioPlayer> {
                if (makePlayer)
                    return makePlayer();
                return std::make_unique<FakeSpeechAudioPlayer>();
            });
        };
        engines.tonePlayer = std::make_shared<FakeTonePlayer>();
        // Asks the handle on each call, so a test can take the sound device away or bring it back
        // while the controller is running. The reference needs soundDevice to outlive the engines.
        engines.hasAudioOutput = [&soundDevice] { return soundDevice.present(); };
        return engines;
    }

    const bool speakThroughFeedback;
    FakeBackend backend;
    // Must stand above client. Building client sets this flag, and below it the initialiser would
    // put it back to false.
    bool started = false;
    QSettings settings;
    SettingsStore store;
    SettingsController settingsController;
    // The station's one backend clock, fed by the client's answers as at start-up.
    BackendClock backendClock;
    QtHttpClient client;
    TokenStore tokens;
    AuthRepository auth;
    SavedAccountStore savedAccounts;
    LoginController loginController;
    TransactionRepository transactions;
    PaymentController paymentController;
    CashierController cashierController;
    // Shared by the security controller and the test's handle, so a script set through the handle
    // changes the checks the controller makes.
    std::shared_ptr<FakeUserVerifier> userVerifier = std::make_shared<FakeUserVerifier>();
    SecurityController securityController;
    SoundDeviceHandle soundDevice;
    FeedbackController feedbackController;
    VoiceAssistantController voiceAssistantController { &settingsController, &paymentController, &transactions, nullptr,
        nullptr, nullptr, &feedbackController };
    PermissionController permissionController;
    PrivacyConsentController privacyConsentController { &settings };
    LocalNetworkMonitor localNetworkMonitor;
    TextCollation textCollation;
    AccessibilityAnnouncer announcer;
    FakeBackendHandle backendHandle;
    SettingsFixtureHandle settingsFixture;
    FileActionController fileActionController;
    FileManagerRecorder fileManager;
    TransactionSubscriptionService subscription;
    // Empty until startPipeline() runs, because the pipeline may need the group-buy controller,
    // which lives in other parts.
    std::unique_ptr<NotificationPipeline> pipeline;
    std::unique_ptr<GroupBuyNoticeWiring> groupBuyWiring;
    PushLinkHandle pushLink;
    QrReader qrReader;
    AccessibleTreeReader accessibleTree;
    // The scanner box on the station's serial device layer; no port until a test opens one.
    ScanController scanController;
    // The platform's own port device; the box handle also asks it what the service has not read yet.
    SerialPortDevice* serialDevice = PlatformFactory::createSerialPortDevice().release();
    // The service owns the device, and serialDevice stays a plain pointer that is valid as long as
    // the service is. scannerBox is declared further down and is destroyed first, so its
    // destructor can still close the port.
    SerialScannerService serialScannerService { &scanController, std::unique_ptr<SerialPortDevice>(serialDevice) };
    CameraScanController cameraScanController;
    // Typing into the program in front goes to a recorder; the hotkeys live in memory.
    FakeTextTyping* textTyping = new FakeTextTyping;
    // Like textTyping, this is owned by hotkeyService below; the plain pointers are kept so that
    // the handles can reach the fakes.
    FakeGlobalHotkeys* globalHotkeys = new FakeGlobalHotkeys;
    WindowsHotkeyService hotkeyService { std::unique_ptr<GlobalHotkeys>(globalHotkeys),
        std::unique_ptr<TextTyping>(textTyping) };
    GlobalHotkeysHandle globalHotkeysHandle { *globalHotkeys, hotkeyService, settingsController };
    TypingHandle typingHandle { *textTyping };
    FixedQrController fixedQrController { &client, &tokens };
    ScannerBoxHandle scannerBox { serialScannerService, *serialDevice };
    SpokenLog spokenLog;
    UserVerifierHandle userVerifierHandle { *userVerifier };
    // Runs on from the real time until a test sets it.
    FakeClock clock { QDateTime::currentDateTime() };
    ClockHandle clockHandle { clock };
    LogFileStore logStore;
    LogController logController;
    LogController unconfiguredLogController;
    LogFixtureHandle logFixture;
    // Automatic checks that fail retry only after a minute: no test waits for one.
    ManifestPeer manifestPeer;
    // The station's own installer launcher, which cannot start a Windows installer here.
    UpdateController updateController { manifestPeer.settings.get(), PlatformFactory::createInstallerLauncher(),
        UpdateTimings { 5000, { 60000, 120000, 300000 }, 15000, 30000 } };
    UpdatePeerHandle updatePeer { manifestPeer };
};

// A value set by the test wins. Without one the machine is asked whether it has a default audio
// output.
bool SoundDeviceHandle::present() const
{
    return m_present.value_or(!QMediaDevices::defaultAudioOutput().isNull());
}

ClockHandle::ClockHandle(FakeClock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
{
}

// Takes local time with or without seconds, so "09:30" after the date means 09:30:00. Text in
// neither form returns false and leaves the clock as it was.
bool ClockHandle::setLocal(const QString& text)
{
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid())
        time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!time.isValid())
        return false;
    m_clock.current = time;
    return true;
}

double ClockHandle::nowMs() const
{
    // QML numbers are doubles, which hold whole numbers exactly up to 2^53, far above any present
    // count of milliseconds.
    return double(m_clock.now().toMSecsSinceEpoch());
}

LogFixtureHandle::LogFixtureHandle(
    QQmlContext& context, LogController& uploading, LogController& unconfigured, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_uploading(uploading)
    , m_unconfigured(unconfigured)
{
}

// Pages find the controller by its context name, so setting the property again moves them to the
// other one. Both controllers work on the same log store and see the same lines.
void LogFixtureHandle::useUploadAddress(bool configured)
{
    m_context.setContextProperty(QStringLiteral("logController"), configured ? &m_uploading : &m_unconfigured);
}

bool LogFixtureHandle::appendLine(const QString& line)
{
    return m_uploading.appendLine(line);
}

ReceiptPrinterHandle::ReceiptPrinterHandle(RecordingPrintService& service, QObject* parent)
    : QObject(parent)
    , m_service(service)
{
}

QStringList ReceiptPrinterHandle::scripts() const
{
    // Leaves out what was printed before the last clear().
    return m_service.scripts().mid(m_cleared);
}

// The service keeps all its scripts and only the starting point moves: after three scripts and a
// clear, the fourth is the first one that scripts() returns.
void ReceiptPrinterHandle::clear()
{
    m_cleared = m_service.scripts().size();
}

void ReceiptPrinterHandle::setAccept(bool accept)
{
    m_service.setAccept(accept);
}

void ReceiptPrinterHandle::setGroupBuyAttached(bool attached)
{
    // Detaching gives the group-buy controller no print service at all, unlike setAccept(false),
    // where the service stays attached. Before setGroupBuy() the call does nothing.
    if (m_groupBuy)
        m_groupBuy->setPrintService(attached ? &m_service : nullptr);
}

UserVerifierHandle::UserVerifierHandle(FakeUserVerifier& verifier, QObject* parent)
    : QObject(parent)
    , m_verifier(verifier)
{
}

// "hold" leaves a check open until answerHeld() gives the result, and "cancel" makes the user
// decline. Any other word counts as accepting.
void UserVerifierHandle::script(const QString& mode)
{
    if (mode == QLatin1String("hold")) {
        m_verifier.setScript(FakeUserVerifier::Script::Accept);
        m_verifier.setVerification(FakeUserVerifier::Mode::Held);
        return;
    }
    m_verifier.setScript(
        mode == QLatin1String("cancel") ? FakeUserVerifier::Script::Cancel : FakeUserVerifier::Script::Accept);
}

bool UserVerifierHandle::answerHeld(int value)
{
    return m_verifier.answerHeldVerification(value);
}

bool UserVerifierHandle::hasHeld() const
{
    return m_verifier.hasHeldVerification();
}

int UserVerifierHandle::promptCount() const
{
    return m_verifier.promptCount();
}

namespace {
const QString InstallerPath = QStringLiteral("/downloads/NorvalyTillmoroSetup.exe");
// Built once and used for both the download and its hash in the manifest, so the two always match.
const QByteArray InstallerBody = installerBytes(4096);
} // namespace

UpdatePeerHandle::UpdatePeerHandle(ManifestPeer& peer, QObject* parent)
    : QObject(parent)
    , m_peer(peer)
{
    // Downloads of the installer wait until answerInstaller(), so a test can look at the program
    // while one is under way. The responder is copied into the stored function, because it is used
    // after this handler has returned.
    m_peer.backend.setDeferredHandler(
        "GET", InstallerPath, [this](const RecordedRequest&, const FakeBackend::Responder& respond) {
            m_held.append([respond](bool ok) {
                FakeReply reply;
                reply.status = ok ? 200 : 500;
                reply.body = ok ? InstallerBody : QByteArray("error");
                reply.contentType = "application/octet-stream";
                respond(reply);
            });
        });
}

void UpdatePeerHandle::serveRelease(QJsonObject desktop)
{
    // "installer" is the test's own flag and is taken out before the manifest is served. When true
    // it is replaced by the address and the hash: version and installer become version,
    // downloadUrl and sha256.
    if (desktop.take(QStringLiteral("installer")).toBool()) {
        desktop.insert(QStringLiteral("downloadUrl"), m_peer.url(InstallerPath));
        desktop.insert(QStringLiteral("sha256"), sha256Hex(InstallerBody));
    }
    m_peer.backend.setJsonRoute(
        "GET", ManifestPeer::manifestPath, QJsonObject { { QStringLiteral("desktop"), desktop } });
}

void UpdatePeerHandle::removeRelease()
{
    m_peer.backend.removeRoute("GET", ManifestPeer::manifestPath);
}

int UpdatePeerHandle::manifestRequestCount() const
{
    return int(m_peer.backend.requestsTo(ManifestPeer::manifestPath).size());
}

// Gives all waiting downloads the same answer, the installer or a status 500, and returns false if
// none was waiting.
bool UpdatePeerHandle::answerInstaller(bool ok)
{
    if (m_held.isEmpty())
        return false;
    // The list is emptied before the answers go out, so a download that starts because of one
    // waits for the next call and does not change the list being walked.
    const auto held = std::exchange(m_held, {});
    for (const auto& answer : held)
        answer(ok);
    return true;
}

void UpdatePeerHandle::clearIgnored()
{
    m_peer.settings->remove(QStringLiteral("updates/ignored"));
    m_peer.settings->sync();
}

// Replaces the service's timings at once, mostly by waits of 10 to 20 ms, so that a test does not
// sit through the delays meant for a real device.
ScannerBoxHandle::ScannerBoxHandle(SerialScannerService& service, SerialPortDevice& device, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_device(device)
{
    SerialScannerService::Timings timings;
    timings.pollIntervalMs = 10;
    // Kept at a minute, so repeated triggers do not add to the count while a short test runs.
    timings.retriggerIntervalMs = 60000;
    timings.verifyTimeoutMs = kAnsweringBoxVerifyMs;
    timings.verifyStepMs = 10;
    timings.commandModeSettleMs = 10;
    timings.releaseSettleMs = 20;
    timings.sensingSettleMs = 20;
    m_service.setTimings(timings);
}

ScannerBoxHandle::~ScannerBoxHandle()
{
    // Closes the port while the service and its device still exist.
    unplug();
}

// A box that answers gets a generous bound for its acknowledgement; one the test made silent can
// never answer, and each probe of it would only wait out the whole bound.
void ScannerBoxHandle::boundProbes(bool answering)
{
    SerialScannerService::Timings timings = m_service.timings();
    timings.verifyTimeoutMs = answering ? kAnsweringBoxVerifyMs : kSilentBoxVerifyMs;
    m_service.setTimings(timings);
}

// Starts a fresh pair of connected terminals with the box on one end. The station's end is left
// for the caller to configure, and false means that the pair or the box could not be opened.
bool ScannerBoxHandle::openPair(bool answering)
{
    unplug();
    boundProbes(answering);
    m_pair = std::make_unique<PtyPair>();
    if (!m_pair->start())
        return false;
    m_box = std::make_unique<FakeScannerBox>(m_pair->boxPath, answering);
    return m_box->isOpen();
}

// Opens the pair first and configures the service only if that worked, since the station's path
// comes from the pair.
bool ScannerBoxHandle::plugIn(bool answering)
{
    return openPair(answering)
        && m_service.configure(m_pair->stationPath, 9600, true, SerialScannerService::CommandMode);
}

// Uses a box that never answers and passes false where plugIn() passes true; scanned text still
// arrives through send().
bool ScannerBoxHandle::plugInPlainScanner()
{
    return openPair(false) && m_service.configure(m_pair->stationPath, 9600, false, SerialScannerService::CommandMode);
}

void ScannerBoxHandle::unplug()
{
    // The service lets go of its end first, then the box, and the pair that both were using goes
    // last. openPair() also calls this when nothing is plugged in.
    m_service.closePort();
    m_box.reset();
    m_pair.reset();
}

void ScannerBoxHandle::send(const QString& text)
{
    if (m_box)
        m_box->send(text.toUtf8());
}

// Counts the bytes that were sent but not yet handled, in both places where they can wait: the
// terminal's queue and the device object's own buffer. -1 means that the count could not be taken.
int ScannerBoxHandle::unreadAtStation() const
{
    if (!m_pair)
        return -1;
    // The input queue belongs to the terminal, not to a descriptor: a second one that never
    // reads sees what the station has not read yet.
    const int fd = ::open(QFile::encodeName(m_pair->stationPath).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    int waiting = 0;
    // The result is kept in a variable so that the descriptor is closed whether the call worked or
    // not.
    const bool ok = ::ioctl(fd, FIONREAD, &waiting) == 0;
    ::close(fd);
    qint64 buffered = 0;
    if (!ok || !m_device.queuedInputBytes(&buffered))
        return -1;
    // With 4 bytes still in the terminal and 3 taken in by the device but not read by the service,
    // the result is 7.
    return waiting + int(buffered);
}

// The waiting bound changes together with the box, so a silent box does not hold up each probe and
// an answering one has time to reply.
void ScannerBoxHandle::setAnswering(bool answering)
{
    if (m_box)
        m_box->setAnswerTriggers(answering);
    boundProbes(answering);
}

// Compares whole frames, so other commands sent to the box are not counted.
int ScannerBoxHandle::triggerCount() const
{
    if (!m_box)
        return 0;
    return int(m_box->frames().count(SerialScannerService::triggerFrame()));
}

void ScannerBoxHandle::clearReceived()
{
    if (m_box)
        m_box->clearReceived();
}

SpokenLog::SpokenLog(QObject* parent)
    : QObject(parent)
{
}

SpokenLog::~SpokenLog() = default;

void SpokenLog::start()
{
    // The old capture is destroyed before the new one is made; with the assignment alone both
    // would exist for a moment.
    m_capture.reset();
    m_capture = std::make_unique<MessageCapture>("cashier.speech");
}

void SpokenLog::stop()
{
    m_capture.reset();
}

// Returns what the program asked to be spoken, taken from the speech log. Once stop() has dropped
// the capture the list is empty, so it has to be read before that.
QStringList SpokenLog::messages() const
{
    static const QString marker = QStringLiteral("message=");
    QStringList result;
    if (!m_capture)
        return result;
    for (const QString& line : m_capture->all()) {
        // Only lines that announce a speech request count, and the text after the eight characters
        // of the marker is kept: "Feedback speech requested message=abc" gives "abc".
        if (line.startsWith(QStringLiteral("Feedback speech requested"))
            || line.startsWith(QStringLiteral("System fallback speech requested"))
            || line.startsWith(QStringLiteral("Group buy speech requested")))
            result.append(line.mid(line.indexOf(marker) + marker.size()));
    }
    return result;
}

TypingHandle::TypingHandle(FakeTextTyping& typing, QObject* parent)
    : QObject(parent)
    , m_typing(typing)
{
}

QStringList TypingHandle::typed() const
{
    return m_typing.typed;
}

// Forgets what was typed so far and sets whether typing from now on is accepted.
void TypingHandle::reset(bool accept)
{
    m_typing.typed.clear();
    m_typing.accept = accept;
}

GlobalHotkeysHandle::GlobalHotkeysHandle(
    FakeGlobalHotkeys& hotkeys, WindowsHotkeyService& service, SettingsController& settings, QObject* parent)
    : QObject(parent)
    , m_hotkeys(hotkeys)
    , m_service(service)
    , m_wiring(std::make_unique<HotkeyWiring>(&settings, &service))
{
}

GlobalHotkeysHandle::~GlobalHotkeysHandle() = default;

// Connects the hotkeys to a root object. While one is already set, or when null is passed, the
// shortcuts are only registered again from the settings.
bool GlobalHotkeysHandle::dispatchTo(QObject* root)
{
    if (!m_root && root) {
        m_wiring->start();
        // The function reads m_root when it is asked, so the assignment below and a later change
        // of root count without a new connection.
        m_wiring->connectDispatch([this] { return m_root.data(); });
    } else {
        m_wiring->registerFromSettings();
    }
    m_root = root;
    // Registration gives no result here, so the service's error text tells whether it worked.
    return m_service.errorMessage().isEmpty();
}

// Acts like the key press of a user. The shortcut must be known to the service and also registered
// on the fake desktop, so one that another program holds returns false.
bool GlobalHotkeysHandle::press(const QString& action)
{
    for (const WindowsHotkeyService::HotkeyBinding& binding : m_service.bindings()) {
        if (binding.action == action && m_hotkeys.registered.contains(binding.id))
            return FakeGlobalHotkeys::press(binding.id);
    }
    return false;
}

// Makes a shortcut look taken by someone else, so that registering it afterwards meets a
// combination in use. False means that the text is no usable shortcut.
bool GlobalHotkeysHandle::takeByOtherProgram(const QString& shortcut)
{
    // The service's own parsing turns the text into the desktop's combination, on a desktop of its own.
    auto* other = new FakeGlobalHotkeys;
    WindowsHotkeyService probe { std::unique_ptr<GlobalHotkeys>(other), std::make_unique<FakeTextTyping>() };
    if (!probe.registerShortcuts(shortcut, {}, {}, {}, {}, {}, {}) || other->registered.isEmpty())
        return false;
    // other belongs to probe, so the combination is copied out here, before probe and its desktop
    // go away at the end of the function.
    m_hotkeys.taken.append(other->registered.first());
    return true;
}

void GlobalHotkeysHandle::releaseTaken()
{
    m_hotkeys.taken.clear();
}

// Names the action that a shortcut would start now. The text is normalised first, so another
// spelling of the same keys finds it too.
QString GlobalHotkeysHandle::registeredAction(const QString& shortcut) const
{
    const QString wanted = m_service.normalizedShortcut(shortcut);
    for (const WindowsHotkeyService::HotkeyBinding& binding : m_service.bindings()) {
        // An action without a shortcut may have an empty text, and without the first test
        // unreadable input would match it.
        if (!wanted.isEmpty() && binding.text == wanted && m_hotkeys.registered.contains(binding.id))
            return binding.action;
    }
    return {};
}

StorePlatformHandle::StorePlatformHandle(FakeStorePlatform& platform, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
{
    connect(&platform.backend(), &FakeBackend::requestReceived, this, [this](const RecordedRequest& request) {
        // Cuts off the prefix that every API path has, found as the path for an empty name, so
        // tests compare short API paths.
        emit apiRequestReceived(request.path.mid(FakeStorePlatform::apiPath(QString()).size()));
    });
}

void StorePlatformHandle::setStores(
    const QJsonValue& stores, const QString& currentStoreId, const QString& defaultStoreId)
{
    m_platform.setStores(stores.toArray(), currentStoreId, defaultStoreId);
}

void StorePlatformHandle::setWechatStatus(const QString& challengeId, const QString& status, const QString& account)
{
    m_platform.setWechatStatus(challengeId, status, account);
}

QString StorePlatformHandle::lastWechatChallenge() const
{
    return m_platform.lastWechatChallenge();
}

QStringList StorePlatformHandle::requestedApiPaths() const
{
    return m_platform.requestedApiPaths();
}

// Serves the given pages whenever orders are listed. The pages are copied into the handler, which
// answers long after this call, and total is separate, so it can promise more orders than the
// pages hold.
void StorePlatformHandle::setOrderPages(const QJsonValue& pages, int total)
{
    const QJsonArray all = pages.toArray();
    m_platform.setOrdersHandler([all, total](const RecordedRequest& request) {
        const QUrlQuery query(request.query);
        const QString mode = query.queryItemValue(QStringLiteral("deliveryMode"));
        const int page = query.queryItemValue(QStringLiteral("page")).toInt();
        // Pages count from 1, so page 2 is all.at(1). A missing page number reads as 0 and, like
        // one past the end or another delivery mode, gets an empty list with total 0.
        const bool served = (mode.isEmpty() || mode == QStringLiteral("ticket")) && page >= 1 && page <= all.size();
        return FakeReply::json(FakeStorePlatform::ok(
            QJsonObject { { QStringLiteral("items"), served ? all.at(page - 1).toArray() : QJsonArray() },
                { QStringLiteral("total"), served ? total : 0 } }));
    });
}

void StorePlatformHandle::setOrderDetail(const QString& orderId, const QJsonValue& order)
{
    const FakeReply empty
        = FakeReply::json(FakeStorePlatform::ok(QJsonObject { { QStringLiteral("records"), QJsonArray() } }));
    m_platform.setOpenRoute(
        "GET", QStringLiteral("api/open/v1/orders/") + orderId, FakeReply::json(FakeStorePlatform::ok(order)));
    // The lists of verifications and revocations are answered as well, both empty, so loading the
    // order's details meets no unknown route.
    m_platform.setOpenRoute("GET", QStringLiteral("api/open/v1/verify-records"), empty);
    m_platform.setOpenRoute("GET", QStringLiteral("api/open/v1/verify-revoke-records"), empty);
}

void StorePlatformHandle::installDemoOrders()
{
    m_platform.installDemoOrders();
}

void StorePlatformHandle::scriptRejection(const QString& apiPath, const QString& message)
{
    m_platform.scriptRejection(apiPath, message);
}

void StorePlatformHandle::scriptSuccess(const QString& apiPath, const QJsonValue& data)
{
    // The data goes into the platform's success envelope; scriptDrop() and scriptPage() below send
    // answers without one.
    m_platform.scriptReply(apiPath, FakeReply::json(FakeStorePlatform::ok(data)));
}

void StorePlatformHandle::queuePushEvent(const QJsonObject& event)
{
    m_platform.openPushQueue();
    m_platform.queuePushEvent(event);
}

QString StorePlatformHandle::origin() const
{
    return m_platform.origin().toString();
}

// Brings about a write that stays unanswered until releaseHeldWrite(), so a test can see what the
// program does meanwhile. Without a repository it does nothing.
void StorePlatformHandle::startHeldWrite()
{
    if (!m_repository)
        return;
    const QString path = QStringLiteral("api/open/v1/held-writes");
    m_platform.setOpenRoute("POST", path, FakeReply::json(FakeStorePlatform::ok()));
    // The route is held before the request is sent, so no answer can slip through.
    m_platform.holdRoute(path);
    ApiRequest request;
    request.method = ApiRequest::Post;
    request.path = path;
    request.body = QJsonObject { { QStringLiteral("requestId"), QStringLiteral("held-1") } };
    // The result is ignored: only the pending request matters here. It is sent as the demo
    // account, like the program's own writes for that login.
    m_repository->sendZelAuthenticatedAsync(request, QString::fromLatin1(FakeStorePlatform::demoAccount),
        QString::fromLatin1(FakeStorePlatform::demoPassword), this, [](const ApiResult&) {});
}

int StorePlatformHandle::heldCount() const
{
    return m_platform.heldCount();
}

void StorePlatformHandle::releaseHeldWrite()
{
    m_platform.releaseHeld();
}

void StorePlatformHandle::setOpenAnswer(const QString& method, const QString& apiPath, const QJsonValue& data)
{
    m_platform.setOpenRoute(method.toLatin1(), apiPath, FakeReply::json(FakeStorePlatform::ok(data)));
}

void StorePlatformHandle::holdApiPath(const QString& apiPath)
{
    m_platform.holdRoute(apiPath);
}

QVariantList StorePlatformHandle::requestBodies(const QString& apiPath) const
{
    QVariantList bodies;
    for (const RecordedRequest& request : m_platform.requestsTo(apiPath))
        bodies.append(request.json().toVariantMap());
    return bodies;
}

QVariantList StorePlatformHandle::requestQueries(const QString& apiPath) const
{
    QVariantList queries;
    for (const RecordedRequest& request : m_platform.requestsTo(apiPath)) {
        QVariantMap items;
        // Names and values are fully decoded. They go into a map, so of a parameter that is given
        // twice only the last value stays.
        for (const auto& [key, value] : QUrlQuery(request.query).queryItems(QUrl::FullyDecoded))
            items.insert(key, value);
        queries.append(items);
    }
    return queries;
}

void StorePlatformHandle::scriptDrop(const QString& apiPath)
{
    FakeReply reply;
    // The connection is closed in place of an answer, which the client sees as a network failure
    // and not as a refusal.
    reply.closeConnection = true;
    m_platform.scriptReply(apiPath, reply);
}

// Gives the chosen status with an HTML body, so the client cannot read the answer as the usual
// envelope.
void StorePlatformHandle::scriptPage(const QString& apiPath, int status, const QString& html)
{
    FakeReply reply;
    reply.status = status;
    reply.body = html.toUtf8();
    reply.contentType = "text/html";
    m_platform.scriptReply(apiPath, reply);
}

void StorePlatformHandle::scriptCutAnswer(const QString& apiPath, const QJsonValue& data)
{
    FakeReply reply = FakeReply::json(FakeStorePlatform::ok(data));
    reply.cutUnlengthed = true;
    m_platform.scriptReply(apiPath, reply);
}

void StorePlatformHandle::dropRoute(const QString& apiPath)
{
    m_platform.dropRoute(apiPath);
}

void StorePlatformHandle::stopDropping()
{
    m_platform.stopDropping();
}

// Replaces the whole login data of the demo account by its name and the permissions given, which
// are passed on unchanged.
void StorePlatformHandle::setDemoPermissions(const QJsonValue& permissions)
{
    const QString account = QString::fromLatin1(FakeStorePlatform::demoAccount);
    m_platform.setLoginData(account,
        QJsonObject { { QStringLiteral("user"),
            QJsonObject { { QStringLiteral("account"), account }, { QStringLiteral("permissions"), permissions } } } });
}

namespace {
// The newest engine's catcher holds the handlers; an older one going away leaves them.
OpenedUrls* currentUrlCatcher = nullptr;
} // namespace

OpenedUrls::OpenedUrls(QObject* parent)
    : QObject(parent)
{
    currentUrlCatcher = this;
    // The method is looked up by name at run time, so renaming open() without changing these
    // strings would still compile but catch nothing.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
}

OpenedUrls::~OpenedUrls()
{
    if (currentUrlCatcher != this)
        return;
    currentUrlCatcher = nullptr;
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void OpenedUrls::open(const QUrl& url)
{
    // Addresses are kept in encoded form, with a space as %20, so that tests compare the exact
    // text that would have been opened.
    m_urls.append(url.toString(QUrl::FullyEncoded));
}

LogCapture::LogCapture(QObject* parent)
    : QObject(parent)
{
}

LogCapture::~LogCapture() = default;

void LogCapture::start()
{
    // As in SpokenLog, the old capture goes first; this one is made without a category and so is
    // not limited to speech.
    m_capture.reset();
    m_capture = std::make_unique<MessageCapture>();
}

void LogCapture::stop()
{
    m_capture.reset();
}

QStringList LogCapture::lines() const
{
    // The lines go away with the capture, so they must be read before stop().
    return m_capture ? m_capture->all() : QStringList();
}

namespace {
const QStringList floatPlacementKeys { QStringLiteral("ui/desktopFloatPositionSaved"),
    QStringLiteral("ui/desktopFloatEdge"), QStringLiteral("ui/desktopFloatYRatio") };

// Runs a short query and waits for it, up to ten seconds. Mouse input goes through play() instead,
// because waiting here would block the event loop that has to handle that input.
bool runXdotool(const QStringList& arguments, QString* output = nullptr)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(10000) || xdotool.exitStatus() != QProcess::NormalExit || xdotool.exitCode() != 0) {
        qWarning().noquote() << "xdotool" << arguments.join(QLatin1Char(' '))
                             << "failed:" << xdotool.readAllStandardError();
        return false;
    }
    if (output)
        *output = QString::fromLatin1(xdotool.readAllStandardOutput()).trimmed();
    return true;
}

QString number(int value)
{
    return QString::number(value);
}
} // namespace

QVariant DesktopHandle::storedValue(const QString& key) const
{
    // A QSettings without arguments uses the application's own name and organisation, which is a
    // different place from the station.ini that SettingsFixtureHandle reads.
    const QSettings settings;
    return settings.value(key);
}

// Removes the remembered place of the floating window, so that it opens as it does the first time;
// sync() writes the removal out at once.
void DesktopHandle::clearFloatPlacement()
{
    QSettings settings;
    for (const QString& key : floatPlacementKeys)
        settings.remove(key);
    settings.sync();
}

// xdotool leaves its pointer moves unsent until its next round trip; a short pause inside the chain makes
// one, and gives the program the time a hand would to follow each step.
bool DesktopHandle::play(const QStringList& steps)
{
    // One chain at a time, since two would mix their pointer moves. True means only that the chain
    // was handed to xdotool; how it ended comes with inputDone().
    if (m_input && m_input->state() != QProcess::NotRunning)
        return false;
    delete m_input;
    m_input = new QProcess(this);
    connect(m_input, &QProcess::finished, this, [this, steps](int exitCode, QProcess::ExitStatus status) {
        const bool ok = status == QProcess::NormalExit && exitCode == 0;
        if (!ok)
            qWarning().noquote() << "xdotool" << steps.join(QLatin1Char(' '))
                                 << "failed:" << m_input->readAllStandardError();
        emit inputDone(ok);
    });
    m_input->start(QStringLiteral("xdotool"), steps);
    return true;
}

bool DesktopHandle::click(int x, int y)
{
    const QString pause = QStringLiteral("0.1");
    // The pointer arrives and rests before button 1, the left one, is pressed.
    return play({ QStringLiteral("mousemove"), number(x), number(y), QStringLiteral("sleep"), pause,
        QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("sleep"), pause });
}

bool DesktopHandle::drag(int fromX, int fromY, int toX, int toY)
{
    // Two steps, so the window sees a drag start well past the threshold and then its end.
    const QString pause = QStringLiteral("0.1");
    // A drag from (100, 100) to (300, 200) passes through (200, 150) with the button held down.
    return play({ QStringLiteral("mousemove"), number(fromX), number(fromY), QStringLiteral("sleep"), pause,
        QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"), pause, QStringLiteral("mousemove"),
        number((fromX + toX) / 2), number((fromY + toY) / 2), QStringLiteral("sleep"), pause,
        QStringLiteral("mousemove"), number(toX), number(toY), QStringLiteral("sleep"), pause,
        QStringLiteral("mouseup"), QStringLiteral("1"), QStringLiteral("sleep"), pause });
}

// Gives the id as decimal text, the form windowId() uses too, so the two can be compared as
// strings.
QString DesktopHandle::focusedWindowId() const
{
    QString id;
    return runXdotool({ QStringLiteral("getwindowfocus") }, &id) ? id : QString();
}

QString DesktopHandle::windowId(QObject* window) const
{
    const auto* qwindow = qobject_cast<QWindow*>(window);
    // winId() creates the native window if there is none yet. An object that is no window gives an
    // empty string.
    return qwindow ? QString::number(qwindow->winId()) : QString();
}

// The demo store platform; the store-platform address is read from the environment at each call.
// Web addresses go to `openedUrls` rather than to a browser.
ReceiptPdfsHandle::ReceiptPdfsHandle(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
{
}

// Lists the receipts by name and reads the folder anew each time, so new ones appear without
// further steps.
QStringList ReceiptPdfsHandle::files() const
{
    QStringList paths;
    const QDir dir(m_folder);
    for (const QString& name : dir.entryList({ QStringLiteral("*.pdf") }, QDir::Files, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

QString ReceiptPdfsHandle::text(const QString& path) const
{
    // -layout keeps columns side by side as on the paper, and the last "-" sends the text to
    // standard output instead of a file.
    return pdftools::runTool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
}

void ReceiptPdfsHandle::clear()
{
    for (const QString& path : files())
        QFile::remove(path);
}

struct ShellFixture::StoreParts {
    StoreParts()
    {
        // Both the platform's server and the folder for receipts are needed; if either fails, the
        // fixture reports that it is not ready.
        started = platform.start() && receiptFolder.isValid();
        platform.installDemo();
        // Set after the start, because the address includes the port chosen then. The variable
        // holds for the whole process, so a later fixture's platform takes over from an earlier
        // one.
        qputenv("NORVALY_STORE_PLATFORM_URL", platform.origin().toString().toUtf8());
    }

    FakeStorePlatform platform;
    // The pipeline's receipts as PDF files, as on a station without a receipt printer.
    QTemporaryDir receiptFolder;
    // The folder is declared above the printer and the handle, since both are built with its path.
    // It is deleted with its files when these parts go away.
    PdfFolderPrintService receiptPrinter { receiptFolder.path(), 58 };
    ReceiptPdfsHandle receiptPdfs { receiptFolder.path() };
    StorePlatformHandle handle { platform };
    OpenedUrls openedUrls;
    LogCapture logCapture;
    bool started = false;
};

// The order tab's controllers as the station builds them: on the client that adds the session's token.
struct ShellFixture::OrderParts {
    explicit OrderParts(Parts& parts)
        : shell(parts)
        , refundGrant(
              &parts.tokens, [&parts] { return parts.loginController.account(); }, nullptr)
        , client(&parts.client, &parts.tokens)
        , orderRepository(&client, 0, false)
        , orderController(&orderRepository, nullptr)
        , groupBuyRepository(&client, &parts.settings)
        , groupBuyController(&groupBuyRepository, &parts.settings)
        , complaintRepository(&client)
        , complaintController(&complaintRepository)
    {
        // As in the station: a password or system check of the logged-in account lets one refund through.
        parts.loginController.setRefundGrant(&refundGrant);
        // The grant is shared: the login and security controllers give permission and the order
        // controller uses it up, so all three must hold the same object.
        parts.securityController.setRefundGrant(&refundGrant);
        orderController.setRefundGrant(&refundGrant);
        orderController.setPrintService(&printService);
        groupBuyController.setPrintService(&printService);
        printerHandle.setGroupBuy(&groupBuyController);
    }

    // Parts outlives this struct, so its two controllers have to let go of the grant here, or they
    // would keep pointers to a destroyed object.
    ~OrderParts()
    {
        shell.loginController.setRefundGrant(nullptr);
        shell.securityController.setRefundGrant(nullptr);
    }

    Parts& shell;
    RefundGrant refundGrant;
    AuthenticatedHttpClient client;
    TransactionRepository orderRepository;
    OrderController orderController;
    GroupBuyRepository groupBuyRepository;
    GroupBuyController groupBuyController;
    ComplaintRepository complaintRepository;
    ComplaintController complaintController;
    RecordingPrintService printService;
    ReceiptPrinterHandle printerHandle { printService };
};

ReminderServiceHandle::ReminderServiceHandle(
    FakeReminderService& service, ReminderController& controller, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_controller(controller)
{
}

// Sets up a signed-in reminder session in the fake service and in the controller. The current
// store is always s1, whatever stores the test passes, and terminals that are not an array count
// as none.
void ReminderServiceHandle::signIn(const QJsonValue& stores, const QJsonValue& terminals)
{
    m_service.setSession(FakeReminderService::sessionContext(
        reminderFixtureKey(), stores.toArray(), terminals.isArray() ? terminals.toArray() : QJsonArray()));
    m_controller.setFeatureOptions(true, false);
    m_controller.setCurrentStore(QStringLiteral("s1"));
    // Comes last, so the session starts with its features and its store already chosen.
    m_controller.setSessionActive(true);
}

void ReminderServiceHandle::setFeatureEnabled(bool enabled)
{
    m_controller.setFeatureOptions(enabled, false);
}

QJsonObject ReminderServiceHandle::addTask(const QJsonObject& task, const QVariantList& payers)
{
    QList<QPair<QString, QString>> pairs;
    // Each payer is a list of two texts; value() gives an empty one where an entry is missing.
    for (const QVariant& payer : payers) {
        const QVariantList pair = payer.toList();
        pairs.append({ pair.value(0).toString(), pair.value(1).toString() });
    }
    return m_service.addTask(task, pairs);
}

void ReminderServiceHandle::setPassword(const QString& password)
{
    m_service.setPassword(password);
}

void ReminderServiceHandle::setEnvelope(
    const QString& method, const QString& apiPath, const QJsonObject& envelope, int status, int delayMs)
{
    m_service.setEnvelope(method.toLatin1(), apiPath, envelope, status, delayMs);
}

QVariantList ReminderServiceHandle::requestsTo(const QString& apiPath) const
{
    return describe(m_service.requestsTo(apiPath));
}

int ReminderServiceHandle::requestCount() const
{
    return int(m_service.requests().size());
}

void ReminderServiceHandle::clearRequests()
{
    m_service.backend().clearRequests();
}

void ReminderServiceHandle::paymentReceived(const QString& orderId, const QJsonObject& payment)
{
    m_controller.handlePaymentReceived(orderId, payment);
}

// The reminder controller as the station builds it, on the shell's token store, with the main
// API's payment lookups on the shell's fake backend.
struct ShellFixture::ReminderParts {
    explicit ReminderParts(Parts& parts)
        : started(service.start() && folder.isValid())
        , cache(folder.filePath(QStringLiteral("reminders.sqlite3")), std::make_shared<FakeDataProtection>())
        , repository(
              &parts.tokens, QUrl(parts.backend.baseUrl().toString() + QStringLiteral("/api/")), service.baseUrl())
        , controller(&repository, &cache)
        , handle(service, controller)
    {
        service.serveState();
        // Must be the key that signIn() puts into the session, since both sides derive the task
        // tokens from it.
        service.setSessionKey(reminderFixtureKey());
        // Takes the randomness out of the controller's timing, so waits are the same in every run.
        controller.setRandomSpread([](int) { return 0; });
    }

    FakeReminderService service;
    QTemporaryDir folder;
    // Stands after the service and the folder, which its initialiser asks, and before the
    // repository, which needs the service's address once it is listening.
    bool started = false;
    ReminderCache cache;
    ReminderRepository repository;
    ReminderController controller;
    ReminderServiceHandle handle;
    LogCapture logCapture;
};

// Voice payment as the station wires it: the assistant answers the command controller's
// transcripts first; voice packages come from a manifest on a local peer.
struct ShellFixture::VoiceParts {
    explicit VoiceParts(Parts& parts)
        : commands(&parts.settingsController, &parts.privacyConsentController)
        , packages(manifest.settings.get())
    {
        // Connects the two controllers here, because neither receives the other when it is built.
        installAssistantCommandHandler(commands, parts.voiceAssistantController);
        // Both packages are offered; their installers are served too.
        const QByteArray installer = installerBytes(4096);
        // Serves the installer at the path and returns the matching manifest entry, so the address
        // and the hash always belong to what is served. installer is captured by reference and is
        // used only within this constructor.
        const auto entry = [this, &installer](const QString& path) {
            FakeReply reply;
            reply.body = installer;
            reply.contentType = "application/octet-stream";
            manifest.backend.setRoute("GET", path, reply);
            return QJsonObject { { QStringLiteral("url"), manifest.url(path) },
                { QStringLiteral("sha256"), sha256Hex(installer) } };
        };
        // The entries are worked out before the call is made, so the files can be fetched before
        // the manifest names them.
        manifest.backend.setJsonRoute("GET", ManifestPeer::manifestPath,
            QJsonObject { { QStringLiteral("voicePackages"),
                QJsonObject { { QStringLiteral("sapi5"), entry(QStringLiteral("/files/sapi5-voices.exe")) },
                    { QStringLiteral("offlineVoice"), entry(QStringLiteral("/files/offline-voice.exe")) } } } });
    }

    // Declared first, because packages is built with its settings.
    ManifestPeer manifest;
    AiVoiceCommandController commands;
    VoicePackageController packages;
    VoiceResourcesHandle resources;
};

QString VoiceResourcesHandle::readText(const QString& relative) const
{
    return readFileText(QDir(qEnvironmentVariable("NORVALY_SHERPA_ONNX_DIR")).filePath(relative));
}

// Belongs to the engine, which destroys it. The options bring each other along: the store
// platform, desktop, reminders and voice all need the order controllers, and reminders also bring
// the desktop handle. The base parts come first, since the others take references to them.
ShellFixture::ShellFixture(QQmlEngine& engine, const QString& configDirectory, Options options)
    : QObject(&engine)
    , m_parts(std::make_unique<Parts>(engine, configDirectory, options))
    , m_storeParts(options.storePlatform ? std::make_unique<StoreParts>() : nullptr)
    , m_orderParts(
          options.orderControllers || options.storePlatform || options.desktop || options.reminders || options.voice
              ? std::make_unique<OrderParts>(*m_parts)
              : nullptr)
    , m_reminderParts(options.reminders ? std::make_unique<ReminderParts>(*m_parts) : nullptr)
    , m_voiceParts(options.voice ? std::make_unique<VoiceParts>(*m_parts) : nullptr)
    , m_desktop(options.desktop || options.reminders ? std::make_unique<DesktopHandle>() : nullptr)
{
    // Forwarding stays off: with it on and no endpoint the controller refuses every save.
    m_parts->settingsController.setPushEnabled(false);
    // The same file that Parts opened as its settings, so stationValue() reads what the
    // controllers store.
    m_parts->settingsFixture.setStationSettingsPath(configDirectory + QStringLiteral("/station.ini"));
    // The engine takes ownership of the image provider, so it is not deleted here.
    engine.addImageProvider(QStringLiteral("qr"), new QrCodeImageProvider);
    // The names are what the pages look up, so renaming one breaks the QML without a compile
    // error. The context does not own the objects; the parts have to stay alive while pages use
    // them.
    QQmlContext* context = engine.rootContext();
    context->setContextProperty(QStringLiteral("settingsController"), &m_parts->settingsController);
    context->setContextProperty(QStringLiteral("loginController"), &m_parts->loginController);
    context->setContextProperty(QStringLiteral("paymentController"), &m_parts->paymentController);
    context->setContextProperty(QStringLiteral("cashierController"), &m_parts->cashierController);
    context->setContextProperty(QStringLiteral("securityController"), &m_parts->securityController);
    context->setContextProperty(QStringLiteral("feedbackController"), &m_parts->feedbackController);
    context->setContextProperty(QStringLiteral("soundDevice"), &m_parts->soundDevice);
    context->setContextProperty(QStringLiteral("voiceAssistantController"), &m_parts->voiceAssistantController);
    context->setContextProperty(QStringLiteral("permissionController"), &m_parts->permissionController);
    context->setContextProperty(QStringLiteral("privacyConsentController"), &m_parts->privacyConsentController);
    context->setContextProperty(QStringLiteral("localNetworkMonitor"), &m_parts->localNetworkMonitor);
    context->setContextProperty(QStringLiteral("textCollation"), &m_parts->textCollation);
    context->setContextProperty(QStringLiteral("accessibilityAnnouncer"), &m_parts->announcer);
    context->setContextProperty(QStringLiteral("screenReaderTouchMode"), false);
    context->setContextProperty(QStringLiteral("fakeBackend"), &m_parts->backendHandle);
    context->setContextProperty(QStringLiteral("settingsFixture"), &m_parts->settingsFixture);
    context->setContextProperty(QStringLiteral("fileActionController"), &m_parts->fileActionController);
    context->setContextProperty(QStringLiteral("fileManager"), &m_parts->fileManager);
    context->setContextProperty(QStringLiteral("transactionSubscriptionService"), &m_parts->subscription);
    context->setContextProperty(QStringLiteral("pushLink"), &m_parts->pushLink);
    context->setContextProperty(QStringLiteral("qrReader"), &m_parts->qrReader);
    context->setContextProperty(QStringLiteral("accessibleTree"), &m_parts->accessibleTree);
    context->setContextProperty(QStringLiteral("scanController"), &m_parts->scanController);
    context->setContextProperty(QStringLiteral("serialScannerService"), &m_parts->serialScannerService);
    context->setContextProperty(QStringLiteral("cameraScanController"), &m_parts->cameraScanController);
    context->setContextProperty(QStringLiteral("windowsHotkeyService"), &m_parts->hotkeyService);
    context->setContextProperty(QStringLiteral("foregroundTyping"), &m_parts->typingHandle);
    context->setContextProperty(QStringLiteral("globalHotkeys"), &m_parts->globalHotkeysHandle);
    context->setContextProperty(QStringLiteral("fixedQrController"), &m_parts->fixedQrController);
    context->setContextProperty(QStringLiteral("scannerBox"), &m_parts->scannerBox);
    context->setContextProperty(QStringLiteral("spokenLog"), &m_parts->spokenLog);
    context->setContextProperty(QStringLiteral("userVerifier"), &m_parts->userVerifierHandle);
    context->setContextProperty(QStringLiteral("testClock"), &m_parts->clockHandle);
    context->setContextProperty(QStringLiteral("logFixture"), &m_parts->logFixture);
    // This call publishes logController, which is why it is not among the properties above.
    m_parts->logFixture.useUploadAddress(true);
    context->setContextProperty(QStringLiteral("updateController"), &m_parts->updateController);
    context->setContextProperty(QStringLiteral("updatePeer"), &m_parts->updatePeer);
    // Properties of optional parts exist only with their option; without it the name is undefined
    // in QML.
    if (m_orderParts) {
        context->setContextProperty(QStringLiteral("orderController"), &m_orderParts->orderController);
        context->setContextProperty(QStringLiteral("groupBuyController"), &m_orderParts->groupBuyController);
        context->setContextProperty(QStringLiteral("receiptPrinter"), &m_orderParts->printerHandle);
        context->setContextProperty(QStringLiteral("complaintController"), &m_orderParts->complaintController);
    }
    if (m_reminderParts) {
        context->setContextProperty(QStringLiteral("reminderController"), &m_reminderParts->controller);
        context->setContextProperty(QStringLiteral("reminderService"), &m_reminderParts->handle);
        context->setContextProperty(QStringLiteral("logCapture"), &m_reminderParts->logCapture);
    }
    if (m_desktop)
        context->setContextProperty(QStringLiteral("desktopFixture"), m_desktop.get());
    if (m_voiceParts) {
        context->setContextProperty(QStringLiteral("aiVoiceCommandController"), &m_voiceParts->commands);
        context->setContextProperty(QStringLiteral("voicePackageController"), &m_voiceParts->packages);
        context->setContextProperty(QStringLiteral("voiceResources"), &m_voiceParts->resources);
    }
    if (options.desktop) {
        // As the program says on a desktop with a tray: the window hides there rather than minimising.
        context->setContextProperty(QStringLiteral("systemTrayAvailable"), true);
    }
    // The store platform option also creates the order parts, so the group-buy controller can be
    // used here without a test. Without the platform the pipeline runs with no group buying and no
    // printer.
    if (m_storeParts)
        m_parts->startPipeline(&m_orderParts->groupBuyController, &m_storeParts->receiptPrinter);
    else
        m_parts->startPipeline(nullptr, nullptr);
    if (m_storeParts) {
        context->setContextProperty(QStringLiteral("receiptPdfs"), &m_storeParts->receiptPdfs);
        // startHeldWrite() sends nothing until it has this repository.
        m_storeParts->handle.setRepository(&m_orderParts->groupBuyRepository);
        context->setContextProperty(QStringLiteral("storePlatform"), &m_storeParts->handle);
        context->setContextProperty(QStringLiteral("openedUrls"), &m_storeParts->openedUrls);
        // With reminders on as well, this replaces the logCapture set for them above.
        context->setContextProperty(QStringLiteral("logCapture"), &m_storeParts->logCapture);
    }
}

// Defined here because the structs of parts are complete only in this file, and a unique_ptr needs
// the complete type to delete it.
ShellFixture::~ShellFixture() = default;

// The constructor reports no failure, so this is where a test learns of one. Parts that were not
// asked for do not count against it.
bool ShellFixture::isReady() const
{
    return m_parts->started && m_parts->fileManager.isReady() && (!m_storeParts || m_storeParts->started)
        && (!m_reminderParts || m_reminderParts->started) && (!m_voiceParts || m_voiceParts->manifest.isValid());
}
