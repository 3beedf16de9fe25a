/*
 * Declares the controller that a user interface binds to for fetching and installing the optional
 * voice packages, with the records it keeps for each. The properties mirror private state that
 * changes only through setters, which emit the matching signal when a value really changes. The
 * invokable methods start work and return without waiting for the network; the outcome follows
 * through the properties and the notice signal. The static helpers hold the manifest and naming
 * rules and need no controller.
 */
#pragma once

#include "core/InstallerDownload.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class InstallerLauncher;
class QNetworkAccessManager;
class QNetworkReply;
class QSettings;

// The two optional packages; plain ints in the controller's state and messages.
namespace VoicePackageKind {
// An unscoped enum, so its values convert to the int parameters without a cast.
enum Value : int {
    Sapi5 = 0,
    OfflineVoice = 1,
};
}

// One package entry of the update manifest, all fields trimmed; sha256 in lower-case hex only.
struct VoicePackageInfo {
    QString title;
    QString version;
    // Empty when no address is known, which makes an install request fetch the manifest first.
    QString downloadUrl;
    QString sha256;
    QString fileName;

    // Compares every field, which lets setPackageInfo skip the change signal when a lookup brings
    // nothing new.
    bool operator==(const VoicePackageInfo&) const = default;
};

// Fetches the optional voice packages named in the update manifest, downloads their
// installers, refuses any that fail the checks, and starts the verified installer.
class VoicePackageController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    Q_PROPERTY(int downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    Q_PROPERTY(QString downloadProgressText READ downloadProgressText NOTIFY downloadProgressChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(QString sapi5DownloadUrl READ sapi5DownloadUrl NOTIFY sapi5PackageInfoChanged)
    Q_PROPERTY(QString sapi5PackageVersion READ sapi5PackageVersion NOTIFY sapi5PackageInfoChanged)
    Q_PROPERTY(QString sapi5PackageTitle READ sapi5PackageTitle NOTIFY sapi5PackageInfoChanged)
    Q_PROPERTY(QString offlineVoiceDownloadUrl READ offlineVoiceDownloadUrl NOTIFY offlineVoicePackageInfoChanged)
    Q_PROPERTY(QString offlineVoicePackageVersion READ offlineVoicePackageVersion NOTIFY offlineVoicePackageInfoChanged)
    Q_PROPERTY(QString offlineVoicePackageTitle READ offlineVoicePackageTitle NOTIFY offlineVoicePackageInfoChanged)

public:
    // settings: the organisation-scope settings (not owned), read once here for the manifest address.
    explicit VoicePackageController(QSettings* settings, QObject* parent = nullptr);
    // Takes a launcher from the caller and owns it, so the installer start can be replaced.
    VoicePackageController(QSettings* settings, std::unique_ptr<InstallerLauncher> launcher, QObject* parent = nullptr);
    // Defined in the source file, because unique_ptr needs the complete InstallerLauncher type to
    // delete it and only a forward declaration is visible here.
    ~VoicePackageController() override;

    bool checking() const { return m_checking; }
    bool downloading() const { return m_downloading; }
    int downloadProgress() const { return m_downloadProgress; }
    QString downloadProgressText() const;
    QString message() const { return m_message; }
    QString sapi5DownloadUrl() const { return m_sapi5.downloadUrl; }
    QString sapi5PackageVersion() const { return m_sapi5.version; }
    QString sapi5PackageTitle() const { return m_sapi5.title; }
    QString offlineVoiceDownloadUrl() const { return m_offlineVoice.downloadUrl; }
    QString offlineVoicePackageVersion() const { return m_offlineVoice.version; }
    QString offlineVoicePackageTitle() const { return m_offlineVoice.title; }

    QString manifestUrl() const { return m_manifestUrl; }
    // Returns a copy, which stays unchanged when a later lookup replaces the stored entry.
    VoicePackageInfo packageInfo(int kind) const
    {
        return kind == VoicePackageKind::OfflineVoice ? m_offlineVoice : m_sapi5;
    }

    // Timing knobs for tests: the stall watch's tick and the transfer time-out of each request.
    void setStallCheckInterval(int ms);
    // Takes effect from the next request on; one already sent keeps its old value.
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }

    Q_INVOKABLE void refreshSapi5PackageInfo();
    Q_INVOKABLE void refreshOfflineVoicePackageInfo();
    // Both install calls return true once the request is taken up, and false when a stored
    // installer is refused, cancelled or cannot be started.
    Q_INVOKABLE bool installSapi5Package();
    Q_INVOKABLE bool installOfflineVoicePackage();

    static QString packageKindTitle(int kind);
    // The kind's entry of a manifest, empty when it has none.
    static QJsonObject selectPackageSection(const QJsonObject& manifest, int kind);
    // Expects the section that selectPackageSection found, not the whole manifest.
    static VoicePackageInfo readPackageInfo(const QJsonObject& section);
    static QString normalizedSha256(const QString& text);
    static QString installerFileName(int kind, const QUrl& url, const QString& manifestFileName);
    static QString voicePackageDownloadDirectory();

signals:
    void checkingChanged();
    void downloadingChanged();
    void downloadProgressChanged();
    void messageChanged();
    void sapi5PackageInfoChanged();
    void offlineVoicePackageInfoChanged();
    // Sent for every notice that isn't blank, also when message keeps the same text and
    // messageChanged stays silent.
    void userNoticeRequested(const QString& message);

private:
    void fetchPackageInfo(int kind, bool installAfterFetch);
    void onManifestFinished(QNetworkReply* reply);
    void setPackageInfo(int kind, const VoicePackageInfo& info);
    bool installPackage(int kind);
    void startPackageDownload(int kind);
    void onDownloadProgress(qint64 received, qint64 total);
    void onDownloadFailed(InstallerDownload::Failure failure, const QString& detail);
    void onDownloadFinished(const QString& path);
    void failDownload(const QString& notice);
    void abortDownload();
    bool launchVoicePackageInstaller(const QString& path, int kind);
    QNetworkReply* sendGet(const QString& url, const QByteArray& userAgentTag);

    void setMessage(const QString& text);
    void reportNotice(const QString& text);
    void setChecking(bool checking);
    void setDownloading(bool downloading);
    void setDownloadProgress(int progress);

    // May be null; the manifest address then comes from the environment or the build.
    QSettings* m_settings = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    std::unique_ptr<InstallerLauncher> m_launcher;
    // Set only while a lookup runs. The QPointer turns null by itself if the reply is deleted
    // elsewhere.
    QPointer<QNetworkReply> m_manifestReply;
    InstallerDownload* m_download = nullptr;
    bool m_checking = false;
    bool m_downloading = false;
    // An install request is waiting for the manifest; cleared when the lookup fails or the
    // download begins.
    bool m_installAfterFetch = false;
    // The kind of the latest lookup, meaningful only together with m_manifestReply or while its
    // answer is being handled.
    int m_manifestKind = VoicePackageKind::Sapi5;
    // The kind of the latest download, and so also the kind of the file in
    // m_lastVerifiedInstaller.
    int m_downloadKind = VoicePackageKind::Sapi5;
    // In percent; stays at 100 after a success until the next download starts.
    int m_downloadProgress = 0;
    // In milliseconds, so 120000 is two minutes; used for both the manifest and the installer
    // request.
    int m_transferTimeoutMs = 120000;
    QString m_message;
    QString m_manifestUrl;
    VoicePackageInfo m_sapi5;
    VoicePackageInfo m_offlineVoice;
    // Path of the last installer that finished downloading; empty before that, from the start of a
    // new download, and after a refused launch.
    QString m_lastVerifiedInstaller;
};
