/*
 * Keeps reminder tasks in memory and serves them as a JSON API through a MerchantBackendServer
 * that it owns. serveState() registers fixed routes for syncing and creating tasks, and a fallback
 * that hands paths containing an id to answerState(). Both ways in work on the same task map, with
 * a separate list for the order of insertion. A change must name the version it was based on and
 * raises that version by one. setSession() should come before tasks with payers are added, because
 * their identity tokens are computed with the session's key.
 */
#include "ReminderServiceServer.h"

#include <QDateTime>

#include <QMessageAuthenticationCode>
#include <QUrlQuery>

#include <memory>

ReminderServiceServer::ReminderServiceServer(QObject* parent)
    : ReminderServiceServer(std::make_unique<MerchantBackendServer>(), parent)
{
}

// Takes ownership of the server, so a caller can pass a subclass with its own clock or answer
// filter.
ReminderServiceServer::ReminderServiceServer(std::unique_ptr<MerchantBackendServer> server, QObject* parent)
    : QObject(parent)
    , m_server(std::move(server))
{
}

ReminderServiceServer::~ReminderServiceServer() = default;

bool ReminderServiceServer::start(quint16 port)
{
    // Only the HTTP port is chosen here; the push endpoint takes any free port.
    return m_server->start(port);
}

QUrl ReminderServiceServer::origin() const
{
    return m_server->baseUrl();
}

QUrl ReminderServiceServer::baseUrl() const
{
    return QUrl(origin().toString() + path(QString()));
}

// Undefined data leaves the field out, while null is written as "data": null, which is how a
// deletion is answered.
QJsonObject ReminderServiceServer::ok(const QJsonValue& data)
{
    QJsonObject envelope { { QStringLiteral("code"), 0 } };
    if (!data.isUndefined())
        envelope.insert(QStringLiteral("data"), data);
    return envelope;
}

// The code belongs to the envelope and is separate from the HTTP status: a version conflict has
// code 1 and status 409. Empty texts are left out.
QJsonObject ReminderServiceServer::failure(int code, const QString& errorCode, const QString& message)
{
    QJsonObject envelope { { QStringLiteral("code"), code } };
    if (!errorCode.isEmpty())
        envelope.insert(QStringLiteral("errorCode"), errorCode);
    if (!message.isEmpty())
        envelope.insert(QStringLiteral("msg"), message);
    return envelope;
}

void ReminderServiceServer::setSession(const QJsonObject& context)
{
    const QJsonValue key = context.value(QLatin1String("identityHmacKey"));
    // A context without a key keeps the earlier one. Decoding does not depend on padding, so both
    // forms that sessionContext() produces are read. A new key affects tasks added from now on;
    // tokens already stored stay as they are.
    if (key.isString())
        m_identityKey = QByteArray::fromBase64(
            key.toString().toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    m_server->setJsonRoute("GET", path(QStringLiteral("session/context")), ok(context));
}

// Stores a task and returns it as stored. A missing id is drawn from the counter, so 4 gives "t4";
// a missing status or version gets its starting value, and values already present are kept.
QJsonObject ReminderServiceServer::addTask(QJsonObject task, const QList<QPair<QString, QString>>& payers)
{
    QString id = task.value(QLatin1String("id")).toString();
    if (id.isEmpty()) {
        id = QStringLiteral("t%1").arg(m_nextTaskId++);
        task.insert(QStringLiteral("id"), id);
    }
    if (!task.contains(QLatin1String("status")))
        task.insert(QStringLiteral("status"), QStringLiteral("active"));
    if (!task.contains(QLatin1String("version")))
        task.insert(QStringLiteral("version"), 1);
    // Without payers, any identityTokens the task brought along are left alone; with payers they
    // are replaced. The entries carry the token, not the payer's id.
    if (!payers.isEmpty()) {
        QJsonArray tokens;
        for (const auto& payer : payers)
            tokens.append(QJsonObject { { QStringLiteral("kind"), payer.first },
                { QStringLiteral("token"), identityToken(m_identityKey, payer.first, payer.second) } });
        task.insert(QStringLiteral("identityTokens"), tokens);
    }
    // Adding a known id replaces the task but keeps its place in the order.
    if (!m_tasks.contains(id))
        m_taskOrder.append(id);
    m_tasks.insert(id, task);
    return task;
}

void ReminderServiceServer::serveState()
{
    m_server->setHandler("GET", path(QStringLiteral("sync")), [this](const ServerRequest& request) {
        const QString cursor = QUrlQuery(request.query).queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded);
        // Each cursor is recorded, including an empty one, before the answer is chosen.
        m_syncCursors.append(cursor);
        // A scripted page wins over the stored tasks, even for the empty cursor that starts a
        // sync.
        if (m_syncPages.contains(cursor))
            return ServerReply::json(ok(m_syncPages.value(cursor)));
        QJsonArray upserts;
        // A first sync gets all tasks in insertion order and the cursor "c1". Asking again with
        // "c1" gives no tasks, the same cursor and no further page.
        if (cursor.isEmpty()) {
            for (const QString& id : std::as_const(m_taskOrder))
                upserts.append(m_tasks.value(id));
        }
        return ServerReply::json(ok(syncPage(upserts, cursor.isEmpty() ? QStringLiteral("c1") : cursor, false)));
    });
    m_server->setHandler("POST", path(QStringLiteral("tasks")), [this](const ServerRequest& request) {
        QJsonObject task = request.json();
        // The id is dropped so that addTask() assigns one, and status and version are overwritten,
        // so the client cannot choose any of the three.
        task.remove(QStringLiteral("id"));
        task.insert(QStringLiteral("status"), QStringLiteral("active"));
        task.insert(QStringLiteral("version"), 1);
        // What the service adds of its own: where and by whom the task was made (a task without a
        // store would match no store's payment) and what the signed-in account may do with it.
        for (auto it = m_newTaskDefaults.constBegin(); it != m_newTaskDefaults.constEnd(); ++it) {
            if (!task.contains(it.key()))
                task.insert(it.key(), it.value());
        }
        // An account found for the request replaces the creator, whether it came from the client
        // or from the defaults.
        const QString account = m_accountLookup ? m_accountLookup(request) : QString();
        if (!account.isEmpty())
            task.insert(QStringLiteral("creator"),
                QJsonObject { { QStringLiteral("name"), account }, { QStringLiteral("account"), account } });
        // The creation time is added only when defaults are set, as installDemo() does. It is
        // local time without an offset.
        if (!m_newTaskDefaults.isEmpty())
            task.insert(QStringLiteral("createdAt"), QDateTime::currentDateTime().toString(Qt::ISODate));
        // The source order decides which payers' tokens the task carries; without a lookup it gets
        // none from here.
        const QString source = task.value(QLatin1String("sourceOrderId")).toString();
        return ServerReply::json(
            ok(addTask(task, m_payerLookup ? m_payerLookup(source) : QList<QPair<QString, QString>>())));
    });
    m_server->setFallbackHandler([this](const ServerRequest& request, MerchantBackendServer::Responder respond) {
        respond(answerState(request));
    });
}

void ReminderServiceServer::installDemo(const QString& storeId, const QString& storeName, const QString& account,
    const QString& password, PayerLookup lookup)
{
    QJsonObject context
        = sessionContext(QByteArrayLiteral("demo-reminder-identity-key-00001"), { store(storeId, storeName) });
    // Replaces the account that sessionContext() fills in.
    context.insert(QStringLiteral("account"), account);
    // Sets the identity key before the routes are served, so that tasks created through them get
    // tokens made with it.
    setSession(context);
    m_newTaskDefaults = QJsonObject { { QStringLiteral("createdStore"), store(storeId, storeName) },
        { QStringLiteral("creator"),
            QJsonObject { { QStringLiteral("name"), account }, { QStringLiteral("account"), account } } },
        { QStringLiteral("canAppend"), true }, { QStringLiteral("canDelete"), true },
        { QStringLiteral("canComplete"), true } };
    setPassword(password);
    setPayerLookup(std::move(lookup));
    serveState();
}

ServerReply ReminderServiceServer::answerState(const ServerRequest& request)
{
    const QString base = path(QString());
    if (!request.path.startsWith(base))
        return ServerReply::json(failure(404, QStringLiteral("NOT_FOUND"), QStringLiteral("not found")), 404);
    // After the prefix, "tasks/t1/complete" splits into "tasks", "t1" and "complete".
    const QStringList parts = request.path.mid(base.size()).split(u'/');
    const QJsonObject body = request.json();
    // Lists the tasks made from one order, "orders/A7/tasks" for order A7. An order without tasks
    // gives an empty array, not a 404.
    if (parts.size() == 3 && parts.at(0) == QLatin1String("orders") && parts.at(2) == QLatin1String("tasks")) {
        QJsonArray tasks;
        for (const QString& id : std::as_const(m_taskOrder)) {
            if (m_tasks.value(id).value(QLatin1String("sourceOrderId")).toString() == parts.at(1))
                tasks.append(m_tasks.value(id));
        }
        return ServerReply::json(ok(tasks));
    }
    // The length is tested before the second part is read, since at() must not go past the end.
    if (parts.isEmpty() || parts.at(0) != QLatin1String("tasks") || parts.size() < 2 || !m_tasks.contains(parts.at(1)))
        return ServerReply::json(failure(404, QStringLiteral("TASK_NOT_FOUND"), QStringLiteral("任务不存在")), 404);
    QJsonObject task = m_tasks.value(parts.at(1));
    if (parts.size() == 2 && request.method == "GET")
        return ServerReply::json(ok(task));
    // value() gives an empty string when there is no third part, which then ends in the 404 for
    // unknown actions.
    const QString action = parts.value(2);
    const bool needsPassword = action == QLatin1String("complete") || action == QLatin1String("delete");
    const QString password = body.value(QLatin1String("password")).toString();
    // A custom check replaces the comparison with the stored password. It is also called for
    // notes, where its result is not used.
    const bool passwordAccepted = m_passwordCheck ? m_passwordCheck(request, password) : password == m_password;
    if (needsPassword && !passwordAccepted)
        return ServerReply::json(failure(1, QStringLiteral("PASSWORD_INVALID"), QStringLiteral("密码错误")), 403);
    // A missing expectedVersion reads as 0 and so conflicts with a task at version 1. With version
    // 3 stored, sending 2 gives a 409 and sending 3 stores version 4. The password is checked
    // first, so a wrong one gives a 403 even if the version is stale.
    if (body.value(QLatin1String("expectedVersion")).toInteger() != task.value(QLatin1String("version")).toInteger())
        return ServerReply::json(
            failure(1, QStringLiteral("VERSION_CONFLICT"), QStringLiteral("任务已被修改，请刷新后重试")), 409);
    const qint64 version = task.value(QLatin1String("version")).toInteger() + 1;
    // These changes go to a copy that is stored only after the action is recognised, so an unknown
    // action leaves the stored task and its version untouched.
    task.insert(QStringLiteral("version"), version);
    if (action == QLatin1String("notes")) {
        QJsonArray notes = task.value(QLatin1String("notes")).toArray();
        notes.append(QJsonObject { { QStringLiteral("content"), body.value(QLatin1String("content")) } });
        task.insert(QStringLiteral("notes"), notes);
    } else if (action == QLatin1String("complete")) {
        // Deleting only changes the status. The task stays in the map, so later reads and a first
        // sync still return it.
        task.insert(QStringLiteral("status"),
            body.value(QLatin1String("deleteTask")).toBool() ? QStringLiteral("deleted") : QStringLiteral("completed"));
    } else if (action == QLatin1String("delete")) {
        task.insert(QStringLiteral("status"), QStringLiteral("deleted"));
    } else {
        return ServerReply::json(failure(404, QStringLiteral("NOT_FOUND"), QStringLiteral("not found")), 404);
    }
    m_tasks.insert(parts.at(1), task);
    // The delete action answers with null, while completing with deleteTask set returns the task
    // marked as deleted.
    return ServerReply::json(ok(action == QLatin1String("delete") ? QJsonValue(QJsonValue::Null) : QJsonValue(task)));
}

QJsonObject ReminderServiceServer::sessionContext(
    const QByteArray& identityKey, const QJsonArray& stores, const QJsonArray& terminals, bool padded)
{
    // A 32-byte key becomes 43 characters, or 44 with the trailing equals sign when padded.
    const QByteArray key = identityKey.toBase64(
        QByteArray::Base64UrlEncoding | (padded ? QByteArray::KeepTrailingEquals : QByteArray::OmitTrailingEquals));
    return QJsonObject { { QStringLiteral("identityHmacKey"), QString::fromLatin1(key) },
        { QStringLiteral("tenantId"), QStringLiteral("tenant-1") }, { QStringLiteral("subjectId"), 7 },
        { QStringLiteral("scopeFingerprint"), QStringLiteral("fp-1") }, { QStringLiteral("allowedStores"), stores },
        { QStringLiteral("allowedTerminals"), terminals }, { QStringLiteral("account"), QStringLiteral(" cashier ") },
        { QStringLiteral("isMerchantAdmin"), true } };
}

QJsonObject ReminderServiceServer::store(const QString& id, const QString& name)
{
    // Without a name, one is made from the id: "12" gives "门店12".
    return QJsonObject { { QStringLiteral("id"), id },
        { QStringLiteral("name"), name.isEmpty() ? QStringLiteral("门店") + id : name } };
}

QJsonObject ReminderServiceServer::syncPage(
    const QJsonArray& upserts, const QString& nextCursor, bool hasMore, const QJsonArray& deletedIds)
{
    return QJsonObject { { QStringLiteral("taskUpserts"), upserts }, { QStringLiteral("deletedTaskIds"), deletedIds },
        { QStringLiteral("nextCursor"), nextCursor }, { QStringLiteral("hasMore"), hasMore } };
}

QString ReminderServiceServer::identityToken(const QByteArray& identityKey, const QString& kind, const QString& payerId)
{
    // The zero byte keeps kind and id apart, so "ab" with "c" and "a" with "bc" give different
    // tokens. It is built by length because a "\0" literal would append nothing. The id is
    // trimmed, so " 42 " and "42" share a token; the kind is used as given.
    const QByteArray message = kind.toUtf8() + QByteArray(1, '\0') + payerId.trimmed().toUtf8();
    // The same key, kind and id give the same token each time, so a client holding the session key
    // can compute it and compare.
    return QString::fromLatin1(QMessageAuthenticationCode::hash(message, identityKey, QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
