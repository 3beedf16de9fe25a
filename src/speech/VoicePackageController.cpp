/*
 * Carries a voice package from its manifest entry to a running installer. An install request first
 * reuses an installer that was already verified, else downloads from the stored address, else
 * fetches the manifest and goes on to the download once the address is known. Manifest replies and
 * download signals come back through the event loop, so the kind being worked on is kept in
 * members between the steps. One manifest request and one download serve both kinds. Results reach
 * the user interface through change signals and through notices meant to be heard.
 */
#include "VoicePackageController.h"

#include "BuildConfig.h"
#include "SpeechLogging.h"
#include "core/FirstNonEmptyJsonString.h"
#include "core/LogRedaction.h"
#include "platform/InstallerLauncher.h"
#include "platform/PlatformFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Only a fallback: installerFileName passes it along with the address and the manifest's own file
// name.
QString defaultInstallerFileName(int kind)
{
    return kind == VoicePackageKind::OfflineVoice ? QStringLiteral("NorvalyCashierPro-OfflineVoice-Setup.exe")
                                                  : QStringLiteral("Quarnel_Setup.exe");
}

// A failed manifest fetch in words a cashier can act on. Qt's own error text names the server's
// host, which is the log's business, not the screen reader's.
QString manifestFailureText(const QNetworkReply* reply)
{
    // Without an HTTP answer the attribute is an invalid variant and toInt gives 0, so a lost
    // connection falls through to the network text, while a 503 is shown with its number.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return QStringLiteral("语音资源服务器暂时不可用（%1），请稍后重试").arg(status);
    return QStringLiteral("无法连接语音资源服务器，请检查网络后重试");
}

} // namespace

// Delegates to the other constructor with the platform's launcher, so all set-up stays in one
// place.
VoicePackageController::VoicePackageController(QSettings* settings, QObject* parent)
    : VoicePackageController(settings, PlatformFactory::createInstallerLauncher(), parent)
{
}

// Takes ownership of the launcher. A null one is accepted here and makes a later launch end as
// Failed.
VoicePackageController::VoicePackageController(
    QSettings* settings, std::unique_ptr<InstallerLauncher> launcher, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_network(new QNetworkAccessManager(this))
    , m_launcher(std::move(launcher))
{
    // The packages come from the maker's own server; a system proxy is not wanted here.
    m_network->setProxy(QNetworkProxy::NoProxy);
    // Created after the proxy is set, and shares the network manager with the manifest requests.
    m_download = new InstallerDownload(m_network, this);
    connect(m_download, &InstallerDownload::progress, this, &VoicePackageController::onDownloadProgress);
    connect(m_download, &InstallerDownload::writeFailed, this,
        [this] { reportNotice(QStringLiteral("写入语音资源包失败，请检查磁盘空间后重试")); });
    connect(m_download, &InstallerDownload::failed, this, &VoicePackageController::onDownloadFailed);
    connect(m_download, &InstallerDownload::finished, this, &VoicePackageController::onDownloadFinished);

    // The environment variable wins over the settings, and the settings over the built-in address.
    // Trimming comes before the emptiness test, so a value of blanks counts as not set and falls
    // through to the next source.
    const QString fromEnvironment = QString::fromLocal8Bit(qgetenv("NORVALY_UPDATE_MANIFEST_URL")).trimmed();
    const QString fromSettings
        = m_settings ? m_settings->value(QStringLiteral("updates/manifestUrl")).toString().trimmed() : QString();
    if (!fromEnvironment.isEmpty())
        m_manifestUrl = fromEnvironment;
    else if (!fromSettings.isEmpty())
        m_manifestUrl = fromSettings;
    else
        m_manifestUrl = QString::fromUtf8(BuildConfig::updateManifestUrl);
}

VoicePackageController::~VoicePackageController()
{
    // Both transfers are stopped while the members their handlers use still exist.
    abortDownload();
    if (m_manifestReply) {
        // Disconnect before abort: QNetworkReply::abort emits finished at once, which would run
        // onManifestFinished on an object being destroyed.
        disconnect(m_manifestReply, nullptr, this, nullptr);
        if (m_manifestReply->isRunning())
            m_manifestReply->abort();
        m_manifestReply->deleteLater();
        m_manifestReply = nullptr;
    }
}

QString VoicePackageController::downloadProgressText() const
{
    // A running download shows "0%" from its start. After a success the text stays "100%", because
    // the progress is kept; with nothing running and progress 0 it is empty.
    if (m_downloading || m_downloadProgress > 0)
        return QStringLiteral("%1%").arg(m_downloadProgress);
    return {};
}

void VoicePackageController::refreshSapi5PackageInfo()
{
    // The false means look up only: the entry is stored and announced, but no download follows.
    fetchPackageInfo(VoicePackageKind::Sapi5, false);
}

void VoicePackageController::refreshOfflineVoicePackageInfo()
{
    fetchPackageInfo(VoicePackageKind::OfflineVoice, false);
}

bool VoicePackageController::installSapi5Package()
{
    return installPackage(VoicePackageKind::Sapi5);
}

bool VoicePackageController::installOfflineVoicePackage()
{
    return installPackage(VoicePackageKind::OfflineVoice);
}

// Every kind other than OfflineVoice counts as SAPI5, as it does in packageInfo and
// defaultInstallerFileName. A third kind would need its own branch in each of them.
QString VoicePackageController::packageKindTitle(int kind)
{
    return kind == VoicePackageKind::OfflineVoice ? QStringLiteral("本地离线语音资源包")
                                                  : QStringLiteral("SAPI5语音资源包");
}

// Looks through "voicePackages" first and "resources" second, each in the order of its key list.
// The first value that is an object wins, even an empty one, while a string or number under a key
// is passed over. With "sherpaOnnx" under voicePackages and "offlineVoicePackage" under resources,
// the former is returned. A missing group reads as an empty object, so its lookups simply find
// nothing.
QJsonObject VoicePackageController::selectPackageSection(const QJsonObject& manifest, int kind)
{
    const QJsonObject voicePackages = manifest.value(QStringLiteral("voicePackages")).toObject();
    const QJsonObject resources = manifest.value(QStringLiteral("resources")).toObject();
    QStringList packageKeys;
    QStringList resourceKeys;
    if (kind == VoicePackageKind::OfflineVoice) {
        packageKeys
            = { QStringLiteral("offlineVoice"), QStringLiteral("sherpaOnnxVoice"), QStringLiteral("sherpaOnnx") };
        resourceKeys = { QStringLiteral("offlineVoicePackage"), QStringLiteral("sherpaOnnxVoicePackage"),
            QStringLiteral("sherpaOnnxVoice"), QStringLiteral("sherpaOnnx") };
    } else {
        packageKeys = { QStringLiteral("sapi5") };
        resourceKeys = { QStringLiteral("sapi5VoicePackage"), QStringLiteral("sapi5") };
    }
    for (const QString& key : packageKeys) {
        const QJsonValue value = voicePackages.value(key);
        if (value.isObject())
            return value.toObject();
    }
    for (const QString& key : resourceKeys) {
        const QJsonValue value = resources.value(key);
        if (value.isObject())
            return value.toObject();
    }
    return {};
}

// Each field accepts several key spellings, tried in the listed order. The address check runs on
// the one spelling chosen, so a rejected "downloadUrl" is not replaced by "url". An empty section
// gives no title, version or file name.
VoicePackageInfo VoicePackageController::readPackageInfo(const QJsonObject& section)
{
    VoicePackageInfo info;
    info.title = firstNonEmptyJsonString(
        section, { QStringLiteral("title"), QStringLiteral("name"), QStringLiteral("label") });
    info.version = firstNonEmptyJsonString(section, { QStringLiteral("version"), QStringLiteral("versionName") });
    info.downloadUrl = InstallerDownload::safeDownloadUrl(firstNonEmptyJsonString(
        section, { QStringLiteral("downloadUrl"), QStringLiteral("url"), QStringLiteral("installerUrl") }));
    info.sha256 = normalizedSha256(firstNonEmptyJsonString(
        section, { QStringLiteral("sha256"), QStringLiteral("sha256sum"), QStringLiteral("hash") }));
    info.fileName = firstNonEmptyJsonString(
        section, { QStringLiteral("fileName"), QStringLiteral("filename"), QStringLiteral("nameOnDisk") });
    return info;
}

// Keeps hex digits only and lowers their case, so "AB 12-CD" becomes "ab12cd" and text without a
// hex digit becomes empty. Running it again on its own result changes nothing, which lets both
// readPackageInfo and setPackageInfo apply it.
QString VoicePackageController::normalizedSha256(const QString& text)
{
    QString hex;
    hex.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))
            hex.append(c.toLower());
    }
    return hex;
}

QString VoicePackageController::installerFileName(int kind, const QUrl& url, const QString& manifestFileName)
{
    return InstallerDownload::installerFileName(url, defaultInstallerFileName(kind), manifestFileName);
}

QString VoicePackageController::voicePackageDownloadDirectory()
{
    return InstallerDownload::downloadFolder(QStringLiteral("voice-packages"));
}

void VoicePackageController::setStallCheckInterval(int ms)
{
    m_download->setStallCheckInterval(ms);
}

// Sends a GET with the current transfer time-out and a user agent such as
// "NorvalyCashier/<version> (voice-package)". The caller must connect to the reply and release it.
QNetworkReply* VoicePackageController::sendGet(const QString& url, const QByteArray& userAgentTag)
{
    QNetworkRequest request { QUrl(url) };
    InstallerDownload::prepareRequest(request,
        QStringLiteral("NorvalyCashier/%1 (%2)")
            .arg(QCoreApplication::applicationVersion(), QString::fromLatin1(userAgentTag))
            .toUtf8(),
        m_transferTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    InstallerDownload::guardRedirects(reply, this, {});
    return reply;
}

// Starts a manifest lookup, joins one already running for the same kind, or replaces one running
// for the other kind. The result arrives later in onManifestFinished; installAfterFetch decides
// whether a download follows it.
void VoicePackageController::fetchPackageInfo(int kind, bool installAfterFetch)
{
    const QString title = packageKindTitle(kind);
    const QString url = InstallerDownload::safeDownloadUrl(m_manifestUrl);
    if (url.isEmpty()) {
        qCWarning(lcSpeech) << "voicepackage manifest invalid-address";
        reportNotice(QStringLiteral("语音资源包清单地址无效"));
        return;
    }
    // No manifest address (the demo, a build for a shop without an update server): nothing to ask.
    // The lookup a pane makes by itself on opening stays silent; an install the cashier asked for
    // hears why nothing comes.
    if (InstallerDownload::isPlaceholderAddress(url)) {
        qCInfo(lcSpeech).nospace() << "voicepackage manifest not-configured kind=" << kind;
        if (installAfterFetch)
            reportNotice(QStringLiteral("还没有配置语音资源包地址"));
        return;
    }
    // The running request already brings what is wanted. An install request can add its wish to a
    // plain refresh, but a refresh never takes away a wish set earlier.
    if (m_manifestReply && m_manifestKind == kind) {
        if (installAfterFetch)
            m_installAfterFetch = true;
        setMessage(QStringLiteral("正在获取%1信息").arg(title));
        return;
    }
    // The other kind's lookup gives way, and its install wish is overwritten below. Disconnecting
    // first keeps the finished signal that abort emits from being handled as a failure the cashier
    // would hear about.
    if (m_manifestReply) {
        qCInfo(lcSpeech).nospace() << "voicepackage manifest replaced kind=" << m_manifestKind;
        disconnect(m_manifestReply, nullptr, this, nullptr);
        if (m_manifestReply->isRunning())
            m_manifestReply->abort();
        m_manifestReply->deleteLater();
        m_manifestReply = nullptr;
        setChecking(false);
    }
    // The kind and the wish are stored before the request goes out, since onManifestFinished reads
    // them from the members.
    m_manifestKind = kind;
    m_installAfterFetch = installAfterFetch;
    setChecking(true);
    setMessage(QStringLiteral("正在获取%1信息").arg(title));

    qCInfo(lcSpeech).noquote()
        << QStringLiteral("voicepackage manifest fetch kind=%1 url=%2").arg(kind).arg(loggableUrl(url));
    QNetworkReply* reply = sendGet(url, QByteArrayLiteral("voice-package"));
    m_manifestReply = reply;
    // The lambda carries its own reply so that the handler can tell it from a newer one.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onManifestFinished(reply); });
}

void VoicePackageController::onManifestFinished(QNetworkReply* reply)
{
    // Released on every path, also when the reply is out of date. Deletion waits for the event
    // loop, so the reply can still be read below.
    reply->deleteLater();
    // Only the current request may change the state; a reply that has been replaced is ignored.
    if (reply != m_manifestReply)
        return;
    m_manifestReply = nullptr;
    setChecking(false);

    const int kind = m_manifestKind;
    const QString title = packageKindTitle(kind);
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcSpeech).noquote() << QStringLiteral("voicepackage manifest failed kind=%1 error=%2 host=%3")
                                             .arg(kind)
                                             .arg(int(reply->error()))
                                             .arg(reply->url().host());
        // Each failing exit drops the install wish, so that a later plain refresh cannot start a
        // download from it.
        m_installAfterFetch = false;
        reportNotice(QStringLiteral("获取%1信息失败：%2").arg(title, manifestFailureText(reply)));
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcSpeech).nospace() << "voicepackage manifest malformed kind=" << kind;
        m_installAfterFetch = false;
        reportNotice(QStringLiteral("语音资源包清单格式错误"));
        return;
    }
    // A manifest without an entry for this kind yields an empty section, which replaces what was
    // stored before; the missing address is then reported below.
    setPackageInfo(kind, readPackageInfo(selectPackageSection(document.object(), kind)));

    // Read back after storing, so the checks below see the trimmed values that the download will
    // use.
    const VoicePackageInfo info = packageInfo(kind);
    qCInfo(lcSpeech).noquote() << QStringLiteral("voicepackage manifest read kind=%1 version=%2 hasUrl=%3 hasSha256=%4")
                                      .arg(kind)
                                      .arg(info.version)
                                      .arg(!info.downloadUrl.isEmpty())
                                      .arg(!info.sha256.isEmpty());
    if (info.downloadUrl.isEmpty()) {
        m_installAfterFetch = false;
        reportNotice(QStringLiteral("清单里没有配置%1下载地址").arg(title));
        return;
    }
    setMessage(QStringLiteral("已获取%1信息").arg(title));
    if (m_installAfterFetch) {
        // Cleared before the download starts, so one install request leads to one download.
        m_installAfterFetch = false;
        startPackageDownload(kind);
    }
}

// Cleans the fields before comparing, so that " 1.2 " and "1.2" count as the same version and a
// repeated lookup emits no signal. Only the signal of the kind that changed is emitted.
void VoicePackageController::setPackageInfo(int kind, const VoicePackageInfo& info)
{
    VoicePackageInfo next;
    next.title = info.title.trimmed();
    next.version = info.version.trimmed();
    next.downloadUrl = info.downloadUrl.trimmed();
    next.sha256 = normalizedSha256(info.sha256.trimmed());
    next.fileName = info.fileName.trimmed();
    VoicePackageInfo& stored = kind == VoicePackageKind::OfflineVoice ? m_offlineVoice : m_sapi5;
    if (stored == next)
        return;
    stored = next;
    if (kind == VoicePackageKind::OfflineVoice)
        emit offlineVoicePackageInfoChanged();
    else
        emit sapi5PackageInfoChanged();
}

// True means the request was taken up, not that anything is installed: the fetch and the download
// go on afterwards and report through messages and notices. Only the direct launch of a stored
// installer passes on the launcher's outcome.
bool VoicePackageController::installPackage(int kind)
{
    // There is a single download for both kinds, so a second request while it runs only updates
    // the message.
    if (m_downloading) {
        setMessage(QStringLiteral("正在下载%1 %2").arg(packageKindTitle(kind), downloadProgressText()));
        return true;
    }
    // The stored path belongs to m_downloadKind, hence the comparison of kinds. The launch checks
    // the file again against the present manifest entry, so a copy that no longer matches a newer
    // digest is refused and forgotten.
    if (kind == m_downloadKind && !m_lastVerifiedInstaller.isEmpty() && QFileInfo::exists(m_lastVerifiedInstaller))
        return launchVoicePackageInstaller(m_lastVerifiedInstaller, kind);
    if (packageInfo(kind).downloadUrl.isEmpty())
        fetchPackageInfo(kind, true);
    else
        startPackageDownload(kind);
    return true;
}

// Called with a known address, from an install request or straight after a manifest lookup. It
// clears the previous run, fills in the request and marks the download as running only once start
// has accepted it.
void VoicePackageController::startPackageDownload(int kind)
{
    const VoicePackageInfo info = packageInfo(kind);
    const QString title = packageKindTitle(kind);
    const QString url = InstallerDownload::safeDownloadUrl(info.downloadUrl);
    if (url.isEmpty()) {
        reportNotice(QStringLiteral("%1下载地址无效").arg(title));
        return;
    }

    // The earlier run ends before m_downloadKind changes, because the download handlers take the
    // kind from that member.
    abortDownload();
    m_downloadKind = kind;
    setDownloadProgress(0);
    // Forgotten together with the change of kind; otherwise the path of one package could be
    // launched as the other.
    m_lastVerifiedInstaller.clear();

    InstallerDownloadRequest request;
    request.url = url;
    request.folder = voicePackageDownloadDirectory();
    request.fileName = installerFileName(kind, QUrl(url), info.fileName);
    request.sha256 = info.sha256;
    request.userAgent = QStringLiteral("NorvalyCashier/%1 (voice-package-download)")
                            .arg(QCoreApplication::applicationVersion())
                            .toUtf8();
    request.transferTimeoutMs = m_transferTimeoutMs;
    // With no transfer running, the downloading flag stays false and no "0%" message is shown.
    if (!m_download->start(request))
        return;

    qCInfo(lcSpeech).noquote() << QStringLiteral("voicepackage download start kind=%1 url=%2 file=%3")
                                      .arg(kind)
                                      .arg(loggableUrl(url), request.fileName);
    setDownloading(true);
    setMessage(QStringLiteral("正在下载%1 0%").arg(title));
}

void VoicePackageController::onDownloadProgress(qint64 received, qint64 total)
{
    // With an unknown size there is no percentage to give, and a total of 0 would divide by zero.
    // Otherwise 512000 of 2048000 bytes gives 25. Division rounds down, so 999 of 1000 gives 99,
    // and the 64-bit product leaves room for files of several gigabytes.
    if (total > 0) {
        setDownloadProgress(static_cast<int>(received * 100 / total));
        setMessage(QStringLiteral("正在下载%1 %2").arg(packageKindTitle(m_downloadKind), downloadProgressText()));
    }
}

// The flag falls before the progress. Stopped at 40, the text stays "40%" through the first call
// and turns empty in the second, so listeners get one text change; the other order would show "0%"
// in between.
void VoicePackageController::failDownload(const QString& notice)
{
    setDownloading(false);
    setDownloadProgress(0);
    reportNotice(notice);
}

// Turns the failure reason into a notice for the cashier, while the log gets the enumerator's
// name. Each case goes through failDownload, which resets the state before the notice is sent.
void VoicePackageController::onDownloadFailed(InstallerDownload::Failure failure, const QString& detail)
{
    const int kind = m_downloadKind;
    const QString title = packageKindTitle(kind);
    qCWarning(lcSpeech).noquote()
        << QStringLiteral("voicepackage download failed kind=%1 reason=%2")
               .arg(kind)
               .arg(QString::fromLatin1(QMetaEnum::fromType<InstallerDownload::Failure>().valueToKey(int(failure))));
    using F = InstallerDownload::Failure;
    // There is no default case, so a compiler that checks enum switches can point out a reason
    // added later without a text.
    switch (failure) {
    case F::FolderNotCreated:
        failDownload(QStringLiteral("无法创建语音资源包下载目录"));
        return;
    case F::FileNotWritable:
    case F::NotSaved:
        failDownload(QStringLiteral("无法保存%1：%2").arg(title, detail));
        return;
    case F::WriteFailed:
        // The write step has told already; an abort's error follows it as the transfer's failure.
        failDownload(detail.isEmpty() ? QStringLiteral("写入语音资源包失败，请检查磁盘空间后重试")
                                      : QStringLiteral("下载%1失败：%2").arg(title, detail));
        return;
    case F::Stalled:
        failDownload(QStringLiteral("下载%1长时间没有收到数据，已停止，请重试").arg(title));
        return;
    // Told in the same words as an address refused before the download starts.
    case F::UnsafeRedirect:
        failDownload(QStringLiteral("%1下载地址无效").arg(title));
        return;
    case F::Transfer:
        failDownload(QStringLiteral("下载%1失败：%2").arg(title, detail));
        return;
    case F::Empty:
        failDownload(QStringLiteral("下载%1失败：文件为空").arg(title));
        return;
    case F::NotInstaller:
        failDownload(QStringLiteral("下载%1失败：服务器返回的不是安装程序").arg(title));
        return;
    case F::DigestMismatch:
        failDownload(QStringLiteral("下载%1失败：文件校验不通过").arg(title));
        return;
    }
}

// Progress goes to 100 while the download still counts as running, so the text reads "100%" before
// the flag falls and keeps that value afterwards.
void VoicePackageController::onDownloadFinished(const QString& path)
{
    const int kind = m_downloadKind;
    setDownloadProgress(100);
    setDownloading(false);
    // Stored before the launch, so a cancelled start can be repeated without another download, and
    // a refused file can be recognised and forgotten.
    m_lastVerifiedInstaller = path;
    qCInfo(lcSpeech).noquote()
        << QStringLiteral("voicepackage download verified kind=%1 file=%2").arg(kind).arg(QFileInfo(path).fileName());
    setMessage(QStringLiteral("%1下载完成，正在启动安装程序").arg(packageKindTitle(kind)));
    launchVoicePackageInstaller(m_lastVerifiedInstaller, kind);
}

// Stops the transfer and lowers the flag without a notice. The progress number stays as it was;
// startPackageDownload sets it to 0 right after.
void VoicePackageController::abortDownload()
{
    m_download->reset(false);
    setDownloading(false);
}

// Checks the file at every launch, not just after the download, since a stored installer may have
// been changed or deleted since. True only when the launcher reports Started.
bool VoicePackageController::launchVoicePackageInstaller(const QString& path, int kind)
{
    const QString title = packageKindTitle(kind);
    const QFileInfo file(path);
    QString refusal;
    // A link could point anywhere; only the regular file we wrote ourselves is started.
    if (!file.exists() || !file.isFile() || file.isSymLink())
        refusal = QStringLiteral("%1文件不存在").arg(title);
    else if (!InstallerDownload::isWindowsExecutable(path))
        refusal = QStringLiteral("%1不是有效安装程序").arg(title);
    else if (!InstallerDownload::verifyFileSha256(path, packageInfo(kind).sha256))
        refusal = QStringLiteral("%1校验不通过，请重新下载").arg(title);
    // Both callers pass m_lastVerifiedInstaller itself, so path becomes empty once that member is
    // cleared below. Anything needed after that has to come from file or title.
    if (!refusal.isEmpty()) {
        qCWarning(lcSpeech).noquote()
            << QStringLiteral("voicepackage launch refused kind=%1 file=%2").arg(kind).arg(file.fileName());
        // Forget it, so that the next install request downloads a fresh copy as the notice asks.
        if (path == m_lastVerifiedInstaller)
            m_lastVerifiedInstaller.clear();
        reportNotice(refusal);
        return false;
    }

    // A missing launcher counts as Failed. The installer gets no arguments and runs with its own
    // folder as the working directory.
    const InstallerLauncher::Result result = m_launcher
        ? m_launcher->launch(
            QDir::toNativeSeparators(file.absoluteFilePath()), {}, QDir::toNativeSeparators(file.absolutePath()))
        : InstallerLauncher::Result::Failed;
    qCInfo(lcSpeech).noquote() << QStringLiteral("voicepackage launch kind=%1 file=%2 result=%3")
                                      .arg(kind)
                                      .arg(file.fileName())
                                      .arg(int(result));
    switch (result) {
    case InstallerLauncher::Result::Started:
        reportNotice(kind == VoicePackageKind::OfflineVoice
                ? QStringLiteral("已启动本地离线语音资源安装程序，安装完成后会重启主程序")
                : QStringLiteral("已启动SAPI5语音资源包安装程序，安装完成后请刷新语音列表"));
        return true;
    // The stored path is kept, so the next install request offers the same file again if it still
    // passes the checks.
    case InstallerLauncher::Result::Cancelled:
        reportNotice(QStringLiteral("已取消%1安装").arg(title));
        return false;
    // Leaves the switch for the general notice below.
    case InstallerLauncher::Result::Failed:
        break;
    }
    reportNotice(QStringLiteral("无法启动%1安装程序").arg(title));
    return false;
}

// An unchanged text emits nothing, so repeated progress calls within the same percent stay quiet.
void VoicePackageController::setMessage(const QString& text)
{
    if (m_message == text)
        return;
    m_message = text;
    emit messageChanged();
}

// Unlike setMessage, this emits the notice even when the text equals the last one, so a second
// identical failure is heard again. Blank text changes the message but sends no notice.
void VoicePackageController::reportNotice(const QString& text)
{
    setMessage(text);
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        emit userNoticeRequested(trimmed);
}

void VoicePackageController::setChecking(bool checking)
{
    if (m_checking == checking)
        return;
    m_checking = checking;
    emit checkingChanged();
}

void VoicePackageController::setDownloading(bool downloading)
{
    if (m_downloading == downloading)
        return;
    // Taken before the flag changes. At progress 0 a start turns the text from empty to "0%" and
    // needs the extra signal; at 100 the end leaves "100%" in place and needs none.
    const QString textBefore = downloadProgressText();
    m_downloading = downloading;
    emit downloadingChanged();
    // The progress text also depends on whether a download runs.
    if (downloadProgressText() != textBefore)
        emit downloadProgressChanged();
}

void VoicePackageController::setDownloadProgress(int progress)
{
    // Keeps the number within 0 to 100 even if more bytes arrive than were announced: 105 becomes
    // 100.
    const int clamped = std::clamp(progress, 0, 100);
    if (m_downloadProgress == clamped)
        return;
    m_downloadProgress = clamped;
    emit downloadProgressChanged();
}
