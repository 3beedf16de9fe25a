#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

#include <functional>
#include <memory>

class FakeBackend;
class QQmlEngine;
class SpeechAudioPlayer;
class QtHttpClient;

// What a QML test may do with the fake merchant backend the page's controllers
// talk to: script routes, read what was requested, push frames to the station.
class FakeBackendHandle : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString baseUrl READ baseUrl CONSTANT)
public:
    FakeBackendHandle(FakeBackend& backend, QtHttpClient& stationClient, QObject* parent = nullptr);

    QString baseUrl() const;
    Q_INVOKABLE void setJsonRoute(const QString& method, const QString& path, const QJsonValue& body, int status = 200);
    Q_INVOKABLE void removeRoute(const QString& method, const QString& path);
    // The demo account's login and the demo terminal again, after a test answered them its own way.
    Q_INVOKABLE void restoreDemoRoutes();
    // Each request as { method, path, query, body } (body as text).
    Q_INVOKABLE QVariantList requests() const;
    Q_INVOKABLE QVariantList requestsTo(const QString& path) const;
    Q_INVOKABLE void clearRequests();
    Q_INVOKABLE int pushText(const QString& text);
    Q_INVOKABLE int webSocketClientCount() const;
    // Requests to a held route wait unanswered until a test answers them, oldest first.
    Q_INVOKABLE void holdRoute(const QString& method, const QString& path);
    Q_INVOKABLE int heldCount(const QString& path) const;
    Q_INVOKABLE bool answerHeld(const QString& path, const QJsonValue& body, int status = 200);
    // The next answer on the path starts and stops halfway; only the station's timeout ends it.
    Q_INVOKABLE void stallNextAnswer(const QString& path);
    // The next answer on the path comes without a Content-Length, and the peer closes halfway.
    Q_INVOKABLE void cutNextAnswer(const QString& path);
    // The next request on the path is taken, and a reverse proxy's HTML page goes back in its answer's place.
    Q_INVOKABLE void replaceNextAnswerWithPage(const QString& path, int status, const QString& html);
    // The longest the station waits for any answer of this backend (0: the requests' own timeouts).
    Q_INVOKABLE void limitStationWait(int ms);

signals:
    // A request to a held route has arrived and waits for its answer.
    void requestHeld(const QString& path);

private:
    FakeBackend& m_backend;
    QtHttpClient& m_stationClient;
    QHash<QString, QList<std::function<void(const QJsonValue&, int)>>> m_held;
};

class SettingsController;
class TransactionSubscriptionService;

// Reads the QR code in a grabbed picture, so a test checks what a customer's phone would see.
class QrReader : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The text of the QR code in the saved picture, empty when none is found.
    Q_INVOKABLE QString decodeFile(const QString& path) const;
    // Where a test saves a picture of its own (build/screenshots for the named ones).
    Q_INVOKABLE QString screenshotPath(const QString& name) const;
    // Puts a camera frame showing the text as a QR code into a video sink; false without a sink.
    Q_INVOKABLE bool showQrFrame(QObject* sink, const QString& text) const;
};

// The station's push link to the fake backend: the real subscription service,
// started by a test for the terminals it names (the station does it after login).
class PushLinkHandle : public QObject {
    Q_OBJECT
public:
    explicit PushLinkHandle(TransactionSubscriptionService& service, QObject* parent = nullptr);
    Q_INVOKABLE void start(const QVariantList& terminalIds);
    // A fresh link for the session at hand: one made before a logout would drop its first push.
    Q_INVOKABLE void restart(const QVariantList& terminalIds);
    Q_INVOKABLE bool connected() const;

private:
    TransactionSubscriptionService& m_service;
    bool m_connected = false;
};

// The file manager the real file-action controller starts is a stub xdg-open
// first on PATH that writes each folder it was given to a file; tests read it back.
class FileManagerRecorder : public QObject {
    Q_OBJECT
public:
    explicit FileManagerRecorder(const QString& directory, QObject* parent = nullptr);
    bool isReady() const { return m_ready; }
    // Folders handed to the file manager so far, oldest first.
    Q_INVOKABLE QStringList openedFolders() const;
    Q_INVOKABLE void clear();
    // Creates an empty file under this engine's folder and answers its absolute path.
    Q_INVOKABLE QString createFile(const QString& relativePath);
    // The absolute path of a file under this engine's folder, its folder made, the file not.
    Q_INVOKABLE QString filePath(const QString& relativePath) const;
    Q_INVOKABLE bool fileExists(const QString& path) const;
    // A file's text (UTF-8), empty when it cannot be read; writes replace a file's text.
    Q_INVOKABLE QString readText(const QString& path) const;
    Q_INVOKABLE bool writeText(const QString& path, const QString& text);
    // Sets a file's last-modified time, local "yyyy-MM-dd HH:mm:ss".
    Q_INVOKABLE bool setModified(const QString& path, const QString& time);
    Q_INVOKABLE bool removeFile(const QString& path);
    // The download folder the desktop declares (the runner's own) and whether a folder exists.
    Q_INVOKABLE QString downloadFolder() const;
    Q_INVOKABLE bool folderExists(const QString& path) const;
    Q_INVOKABLE bool makeFolder(const QString& path);
    // Removes a folder and all it holds.
    Q_INVOKABLE bool removeFolder(const QString& path);
    // A workbook as openpyxl reads it (tests/orders/xlsx_readback.py); empty when it cannot.
    Q_INVOKABLE QVariantMap readWorkbook(const QString& path) const;

private:
    QString m_directory;
    QString m_record;
    bool m_ready = false;
};

// The settings file the real settings controller writes, for tests to read back,
// and the platform's colour scheme, which the program core reports to the controller.
class SettingsFixtureHandle : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString path READ path CONSTANT)
public:
    SettingsFixtureHandle(SettingsController& controller, const QString& path, QObject* parent = nullptr);
    QString path() const { return m_path; }
    // The saved settings object ("settings" of the file), empty when nothing was written.
    Q_INVOKABLE QVariantMap savedSettings() const;
    Q_INVOKABLE void setSystemDarkMode(bool dark);
    // The printers the desktop lists from now on, the default one first as the spooler reports it.
    Q_INVOKABLE void setSystemPrinters(const QStringList& names, const QString& defaultName = QString());
    // A value of the station's own settings (payment terminal, tokens' neighbours), read from disk.
    Q_INVOKABLE QVariant stationValue(const QString& key) const;
    // Puts the text in the settings file's place and runs the station's start-up check on it
    // (before the first load it sets a damaged file aside and leaves the controller a notice);
    // the path the damaged file was kept at, empty when it was sound.
    Q_INVOKABLE QString startOnSettingsFile(const QString& content);
    // The same for the file of payments whose outcome is unknown, beside the settings file.
    Q_INVOKABLE QString startOnUnknownPaymentFile(const QString& content);
    void setStationSettingsPath(const QString& path) { m_stationPath = path; }

private:
    QString m_stationPath;
    SettingsController& m_controller;
    QString m_path;
};

class FakeTextTyping;

// What the hotkey service typed into the program in front, and whether typing succeeds.
class TypingHandle : public QObject {
    Q_OBJECT

public:
    explicit TypingHandle(FakeTextTyping& typing, QObject* parent = nullptr);

    Q_INVOKABLE QStringList typed() const;
    Q_INVOKABLE void reset(bool accept);

private:
    FakeTextTyping& m_typing;
};

class FakeGlobalHotkeys;
class HotkeyWiring;
class SettingsController;
class WindowsHotkeyService;

// The desktop's hotkeys as the station wires them: registered from the settings, a press
// delivered as the desktop's native event, the action dispatched to a UI root's function.
class GlobalHotkeysHandle : public QObject {
    Q_OBJECT

public:
    GlobalHotkeysHandle(FakeGlobalHotkeys& hotkeys, WindowsHotkeyService& service, SettingsController& settings,
        QObject* parent = nullptr);
    ~GlobalHotkeysHandle() override;

    // Registers the shortcuts the settings hold now; pressed hotkeys then call root's quick-action functions.
    Q_INVOKABLE bool dispatchTo(QObject* root);
    // Presses the registered shortcut of an action ("backgroundCouponVerify", …); false when none is registered.
    Q_INVOKABLE bool press(const QString& action);
    // Another program holds the shortcut from now on: the desktop refuses it to the station.
    Q_INVOKABLE bool takeByOtherProgram(const QString& shortcut);
    Q_INVOKABLE void releaseTaken();
    // The action the shortcut is registered for with the desktop now; empty when it is not registered.
    Q_INVOKABLE QString registeredAction(const QString& shortcut) const;

private:
    FakeGlobalHotkeys& m_hotkeys;
    WindowsHotkeyService& m_service;
    std::unique_ptr<HotkeyWiring> m_wiring;
    QPointer<QObject> m_root;
};

class FakeUserVerifier;

// The system verification behind the security controller: answered at once, or held until the test answers.
class UserVerifierHandle : public QObject {
    Q_OBJECT
public:
    explicit UserVerifierHandle(FakeUserVerifier& verifier, QObject* parent = nullptr);
    // "accept" or "cancel" answer every prompt at once; "hold" keeps each one until answerHeld.
    Q_INVOKABLE void script(const QString& mode);
    // 0 verifies, 6 is the user's cancel; false when no prompt waits.
    Q_INVOKABLE bool answerHeld(int value);
    Q_INVOKABLE bool hasHeld() const;
    Q_INVOKABLE int promptCount() const;

private:
    FakeUserVerifier& m_verifier;
};

class FakeClock;

// The system's sound device as the feedback controller sees it: the machine's own until a test
// says there is one or none, so that both answers are tested on every machine.
class SoundDeviceHandle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool present() const;
    Q_INVOKABLE void setPresent(bool present) { m_present = present; }
    // The machine's own answer again.
    Q_INVOKABLE void reset() { m_present.reset(); }

private:
    std::optional<bool> m_present;
};

// The fake clock the settings and log controllers read, for tests that set the wall time; the
// page follows it when a test hands it `nowMs` as its clock.
class ClockHandle : public QObject {
    Q_OBJECT
public:
    explicit ClockHandle(FakeClock& clock, QObject* parent = nullptr);
    // Local time as "yyyy-MM-dd HH:mm" or "yyyy-MM-dd HH:mm:ss"; false when the text is no such time.
    Q_INVOKABLE bool setLocal(const QString& text);
    Q_INVOKABLE double nowMs() const;

private:
    FakeClock& m_clock;
};

class LogController;
class QQmlContext;

// The page's "logController": one whose uploads go to the fake backend, or one that has no
// upload address, as a build without one has. Both write their exports under this engine's folder.
class LogFixtureHandle : public QObject {
    Q_OBJECT
public:
    LogFixtureHandle(
        QQmlContext& context, LogController& uploading, LogController& unconfigured, QObject* parent = nullptr);
    Q_INVOKABLE void useUploadAddress(bool configured);
    // Appends a line to today's log file, so an export has something to carry.
    Q_INVOKABLE bool appendLine(const QString& line);

private:
    QQmlContext& m_context;
    LogController& m_uploading;
    LogController& m_unconfigured;
};

class ManifestPeer;

// The update manifest and installer the page's update controller reads, on their own peer.
class UpdatePeerHandle : public QObject {
    Q_OBJECT
public:
    explicit UpdatePeerHandle(ManifestPeer& peer, QObject* parent = nullptr);
    // The manifest's desktop entry; with "installer": true its download address is the peer's
    // installer, with its digest, whose answer waits for answerInstaller.
    Q_INVOKABLE void serveRelease(QJsonObject desktop);
    // No manifest: every check fails.
    Q_INVOKABLE void removeRelease();
    Q_INVOKABLE int manifestRequestCount() const;
    Q_INVOKABLE int heldInstallerCount() const { return int(m_held.size()); }
    // Answers the waiting downloads with the installer, or with a server error.
    Q_INVOKABLE bool answerInstaller(bool ok);
    // Forgets an ignored version.
    Q_INVOKABLE void clearIgnored();

private:
    ManifestPeer& m_peer;
    QList<std::function<void(bool)>> m_held;
};

class FakeScannerBox;
class MessageCapture;
class PtyPair;
class SerialPortDevice;
class SerialScannerService;

// The smart scanner box on a socat pseudo-terminal pair, the station's scanner
// service on the other end: a test plugs it in, scans codes at it and reads the
// command frames the station sent.
class ScannerBoxHandle : public QObject {
    Q_OBJECT
public:
    ScannerBoxHandle(SerialScannerService& service, SerialPortDevice& device, QObject* parent = nullptr);
    ~ScannerBoxHandle() override;

    // A fresh pair with the box at its far end; the service is configured on the
    // station end with smart scanning in command mode. A box that does not answer
    // leaves the service with its "not found" error.
    Q_INVOKABLE bool plugIn(bool answering);
    // A plain serial scanner on a fresh pair: smart scanning off, codes come by themselves.
    Q_INVOKABLE bool plugInPlainScanner();
    Q_INVOKABLE void unplug();
    // Bytes the box sends, as a scanner reading a code does.
    Q_INVOKABLE void send(const QString& text);
    Q_INVOKABLE void setAnswering(bool answering);
    Q_INVOKABLE int triggerCount() const;
    Q_INVOKABLE void clearReceived();
    // Bytes that have reached the station's end of the pair and that the scanner service has not
    // taken yet: in the terminal's queue or read by the port into its buffer; -1 without a pair.
    Q_INVOKABLE int unreadAtStation() const;

private:
    static constexpr int kAnsweringBoxVerifyMs = 400;
    static constexpr int kSilentBoxVerifyMs = 40;

    bool openPair(bool answering);
    void boundProbes(bool answering);

    SerialScannerService& m_service;
    SerialPortDevice& m_device;
    std::unique_ptr<PtyPair> m_pair;
    std::unique_ptr<FakeScannerBox> m_box;
};

// What the feedback controller was asked to say, read from its log lines while a
// test listens (the test framework's own message handling stays in place otherwise).
class SpokenLog : public QObject {
    Q_OBJECT
public:
    explicit SpokenLog(QObject* parent = nullptr);
    ~SpokenLog() override;
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    // The messages of the announcement, group-buy and system-voice request lines since start, oldest first.
    Q_INVOKABLE QStringList messages() const;

private:
    std::unique_ptr<MessageCapture> m_capture;
};

class GroupBuyController;
class RecordingPrintService;

// The print service behind the order and group-buy controllers: what it was handed, and whether it accepts.
class ReceiptPrinterHandle : public QObject {
    Q_OBJECT
public:
    explicit ReceiptPrinterHandle(RecordingPrintService& service, QObject* parent = nullptr);
    // The scripts handed in since the last clear, accepted or not, oldest first.
    Q_INVOKABLE QStringList scripts() const;
    Q_INVOKABLE void clear();
    Q_INVOKABLE void setAccept(bool accept);
    // Takes the service from the group-buy controller, or gives it back, as the print settings do.
    Q_INVOKABLE void setGroupBuyAttached(bool attached);
    void setGroupBuy(GroupBuyController* controller) { m_groupBuy = controller; }

private:
    RecordingPrintService& m_service;
    GroupBuyController* m_groupBuy = nullptr;
    int m_cleared = 0;
};

// The receipts the notification pipeline printed as PDF files: their paths, oldest first, and
// their text as pdftotext reads it.
class ReceiptPdfsHandle : public QObject {
    Q_OBJECT
public:
    explicit ReceiptPdfsHandle(const QString& folder, QObject* parent = nullptr);
    Q_INVOKABLE QStringList files() const;
    Q_INVOKABLE QString text(const QString& path) const;
    Q_INVOKABLE void clear();

private:
    QString m_folder;
};

class FakeStorePlatform;
class GroupBuyRepository;

// What a QML test may do with the fake store platform the group-buy controller talks to.
class StorePlatformHandle : public QObject {
    Q_OBJECT
public:
    explicit StorePlatformHandle(FakeStorePlatform& platform, QObject* parent = nullptr);
    Q_INVOKABLE void setStores(
        const QJsonValue& stores, const QString& currentStoreId = QString(), const QString& defaultStoreId = QString());
    Q_INVOKABLE void setWechatStatus(
        const QString& challengeId, const QString& status, const QString& account = QString());
    Q_INVOKABLE QString lastWechatChallenge() const;
    // The api paths asked for so far, oldest first.
    Q_INVOKABLE QStringList requestedApiPaths() const;
    // Store-platform orders: pages (an array of order arrays) of the ticket mode or of a query
    // without mode split, each answer with the given total; one order's detail with empty records.
    Q_INVOKABLE void setOrderPages(const QJsonValue& pages, int total);
    Q_INVOKABLE void setOrderDetail(const QString& orderId, const QJsonValue& order);
    // The demo's orders of the day, tickets, verify records, revocation and counter-sale return,
    // as scripts/run.sh serves them.
    Q_INVOKABLE void installDemoOrders();
    // The next answer of an api path: a rejection with the platform's message, or success with `data`.
    Q_INVOKABLE void scriptRejection(const QString& apiPath, const QString& message);
    Q_INVOKABLE void scriptSuccess(const QString& apiPath, const QJsonValue& data);
    Q_INVOKABLE void queuePushEvent(const QJsonObject& event);
    Q_INVOKABLE QString origin() const;
    // A store-platform write of the demo account that the platform keeps unanswered until
    // releaseHeldWrite, as a slow platform does.
    Q_INVOKABLE void startHeldWrite();
    Q_INVOKABLE int heldCount() const;
    Q_INVOKABLE void releaseHeldWrite();
    // An open-API route answering success with `data`; the answers of a path held until
    // releaseHeldWrite; the JSON bodies sent to a path, oldest first; the demo account's
    // permissions at its next sign-in.
    Q_INVOKABLE void setOpenAnswer(const QString& method, const QString& apiPath, const QJsonValue& data);
    Q_INVOKABLE void holdApiPath(const QString& apiPath);
    Q_INVOKABLE QVariantList requestBodies(const QString& apiPath) const;
    // The query items of the requests to a path, oldest first, each as an object of decoded values.
    Q_INVOKABLE QVariantList requestQueries(const QString& apiPath) const;
    // The next request to a path loses its connection without an answer.
    Q_INVOKABLE void scriptDrop(const QString& apiPath);
    // The next request to a path gets a reverse proxy's HTML page with this status instead.
    Q_INVOKABLE void scriptPage(const QString& apiPath, int status, const QString& html);
    // The next answer of a path is cut halfway, where no length marks its end.
    Q_INVOKABLE void scriptCutAnswer(const QString& apiPath, const QJsonValue& data);
    // Every request to a path loses its connection, retries included, until stopDropping.
    Q_INVOKABLE void dropRoute(const QString& apiPath);
    Q_INVOKABLE void stopDropping();
    Q_INVOKABLE void setDemoPermissions(const QJsonValue& permissions);
    void setRepository(GroupBuyRepository* repository) { m_repository = repository; }

signals:
    // Every request as it reaches the platform, by its api path (without "/zel-api/").
    void apiRequestReceived(const QString& apiPath);

private:
    FakeStorePlatform& m_platform;
    GroupBuyRepository* m_repository = nullptr;
};

// Web addresses the station hands to the system browser, caught instead of opened.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    explicit OpenedUrls(QObject* parent = nullptr);
    ~OpenedUrls() override;
    Q_INVOKABLE QStringList urls() const { return m_urls; }
    Q_INVOKABLE void clear() { m_urls.clear(); }

public slots:
    void open(const QUrl& url);

private:
    QStringList m_urls;
};

// Every log line of any category while a test listens (nothing reaches the test log meanwhile).
class LogCapture : public QObject {
    Q_OBJECT
public:
    explicit LogCapture(QObject* parent = nullptr);
    ~LogCapture() override;
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE QStringList lines() const;

private:
    std::unique_ptr<MessageCapture> m_capture;
};

// The desktop around the window on a real X server: the placement the hotkey service stores, and
// the pointer and keyboard focus as xdotool drives and reads them.
class DesktopHandle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // A value of the program's own QSettings, where the hotkey service keeps the floating window's dock.
    Q_INVOKABLE QVariant storedValue(const QString& key) const;
    Q_INVOKABLE void clearFloatPlacement();
    // Real pointer input at desktop coordinates, played while the program keeps running, as a hand
    // would; inputDone tells how it ended. False when another input is still being played.
    Q_INVOKABLE bool click(int x, int y);
    Q_INVOKABLE bool drag(int fromX, int fromY, int toX, int toY);
    // The X window that has the keyboard focus, and a window's own id, both as decimal text.
    Q_INVOKABLE QString focusedWindowId() const;
    Q_INVOKABLE QString windowId(QObject* window) const;

signals:
    void inputDone(bool ok);

private:
    bool play(const QStringList& steps);

    QProcess* m_input = nullptr;
};

class FakeReminderService;
class ReminderController;

// The reminder service behind the page's reminder controller: its tasks, password and scripted
// answers, the requests it received, and the controller's inputs that the application core gives.
class ReminderServiceHandle : public QObject {
    Q_OBJECT
public:
    ReminderServiceHandle(FakeReminderService& service, ReminderController& controller, QObject* parent = nullptr);

    // Signs in with the feature on for store "s1"; `stores` are the session's allowed stores
    // ({id, name} objects) and `terminals` its terminals. The session becomes ready asynchronously.
    Q_INVOKABLE void signIn(const QJsonValue& stores, const QJsonValue& terminals = QJsonValue());
    Q_INVOKABLE void setFeatureEnabled(bool enabled);
    // Stores a task; `payers` is a list of [kind, payer id] pairs whose tokens the task carries.
    Q_INVOKABLE QJsonObject addTask(const QJsonObject& task, const QVariantList& payers = {});
    Q_INVOKABLE void setPassword(const QString& password);
    // The next answers of a route below the service's base ("tasks", "tasks/t1"); a later one replaces it.
    Q_INVOKABLE void setEnvelope(
        const QString& method, const QString& apiPath, const QJsonObject& envelope, int status = 200, int delayMs = 0);
    // Each request to a path below the base as { method, path, query, body }.
    Q_INVOKABLE QVariantList requestsTo(const QString& apiPath) const;
    // Requests of any path since the last clear.
    Q_INVOKABLE int requestCount() const;
    Q_INVOKABLE void clearRequests();
    // A payment notice of the notification pipeline, as the application core forwards it.
    Q_INVOKABLE void paymentReceived(const QString& orderId, const QJsonObject& payment);

private:
    FakeReminderService& m_service;
    ReminderController& m_controller;
};

// The real controllers of the cashier page on a fake merchant backend over real
// sockets, one set per QML engine, published under the names the program uses.
struct ShellFixtureOptions {
    // Also the real order and group-buy controllers, on the authenticated client as in the station.
    bool orderControllers = false;
    // The group-buy controller on the demo store platform (published as "storePlatform"); implies the above.
    bool storePlatform = false;
    // The window's desktop on a real X server (published as "desktopFixture"); implies the order controllers.
    bool desktop = false;
    // The reminder controller on the fake reminder service with its cache in a temporary file
    // (published as "reminderController" and "reminderService") and the desktop's focus as
    // "desktopFixture" (X only); implies the order controllers.
    bool reminders = false;
    // The voice payment controllers (published as "aiVoiceCommandController" and
    // "voicePackageController"): the real command controller, whose worker the runner's
    // environment points at, and the package controller on a local manifest; implies the order
    // controllers, which the assistant's order queries move.
    bool voice = false;
    // The notification pipeline's announcements go to the feedback controller, as the station
    // wires them; otherwise nowhere.
    bool stationSpeech = false;
    // The recorded voice's player; a recorder when none is given.
    std::function<std::unique_ptr<SpeechAudioPlayer>()> voicePlayer;
};

// The speech resource folder the voice fixture's worker uses: what the station wrote there.
class VoiceResourcesHandle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // A file below the folder as UTF-8 text, empty when it is missing.
    Q_INVOKABLE QString readText(const QString& relative) const;
};

class ShellFixture : public QObject {
    Q_OBJECT
public:
    using Options = ShellFixtureOptions;

    // `configDirectory` holds this engine's settings files.
    ShellFixture(QQmlEngine& engine, const QString& configDirectory, Options options = {});
    ~ShellFixture() override;

    bool isReady() const;

private:
    struct Parts;
    struct OrderParts;
    struct StoreParts;
    struct ReminderParts;
    struct VoiceParts;
    std::unique_ptr<Parts> m_parts;
    std::unique_ptr<StoreParts> m_storeParts;
    std::unique_ptr<OrderParts> m_orderParts;
    std::unique_ptr<ReminderParts> m_reminderParts;
    std::unique_ptr<VoiceParts> m_voiceParts;
    std::unique_ptr<DesktopHandle> m_desktop;
};
