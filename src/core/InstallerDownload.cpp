/*
 * Downloads an installer to a partial file, checks it and only then gives it its final name.
 * start() opens the file and the request; onReadyRead() writes and hashes each piece, while a
 * timer watches for a transfer that stands still. Whatever ends the transfer, an abort from here
 * included, arrives in onFinished(), which reads the flags set on the way to name the failure, or
 * runs the checks and renames the file. One transfer runs at a time, and m_reply marks the current
 * one. The static helpers judge addresses, file names and digests without touching that state.
 */
#include "InstallerDownload.h"

#include "CoreLogging.h"
#include "core/LogRedaction.h"
#include "core/SafeUrl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>

#include <algorithm>

namespace {

// With the 15 s timer this allows about a minute without new data: if the last byte is reported at
// 5 s, the ticks at 15, 30, 45 and 60 s count up to 4 and the last one aborts.
constexpr int StallTicksBeforeAbort = 4;
constexpr qint64 HashBlockSize = 1048576;
constexpr qint64 ReadBufferSize = 1048576;

} // namespace

InstallerDownload::InstallerDownload(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_network(network)
{
    m_stallTimer.setInterval(15000);
    m_stallTimer.setSingleShot(false);
    connect(&m_stallTimer, &QTimer::timeout, this, &InstallerDownload::checkStall);
}

// Ends a running transfer without a failed() signal. The partial file stays on disk until a later
// start() for the same path removes it.
InstallerDownload::~InstallerDownload()
{
    reset(false);
}

bool InstallerDownload::isSafeDownloadUrl(const QUrl& url)
{
    return isHttpsOrLoopbackUrl(url);
}

bool InstallerDownload::isPlaceholderAddress(const QString& url)
{
    const QString host = QUrl(url, QUrl::TolerantMode).host().toLower();
    return host == u"invalid" || host.endsWith(u".invalid");
}

QString InstallerDownload::safeDownloadUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    return isSafeDownloadUrl(QUrl(trimmed, QUrl::TolerantMode)) ? trimmed : QString();
}

// Works only for requests that went through prepareRequest(), whose policy makes Qt wait for
// redirectAllowed() at each hop. The connection ends with context.
void InstallerDownload::guardRedirects(QNetworkReply* reply, QObject* context, std::function<void()> onRefused)
{
    connect(reply, &QNetworkReply::redirected, context, [reply, onRefused = std::move(onRefused)](const QUrl& target) {
        const QUrl from = reply->url();
        // A hop from https to anything else is refused even where the target would be accepted as
        // a starting address.
        const bool downgrade = from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
            && target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
        if (isSafeDownloadUrl(target) && !downgrade) {
            emit reply->redirectAllowed();
            return;
        }
        qCWarning(lcCore).noquote() << "installer redirect refused to=" + loggableUrl(target);
        // Must run before abort(), which emits finished() at once: onFinished() reads the flag
        // that this callback sets.
        if (onRefused)
            onRefused();
        reply->abort();
    });
}

void InstallerDownload::prepareRequest(QNetworkRequest& request, const QByteArray& userAgent, int transferTimeoutMs)
{
    request.setRawHeader("User-Agent", userAgent);
    // Every hop is checked by guardRedirects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(transferTimeoutMs);
}

// Replaces one character by one, so the length after trimming stays the same: "a/b:c.exe" becomes
// "a_b_c.exe". A blank name gives an empty result, which installerFileName() takes as no name.
QString InstallerDownload::sanitizeFileName(const QString& name)
{
    QString result = name.trimmed();
    for (QChar& c : result) {
        // Control characters too, so that a hostile name cannot carry a NUL or a line break into a path.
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

QString InstallerDownload::installerFileName(const QUrl& url, const QString& defaultName, const QString& preferred)
{
    QString name = sanitizeFileName(preferred);
    if (name.isEmpty())
        name = sanitizeFileName(url.fileName(QUrl::FullyDecoded));
    // Such last path segments name a download route, not a file. With no preferred name,
    // ".../download" gives the default name, while ".../setup" gives "setup.exe".
    const QString lower = name.toLower();
    if (name.isEmpty() || lower == QLatin1String("download") || lower == QLatin1String("attach_files"))
        name = defaultName;
    if (!name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.append(QLatin1String(".exe"));
    return name;
}

// Only builds the path; start() creates the folder.
QString InstallerDownload::downloadFolder(const QString& subfolder)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.trimmed().isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (base.trimmed().isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(subfolder);
}

// Tests the two-byte signature that opens every Windows executable. It tells an error page from a
// program, not whether the program is complete or the expected one.
bool InstallerDownload::isWindowsExecutable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(2) == QByteArrayLiteral("MZ");
}

QString InstallerDownload::sha256FileHex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Sha256Stream hash;
    while (!file.atEnd()) {
        const QByteArray block = file.read(HashBlockSize);
        // An empty block is either a read error or the end of the file. Only the error gives an
        // empty result, so that a digest of half a file is never returned.
        if (block.isEmpty() && file.error() != QFileDevice::NoError)
            return {};
        if (block.isEmpty())
            break;
        hash.addData(block);
    }
    return QString::fromLatin1(hash.result().toHex());
}

// A blank expected digest and an unreadable file both count as a mismatch. Upper-case hexadecimal
// is accepted.
bool InstallerDownload::verifyFileSha256(const QString& path, const QString& expected)
{
    const QString expectedHex = expected.trimmed().toLower();
    if (expectedHex.isEmpty())
        return false;
    const QString actual = sha256FileHex(path);
    return !actual.isEmpty() && actual == expectedHex;
}

bool InstallerDownload::start(const InstallerDownloadRequest& request)
{
    // Comes before the members change, because it removes the previous transfer's partial file by
    // its old path.
    reset(true);
    m_sha256 = request.sha256;
    m_folder = request.folder;
    if (!QDir().mkpath(m_folder)) {
        qCWarning(lcCore).noquote() << "installer download folder-failed folder=" + m_folder;
        emit failed(Failure::FolderNotCreated, m_folder);
        return false;
    }
    // The transfer goes to a partial file and takes the installer's name only once it has
    // passed every check, so a failed download never costs the installer already there.
    m_installerPath = QDir(m_folder).filePath(request.fileName);
    m_partialPath = m_installerPath + QStringLiteral(".part");
    // A leftover from an earlier run would make the NewOnly open below fail.
    QFile::remove(m_partialPath);
    m_file = std::make_unique<QFile>(m_partialPath);
    m_hash.reset();
    // NewOnly never follows a link planted at that name; unbuffered, so that a full disk
    // shows at the write that hit it and the stall watch sees every byte.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        m_file.reset();
        qCWarning(lcCore).noquote() << "installer download open-failed file=" + m_partialPath;
        emit failed(Failure::FileNotWritable, m_partialPath);
        return false;
    }

    QNetworkRequest networkRequest { QUrl(request.url) };
    prepareRequest(networkRequest, request.userAgent, request.transferTimeoutMs);
    QNetworkReply* reply = m_network->get(networkRequest);
    // Bounded, so that a fast server cannot queue more data than one turn of the event loop handles.
    reply->setReadBufferSize(ReadBufferSize);
    m_reply = reply;
    guardRedirects(reply, this, [this, reply] {
        if (reply == m_reply)
            m_redirectRefused = true;
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == m_reply)
            onReadyRead();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (reply == m_reply)
            onProgress(received, total);
    });
    // Connected without the check against m_reply, since onFinished() also has to release a reply
    // that is no longer current.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    m_stallTimer.start();
    return true;
}

void InstallerDownload::reset(bool deletePartial)
{
    if (m_reply) {
        // Disconnected first: abort() emits finished() at once, and onFinished() would report a
        // cancelled transfer as a failure.
        disconnect(m_reply, nullptr, this, nullptr);
        if (m_reply->isRunning())
            m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    closeFile();
    if (deletePartial && !m_partialPath.isEmpty())
        QFile::remove(m_partialPath);
    m_stallTimer.stop();
    m_stalled = false;
    m_writeFailed = false;
    m_redirectRefused = false;
    m_stallTicks = 0;
    m_highestBytes = 0;
}

void InstallerDownload::closeFile()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

void InstallerDownload::onReadyRead()
{
    if (!m_file || !m_file->isOpen() || m_writeFailed)
        return;
    const QByteArray data = m_reply->readAll();
    if (data.isEmpty())
        return;
    const qint64 written = m_file->write(data);
    // Only bytes written in full enter the digest, so it describes the file on disk and
    // onFinished() need not read the file again.
    if (written == data.size())
        m_hash.addData(data);
    // Also covers an outright error, for which write() gives -1.
    if (written < data.size()) {
        qCWarning(lcCore).noquote() << QStringLiteral("installer download write-failed file=%1 expected=%2 written=%3")
                                           .arg(m_partialPath)
                                           .arg(data.size())
                                           .arg(written);
        m_stalled = false;
        m_writeFailed = true;
        emit writeFailed();
        // A slot on writeFailed() may have called reset(), which clears m_reply. Otherwise the
        // abort leads to onFinished(), which reports the failure.
        if (m_reply)
            m_reply->abort();
    }
}

void InstallerDownload::onProgress(qint64 received, qint64 total)
{
    if (received > m_highestBytes) {
        m_highestBytes = received;
        m_stallTicks = 0;
    }
    emit progress(received, total);
}

void InstallerDownload::checkStall()
{
    if (!m_reply) {
        m_stallTimer.stop();
        return;
    }
    // The file position is a second sign of life beside the progress reports; growth in either one
    // starts the count again.
    const qint64 written = m_file ? m_file->pos() : 0;
    const qint64 seen = std::max(m_highestBytes, written);
    if (seen > m_highestBytes) {
        m_highestBytes = seen;
        m_stallTicks = 0;
        return;
    }
    ++m_stallTicks;
    emit stallTick(m_stallTicks, m_highestBytes);
    if (m_stallTicks >= StallTicksBeforeAbort) {
        m_stalled = true;
        m_reply->abort();
    }
}

void InstallerDownload::fail(Failure failure, const QString& detail)
{
    // Removed before the signal, because a slot that calls start() again may create a new partial
    // file at the same path.
    QFile::remove(m_partialPath);
    emit failed(failure, detail);
}

void InstallerDownload::onFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != m_reply)
        return;
    // Cleared before any signal goes out, so that a slot may start the next transfer without
    // reset() touching this reply.
    m_reply = nullptr;
    m_stallTimer.stop();

    bool written = !m_writeFailed;
    if (m_file && m_file->isOpen()) {
        // An aborted reply is closed already and has nothing left to read.
        const QByteArray rest = reply->isOpen() && written ? reply->readAll() : QByteArray();
        if (!rest.isEmpty()) {
            if (m_file->write(rest) < rest.size())
                written = false;
            else
                m_hash.addData(rest);
        }
        if (!m_file->flush())
            written = false;
    }
    closeFile();

    // Copied and cleared here, so that no flag leaks into the next transfer.
    const bool stalled = m_stalled;
    const bool writeFailedMidway = m_writeFailed;
    const bool redirectRefused = m_redirectRefused;
    m_stalled = false;
    m_writeFailed = false;
    m_redirectRefused = false;
    // An abort from this class shows up as a cancelled operation whatever its cause, so the flags
    // decide. A write failure is asked for first; without a flag it is the network's or the
    // server's own error.
    if (reply->error() != QNetworkReply::NoError) {
        if (writeFailedMidway)
            fail(Failure::WriteFailed, reply->errorString());
        else if (stalled)
            fail(Failure::Stalled, {});
        else if (redirectRefused)
            fail(Failure::UnsafeRedirect, {});
        else
            fail(Failure::Transfer, reply->errorString());
        return;
    }
    if (!written) {
        fail(Failure::WriteFailed, {});
        return;
    }

    const QFileInfo file(m_partialPath);
    if (!file.exists() || file.size() == 0) {
        fail(Failure::Empty, {});
        return;
    }
    // Checked before the digest, so that a page sent in place of the installer is reported as that
    // and not as a damaged file.
    if (!isWindowsExecutable(m_partialPath)) {
        fail(Failure::NotInstaller, {});
        return;
    }
    // A request without a digest fails here: nothing takes the installer's name unverified.
    const QString expected = m_sha256.trimmed().toLower();
    if (expected.isEmpty() || QString::fromLatin1(m_hash.result().toHex()) != expected) {
        fail(Failure::DigestMismatch, {});
        return;
    }
    // Only now does the verified file take the installer's name.
    if (QFileInfo::exists(m_installerPath) || QFileInfo(m_installerPath).isSymLink())
        QFile::remove(m_installerPath);
    // rename() does not replace an existing file, which is why the old one goes first; the link
    // test above catches a dangling link that exists() does not see.
    if (!QFile::rename(m_partialPath, m_installerPath)) {
        fail(Failure::NotSaved, m_installerPath);
        return;
    }
    emit finished(QFileInfo(m_installerPath).absoluteFilePath());
}
