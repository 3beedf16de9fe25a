#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include "Crypto.h"

#include <functional>
#include <memory>

class QFile;
class QNetworkAccessManager;
#include <QNetworkReply>
class QNetworkRequest;

// What one installer download needs; the caller has checked the address already.
struct InstallerDownloadRequest {
    QString url;
    QString folder; // created when missing
    QString fileName; // a sanitised installer name (installerFileName)
    QString sha256; // mandatory: a download without a digest is refused
    QByteArray userAgent;
    int transferTimeoutMs = 120000;
};

// The one path every installer takes onto the machine: streamed into "<name>.part",
// watched for stalls, checked for the "MZ" signature and the SHA-256 digest, and only
// then renamed to its final name. Callers turn the outcomes into their own texts.
class InstallerDownload : public QObject {
    Q_OBJECT

public:
    enum class Failure {
        FolderNotCreated, // detail: the folder
        FileNotWritable, // detail: the partial file's path
        WriteFailed, // detail: the aborted transfer's error text, empty when the last write failed
        Transfer, // detail: the transfer's error text
        Stalled,
        UnsafeRedirect,
        Empty,
        NotInstaller,
        DigestMismatch,
        NotSaved, // detail: the installer path the verified file could not take
    };
    Q_ENUM(Failure)

    // network: the owner's manager (not owned); its proxy setting applies.
    explicit InstallerDownload(QNetworkAccessManager* network, QObject* parent = nullptr);
    ~InstallerDownload() override;

    // Prepares the partial file and sends the request. A failure before anything is sent
    // is emitted at once and false returned.
    bool start(const InstallerDownloadRequest& request);
    // Drops the running transfer without any signal. With deletePartial the partial file goes too.
    void reset(bool deletePartial);

    bool running() const { return m_reply != nullptr; }
    QString installerPath() const { return m_installerPath; }
    QString partialPath() const { return m_partialPath; }
    QString folder() const { return m_folder; }

    // The stall watch ticks at this interval (15 s); four ticks without a new byte stop the transfer.
    void setStallCheckInterval(int ms) { m_stallTimer.setInterval(ms); }
    int stallCheckInterval() const { return m_stallTimer.interval(); }

    // https, or http to a loopback host: the only addresses an installer or its manifest
    // may come from, redirects included.
    static bool isSafeDownloadUrl(const QUrl& url);
    // The trimmed text when it parses (tolerantly) to a safe address, else empty.
    static QString safeDownloadUrl(const QString& text);
    // A host under the reserved ".invalid" domain: the build's placeholder, nothing is configured.
    static bool isPlaceholderAddress(const QString& url);
    // Follows a reply's redirects only to safe addresses and never from https to http;
    // onRefused runs (once) before the reply is aborted.
    static void guardRedirects(QNetworkReply* reply, QObject* context, std::function<void()> onRefused);
    static void prepareRequest(QNetworkRequest& request, const QByteArray& userAgent, int transferTimeoutMs);

    // The characters Windows refuses in a file name (and control characters) become "_".
    static QString sanitizeFileName(const QString& name);
    // The sanitised preferred name, else the URL's last path segment; "download", "attach_files"
    // or nothing give defaultName; ".exe" is appended when missing.
    static QString installerFileName(const QUrl& url, const QString& defaultName, const QString& preferred = {});
    // The named subfolder of the application's local data (else temporary) location.
    static QString downloadFolder(const QString& subfolder);
    static bool isWindowsExecutable(const QString& path);
    // Lower-case hex SHA-256 of the whole file, empty when it cannot be read.
    static QString sha256FileHex(const QString& path);
    // False for an empty digest: nothing passes without one. Case and surrounding blanks are ignored.
    static bool verifyFileSha256(const QString& path, const QString& expected);

signals:
    void progress(qint64 received, qint64 total);
    // One stall-watch tick without a new byte (ticks in a row so far).
    void stallTick(int ticks, qint64 bytes);
    // A chunk could not be written; the transfer is being aborted and failed() follows.
    void writeFailed();
    void failed(InstallerDownload::Failure failure, const QString& detail);
    // The verified installer now lies at path.
    void finished(const QString& path);

private:
    void onReadyRead();
    void onProgress(qint64 received, qint64 total);
    void checkStall();
    void onFinished(QNetworkReply* reply);
    void fail(Failure failure, const QString& detail);
    void closeFile();

    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_file;
    // The digest grows with every chunk written, so the check at the end does not read
    // the whole file again on the GUI thread.
    Sha256Stream m_hash;
    QTimer m_stallTimer;
    QString m_folder;
    QString m_installerPath;
    QString m_partialPath;
    QString m_sha256;
    qint64 m_highestBytes = 0;
    int m_stallTicks = 0;
    bool m_stalled = false;
    bool m_writeFailed = false;
    bool m_redirectRefused = false;
};
