#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class TokenStore;

// The station's only door to the reminder service, plus the payment order lookup on the main
// API. Every call returns its request id at once and ends in exactly one finished(); an empty
// errorCode there means success. Writes carry an Idempotency-Key that an identical retry reuses
// until one of them succeeds. Requests go only to https (or to this computer's loopback), since
// they carry the access token and, for complete and delete, the account password.
class ReminderRepository : public QObject {
    Q_OBJECT
public:
    // The reminders base defaults to the built-in service address + "/cashier-reminders/api/v1/".
    ReminderRepository(const TokenStore* tokens, const QUrl& apiBaseUrl, QObject* parent = nullptr);
    ReminderRepository(
        const TokenStore* tokens, const QUrl& apiBaseUrl, const QUrl& remindersBaseUrl, QObject* parent = nullptr);
    ~ReminderRepository() override;

    static QUrl defaultRemindersBaseUrl();
    QUrl remindersBaseUrl() const { return m_remindersBase; }
    QUrl apiBaseUrl() const { return m_apiBase; }

    QString createTask(const QJsonObject& body);
    QString appendNote(const QString& taskId, const QJsonObject& body);
    QString completeTask(const QString& taskId, const QJsonObject& body);
    QString deleteTask(const QString& taskId, const QJsonObject& body);
    QString fetchSessionContext();
    QString fetchOrderTasks(const QString& paymentOrderId);
    QString fetchTask(const QString& taskId);
    QString fetchTaskPage(
        const QString& storeId, const QString& status, const QString& keyword, int page, int pageSize);
    QString fetchSyncPage(const QString& cursor, const QString& mode, const QString& currentStoreId,
        const QString& scopeFingerprint, int timeoutMs);
    QString fetchPaymentOrder(const QString& paymentOrderId);

    // A task or order id as one percent-encoded path segment; empty when the trimmed id is longer
    // than 100 characters, holds "/", "\", "?" or "#", or is a dot segment ("." or "..").
    static QString pathSegment(const QString& id);
    // Writes always wait 60 s; reads what they ask, within 1 s to 60 s.
    static int effectiveTimeoutMs(bool write, int requestedMs);
    // The base as requests resolve against it: its path ends in "/".
    static QUrl normalizedBase(const QUrl& base);

    // Dynamic properties of an in-flight reply (the replies are children of this object's
    // network manager): the write signature and key (empty for reads), whether the time-out
    // fired, and the effective time-out in ms.
    static constexpr const char* writeSignatureProperty = "reminderWriteSignature";
    static constexpr const char* writeKeyProperty = "reminderWriteKey";
    static constexpr const char* timedOutProperty = "reminderTimedOut";
    static constexpr const char* timeoutProperty = "reminderTimeoutMs";
    static constexpr int maxRememberedWriteKeys = 256;

signals:
    void finished(const QString& requestId, const QString& operation, int httpStatus, const QString& errorCode,
        const QString& message, const QJsonValue& data);

private:
    struct Request {
        QString operation;
        QByteArray method;
        QUrl url;
        QJsonObject body;
        bool write = false;
        int timeoutMs = 30000;
    };
    QString send(const Request& request);
    QUrl remindersUrl(const QString& relativePath, const QList<QPair<QString, QString>>& query = {}) const;
    void interpret(QNetworkReply* reply, const QString& requestId, const QString& operation);

    const TokenStore* m_tokens = nullptr;
    // A child: it and its replies are deleted only after this object's connections are cut, so an
    // abandoned reply never reaches interpret().
    QNetworkAccessManager* m_network = nullptr;
    QUrl m_remindersBase;
    QUrl m_apiBase;
    QHash<QString, QString> m_writeKeys; // write signature -> Idempotency-Key of a write not yet successful
};
