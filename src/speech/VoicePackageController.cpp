#include "VoicePackageController.h"

#include "BuildConfig.h"
#include "SpeechLogging.h"
#include "core/FirstNonEmptyJsonString.h"
#include "platform/InstallerLauncher.h"
#include "platform/PlatformFactory.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr int StallTicksBeforeAbort = 4;
constexpr qint64 HashBlockSize = 1048576;

QString safeUrlForLog(const QString& url)
{
    return QUrl(url).adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString defaultInstallerFileName(int kind)
{
    return kind == VoicePackageKind::OfflineVoice ? QStringLiteral("NorvalyCashierPro-OfflineVoice-Setup.exe")
                                                  : QStringLiteral("Quarnel_Setup.exe");
}

} // namespace

VoicePackageController::VoicePackageController(QSettings* settings, QObject* parent)
    : VoicePackageController(settings, PlatformFactory::createInstallerLauncher(), parent)
{
}

VoicePackageController::VoicePackageController(
    QSettings* settings, std::unique_ptr<InstallerLauncher> launcher, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_network(new QNetworkAccessManager(this))
    , m_launcher(std::move(launcher))
{
    // The packages come from the maker's own server; a system proxy is not wanted here.
    m_network->setProxy(QNetworkProxy::NoProxy);
    m_stallTimer.setInterval(15000);
    m_stallTimer.setSingleShot(false);
    connect(&m_stallTimer, &QTimer::timeout, this, &VoicePackageController::checkDownloadStall);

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
    abortDownload();
    if (m_manifestReply) {
        disconnect(m_manifestReply, nullptr, this, nullptr);
        if (m_manifestReply->isRunning())
            m_manifestReply->abort();
        m_manifestReply->deleteLater();
        m_manifestReply = nullptr;
    }
}

QString VoicePackageController::downloadProgressText() const
{
    if (m_downloading || m_downloadProgress > 0)
        return QStringLiteral("%1%").arg(m_downloadProgress);
    return {};
}

void VoicePackageController::refreshSapi5PackageInfo()
{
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

QString VoicePackageController::packageKindTitle(int kind)
{
    return kind == VoicePackageKind::OfflineVoice ? QStringLiteral("本地离线语音资源包")
                                                  : QStringLiteral("SAPI5语音资源包");
}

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

VoicePackageInfo VoicePackageController::readPackageInfo(const QJsonObject& section)
{
    VoicePackageInfo info;
    info.title = firstNonEmptyJsonString(
        section, { QStringLiteral("title"), QStringLiteral("name"), QStringLiteral("label") });
    info.version = firstNonEmptyJsonString(section, { QStringLiteral("version"), QStringLiteral("versionName") });
    info.downloadUrl = normalizedHttpUrl(firstNonEmptyJsonString(
        section, { QStringLiteral("downloadUrl"), QStringLiteral("url"), QStringLiteral("installerUrl") }));
    info.sha256 = normalizedSha256(firstNonEmptyJsonString(
        section, { QStringLiteral("sha256"), QStringLiteral("sha256sum"), QStringLiteral("hash") }));
    info.fileName = firstNonEmptyJsonString(
        section, { QStringLiteral("fileName"), QStringLiteral("filename"), QStringLiteral("nameOnDisk") });
    return info;
}

QString VoicePackageController::normalizedHttpUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return trimmed;
}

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

QString VoicePackageController::sanitizeFileName(const QString& name)
{
    QString result = name.trimmed();
    for (QChar& c : result) {
        // The characters Windows refuses in a file name; control characters included so
        // that a hostile name cannot carry a NUL or a line break into a path.
        switch (c.unicode()) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            c = QLatin1Char('_');
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                c = QLatin1Char('_');
            break;
        }
    }
    return result;
}

QString VoicePackageController::installerFileName(int kind, const QUrl& url, const QString& manifestFileName)
{
    QString name = sanitizeFileName(manifestFileName);
    if (name.isEmpty())
        name = sanitizeFileName(url.fileName(QUrl::FullyDecoded));
    const QString lower = name.toLower();
    if (name.isEmpty() || lower == QLatin1String("download") || lower == QLatin1String("attach_files"))
        name = defaultInstallerFileName(kind);
    if (!name.toLower().endsWith(QLatin1String(".exe")))
        name.append(QLatin1String(".exe"));
    return name;
}

QString VoicePackageController::voicePackageDownloadDirectory()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("voice-packages"));
}

bool VoicePackageController::isWindowsExecutable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(2) == QByteArrayLiteral("MZ");
}

bool VoicePackageController::verifyFileSha256(const QString& path, const QString& expected)
{
    const QString expectedHex = normalizedSha256(expected);
    // An installer is only ever started against a published digest; without one nothing passes.
    if (expectedHex.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        const QByteArray block = file.read(HashBlockSize);
        if (block.isEmpty() && file.error() != QFileDevice::NoError)
            return false;
        if (block.isEmpty())
            break;
        hash.addData(block);
    }
    return QString::fromLatin1(hash.result().toHex()) == expectedHex;
}

QNetworkReply* VoicePackageController::sendGet(const QString& url, const QByteArray& userAgentTag)
{
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::UserAgentHeader,
        QStringLiteral("NorvalyCashier/%1 (%2)")
            .arg(QCoreApplication::applicationVersion(), QString::fromLatin1(userAgentTag)));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(m_transferTimeoutMs);
    return m_network->get(request);
}

void VoicePackageController::fetchPackageInfo(int kind, bool installAfterFetch)
{
    const QString title = packageKindTitle(kind);
    const QString url = normalizedHttpUrl(m_manifestUrl);
    if (url.isEmpty()) {
        qCWarning(lcSpeech) << "voicepackage manifest invalid-address";
        reportNotice(QStringLiteral("语音资源包清单地址无效"));
        return;
    }
    if (m_manifestReply && m_manifestKind == kind) {
        if (installAfterFetch)
            m_installAfterFetch = true;
        setMessage(QStringLiteral("正在获取%1信息").arg(title));
        return;
    }
    if (m_manifestReply) {
        qCInfo(lcSpeech).nospace() << "voicepackage manifest replaced kind=" << m_manifestKind;
        disconnect(m_manifestReply, nullptr, this, nullptr);
        if (m_manifestReply->isRunning())
            m_manifestReply->abort();
        m_manifestReply->deleteLater();
        m_manifestReply = nullptr;
        setChecking(false);
    }
    m_manifestKind = kind;
    m_installAfterFetch = installAfterFetch;
    setChecking(true);
    setMessage(QStringLiteral("正在获取%1信息").arg(title));

    qCInfo(lcSpeech).noquote()
        << QStringLiteral("voicepackage manifest fetch kind=%1 url=%2").arg(kind).arg(safeUrlForLog(url));
    QNetworkReply* reply = sendGet(url, QByteArrayLiteral("voice-package"));
    m_manifestReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onManifestFinished(reply); });
}

void VoicePackageController::onManifestFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != m_manifestReply)
        return;
    m_manifestReply = nullptr;
    setChecking(false);

    const int kind = m_manifestKind;
    const QString title = packageKindTitle(kind);
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcSpeech).noquote()
            << QStringLiteral("voicepackage manifest failed kind=%1 error=%2").arg(kind).arg(int(reply->error()));
        m_installAfterFetch = false;
        reportNotice(QStringLiteral("获取%1信息失败：%2").arg(title, reply->errorString()));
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
    setPackageInfo(kind, readPackageInfo(selectPackageSection(document.object(), kind)));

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
        m_installAfterFetch = false;
        startPackageDownload(kind);
    }
}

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

bool VoicePackageController::installPackage(int kind)
{
    if (m_downloading) {
        setMessage(QStringLiteral("正在下载%1 %2").arg(packageKindTitle(kind), downloadProgressText()));
        return true;
    }
    if (kind == m_downloadKind && !m_lastVerifiedInstaller.isEmpty() && QFileInfo::exists(m_lastVerifiedInstaller))
        return launchVoicePackageInstaller(m_lastVerifiedInstaller, kind);
    if (packageInfo(kind).downloadUrl.isEmpty())
        fetchPackageInfo(kind, true);
    else
        startPackageDownload(kind);
    return true;
}

void VoicePackageController::startPackageDownload(int kind)
{
    const VoicePackageInfo info = packageInfo(kind);
    const QString title = packageKindTitle(kind);
    const QString url = normalizedHttpUrl(info.downloadUrl);
    if (url.isEmpty()) {
        reportNotice(QStringLiteral("%1下载地址无效").arg(title));
        return;
    }

    abortDownload();
    m_downloadKind = kind;
    m_stalled = false;
    m_stallTicks = 0;
    m_highestBytes = 0;
    setDownloadProgress(0);
    m_lastVerifiedInstaller.clear();

    const QString directory = voicePackageDownloadDirectory();
    if (!QDir().mkpath(directory)) {
        qCWarning(lcSpeech) << "voicepackage download folder-failed";
        reportNotice(QStringLiteral("无法创建语音资源包下载目录"));
        return;
    }
    // The download goes to a partial file beside the installer and replaces it only once
    // it has passed every check, so a failed download never costs the installer already there.
    m_installerPath = QDir(directory).filePath(installerFileName(kind, QUrl(url), info.fileName));
    m_downloadPath = m_installerPath + QStringLiteral(".part");
    QFile::remove(m_downloadPath);
    m_downloadFile = std::make_unique<QFile>(m_downloadPath);
    // NewOnly creates the file exclusively and never follows a link planted at that name;
    // unbuffered, so that a full disk shows at the write that hit it.
    if (!m_downloadFile->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        m_downloadFile.reset();
        qCWarning(lcSpeech).noquote() << QStringLiteral("voicepackage download open-failed kind=%1").arg(kind);
        reportNotice(QStringLiteral("无法保存%1：%2").arg(title, m_downloadPath));
        return;
    }

    qCInfo(lcSpeech).noquote() << QStringLiteral("voicepackage download start kind=%1 url=%2 file=%3")
                                      .arg(kind)
                                      .arg(safeUrlForLog(url), QFileInfo(m_installerPath).fileName());
    QNetworkReply* reply = sendGet(url, QByteArrayLiteral("voice-package-download"));
    m_downloadReply = reply;
    setDownloading(true);
    setMessage(QStringLiteral("正在下载%1 0%").arg(title));
    m_stallTimer.start();
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == m_downloadReply)
            onDownloadReadyRead();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (reply == m_downloadReply)
            onDownloadProgress(received, total);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onDownloadFinished(reply); });
}

void VoicePackageController::onDownloadReadyRead()
{
    if (!m_downloadReply || !m_downloadFile || !m_downloadFile->isOpen())
        return;
    const QByteArray data = m_downloadReply->readAll();
    if (data.isEmpty())
        return;
    if (m_downloadFile->write(data) < data.size()) {
        qCWarning(lcSpeech).nospace() << "voicepackage download write-failed kind=" << m_downloadKind;
        m_stalled = false;
        reportNotice(QStringLiteral("写入语音资源包失败，请检查磁盘空间后重试"));
        m_downloadReply->abort();
    }
}

void VoicePackageController::onDownloadProgress(qint64 received, qint64 total)
{
    if (received > m_highestBytes) {
        m_highestBytes = received;
        m_stallTicks = 0;
    }
    if (total > 0) {
        setDownloadProgress(static_cast<int>(received * 100 / total));
        setMessage(QStringLiteral("正在下载%1 %2").arg(packageKindTitle(m_downloadKind), downloadProgressText()));
    }
}

void VoicePackageController::checkDownloadStall()
{
    if (!m_downloading || !m_downloadReply) {
        m_stallTimer.stop();
        return;
    }
    const qint64 written = m_downloadFile ? m_downloadFile->pos() : 0;
    const qint64 seen = std::max(m_highestBytes, written);
    if (seen > m_highestBytes) {
        m_highestBytes = seen;
        m_stallTicks = 0;
        return;
    }
    if (++m_stallTicks >= StallTicksBeforeAbort) {
        qCWarning(lcSpeech).nospace() << "voicepackage download stalled kind=" << m_downloadKind
                                      << " bytes=" << m_highestBytes;
        m_stalled = true;
        m_downloadReply->abort();
    }
}

void VoicePackageController::failDownload(const QString& notice)
{
    QFile::remove(m_downloadPath);
    setDownloading(false);
    setDownloadProgress(0);
    reportNotice(notice);
}

void VoicePackageController::onDownloadFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != m_downloadReply)
        return;
    m_downloadReply = nullptr;
    m_stallTimer.stop();

    bool written = true;
    if (m_downloadFile && m_downloadFile->isOpen()) {
        // An aborted reply is closed already and has nothing left to read.
        const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
        if (!rest.isEmpty() && m_downloadFile->write(rest) < rest.size())
            written = false;
        if (!m_downloadFile->flush())
            written = false;
        m_downloadFile->close();
    }
    m_downloadFile.reset();

    const int kind = m_downloadKind;
    const QString title = packageKindTitle(kind);
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcSpeech).noquote() << QStringLiteral("voicepackage download failed kind=%1 error=%2 stalled=%3")
                                             .arg(kind)
                                             .arg(int(reply->error()))
                                             .arg(m_stalled);
        failDownload(m_stalled ? QStringLiteral("下载%1长时间没有收到数据，已停止，请重试").arg(title)
                               : QStringLiteral("下载%1失败：%2").arg(title, reply->errorString()));
        m_stalled = false;
        return;
    }
    if (!written) {
        qCWarning(lcSpeech).nospace() << "voicepackage download write-failed kind=" << kind;
        failDownload(QStringLiteral("写入语音资源包失败，请检查磁盘空间后重试"));
        return;
    }

    const QFileInfo file(m_downloadPath);
    QString refusal;
    if (!file.exists() || file.size() == 0)
        refusal = QStringLiteral("下载%1失败：文件为空").arg(title);
    else if (!isWindowsExecutable(m_downloadPath))
        refusal = QStringLiteral("下载%1失败：服务器返回的不是安装程序").arg(title);
    else if (!verifyFileSha256(m_downloadPath, packageInfo(kind).sha256))
        refusal = QStringLiteral("下载%1失败：文件校验不通过").arg(title);
    if (!refusal.isEmpty()) {
        qCWarning(lcSpeech).noquote() << QStringLiteral("voicepackage download refused kind=%1 size=%2 hasSha256=%3")
                                             .arg(kind)
                                             .arg(file.size())
                                             .arg(!packageInfo(kind).sha256.isEmpty());
        failDownload(refusal);
        return;
    }

    // Only now does the verified file take the installer's name.
    if (QFileInfo::exists(m_installerPath) || QFileInfo(m_installerPath).isSymLink())
        QFile::remove(m_installerPath);
    if (!QFile::rename(m_downloadPath, m_installerPath)) {
        qCWarning(lcSpeech).nospace() << "voicepackage download rename-failed kind=" << kind;
        failDownload(QStringLiteral("无法保存%1：%2").arg(title, m_installerPath));
        return;
    }

    setDownloadProgress(100);
    setDownloading(false);
    m_lastVerifiedInstaller = QFileInfo(m_installerPath).absoluteFilePath();
    qCInfo(lcSpeech).noquote() << QStringLiteral("voicepackage download verified kind=%1 file=%2")
                                      .arg(kind)
                                      .arg(QFileInfo(m_installerPath).fileName());
    setMessage(QStringLiteral("%1下载完成，正在启动安装程序").arg(title));
    launchVoicePackageInstaller(m_lastVerifiedInstaller, kind);
}

void VoicePackageController::abortDownload()
{
    if (m_downloadReply) {
        disconnect(m_downloadReply, nullptr, this, nullptr);
        if (m_downloadReply->isRunning())
            m_downloadReply->abort();
        m_downloadReply->deleteLater();
        m_downloadReply = nullptr;
    }
    if (m_downloadFile) {
        m_downloadFile->close();
        m_downloadFile.reset();
    }
    m_stallTimer.stop();
    m_stalled = false;
    m_stallTicks = 0;
    m_highestBytes = 0;
    setDownloading(false);
}

bool VoicePackageController::launchVoicePackageInstaller(const QString& path, int kind)
{
    const QString title = packageKindTitle(kind);
    const QFileInfo file(path);
    QString refusal;
    // A link could point anywhere; only the regular file we wrote ourselves is started.
    if (!file.exists() || !file.isFile() || file.isSymLink())
        refusal = QStringLiteral("%1文件不存在").arg(title);
    else if (!isWindowsExecutable(path))
        refusal = QStringLiteral("%1不是有效安装程序").arg(title);
    else if (!verifyFileSha256(path, packageInfo(kind).sha256))
        refusal = QStringLiteral("%1校验不通过，请重新下载").arg(title);
    if (!refusal.isEmpty()) {
        qCWarning(lcSpeech).noquote()
            << QStringLiteral("voicepackage launch refused kind=%1 file=%2").arg(kind).arg(file.fileName());
        // Forget it, so that the next install request downloads a fresh copy as the notice asks.
        if (path == m_lastVerifiedInstaller)
            m_lastVerifiedInstaller.clear();
        reportNotice(refusal);
        return false;
    }

    const InstallerLauncher::Result result = m_launcher
        ? m_launcher->launch(QDir::toNativeSeparators(file.absoluteFilePath()))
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
    case InstallerLauncher::Result::Cancelled:
        reportNotice(QStringLiteral("已取消%1安装").arg(title));
        return false;
    case InstallerLauncher::Result::Failed:
        break;
    }
    reportNotice(QStringLiteral("无法启动%1安装程序").arg(title));
    return false;
}

void VoicePackageController::setMessage(const QString& text)
{
    if (m_message == text)
        return;
    m_message = text;
    emit messageChanged();
}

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
    const QString textBefore = downloadProgressText();
    m_downloading = downloading;
    emit downloadingChanged();
    // The progress text also depends on whether a download runs.
    if (downloadProgressText() != textBefore)
        emit downloadProgressChanged();
}

void VoicePackageController::setDownloadProgress(int progress)
{
    const int clamped = std::clamp(progress, 0, 100);
    if (m_downloadProgress == clamped)
        return;
    m_downloadProgress = clamped;
    emit downloadProgressChanged();
}
