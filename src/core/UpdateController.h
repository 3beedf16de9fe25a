/*
 * Declares the object through which a Qt interface watches and drives program updates. Properties
 * expose the state of a check, the manifest entry and the progress of a download, and the private
 * setters emit a change signal when a value really changes. Checks and downloads are begun by the
 * invokable methods and finish later through the event loop. The static readers use no controller
 * state, so they work on JSON and version text alone. UpdateManifestEntry carries what a check
 * found into the download, and UpdateTimings holds the waits of both.
 */
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>

#include "InstallerDownload.h"

class InstallerLauncher;
class QNetworkAccessManager;
class QNetworkReply;
class QSettings;

// The desktop entry of an update manifest, as read (download and store addresses before the
// scheme check that openDownload applies).
struct UpdateManifestEntry {
    // May be empty when the manifest gives just a code.
    QString latestVersion;
    // 0 means that no usable code was given; the version texts are compared then.
    int latestVersionCode = 0;
    QString updateTitle;
    QString releaseNotes;
    QString downloadUrl;
    // Without a digest openDownload refuses to fetch the installer.
    QString expectedSha256;
    QString storeUrl;
    // A forced release passes over the ignore setting, and its download starts by itself when an
    // address is present.
    bool forceUpdate = false;

    bool operator==(const UpdateManifestEntry&) const = default;
};

// Waits of the update check and download; tests shrink them.
struct UpdateTimings {
    // The waits are in milliseconds; this one aborts a manifest request after 60 seconds.
    int manifestTimeoutMs = 60000;
    // One delay per failed automatic check: 1, 2 and 5 minutes. The length of the array is also
    // the number of retries.
    std::array<int, 3> retryDelaysMs { 60000, 120000, 300000 };
    int stallCheckMs = 15000;
    int transferTimeoutMs = 120000;
};

// Tells the merchant about a newer desktop version, downloads and verifies its installer
// and starts it with the running program's process id and path.
class UpdateController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(QString currentVersion READ currentVersion NOTIFY currentVersionChanged)
    Q_PROPERTY(int currentVersionCode READ currentVersionCode CONSTANT)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY updateInfoChanged)
    Q_PROPERTY(int latestVersionCode READ latestVersionCode NOTIFY updateInfoChanged)
    Q_PROPERTY(QString updateTitle READ updateTitle NOTIFY updateInfoChanged)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY updateInfoChanged)
    Q_PROPERTY(QString downloadUrl READ downloadUrl NOTIFY updateInfoChanged)
    Q_PROPERTY(QString storeUrl READ storeUrl NOTIFY updateInfoChanged)
    Q_PROPERTY(bool forceUpdate READ forceUpdate NOTIFY updateInfoChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(QString manifestUrl READ manifestUrl NOTIFY manifestUrlChanged)
    Q_PROPERTY(QString platform READ platform CONSTANT)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    Q_PROPERTY(int downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    Q_PROPERTY(QString downloadProgressText READ downloadProgressText NOTIFY downloadProgressChanged)
    Q_PROPERTY(QString downloadedFilePath READ downloadedFilePath NOTIFY downloadedFilePathChanged)

public:
    // Raised with every release, together with the project version.
    static constexpr int BuildVersionCode = 154;

    // settings: the organisation-scope settings (not owned, may be null).
    explicit UpdateController(QSettings* settings, QObject* parent = nullptr);
    // Takes over the launcher. A null one is accepted, but then no installer can be started.
    UpdateController(QSettings* settings, std::unique_ptr<InstallerLauncher> launcher,
        const UpdateTimings& timings = {}, QObject* parent = nullptr);
    // Defined in the source file, where InstallerLauncher is a complete type; the unique_ptr could
    // not delete it from the forward declaration alone.
    ~UpdateController() override;

    bool checking() const { return m_checking; }
    bool updateAvailable() const { return m_updateAvailable; }
    QString currentVersion() const { return m_currentVersion; }
    int currentVersionCode() const { return m_currentVersionCode; }
    QString latestVersion() const { return m_entry.latestVersion; }
    int latestVersionCode() const { return m_entry.latestVersionCode; }
    QString updateTitle() const { return m_entry.updateTitle; }
    QString releaseNotes() const { return m_entry.releaseNotes; }
    QString downloadUrl() const { return m_entry.downloadUrl; }
    QString storeUrl() const { return m_entry.storeUrl; }
    bool forceUpdate() const { return m_entry.forceUpdate; }
    QString message() const { return m_message; }
    QString manifestUrl() const { return m_manifestUrl; }
    QString platform() const { return m_platform; }
    bool downloading() const { return m_downloading; }
    int downloadProgress() const { return m_downloadProgress; }
    QString downloadProgressText() const;
    QString downloadedFilePath() const { return m_downloadedFilePath; }

    QString expectedSha256() const { return m_entry.expectedSha256; }
    // The pending automatic retry's delay, or -1 when none is pending.
    int pendingRetryDelay() const { return m_retryTimer.isActive() ? m_retryTimer.interval() : -1; }
    static QString downloadFolder();

    // A manual check shows its result and asks for notices. An automatic one keeps failures out of
    // the message and may retry them.
    Q_INVOKABLE void checkForUpdates(bool manual);
    Q_INVOKABLE void ignoreCurrentVersion();
    // Starts an installer that is already on disk, or else begins the download, which starts it
    // when done.
    Q_INVOKABLE bool openDownload();
    Q_INVOKABLE bool openStore();
    Q_INVOKABLE void cancelDownload();

    // The manifest readers, usable without a controller.
    static QJsonObject selectPlatformManifest(const QJsonObject& root, const QString& platform);
    static UpdateManifestEntry readManifestEntry(const QJsonObject& entry);
    // "code:<n>" for a code of 1 or more, else the trimmed version text.
    static QString versionLabel(const QString& version, int code);
    static bool isNewerVersion(const QString& latest, int latestCode, const QString& current, int currentCode);
    static int compareVersionStrings(const QString& a, const QString& b);
    // http, https or market, else empty.
    static QString normalizeUpdateUrl(const QString& text);
    static QString updateDownloadFileName(const QUrl& url);

signals:
    void checkingChanged();
    void updateAvailableChanged();
    void currentVersionChanged();
    void updateInfoChanged();
    void messageChanged();
    void manifestUrlChanged();
    // Carries no data; the receiver reads the release from the properties, which are set before it
    // is emitted.
    void updatePromptRequested();
    // Emitted when a manual check fails or finds nothing newer.
    void updateNoticeRequested(const QString& message);
    void downloadingChanged();
    void downloadProgressChanged();
    void downloadedFilePathChanged();

private:
    void handleManifestReply(QNetworkReply* reply, bool manual);
    enum class Failure { Transient, NotConfigured };
    void failUpdateCheck(const QString& text, bool manual, Failure kind = Failure::Transient);
    void reportNoUpdate(bool manual);
    void applyManifestEntry(const UpdateManifestEntry& entry);
    void clearUpdateInfo();
    bool isVersionIgnored() const;
    QString currentVersionLabel() const;
    void startUpdateDownload(const QString& url);
    void resetDownload();
    bool launchUpdateInstaller(const QString& path);
    void onDownloadProgress(qint64 received, qint64 total);
    void onDownloadFailed(InstallerDownload::Failure failure, const QString& detail);
    void onDownloadFinished(const QString& path);
    void failDownload(const QString& text);

    void setChecking(bool value);
    void setUpdateAvailable(bool value);
    void setDownloading(bool value);
    void setMessage(const QString& text);
    void setManifestUrl(const QString& url);
    void setDownloadedFilePath(const QString& path);
    void setDownloadProgress(int progress);

    // When null, there is no stored manifest address and no release counts as ignored.
    QSettings* m_settings = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    InstallerDownload* m_download = nullptr;
    std::unique_ptr<InstallerLauncher> m_launcher;
    UpdateTimings m_timings;
    // The reply being waited for. It is cleared once handled, and QPointer turns it null if the
    // reply is deleted elsewhere.
    QPointer<QNetworkReply> m_manifestReply;
    QTimer m_retryTimer;
    // Index of the next delay in retryDelaysMs; once it equals the array's size, no further retry
    // is started.
    int m_retryCount = 0;
    bool m_checking = false;
    bool m_updateAvailable = false;
    bool m_downloading = false;
    // Percent, kept within 0 to 100 by setDownloadProgress.
    int m_downloadProgress = 0;
    QString m_currentVersion;
    // Compared with the manifest's code: at 154, a release with code 155 is offered and one with
    // 154 is not.
    int m_currentVersionCode = BuildVersionCode;
    // Replaced as a whole by applyManifestEntry and clearUpdateInfo, which then emit
    // updateInfoChanged for the properties that read it.
    UpdateManifestEntry m_entry;
    QString m_message;
    QString m_manifestUrl;
    // Picks the manifest entry and is also part of the ignore key and the user agent.
    QString m_platform = QStringLiteral("desktop");
    // Empty when no installer is ready. A new download, a refused file or a different release
    // clears it.
    QString m_downloadedFilePath;
};
