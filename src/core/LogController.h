#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class Clock;
class LogFileStore;
class QNetworkAccessManager;
class QNetworkReply;

// What the settings sheet calls to export the station's logs or send them to
// support: names the export files, keeps the last export path and the messages,
// and uploads all logs as one multipart form to "<base>/api/logs/upload".
class LogController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastExportPath READ lastExportPath NOTIFY lastExportPathChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool uploadBusy READ uploadBusy NOTIFY uploadBusyChanged)
    Q_PROPERTY(QString uploadMessage READ uploadMessage NOTIFY uploadMessageChanged)
public:
    // The store is not owned. An empty export directory means the user's Documents
    // folder (else the home folder); an empty token sends no Authorization header.
    LogController(LogFileStore* store, const QString& exportDirectory, const QString& uploadBaseUrl,
        const QString& uploadToken, QObject* parent = nullptr);

    QString lastExportPath() const { return m_lastExportPath; }
    QString errorMessage() const { return m_errorMessage; }
    bool uploadBusy() const { return m_uploadBusy; }
    QString uploadMessage() const { return m_uploadMessage; }
    QString exportDirectory() const { return m_exportDirectory; }

    // Where today's date and the export time stamps come from (tests); null: the system clock.
    void setClock(const Clock* clock) { m_clock = clock; }

    Q_INVOKABLE bool appendLine(const QString& line);
    Q_INVOKABLE bool exportTodayLog();
    Q_INVOKABLE bool exportAllLogs();
    // True when the upload was sent; false when it could not start (errorMessage says why).
    Q_INVOKABLE bool uploadAllLogs(const QString& accountName, const QString& storeName, const QString& platformName);

signals:
    void lastExportPathChanged();
    void errorMessageChanged();
    void uploadBusyChanged();
    void uploadMessageChanged();
    void uploadFinished(bool ok, const QString& message, const QString& logId);

private:
    void onUploadFinished(QNetworkReply* reply);
    QDateTime now() const;
    void setLastExportPath(const QString& path);
    void setErrorMessage(const QString& text);
    void setUploadBusy(bool busy);
    void setUploadMessage(const QString& text);

    LogFileStore* m_store = nullptr;
    QString m_exportDirectory;
    QString m_uploadBaseUrl;
    QString m_uploadToken;
    QString m_lastExportPath;
    QString m_errorMessage;
    QString m_uploadMessage;
    bool m_uploadBusy = false;
    const Clock* m_clock = nullptr; // not owned
    QNetworkAccessManager* m_network = nullptr; // child
};
