/*
 * Writes log lines through a LogFileStore, exports them to files and posts a full export to a
 * server as a multipart form. An upload first runs exportAllLogs, then streams the resulting file,
 * and its outcome arrives later in onUploadFinished. Failures reach the caller as a false return
 * plus the error message property; an upload that was started reports through uploadFinished
 * instead. The busy flag holds uploads to one at a time.
 */
#include "LogController.h"

#include "Clock.h"
#include "JsonRead.h"
#include "LogFileStore.h"
#include "LogRedaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

namespace {

constexpr int uploadTimeoutMs = 120000;

QString defaultExportDirectory()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

// The name goes into the header without escaping, so it must contain no quotes or line breaks; the
// callers pass fixed literals. The value is body data and needs no such care.
QHttpPart textPart(const QString& name, const QString& value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toUtf8());
    return part;
}

} // namespace

LogController::LogController(LogFileStore* store, const QString& exportDirectory, const QString& uploadBaseUrl,
    const QString& uploadToken, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_exportDirectory(exportDirectory.isEmpty() ? defaultExportDirectory() : exportDirectory)
    , m_uploadBaseUrl(uploadBaseUrl)
    , m_uploadToken(uploadToken)
    , m_network(new QNetworkAccessManager(this))
{
}

// Time comes from m_clock when one is set, so file names and log dates can be driven by a clock
// other than the system's.
QDateTime LogController::now() const
{
    return (m_clock ? *m_clock : SystemClock::instance()).now();
}

bool LogController::appendLine(const QString& line)
{
    // Clearing first means a success leaves no old error behind, and a failure with the same text
    // as the last one still emits a change.
    setErrorMessage(QString());
    if (m_store->appendLine(line, now().date()))
        return true;
    setErrorMessage(m_store->lastError());
    return false;
}

bool LogController::exportTodayLog()
{
    setErrorMessage(QString());
    // The time is read once so that the file name and the exported day agree even across midnight.
    // A second export on the same day gets the same path, so lastExportPathChanged stays silent.
    const QDateTime time = now();
    const QString target
        = QDir(m_exportDirectory)
              .filePath(
                  QStringLiteral("jglszzq-neijdbx-log-%1.log").arg(time.date().toString(QStringLiteral("yyyyMMdd"))));
    if (!m_store->exportTodayLog(target, time.date())) {
        setErrorMessage(m_store->lastError());
        return false;
    }
    setLastExportPath(target);
    return true;
}

bool LogController::exportAllLogs()
{
    setErrorMessage(QString());
    // The name carries the time to the second, for example 20240305-140709, so exports made in
    // different seconds get different files. On failure the previous export path is kept.
    const QString target
        = QDir(m_exportDirectory)
              .filePath(
                  QStringLiteral("jglszzq-neijdbx-logs-%1.log").arg(now().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    if (!m_store->exportAllLogs(target)) {
        setErrorMessage(m_store->lastError());
        return false;
    }
    setLastExportPath(target);
    return true;
}

// True means that the request was sent, not that the server took the logs; that answer comes with
// uploadFinished. A false return comes before anything is sent, with the reason in the error
// message and no uploadFinished signal.
bool LogController::uploadAllLogs(const QString& accountName, const QString& storeName, const QString& platformName)
{
    setErrorMessage(QString());
    if (m_uploadBusy) {
        setErrorMessage(QStringLiteral("日志正在上传，请稍后"));
        return false;
    }
    QString base = m_uploadBaseUrl.trimmed();
    if (base.isEmpty()) {
        setErrorMessage(QStringLiteral("日志上传地址未配置"));
        return false;
    }
    // The path below starts with its own slash, so a base ending in "//" loses both first.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + QStringLiteral("/api/logs/upload"));

    // exportAllLogs has already set the error message, so it is not replaced here.
    if (!exportAllLogs())
        return false;
    const QString exportPath = m_lastExportPath;
    if (exportPath.isEmpty() || !QFileInfo::exists(exportPath)) {
        setErrorMessage(QStringLiteral("日志文件生成失败"));
        return false;
    }
    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The file is a child of the multipart, so deleting the multipart on the failure path below
    // removes both.
    auto* file = new QFile(exportPath, multiPart);
    if (!file->open(QIODevice::ReadOnly)) {
        setErrorMessage(file->errorString());
        delete multiPart;
        return false;
    }

    QHttpPart logPart;
    logPart.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"log\"; filename=\"%1\"").arg(QFileInfo(exportPath).fileName()));
    logPart.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain; charset=utf-8"));
    // The part reads from the open file while sending and does not own it; the file must stay open
    // and alive until the reply is done.
    logPart.setBodyDevice(file);
    multiPart->append(logPart);
    const QString account = accountName.trimmed();
    multiPart->append(textPart(QStringLiteral("accountName"), account));
    multiPart->append(textPart(QStringLiteral("storeName"), storeName.trimmed()));
    multiPart->append(textPart(QStringLiteral("platform"), platformName.trimmed()));
    multiPart->append(textPart(QStringLiteral("appVersion"), QCoreApplication::applicationVersion()));
    multiPart->append(textPart(QStringLiteral("deviceName"), QSysInfo::prettyProductName()));
    multiPart->append(textPart(QStringLiteral("requestId"), QUuid::createUuid().toString(QUuid::WithoutBraces)));

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    const QString token = m_uploadToken.trimmed();
    // Without a token the header is left out entirely rather than sent with an empty value.
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setTransferTimeout(uploadTimeoutMs);
    // The bearer token is for the gateway only: no redirect may carry it to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    // Set before the post, so a second call is turned away from here until onUploadFinished clears
    // the flag.
    setUploadBusy(true);
    setUploadMessage(QStringLiteral("正在上传日志"));
    qInfo().noquote() << "Log upload started:" << loggableUrl(url) << "file=" << exportPath << "account=" << account;
    QNetworkReply* reply = m_network->post(request, multiPart);
    // The body must live as long as the transfer. As a child of the reply it goes when the reply
    // does, and the file goes with it.
    multiPart->setParent(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onUploadFinished(reply); });
    return true;
}

// Runs for success and failure alike, as finished is emitted in both cases. Deletion is deferred
// to the event loop because the reply is still emitting its signal.
void LogController::onUploadFinished(QNetworkReply* reply)
{
    const QByteArray body = reply->readAll();
    // Without an HTTP answer the attribute is invalid and gives 0, which the range test below
    // counts as a failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    // Cleared before uploadFinished is emitted, so a handler of that signal can start the next
    // upload.
    setUploadBusy(false);

    bool ok = false;
    QString logId;
    QString message;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        // Needs a real JSON true: the text "true" or the number 1 counts as false here, unlike in
        // JsonRead::toBool.
        ok = object.value(QLatin1String("ok")).toBool(false);
        // readText accepts an id sent as a number or as text: 57 and "57" both give "57".
        logId = JsonRead::readText(object, { QLatin1String("logId") });
        message = JsonRead::readNonEmptyString(object, { QLatin1String("message"), QLatin1String("error") });
    }

    // All three must agree. A 200 reply whose body is not a JSON object leaves ok false and is
    // reported as failed.
    if (error != QNetworkReply::NoError || status < 200 || status > 299 || !ok) {
        // The server's own message comes first, then the network error text, then a general one,
        // so the user does not see an empty failure.
        if (message.isEmpty())
            message
                = error != QNetworkReply::NoError && !errorText.isEmpty() ? errorText : QStringLiteral("日志上传失败");
        setErrorMessage(message);
        setUploadMessage(message);
        // The reply body is the server's and may echo what it was sent: only its size is logged.
        qWarning().noquote() << "Log upload failed:"
                             << "status=" << status << "networkError=" << int(error) << "message=" << message
                             << "bodyBytes=" << body.size();
        emit uploadFinished(false, message, QString());
        return;
    }
    // A message from the server is shown as it is, without the id added; the id still goes out
    // with the signal.
    if (message.isEmpty())
        message = logId.isEmpty() ? QStringLiteral("日志已上传") : QStringLiteral("日志已上传，编号：%1").arg(logId);
    setUploadMessage(message);
    qInfo().noquote() << "Log upload finished:"
                      << "logId=" << logId << "message=" << message;
    emit uploadFinished(true, message, logId);
}

void LogController::setLastExportPath(const QString& path)
{
    if (m_lastExportPath == path)
        return;
    m_lastExportPath = path;
    emit lastExportPathChanged();
}

// Like the other setters, stores the value before emitting and stays silent when nothing changed,
// so bindings are not updated for nothing.
void LogController::setErrorMessage(const QString& text)
{
    if (m_errorMessage == text)
        return;
    m_errorMessage = text;
    emit errorMessageChanged();
}

void LogController::setUploadBusy(bool busy)
{
    if (m_uploadBusy == busy)
        return;
    m_uploadBusy = busy;
    emit uploadBusyChanged();
}

void LogController::setUploadMessage(const QString& text)
{
    if (m_uploadMessage == text)
        return;
    m_uploadMessage = text;
    emit uploadMessageChanged();
}
