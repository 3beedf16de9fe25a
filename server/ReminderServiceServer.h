#pragma once

#include "MerchantBackendServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// The reminder service, served by the demo and scripted by the tests: a MerchantBackendServer of
// its own (own port) serving "/cashier-reminders/api/v1/"; paths are given below the base ("tasks",
// "tasks/42/notes").
class ReminderServiceServer : public QObject {
    Q_OBJECT
public:
    explicit ReminderServiceServer(QObject* parent = nullptr);
    ~ReminderServiceServer() override;

    bool start(quint16 port = 0);
    QUrl origin() const; // http://127.0.0.1:<port>
    QUrl baseUrl() const; // origin + "/cashier-reminders/api/v1/"
    MerchantBackendServer& backend() { return *m_server; }
    const MerchantBackendServer& backend() const { return *m_server; }

    static QString path(const QString& apiPath) { return QStringLiteral("/cashier-reminders/api/v1/") + apiPath; }
    // {"code": 0, "data": data} (no data member when undefined).
    static QJsonObject ok(const QJsonValue& data = QJsonValue::Undefined);
    // {"code": code, "errorCode": errorCode, "msg": message}, members left out when empty.
    static QJsonObject failure(int code, const QString& errorCode = QString(), const QString& message = QString());

    // The service with state of its own (serveState installs its routes; scripted routes set later
    // for the same path win): a session context, tasks whose identityTokens are derived from payer
    // ids under the session's key, sync pages by cursor, versions checked on notes and completions,
    // and the account password checked on completions and deletions.
    void serveState();
    // The context GET session/context answers; its key derives the task tokens.
    void setSession(const QJsonObject& context);
    void setSessionKey(const QByteArray& identityKey) { m_identityKey = identityKey; }
    QByteArray sessionKey() const { return m_identityKey; }
    // The payers of a payment order, as the service finds them when a task is created for it; a
    // created task carries their tokens, so a later payment by one of them matches.
    using PayerLookup = std::function<QList<QPair<QString, QString>>(const QString& sourceOrderId)>;
    void setPayerLookup(PayerLookup lookup) { m_payerLookup = std::move(lookup); }
    // The service as the demo serves it: state, one store, the account and its password.
    void installDemo(const QString& storeId, const QString& storeName, const QString& account, const QString& password,
        PayerLookup lookup);
    void setPassword(const QString& password) { m_password = password; }
    // Checks the confirming password against the session the request comes from, instead of the
    // one password above (a backend with several accounts).
    using PasswordCheck = std::function<bool(const ServerRequest& request, const QString& password)>;
    void setPasswordCheck(PasswordCheck check) { m_passwordCheck = std::move(check); }
    // The account a request is signed in as (a backend with several accounts): a task it creates
    // names that account as its creator, not the one the demo was installed with.
    using AccountLookup = std::function<QString(const ServerRequest& request)>;
    void setAccountLookup(AccountLookup lookup) { m_accountLookup = std::move(lookup); }
    // Stored by id; payers are (kind, payer id) pairs such as ("wechat_openid", "o…").
    QJsonObject addTask(QJsonObject task, const QList<QPair<QString, QString>>& payers = {});
    QJsonObject task(const QString& id) const { return m_tasks.value(id); }
    // GET sync answers the page scripted for the request's cursor; an unscripted cursor gets an
    // empty last page that keeps the cursor, the empty cursor every stored task.
    void setSyncPage(const QString& cursor, const QJsonObject& page) { m_syncPages.insert(cursor, page); }
    QStringList syncCursorsRequested() const { return m_syncCursors; }

    static QJsonObject sessionContext(
        const QByteArray& identityKey, const QJsonArray& stores, const QJsonArray& terminals = {}, bool padded = false);
    static QJsonObject store(const QString& id, const QString& name = QString());
    static QJsonObject syncPage(
        const QJsonArray& upserts, const QString& nextCursor, bool hasMore, const QJsonArray& deletedIds = {});
    // Unpadded Base64url of HMAC-SHA256(key, kind + U+0000 + payer id), as the station derives it.
    static QString identityToken(const QByteArray& identityKey, const QString& kind, const QString& payerId);

protected:
    // Serves on the given core; the tests' side hands in its own.
    ReminderServiceServer(std::unique_ptr<MerchantBackendServer> server, QObject* parent);

private:
    ServerReply answerState(const ServerRequest& request);

    std::unique_ptr<MerchantBackendServer> m_server;
    QByteArray m_identityKey;
    QString m_password = QStringLiteral("secret");
    PayerLookup m_payerLookup;
    PasswordCheck m_passwordCheck;
    AccountLookup m_accountLookup;
    // What the demo's service adds to a task the station creates.
    QJsonObject m_newTaskDefaults;
    QHash<QString, QJsonObject> m_tasks;
    QList<QString> m_taskOrder;
    QHash<QString, QJsonObject> m_syncPages;
    QStringList m_syncCursors;
    int m_nextTaskId = 1;
};
