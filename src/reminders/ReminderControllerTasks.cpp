// Task reads and writes of the reminder screens.
#include "ReminderCache.h"
#include "ReminderController.h"
#include "ReminderRecords.h"
#include "ReminderRepository.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

const QString sessionStarting = QStringLiteral("提醒服务正在初始化，请稍后重试");
const QString badOrderId = QStringLiteral("订单号格式不正确");
const QString badTaskId = QStringLiteral("提醒任务编号无效，请刷新后重试");
const QString badVersion = QStringLiteral("任务版本无效，请刷新后重试");
// Joins store, status, keyword and page into the key of a list request, which handleTaskReply
// splits again; a character not ordinarily typed into a keyword keeps the parts apart.
const QChar listKeySeparator(u'\0');

// Judges the trimmed text but returns only the verdict, so callers trim the id themselves before
// sending it. The refused characters separate path parts or open a query or fragment in a URL:
// "A12" passes, "A/12" does not.
bool isSafePathId(const QString& text, int maxLength)
{
    const QString id = text.trimmed();
    return !id.isEmpty() && id.size() <= maxLength && !id.contains(u'/') && !id.contains(u'\\') && !id.contains(u'?')
        && !id.contains(u'#');
}

// Why a change of a task confirmed with the account's password cannot be sent; empty when it can.
QString confirmedChangeProblem(const QString& id, qlonglong expectedVersion, const QString& password)
{
    if (!isSafePathId(id, 100))
        return badTaskId;
    if (expectedVersion <= 0)
        return badVersion;
    // The password is taken as typed, without trimming, so one made of blanks counts as given.
    if (password.isEmpty())
        return QStringLiteral("请输入当前登录账号密码");
    return {};
}

} // namespace

// Returns the moment in UTC to the second, or an empty string when no format fits. Text without an
// offset is read as local time: on a station at UTC+8, "2025-03-01 18:30" becomes
// "2025-03-01T10:30:00Z". Fractions of a second are dropped.
QString ReminderController::normalizeEventAt(const QString& text)
{
    QString trimmed = text.trimmed();
    // ISO 8601 with a blank instead of "T" between date and time.
    if (trimmed.size() > 10 && trimmed.at(10) == u' ')
        trimmed[10] = u'T';
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!parsed.isValid())
        return {};
    return parsed.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

// Reports only the first obstacle, in the order feature, login, session, and does not start a
// session itself. The load methods skip this gate and check just what they need.
bool ReminderController::ensureWritable()
{
    if (!m_featureEnabled) {
        setErrorMessage(QStringLiteral("请先在通用设置中启用提醒任务功能"));
        return false;
    }
    if (!m_loggedIn) {
        setErrorMessage(QStringLiteral("请先登录后再操作提醒任务"));
        return false;
    }
    if (!m_sessionReady) {
        setErrorMessage(sessionStarting);
        return false;
    }
    return true;
}

// Runs call at once and registers its request id with the operation and key that handleTaskReply
// later works from. Because call has finished before send returns, the callers' lambdas may
// capture locals by reference; storing call for later would leave those references dangling.
void ReminderController::send(const QString& operation, const QString& key, const std::function<QString()>& call)
{
    setBusy(true);
    const QString requestId = call();
    if (operation == QLatin1String("detail"))
        m_latestDetailRequest = requestId;
    else if (operation == QLatin1String("list"))
        m_latestListRequest = requestId;
    registerRequest(requestId, operation, key);
}

// Checks order number, title, content and time in that order and reports the first failure.
// Lengths are UTF-16 units, so an emoji outside the basic plane uses two of the title's 30.
void ReminderController::createTask(const QString& orderId, const QString& title, const QString& eventAt,
    const QString& content, const QString& scope, const QString& terminalId, const QString& terminalName)
{
    clearMessages();
    if (!ensureWritable())
        return;
    const QString order = orderId.trimmed();
    if (!isSafePathId(order, 80)) {
        setErrorMessage(badOrderId);
        return;
    }
    const QString titleText = title.trimmed();
    const QString contentText = content.trimmed();
    const QString when = normalizeEventAt(eventAt);
    if (titleText.isEmpty() || titleText.size() > 30) {
        setErrorMessage(QStringLiteral("标题需填写1至30个字"));
        return;
    }
    if (contentText.size() < 2 || contentText.size() > 500) {
        setErrorMessage(QStringLiteral("提醒内容需填写2至500个字"));
        return;
    }
    if (when.isEmpty()) {
        setErrorMessage(QStringLiteral("日期时间格式不正确"));
        return;
    }
    // A scope other than exactly "merchant" is sent as "store", be it empty or "Merchant".
    const QJsonObject body { { QStringLiteral("sourceOrderId"), order }, { QStringLiteral("title"), titleText },
        { QStringLiteral("eventAt"), when }, { QStringLiteral("content"), contentText },
        { QStringLiteral("scope"), scope == QLatin1String("merchant") ? scope : QStringLiteral("store") },
        { QStringLiteral("terminal"),
            QJsonObject { { QStringLiteral("id"), terminalId.trimmed() },
                { QStringLiteral("name"), terminalName.trimmed() } } } };
    send(QStringLiteral("create"), order, [this, &body] { return m_repository->createTask(body); });
}

void ReminderController::appendNote(const QString& taskId, const QString& content, qlonglong expectedVersion)
{
    clearMessages();
    if (!ensureWritable())
        return;
    const QString id = taskId.trimmed();
    if (!isSafePathId(id, 100)) {
        setErrorMessage(badTaskId);
        return;
    }
    if (expectedVersion <= 0) {
        setErrorMessage(badVersion);
        return;
    }
    const QString text = content.trimmed();
    if (text.size() < 2 || text.size() > 500) {
        setErrorMessage(QStringLiteral("补充内容需填写2至500个字"));
        return;
    }
    const QJsonObject body { { QStringLiteral("content"), text },
        { QStringLiteral("expectedVersion"), expectedVersion }, { QStringLiteral("storeId"), m_currentStoreId } };
    send(QStringLiteral("note"), id, [this, &id, &body] { return m_repository->appendNote(id, body); });
}

// When the returned task has the status "deleted", handleTaskReply treats the completion as a
// deletion rather than an update.
void ReminderController::completeTask(
    const QString& taskId, const QString& password, bool deleteTask, qlonglong expectedVersion)
{
    clearMessages();
    if (!ensureWritable())
        return;
    const QString id = taskId.trimmed();
    if (const QString problem = confirmedChangeProblem(id, expectedVersion, password); !problem.isEmpty()) {
        setErrorMessage(problem);
        return;
    }
    const QJsonObject body { { QStringLiteral("password"), password }, { QStringLiteral("deleteTask"), deleteTask },
        { QStringLiteral("expectedVersion"), expectedVersion } };
    send(QStringLiteral("complete"), id, [this, &id, &body] { return m_repository->completeTask(id, body); });
}

// The task id is also the request key, because handleTaskReply does not read the data of a delete
// reply and removes the task by that key.
void ReminderController::deleteTask(const QString& taskId, const QString& password, qlonglong expectedVersion)
{
    clearMessages();
    if (!ensureWritable())
        return;
    const QString id = taskId.trimmed();
    if (const QString problem = confirmedChangeProblem(id, expectedVersion, password); !problem.isEmpty()) {
        setErrorMessage(problem);
        return;
    }
    const QJsonObject body { { QStringLiteral("password"), password },
        { QStringLiteral("expectedVersion"), expectedVersion } };
    send(QStringLiteral("delete"), id, [this, &id, &body] { return m_repository->deleteTask(id, body); });
}

void ReminderController::loadOrderTasks(const QString& orderId)
{
    clearMessages();
    const QString order = orderId.trimmed();
    if (!isSafePathId(order, 80)) {
        setErrorMessage(badOrderId);
        return;
    }
    // Cached tasks appear before the login and session checks, so they show even when no request
    // can be sent, and the tasks of the order shown before vanish at once.
    m_orderTasks = cache() ? cache()->tasksForSourceOrder(order) : QJsonArray();
    emit orderTasksChanged();
    if (!m_loggedIn) {
        setErrorMessage(QStringLiteral("请先登录后查看提醒任务"));
        return;
    }
    if (m_sessionReady) {
        send(QStringLiteral("order-tasks"), order, [this, &order] { return m_repository->fetchOrderTasks(order); });
        return;
    }
    // Logged in but without a session: the cached tasks stay on show, and the order's request is
    // neither sent nor queued here.
    initializeSession();
    setErrorMessage(sessionStarting);
}

void ReminderController::loadTask(const QString& taskId)
{
    clearMessages();
    const QString id = taskId.trimmed();
    if (!isSafePathId(id, 100)) {
        setErrorMessage(badTaskId);
        return;
    }
    if (!m_sessionReady) {
        setErrorMessage(sessionStarting);
        return;
    }
    // Replaces the former task right away, with an empty object when there is no cache, so that
    // another task does not stay on show while the request runs.
    m_currentTask = cache() ? cache()->loadTask(id) : QJsonObject();
    emit currentTaskChanged();
    send(QStringLiteral("detail"), id, [this, &id] { return m_repository->fetchTask(id); });
}

void ReminderController::loadTasks(const QString& storeId, const QString& status, const QString& keyword)
{
    loadTasks(storeId, status, keyword, 1);
}

// Checks the filters before anything is sent or shown, so a refused call leaves the present list
// alone. The status is trimmed and lower-cased first, so " Active " is accepted.
void ReminderController::loadTasks(const QString& storeId, const QString& status, const QString& keyword, int page)
{
    clearMessages();
    const QString store = storeId.trimmed();
    const QString word = keyword.trimmed();
    const QString state = status.trimmed().toLower();
    if (state != QLatin1String("active") && state != QLatin1String("completed")) {
        setErrorMessage(QStringLiteral("任务状态筛选不正确"));
        return;
    }
    if (word.size() > 50) {
        setErrorMessage(QStringLiteral("关键词最多50个字"));
        return;
    }
    // The store is compared with the account's stores only once the session is ready; an empty
    // store and "shared" skip the comparison.
    if (m_sessionReady && !store.isEmpty() && store != QLatin1String("shared") && !isStoreAllowed(store)) {
        setErrorMessage(QStringLiteral("当前门店不在登录账号的可用门店范围内"));
        return;
    }
    if (m_sessionReady) {
        const int pageNumber = page < 2 ? 1 : page;
        // For store "12", status "active", no keyword and page 2, splitting the key gives "12",
        // "active", "" and "2"; the empty part is kept, so the positions hold.
        const QString key = store + listKeySeparator + state + listKeySeparator + word + listKeySeparator
            + QString::number(pageNumber);
        send(QStringLiteral("list"), key,
            [&] { return m_repository->fetchTaskPage(store, state, word, pageNumber, 50); });
        return;
    }
    showCachedList(store, state, word);
    setErrorMessage(QStringLiteral("提醒服务正在初始化，当前显示本机缓存"));
}

// Stands in for a page from the service, both before the session is ready and after a failed list
// request. The number of cached rows found serves as the total.
void ReminderController::showCachedList(const QString& storeId, const QString& status, const QString& keyword)
{
    const QJsonArray tasks = cache() ? cache()->listTasks(storeId, status, keyword, 100) : QJsonArray();
    setTaskList(tasks, true, 1, 50, int(tasks.size()));
}

// Sets the list fields before the one signal, so listeners do not see new rows with old paging. A
// negative total means unknown: with 7 rows and a total of -1, the total becomes 7.
void ReminderController::setTaskList(const QJsonArray& items, bool offline, int page, int pageSize, int total)
{
    m_taskList = items;
    m_listOffline = offline;
    m_taskListPage = qMax(1, page);
    m_taskListPageSize = qMax(1, pageSize);
    m_taskListTotal = total < 0 ? int(items.size()) : total;
    emit taskListChanged();
}

// Applies a reply by the operation and key given to send. The key is the order number for create
// and order-tasks, the task id for detail, note, complete and delete, and the joined filters for
// list.
void ReminderController::handleTaskReply(const PendingRequest& request, bool success, const QString& errorCode,
    const QString& message, const QJsonValue& data)
{
    const QString& operation = request.operation;
    const QString& key = request.key;
    // A late answer to a task or list the user has since left must not replace what is shown now,
    // nor hand its task id and version to the next note or completion.
    if ((operation == QLatin1String("detail") && request.requestId != m_latestDetailRequest)
        || (operation == QLatin1String("list") && request.requestId != m_latestListRequest))
        return;

    if (!success) {
        setErrorMessage(message.isEmpty() ? QStringLiteral("提醒任务操作失败") : message);
        if (operation == QLatin1String("list")) {
            // A missing part reads as an empty string through value(). The fourth part, the page
            // number, is left out because cached rows are shown as page 1.
            const QStringList parts = key.split(listKeySeparator);
            showCachedList(parts.value(0), parts.value(1), parts.value(2));
        } else if (operation == QLatin1String("order-tasks")) {
            m_orderTasks = cache() ? cache()->tasksForSourceOrder(key) : QJsonArray();
            emit orderTasksChanged();
        }
        if (errorCode == QLatin1String("ACTIVE_TASK_ALREADY_EXISTS") && !key.isEmpty())
            loadOrderTasks(key);
        // The session is dropped first; the retry timer then starts only if the user is still
        // logged in.
        if (errorCode == QLatin1String("AUTH_REQUIRED")) {
            resetSession(true, true);
            if (m_loggedIn)
                m_sessionRetryTimer.start(m_timing.sessionRetryMs);
        }
        return;
    }

    if (operation == QLatin1String("order-tasks")) {
        const QJsonArray tasks = data.toArray();
        // Saved so that a later loadOrderTasks can show them before the service answers. Elements
        // that are not objects are not saved but stay in the shown array.
        for (const QJsonValue& task : tasks) {
            if (task.isObject() && cache())
                cache()->saveTask(task.toObject());
        }
        m_orderTasks = tasks;
        emit orderTasksChanged();
    } else if (operation == QLatin1String("list")) {
        // Unlike the order-tasks and detail replies, list rows are not written to the cache here.
        const QJsonObject page = data.toObject();
        const ReminderTaskPageInfo info = readReminderTaskPageInfo(page);
        setTaskList(
            page.value(QLatin1String("items")).toArray(), false, int(info.page), int(info.pageSize), int(info.total));
    } else if (operation == QLatin1String("detail")) {
        // Without an object in the reply, the task that loadTask took from the cache stays in
        // place.
        if (!data.isObject())
            return;
        m_currentTask = data.toObject();
        emit currentTaskChanged();
        if (cache())
            cache()->saveTask(m_currentTask);
    } else if (operation == QLatin1String("create") || operation == QLatin1String("note")
        || operation == QLatin1String("complete")) {
        if (!data.isObject())
            return;
        const QJsonObject task = data.toObject();
        const QString taskId = reminderIdText(task.value(QLatin1String("id")));
        m_currentTask = task;
        emit currentTaskChanged();
        if (reminderIdText(task.value(QLatin1String("status"))) == QLatin1String("deleted")) {
            if (cache())
                cache()->removeTask(key);
            removeAlertTask(key);
            emit taskDeleted(key);
        } else {
            if (cache())
                cache()->saveTask(task);
            // A note refreshes the task's alert and a completion withdraws it; a create leaves the
            // alerts alone.
            if (operation == QLatin1String("note"))
                refreshAlertTask(task);
            else if (operation == QLatin1String("complete"))
                removeAlertTask(taskId);
            if (operation == QLatin1String("create")) {
                setStatusMessage(QStringLiteral("保存成功，下次该客户到店付款系统会弹出来，请留意。"));
                emit taskSaved(taskId);
            } else if (operation == QLatin1String("note")) {
                setStatusMessage(QStringLiteral("补充内容已保存"));
                emit taskUpdated(taskId);
            } else {
                setStatusMessage(QStringLiteral("提醒任务已处理完成"));
                emit taskUpdated(taskId);
            }
        }
        if (m_featureEnabled)
            syncNow(false);
    } else if (operation == QLatin1String("delete")) {
        if (cache())
            cache()->removeTask(key);
        removeAlertTask(key);
        setStatusMessage(QStringLiteral("提醒任务已删除"));
        emit taskDeleted(key);
        if (m_featureEnabled)
            syncNow(false);
    }
}
