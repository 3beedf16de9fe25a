/*
 * Fetches a JSON update manifest, compares its version with the running program, downloads the
 * installer it names and starts it. A check runs from checkForUpdates through handleManifestReply
 * into m_entry, which the later steps read for address, digest and version label. openDownload
 * either starts an installer already on disk or hands the address to InstallerDownload, whose
 * signals come back to the onDownload handlers and end in launchUpdateInstaller. The m_checking
 * and m_downloading flags keep a second check or download from starting beside a running one.
 * Results reach the user through m_message and the notice and prompt signals.
 */
#include "UpdateController.h"

#include "BuildConfig.h"
#include "CoreLogging.h"
#include "FirstNonEmptyJsonString.h"
#include "JsonRead.h"
#include "core/LogRedaction.h"
#include "platform/InstallerLauncher.h"
#include "platform/PlatformFactory.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>

namespace {

// Names of dynamic properties put on the manifest reply. They let handleManifestReply tell a
// timeout or a refused redirect from other network errors.
const char* const ManifestTimedOut = "manifestTimedOut";
const char* const ManifestRedirectRefused = "manifestRedirectRefused";

// Why the manifest did not come, in words a shop owner reads; Qt's own text, which is English and
// names the address, goes to the log only.
QString manifestFailureText(QNetworkReply* reply)
{
    qCInfo(lcCore).noquote() << "Update manifest request failed: error=" + reply->errorString();
    // Without an HTTP answer the attribute is unset and toInt gives 0. A positive status, say 503,
    // means the server did reply, so the text speaks of the server and not of the local network.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status > 0)
        return QStringLiteral("升级服务器暂时无法应答（%1），请稍后重试").arg(status);
    return QStringLiteral("网络连接异常，请检查网络后重试");
}

// A JSON number as a whole int (0 when it is not one), or trimmed base-10 integer text;
// other values pass on to the next key.
int readJsonInt(const QJsonObject& object, const QStringList& keys, int fallback)
{
    // The first key holding a number ends the search even when it yields 0: a versionCode of 1.5
    // returns 0 and code is not tried, while a versionCode of "abc" falls through to code.
    for (const QString& key : keys) {
        const QJsonValue value = object.value(key);
        if (value.isDouble())
            return value.toInt();
        if (value.isString()) {
            if (const auto parsed = JsonRead::parseInt32Text(value.toString()))
                return *parsed;
        }
    }
    return fallback;
}

// A JSON boolean, or the texts true/1/yes and false/0/no (any case); numbers pass on.
bool readJsonBool(const QJsonObject& object, const QStringList& keys, bool fallback)
{
    for (const QString& key : keys) {
        const QJsonValue value = object.value(key);
        if (value.isBool())
            return value.toBool();
        // An unknown text such as "maybe" does not end the search; the next key gets its turn, and
        // the fallback applies when no key matches.
        if (value.isString()) {
            const QString text = value.toString().trimmed().toLower();
            if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes"))
                return true;
            if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no"))
                return false;
        }
    }
    return fallback;
}

// The text lookup goes over the whole key list first, so a text under a later key wins over a list
// under an earlier one. The list ["Fix", " ", 3, "New"] becomes two lines, Fix and New; blanks and
// non-texts are dropped.
QString readReleaseNotes(const QJsonObject& object, const QStringList& keys)
{
    const QString text = firstNonEmptyJsonString(object, keys);
    if (!text.isEmpty())
        return text;
    for (const QString& key : keys) {
        const QJsonValue value = object.value(key);
        if (!value.isArray())
            continue;
        QStringList lines;
        for (const QJsonValue& item : value.toArray()) {
            const QString line = item.isString() ? item.toString().trimmed() : QString();
            if (!line.isEmpty())
                lines << line;
        }
        // A list with nothing usable in it does not end the search, since a later key may still
        // hold notes.
        if (!lines.isEmpty())
            return lines.join(QLatin1Char('\n'));
    }
    return {};
}

} // namespace

UpdateController::UpdateController(QSettings* settings, QObject* parent)
    : UpdateController(settings, PlatformFactory::createInstallerLauncher(), UpdateTimings {}, parent)
{
}

// Sets up the network, the download signals and the manifest address but starts no check; that
// takes a call to checkForUpdates. The application version must already be set on
// QCoreApplication, because it is read here once.
UpdateController::UpdateController(
    QSettings* settings, std::unique_ptr<InstallerLauncher> launcher, const UpdateTimings& timings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_network(new QNetworkAccessManager(this))
    , m_launcher(std::move(launcher))
    , m_timings(timings)
{
    // Updates come from the maker's server directly; no system or application proxy.
    m_network->setProxy(QNetworkProxy::NoProxy);
    m_download = new InstallerDownload(m_network, this);
    m_download->setStallCheckInterval(m_timings.stallCheckMs);
    connect(m_download, &InstallerDownload::progress, this, &UpdateController::onDownloadProgress);
    connect(m_download, &InstallerDownload::failed, this, &UpdateController::onDownloadFailed);
    connect(m_download, &InstallerDownload::finished, this, &UpdateController::onDownloadFinished);
    // Puts up the disk message as soon as a write fails. The downloading state is cleared by
    // onDownloadFailed, not here.
    connect(m_download, &InstallerDownload::writeFailed, this, [this] {
        qCWarning(lcCore).noquote() << "Update download write failed: target=" + m_download->partialPath();
        setMessage(QStringLiteral("写入升级包失败，请检查磁盘空间后重试"));
    });
    // This signal is only logged; a stalled download is ended through the failed signal.
    connect(m_download, &InstallerDownload::stallTick, this, [this](int ticks, qint64 bytes) {
        qCWarning(lcCore).noquote() << QStringLiteral("Update download stall check: ticks=%1 bytes=%2 target=%3")
                                           .arg(ticks)
                                           .arg(bytes)
                                           .arg(m_download->partialPath());
    });

    // A single-shot timer is already inactive when its handler runs. Otherwise
    // checkForUpdates(false) would take it for a pending retry and return without checking.
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { checkForUpdates(false); });

    m_currentVersion = QCoreApplication::applicationVersion();
    // In a comparison by text, 0.0.0 is older than any version that has a non-zero number in it.
    if (m_currentVersion.isEmpty())
        m_currentVersion = QStringLiteral("0.0.0");

    const QString fromEnvironment = QString::fromLocal8Bit(qgetenv("NORVALY_UPDATE_MANIFEST_URL")).trimmed();
    const QString fromSettings
        = m_settings ? m_settings->value(QStringLiteral("updates/manifestUrl")).toString().trimmed() : QString();
    // The environment wins over the settings, and the settings over the built-in address. Blank
    // values were trimmed to empty above and fall through.
    if (!fromEnvironment.isEmpty())
        setManifestUrl(fromEnvironment);
    else if (!fromSettings.isEmpty())
        setManifestUrl(fromSettings);
    else
        setManifestUrl(QString::fromUtf8(BuildConfig::updateManifestUrl));
}

UpdateController::~UpdateController()
{
    if (m_manifestReply) {
        // Disconnected before the abort, because abort emits finished at once and
        // handleManifestReply would then run on an object that is being destroyed.
        disconnect(m_manifestReply, nullptr, this, nullptr);
        if (m_manifestReply->isRunning())
            m_manifestReply->abort();
        m_manifestReply->deleteLater();
    }
    m_download->reset(false);
}

// Empty when idle at 0, "0%" once a download runs, and still "100%" after it has finished, because
// a progress above 0 is enough to show it.
QString UpdateController::downloadProgressText() const
{
    if (m_downloading || m_downloadProgress > 0)
        return QStringLiteral("%1%").arg(std::clamp(m_downloadProgress, 0, 100));
    return {};
}

QString UpdateController::downloadFolder()
{
    return InstallerDownload::downloadFolder(QStringLiteral("updates"));
}

// --- manifest readers --------------------------------------------------------

QJsonObject UpdateController::selectPlatformManifest(const QJsonObject& root, const QString& platform)
{
    // Three layouts are accepted, in this order: an object under the platform name at the top, one
    // under "platforms", or a flat manifest whose own fields describe the release.
    const QJsonValue direct = root.value(platform);
    if (direct.isObject())
        return direct.toObject();
    const QJsonValue platforms = root.value(QStringLiteral("platforms"));
    if (platforms.isObject()) {
        const QJsonValue entry = platforms.toObject().value(platform);
        if (entry.isObject())
            return entry.toObject();
    }
    // A flat manifest must have a version key to count. Otherwise the empty object returned below
    // makes handleManifestReply report that the platform entry is missing.
    if (root.contains(QStringLiteral("version")) || root.contains(QStringLiteral("versionCode")))
        return root;
    return {};
}

// Tries several key names per field in the listed order; missing fields stay empty, 0 or false.
// Whether the result is usable is judged later: the version by handleManifestReply, the installer
// address and digest by openDownload.
UpdateManifestEntry UpdateController::readManifestEntry(const QJsonObject& entry)
{
    UpdateManifestEntry result;
    result.latestVersion = firstNonEmptyJsonString(
        entry, { QStringLiteral("version"), QStringLiteral("versionName"), QStringLiteral("name") });
    result.latestVersionCode
        = readJsonInt(entry, { QStringLiteral("versionCode"), QStringLiteral("code"), QStringLiteral("build") }, 0);
    result.updateTitle = firstNonEmptyJsonString(
        entry, { QStringLiteral("title"), QStringLiteral("name"), QStringLiteral("headline") });
    result.releaseNotes = readReleaseNotes(entry,
        { QStringLiteral("notes"), QStringLiteral("releaseNotes"), QStringLiteral("changelog"),
            QStringLiteral("log") });
    // An address with an unlisted scheme becomes empty here, so a file: address ends up the same
    // as a missing one.
    result.downloadUrl = normalizeUpdateUrl(firstNonEmptyJsonString(entry,
        { QStringLiteral("downloadUrl"), QStringLiteral("url"), QStringLiteral("apkUrl"),
            QStringLiteral("installerUrl") }));
    result.expectedSha256 = firstNonEmptyJsonString(
        entry, { QStringLiteral("sha256"), QStringLiteral("sha256Hex"), QStringLiteral("hash") })
                                .trimmed();
    result.storeUrl = normalizeUpdateUrl(firstNonEmptyJsonString(
        entry, { QStringLiteral("storeUrl"), QStringLiteral("marketUrl"), QStringLiteral("appStoreUrl") }));
    result.forceUpdate
        = readJsonBool(entry, { QStringLiteral("force"), QStringLiteral("forced"), QStringLiteral("required") }, false);
    return result;
}

// Identifies a release for the ignore setting and for deciding whether a downloaded installer
// still fits. A code wins over the text: code 155 gives code:155 whatever the version text says.
QString UpdateController::versionLabel(const QString& version, int code)
{
    if (code >= 1)
        return QStringLiteral("code:%1").arg(code);
    return version.trimmed();
}

// Codes decide alone when both are positive: 155 against 154 is newer, 154 against 154 is not,
// even if the version text is higher. Otherwise the texts are compared, and an empty latest text
// is never newer.
bool UpdateController::isNewerVersion(const QString& latest, int latestCode, const QString& current, int currentCode)
{
    if (latestCode > 0 && currentCode > 0)
        return currentCode < latestCode;
    if (latest.trimmed().isEmpty())
        return false;
    return compareVersionStrings(latest, current) == 1;
}

// Compares the numbers in two version texts from left to right and returns 1, 0 or -1. Missing
// parts count as 0: 1.10 against 1.9.3 gives 1 at the second part, and 1.2 against 1.2.0 gives 0.
int UpdateController::compareVersionStrings(const QString& a, const QString& b)
{
    // Any run of non-digits separates, and empty parts are skipped, so v1.2 and 1.2 split into the
    // same parts.
    static const QRegularExpression separators(QStringLiteral("[^0-9]+"));
    const QStringList left = a.split(separators, Qt::SkipEmptyParts);
    const QStringList right = b.split(separators, Qt::SkipEmptyParts);
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        bool ok = false;
        int x = i < left.size() ? left.at(i).toInt(&ok, 10) : 0;
        // ok is false for a missing part and also for one beyond the range of int; both count as
        // 0.
        if (!ok)
            x = 0;
        ok = false;
        int y = i < right.size() ? right.at(i).toInt(&ok, 10) : 0;
        if (!ok)
            y = 0;
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

QString UpdateController::normalizeUpdateUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    // QUrl gives the scheme in lower case, so an address written with HTTPS passes the comparison
    // too.
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("market"))
        return {};
    return trimmed;
}

QString UpdateController::updateDownloadFileName(const QUrl& url)
{
    return InstallerDownload::installerFileName(url, QStringLiteral("NorvalyCashierPro-Setup.exe"));
}

// --- check --------------------------------------------------------------------

void UpdateController::checkForUpdates(bool manual)
{
    // One check at a time. A second manual call merely shows that a check is running; it does not
    // turn a running automatic check into a manual one.
    if (m_checking) {
        if (manual)
            setMessage(QStringLiteral("正在检查更新"));
        return;
    }
    // A manual check takes the place of a waiting retry and gives the automatic ones a fresh
    // count.
    if (manual) {
        m_retryTimer.stop();
        m_retryCount = 0;
    } else if (m_retryTimer.isActive()) {
        return; // the pending retry runs the check
    }
    // The manifest decides which program gets run, so it travels only over https or stays on this machine.
    // A host under the reserved ".invalid" domain is the build's placeholder: nothing is configured.
    const QString url = InstallerDownload::safeDownloadUrl(m_manifestUrl);
    if (url.isEmpty() || InstallerDownload::isPlaceholderAddress(url)) {
        failUpdateCheck(QStringLiteral("还没有配置升级清单地址"), manual, Failure::NotConfigured);
        return;
    }
    // Each path that ends the check must clear this flag again, or later calls would be turned
    // away at the top.
    setChecking(true);
    setMessage(manual ? QStringLiteral("正在检查更新") : QString());

    QNetworkRequest request { QUrl(url) };
    request.setRawHeader(
        "User-Agent", QStringLiteral("NorvalyCashier/%1 (%2)").arg(m_currentVersion, m_platform).toUtf8());
    // Under this policy a redirect waits for approval, which lets guardRedirects look at the
    // target before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    // Must be set before finished can arrive, because handleManifestReply drops a reply that is
    // not m_manifestReply.
    m_manifestReply = reply;
    InstallerDownload::guardRedirects(reply, this, [reply] { reply->setProperty(ManifestRedirectRefused, true); });

    // The timer is a child of the reply, so it goes away with it and cannot fire on a deleted one.
    auto* timeout = new QTimer(reply);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, reply, [reply] {
        // The mark comes before the abort, which emits finished right away and so runs
        // handleManifestReply inside this call.
        reply->setProperty(ManifestTimedOut, true);
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, timeout, &QTimer::stop);
    timeout->start(m_timings.manifestTimeoutMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply, manual] { handleManifestReply(reply, manual); });
}

// A chain of early exits: transport error, bad JSON, no platform entry, no version. These go to
// failUpdateCheck before m_entry is touched, so a failed check leaves the previous entry in place.
void UpdateController::handleManifestReply(QNetworkReply* reply, bool manual)
{
    // Requested before the test below, so that an outdated reply is freed as well.
    reply->deleteLater();
    if (reply != m_manifestReply)
        return;
    m_manifestReply = nullptr;

    if (reply->error() != QNetworkReply::NoError) {
        if (reply->property(ManifestTimedOut).toBool())
            failUpdateCheck(QStringLiteral("检查更新超时，请稍后重试"), manual);
        else if (reply->property(ManifestRedirectRefused).toBool())
            failUpdateCheck(QStringLiteral("还没有配置升级清单地址"), manual);
        else
            failUpdateCheck(QStringLiteral("检查更新失败：") + manifestFailureText(reply), manual);
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        failUpdateCheck(QStringLiteral("升级清单格式错误"), manual);
        return;
    }
    const QJsonObject entry = selectPlatformManifest(document.object(), m_platform);
    if (entry.isEmpty()) {
        failUpdateCheck(QStringLiteral("升级清单缺少当前平台配置"), manual);
        return;
    }
    const UpdateManifestEntry read = readManifestEntry(entry);
    // A version text or a positive code is enough. With neither there is nothing to compare, and
    // the version label would be empty.
    if (read.latestVersion.isEmpty() && read.latestVersionCode < 1) {
        failUpdateCheck(QStringLiteral("升级清单缺少版本号"), manual);
        return;
    }
    // Must come before the version tests, which read m_entry and not the local copy.
    applyManifestEntry(read);
    // A readable manifest ends the retry series even when it offers nothing new.
    m_retryCount = 0;
    m_retryTimer.stop();

    if (!isNewerVersion(m_entry.latestVersion, m_entry.latestVersionCode, m_currentVersion, m_currentVersionCode)) {
        reportNoUpdate(manual);
        return;
    }
    // An ignored release stays quiet in automatic checks, while a manual check or a forced update
    // shows it anyway.
    if (!manual && !m_entry.forceUpdate && isVersionIgnored()) {
        setUpdateAvailable(false);
        setChecking(false);
        setMessage(QString());
        return;
    }
    setUpdateAvailable(true);
    setChecking(false);
    // Without a version text the label stands in, for example code:155.
    const QString shown = m_entry.latestVersion.isEmpty() ? currentVersionLabel() : m_entry.latestVersion;
    setMessage(QStringLiteral("发现新版本 ") + shown);
    if (m_entry.forceUpdate && !m_entry.downloadUrl.isEmpty()) {
        qCInfo(lcCore).noquote() << QStringLiteral("Forced update download starting automatically: version=%1 url=%2")
                                        .arg(shown, loggableUrl(m_entry.downloadUrl));
        // openDownload sets m_message whenever it returns false, so this log line carries the
        // reason.
        if (!openDownload())
            qCWarning(lcCore).noquote() << "Forced update download could not start: message=" + m_message;
    }
    emit updatePromptRequested();
}

// Common end of a failed check. A manual one shows the text and asks for a notice; an automatic
// one clears the message and may start the retry timer.
void UpdateController::failUpdateCheck(const QString& text, bool manual, Failure kind)
{
    // A station without a manifest address (the demo, a build for a shop without an update server)
    // has nothing to ask: that is its setting, not a fault, and no retry would change it.
    if (kind == Failure::NotConfigured)
        qCInfo(lcCore).noquote() << "Update manifest check skipped: message=" + text;
    else
        qCWarning(lcCore).noquote() << "Update manifest check failed: message=" + text;
    // m_retryCount picks the delay, so with the default timings failures wait 60, 120 and 300
    // seconds. A fourth failure in a row starts no timer until a good manifest or a manual check
    // resets the count.
    if (kind == Failure::Transient && !manual && m_retryCount < int(m_timings.retryDelaysMs.size())) {
        m_retryTimer.start(m_timings.retryDelaysMs.at(m_retryCount));
        ++m_retryCount;
    }
    setChecking(false);
    if (manual) {
        setMessage(text);
        emit updateNoticeRequested(text);
    } else {
        setMessage(QString());
    }
}

// Drops the entry too, so that the properties no longer show details of a release that is not
// newer.
void UpdateController::reportNoUpdate(bool manual)
{
    clearUpdateInfo();
    setUpdateAvailable(false);
    setChecking(false);
    if (manual) {
        const QString text = QStringLiteral("当前已是最新版本");
        setMessage(text);
        emit updateNoticeRequested(text);
    } else {
        setMessage(QString());
    }
}

void UpdateController::applyManifestEntry(const UpdateManifestEntry& entry)
{
    // Compared before the assignment, while m_entry and currentVersionLabel still describe the old
    // entry. The same label with a new address also counts as another installer.
    const bool otherInstaller = versionLabel(entry.latestVersion, entry.latestVersionCode) != currentVersionLabel()
        || entry.downloadUrl != m_entry.downloadUrl;
    m_entry = entry;
    // The installer on disk belongs to the previous entry; a newer one must be fetched anew.
    if (otherInstaller && !m_downloadedFilePath.isEmpty()) {
        // Only the path is forgotten; the file stays on disk.
        setDownloadedFilePath(QString());
        if (!m_downloading)
            setDownloadProgress(0);
    }
    emit updateInfoChanged();
}

void UpdateController::clearUpdateInfo()
{
    m_entry = UpdateManifestEntry {};
    emit updateInfoChanged();
}

// Names the release offered by the manifest, not the running program, whose version is
// m_currentVersion.
QString UpdateController::currentVersionLabel() const
{
    return versionLabel(m_entry.latestVersion, m_entry.latestVersionCode);
}

// One label is stored per platform, so ignoring code:155 hides that release and code:156 is
// offered again.
bool UpdateController::isVersionIgnored() const
{
    if (!m_settings)
        return false;
    return m_settings->value(QStringLiteral("updates/ignored/%1").arg(m_platform)).toString() == currentVersionLabel();
}

// Stores the label of the offered release, and sync writes it out at once. m_entry stays filled,
// so openDownload can still fetch this release.
void UpdateController::ignoreCurrentVersion()
{
    const QString label = currentVersionLabel();
    if (!m_settings || label.isEmpty())
        return;
    m_settings->setValue(QStringLiteral("updates/ignored/%1").arg(m_platform), label);
    m_settings->sync();
    setUpdateAvailable(false);
    setMessage(QStringLiteral("已忽略当前版本"));
}

// --- download -------------------------------------------------------------------

bool UpdateController::openDownload()
{
    // A call during a download counts as success and just shows the progress.
    if (m_downloading) {
        setMessage(QStringLiteral("正在下载升级包 ") + downloadProgressText());
        return true;
    }
    // An installer fetched earlier is started without a new download. If its file is gone, the
    // code goes on and fetches it again.
    if (!m_downloadedFilePath.isEmpty() && QFileInfo::exists(m_downloadedFilePath))
        return launchUpdateInstaller(m_downloadedFilePath);
    // normalizeUpdateUrl also lets market addresses through, so safeDownloadUrl has to accept the
    // address as well before anything is fetched.
    const QString url = InstallerDownload::safeDownloadUrl(normalizeUpdateUrl(m_entry.downloadUrl));
    if (url.isEmpty()) {
        setMessage(QStringLiteral("升级包下载地址无效"));
        return false;
    }
    // Downloaded code is only ever run against a published digest.
    if (m_entry.expectedSha256.trimmed().isEmpty()) {
        // The user sees the same text as for a digest mismatch; the log tells the two apart.
        qCWarning(lcCore).noquote() << "Update download refused: reason=no-sha256 url=" + loggableUrl(url);
        setMessage(QStringLiteral("下载升级包失败：文件校验不通过"));
        return false;
    }
    startUpdateDownload(url);
    return true;
}

void UpdateController::startUpdateDownload(const QString& url)
{
    resetDownload();
    setDownloadedFilePath(QString());
    setDownloadProgress(0);

    InstallerDownloadRequest request;
    request.url = url;
    request.folder = downloadFolder();
    request.fileName = updateDownloadFileName(QUrl(url));
    // launchUpdateInstaller later checks the file on disk against the digest in m_entry once more.
    request.sha256 = m_entry.expectedSha256;
    request.userAgent = QStringLiteral("NorvalyCashier/%1 (%2; updater)").arg(m_currentVersion, m_platform).toUtf8();
    request.transferTimeoutMs = m_timings.transferTimeoutMs;
    if (!m_download->start(request))
        return;
    setDownloading(true);
    setMessage(QStringLiteral("正在下载升级包 0%"));
    qCInfo(lcCore).noquote() << QStringLiteral("Update download started: url=%1 target=%2")
                                    .arg(loggableUrl(url), m_download->installerPath());
}

void UpdateController::onDownloadProgress(qint64 received, qint64 total)
{
    // A total of 0 or less means the size is not known. No percentage can be worked out then, so
    // the progress stays where it was.
    if (total <= 0)
        return;
    // Multiplied before dividing, because whole-number division would otherwise give 0 until the
    // end: 50 of 200 bytes gives 25. The clamp covers a received count above the total.
    setDownloadProgress(static_cast<int>(std::clamp<qint64>(received * 100 / total, 0, 100)));
    setMessage(QStringLiteral("正在下载升级包 ") + downloadProgressText());
}

// With the flag off and the progress back at 0, downloadProgressText becomes empty again.
void UpdateController::failDownload(const QString& text)
{
    setDownloading(false);
    setDownloadProgress(0);
    setMessage(text);
}

// Logs the reason by its enum name and turns it into a text for the user. The cases end in
// failDownload, which also clears the downloading state.
void UpdateController::onDownloadFailed(InstallerDownload::Failure failure, const QString& detail)
{
    using F = InstallerDownload::Failure;
    qCWarning(lcCore).noquote() << QStringLiteral("Update download failed: target=%1 error=%2 stalled=%3")
                                       .arg(m_download->partialPath(),
                                           QString::fromLatin1(QMetaEnum::fromType<F>().valueToKey(int(failure))),
                                           failure == F::Stalled ? QStringLiteral("true") : QStringLiteral("false"));
    // There is no default case, so a compiler can warn when a new failure is added without a text.
    switch (failure) {
    case F::FolderNotCreated:
        failDownload(QStringLiteral("无法创建升级包下载目录"));
        return;
    case F::FileNotWritable:
    case F::NotSaved:
        failDownload(QStringLiteral("无法保存升级包：") + detail);
        return;
    case F::WriteFailed:
        // The abort that follows a failed write is not news; the disk is.
        failDownload(QStringLiteral("写入升级包失败，请检查磁盘空间后重试"));
        return;
    case F::Stalled:
        failDownload(QStringLiteral("下载升级包长时间没有收到数据，已停止，请重新下载"));
        return;
    case F::UnsafeRedirect:
        failDownload(QStringLiteral("升级包下载地址无效"));
        return;
    case F::Transfer:
        failDownload(QStringLiteral("下载升级包失败：") + detail);
        return;
    case F::Empty:
        failDownload(QStringLiteral("下载升级包失败：文件为空"));
        return;
    case F::NotInstaller:
        failDownload(QStringLiteral("下载升级包失败：服务器返回的不是电脑安装包"));
        return;
    case F::DigestMismatch:
        failDownload(QStringLiteral("下载升级包失败：文件校验不通过"));
        return;
    }
}

void UpdateController::onDownloadFinished(const QString& path)
{
    // Set before the flag is cleared. A download of unknown size is still at 0 here, and its
    // progress text would otherwise turn empty for a moment.
    setDownloadProgress(100);
    setDownloading(false);
    setDownloadedFilePath(path);
    setMessage(QStringLiteral("升级包下载完成，正在启动安装程序"));
    qCInfo(lcCore).noquote()
        << QStringLiteral("Update download finished: path=%1 size=%2").arg(path).arg(QFileInfo(path).size());
    // Runs from the event loop, after the finished signal has returned. With this as context, the
    // call is dropped if the controller is destroyed first.
    QTimer::singleShot(0, this, [this, path] { launchUpdateInstaller(path); });
}

// Last gate before a program is run, for fresh downloads and for files kept from earlier. File
// type and digest are checked here because the file may have changed on disk since it was saved.
bool UpdateController::launchUpdateInstaller(const QString& path)
{
    const QFileInfo file(path);
    // A link could point anywhere; only a regular file is started.
    if (!file.exists() || !file.isFile() || file.isSymLink()) {
        setMessage(QStringLiteral("升级包文件不存在"));
        return false;
    }
    QString refusal;
    if (!InstallerDownload::isWindowsExecutable(path))
        refusal = QStringLiteral("升级包不是有效的电脑安装包，请重新下载");
    else if (!InstallerDownload::verifyFileSha256(path, m_entry.expectedSha256))
        refusal = QStringLiteral("升级包校验不通过，请重新下载");
    if (!refusal.isEmpty()) {
        qCWarning(lcCore).noquote() << "Update installer refused: path=" + path;
        // Only a file directly in the download folder is deleted; one from elsewhere is refused
        // but left alone.
        if (file.absolutePath() == QFileInfo(downloadFolder()).absoluteFilePath())
            QFile::remove(path);
        // Forgetting the path makes the next openDownload fetch the installer again instead of
        // refusing the same file once more.
        setDownloadedFilePath(QString());
        setDownloadProgress(0);
        setMessage(refusal);
        return false;
    }
    const QStringList arguments { QStringLiteral("--old-pid"), QString::number(QCoreApplication::applicationPid()),
        QStringLiteral("--old-exe"), QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) };
    // Without a launcher the result is Failed, so a null m_launcher ends in the ordinary error
    // message.
    const InstallerLauncher::Result result = m_launcher
        ? m_launcher->launch(
            QDir::toNativeSeparators(file.absoluteFilePath()), arguments, QDir::toNativeSeparators(file.absolutePath()))
        : InstallerLauncher::Result::Failed;
    qCInfo(lcCore).noquote() << QStringLiteral("Update installer start: path=%1 result=%2").arg(path).arg(int(result));
    if (result == InstallerLauncher::Result::Started) {
        setMessage(QStringLiteral("下载完成，已启动升级安装程序"));
        return true;
    }
    setMessage(QStringLiteral("无法启动升级安装程序"));
    return false;
}

// Returns false without setting a message when the entry has no usable store address.
bool UpdateController::openStore()
{
    const QString url = normalizeUpdateUrl(m_entry.storeUrl);
    if (url.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

void UpdateController::cancelDownload()
{
    // startUpdateDownload sets m_downloading only after start has returned, so the download object
    // is asked as well.
    if (!m_downloading && !m_download->running())
        return;
    // Logged before the reset, while the progress still has its last value.
    qCInfo(lcCore).noquote() << QStringLiteral("Update download cancelled by user: target=%1 progress=%2")
                                    .arg(m_download->partialPath())
                                    .arg(m_downloadProgress);
    m_download->reset(true);
    setDownloading(false);
    setDownloadProgress(0);
    setMessage(QStringLiteral("已取消下载，可以重新下载"));
}

void UpdateController::resetDownload()
{
    m_download->reset(false);
    setDownloading(false);
}

// --- setters -------------------------------------------------------------------

void UpdateController::setChecking(bool value)
{
    // Like the other setters here, this returns early when nothing changes, so that listeners are
    // not told twice.
    if (m_checking == value)
        return;
    m_checking = value;
    emit checkingChanged();
}

void UpdateController::setUpdateAvailable(bool value)
{
    if (m_updateAvailable == value)
        return;
    m_updateAvailable = value;
    emit updateAvailableChanged();
}

void UpdateController::setDownloading(bool value)
{
    if (m_downloading == value)
        return;
    // Taken before the flag changes. At progress 0 the flag alone moves the text from empty to
    // "0%" and back, a change setDownloadProgress would not announce.
    const QString textBefore = downloadProgressText();
    m_downloading = value;
    emit downloadingChanged();
    // The progress text also depends on whether a download runs.
    if (downloadProgressText() != textBefore)
        emit downloadProgressChanged();
}

void UpdateController::setMessage(const QString& text)
{
    if (m_message == text)
        return;
    m_message = text;
    emit messageChanged();
}

void UpdateController::setManifestUrl(const QString& url)
{
    if (m_manifestUrl == url)
        return;
    m_manifestUrl = url;
    emit manifestUrlChanged();
}

void UpdateController::setDownloadedFilePath(const QString& path)
{
    if (m_downloadedFilePath == path)
        return;
    m_downloadedFilePath = path;
    emit downloadedFilePathChanged();
}

void UpdateController::setDownloadProgress(int progress)
{
    // Clamped before the comparison, so 120 after 100 counts as no change.
    const int clamped = std::clamp(progress, 0, 100);
    if (m_downloadProgress == clamped)
        return;
    m_downloadProgress = clamped;
    emit downloadProgressChanged();
}
