// Reminder matching: a payment notice to alertRequested on the reminder controller with 5,000
// cached tasks, beside the floor of a bare identity SELECT on the same file through its own
// QSqlQuery connection (no token derivation, no decryption, no bookkeeping). Then the longest
// GUI-thread stall of recordHandledPayment while a sync run writes 10,000 tasks on a pool thread (it
// reads then and defers its write until the run is done), beside the floor of the same two reads
// made bare on the cache's file while the same run writes.
#include "BenchTable.h"
#include "FakeDataProtection.h"
#include "FakeReminderService.h"

#include "reminders/PaymentIdentityExtractor.h"
#include "reminders/ReminderCache.h"
#include "reminders/ReminderController.h"
#include "reminders/ReminderRepository.h"
#include "settings/TokenStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The session, the cached tasks and the floor's lookups all use this key. If one of them used
// another, the tokens would differ and no notice would find its task.
const QByteArray identityKey = QByteArray::fromHex("8f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff");

void check(bool ok, const char* what)
{
    if (!ok)
        qFatal("reminder match bench: %s", what);
}

// The same function names the payer in a task's token and in a notice, which is what ties notice
// and task together. Index 42 gives oBenchPayer_000042_abcdefgh.
QString payer(int index)
{
    return u"oBenchPayer_%1_abcdefgh"_s.arg(index, 6, 10, QLatin1Char('0'));
}

// The prefix changes only the id: t-000001 and w-000001 are two tasks with the same payer token
// and source order. The floor expects exactly one match per token, so tasks with another prefix
// may be written only after the matching part.
QJsonObject task(int index, const QString& prefix = u"t"_s)
{
    const QString id = u"%1-%2"_s.arg(prefix).arg(index, 6, 10, QLatin1Char('0'));
    return QJsonObject {
        { u"id"_s, id }, { u"title"_s, u"常客提醒 %1"_s.arg(index) },
        { u"content"_s, u"顾客上次要求少冰少糖，结账时记得提醒加一份吸管 #%1"_s.arg(index) },
        { u"status"_s, u"active"_s }, { u"scope"_s, u"store"_s },
        { u"createdStore"_s, QJsonObject { { u"id"_s, u"s1"_s } } },
        { u"sourceOrderId"_s, u"2026121200%1"_s.arg(index, 6, 10, QLatin1Char('0')) }, { u"version"_s, 1 },
        { u"revision"_s, index },
        { u"identityTokens"_s,
            QJsonArray { QJsonObject { { u"kind"_s, u"wechat_openid"_s },
                { u"token"_s, FakeReminderService::identityToken(identityKey, u"wechat_openid"_s, payer(index)) } } } }
    };
}

double msSince(double start)
{
    return (bench::nowSeconds() - start) * 1000.0;
}

using bench::percentile;

// Runs the event loop by hand until the condition holds. The condition is tested before the time
// limit, so one that already holds succeeds at once. The limit is approximate, since it is looked
// at only between rounds of event handling.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    const double start = bench::nowSeconds();
    while (!done()) {
        if (msSince(start) > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The floor: the identity lookup as one prepared SELECT on the cache's own file.
class BareLookup {
public:
    // The statement is compiled here, so find() times only binding, running and stepping.
    // Compiling needs the cache's tables, so the cache must have created them in the file by now.
    BareLookup(const QString& path, const QString& partitionKey)
        : m_name(QUuid::createUuid().toString())
        , m_partitionKey(partitionKey)
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        database.setDatabaseName(path);
        check(database.open(), "floor open");
        // This setting belongs to the connection, not to the file, so each bare connection sets
        // its own. A lock held by another connection is then waited for, up to five seconds,
        // before the statement fails.
        QSqlQuery pragma(database);
        check(pragma.exec(u"PRAGMA busy_timeout=5000"_s), "floor pragma");
        m_query = std::make_unique<QSqlQuery>(database);
        m_query->setForwardOnly(true);
        check(m_query->prepare(u"SELECT t.id FROM local_task_identities i JOIN local_tasks t ON "
                               "t.partition_key=i.partition_key AND t.id=i.task_id WHERE i.partition_key=? AND "
                               "i.identity_kind=? AND i.match_token=? AND t.status='active'"_s),
            "floor prepare");
    }
    ~BareLookup()
    {
        // The query has to go before its connection is removed. Left to the member's own
        // destructor it would go too late, as that runs after this body.
        m_query.reset();
        QSqlDatabase::removeDatabase(m_name);
    }

    // Counts the active tasks that carry the token. finish() ends the read, so that no read stays
    // open on the cache's file between two lookups.
    int find(const QString& token)
    {
        m_query->bindValue(0, m_partitionKey);
        m_query->bindValue(1, u"wechat_openid"_s);
        m_query->bindValue(2, token);
        check(m_query->exec(), "floor select");
        int rows = 0;
        while (m_query->next())
            ++rows;
        m_query->finish();
        return rows;
    }

private:
    QString m_name;
    QString m_partitionKey;
    std::unique_ptr<QSqlQuery> m_query;
};

// The floor of recording a handled payment while a sync run holds the file: what
// recordHandledPayment does on the GUI thread then (whether the payment was handled before, and its
// alert receipts, read; the write itself waits until the run is done), made bare on the cache's own
// file through a connection of its own. A durable write would be no floor for it: the station does
// not write then.
class BareHandledRead {
public:
    // Has a connection name of its own, so it can live beside BareLookup on the same file and
    // thread.
    BareHandledRead(const QString& path, const QString& partitionKey)
        : m_name(QUuid::createUuid().toString())
        , m_partitionKey(partitionKey)
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        database.setDatabaseName(path);
        check(database.open(), "bare read open");
        QSqlQuery pragma(database);
        check(pragma.exec(u"PRAGMA busy_timeout=5000"_s), "bare read pragma");
        // Both statements are kept for the life of the object. Compiling them on each call would
        // add to the longest call, which is the figure taken from this class.
        m_handled = std::make_unique<QSqlQuery>(database);
        m_handled->setForwardOnly(true);
        check(
            m_handled->prepare(u"SELECT 1 FROM local_handled_payments WHERE partition_key=? AND payment_order_id=?"_s),
            "bare read prepare handled");
        m_receipts = std::make_unique<QSqlQuery>(database);
        m_receipts->setForwardOnly(true);
        check(m_receipts->prepare(
                  u"SELECT task_id FROM local_alert_receipts WHERE partition_key=? AND payment_order_id=?"_s),
            "bare read prepare receipts");
    }
    ~BareHandledRead()
    {
        m_handled.reset();
        m_receipts.reset();
        QSqlDatabase::removeDatabase(m_name);
    }

    // Makes the two reads one after the other and drops the rows. It writes nothing, so calling it
    // leaves no trace for later calls.
    void read(const QString& orderId)
    {
        for (QSqlQuery* query : { m_handled.get(), m_receipts.get() }) {
            query->bindValue(0, m_partitionKey);
            query->bindValue(1, orderId);
            check(query->exec(), "bare read");
            // Steps to the end of the result, since rows are produced only as they are asked for.
            while (query->next()) { }
            query->finish();
        }
    }

private:
    QString m_name;
    QString m_partitionKey;
    std::unique_ptr<QSqlQuery> m_handled;
    std::unique_ptr<QSqlQuery> m_receipts;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"cashier.*.info=false\ncashier.*.warning=false"_s);
    const bench::Options options = bench::parseOptions(argc, argv);
    QTemporaryDir dir;
    check(dir.isValid(), "temporary folder");

    const int cached = options.quick ? 500 : 5000;
    const int notices = options.quick ? 100 : 1000;
    // Locals are destroyed in reverse order, so the controller goes before the cache, repository,
    // tokens and service that were handed to it or that it talks to. Keep these declarations in
    // this order.
    FakeReminderService service;
    check(service.start(), "reminder service");
    service.backend().setRecording(false);
    service.serveState();
    // The session offers one store, s1, which is also the createdStore of the tasks. Session and
    // sync page are set before setSessionActive, so they are ready when the controller asks for
    // them.
    service.setSession(
        FakeReminderService::sessionContext(identityKey, QJsonArray { FakeReminderService::store(u"s1"_s) }));
    QJsonArray upserts;
    for (int i = 0; i < cached; ++i)
        upserts.append(task(i));
    service.setSyncPage(QString(), FakeReminderService::syncPage(upserts, u"c1"_s, false));

    const QString path = dir.filePath(u"reminders.sqlite3"_s);
    TokenStore tokens(nullptr);
    tokens.setTokens(u"bench"_s, u"bench"_s);
    ReminderCache cache(path, std::make_shared<FakeDataProtection>());
    ReminderRepository repository(&tokens, QUrl(u"http://127.0.0.1:9/api/"_s), service.baseUrl());
    ReminderController controller(&repository, &cache);
    controller.setFeatureOptions(true, false);
    controller.setSessionActive(true);
    // Also waits for the sync to end, because the notices below need all the cached tasks. Events
    // have to be handled meanwhile, or the replies would never be delivered.
    check(waitFor([&] { return controller.sessionReady() && !controller.syncing(); }, 60000), "session and sync");
    check(controller.currentStoreId() == u"s1"_s, "the only store");

    int alerts = 0;
    QObject::connect(&controller, &ReminderController::alertRequested, [&alerts] { ++alerts; });
    // Made once the session is ready, so that the key passed is that of the partition the sync
    // filled.
    BareLookup floorLookup(path, cache.partitionKey());
    bench::Figure ours { u"handlePaymentReceived → alertRequested"_s, u"ms"_s, {}, false };
    bench::Figure floor { u"bare identity SELECT"_s, u"ms"_s, {}, false };
    // The two take turns notice by notice, so that a load change weighs on both alike.
    for (int n = 0; n < notices; ++n) {
        // Spreads the notices over the cache without repeating a payer. 7919 shares no factor with
        // 5,000 or 500, and there are fewer notices than tasks: with 5,000 cached, n = 1, 2, 3
        // gives 2919, 838, 3757.
        const int index = (n * 7919) % cached;
        const QJsonObject notice { { u"PayType"_s, u"WECHAT"_s }, { u"openid"_s, payer(index) },
            { u"amount"_s, 12.5 } };
        // No events are handled between this line and the check, so the alert has to be raised
        // inside the call itself. That is why timing the call covers the whole way from notice to
        // alert.
        const int before = alerts;
        double start = bench::nowSeconds();
        // Each notice has its own order id, so none of them repeats an earlier payment.
        controller.handlePaymentReceived(QString::number(900000 + n), notice);
        ours.samples.append(msSince(start));
        check(alerts == before + 1, "every notice raises its alert");
        // Derived before the clock is restarted, which keeps the token's cost out of the floor.
        const QString token = FakeReminderService::identityToken(identityKey, u"wechat_openid"_s, payer(index));
        start = bench::nowSeconds();
        check(floorLookup.find(token) == 1, "the floor finds the task");
        floor.samples.append(msSince(start));
    }
    bench::printTable(
        u"Reminder match: %1 notices against %2 cached tasks (each notice one payer, one task)"_s.arg(notices).arg(
            cached),
        ours, floor, u"p99 < 20 ms"_s);
    bench::printNote(u"notice → alertRequested: p50 %1 ms, p99 %2 ms; bare SELECT: p50 %3 ms, p99 %4 ms"_s
                         .arg(percentile(ours.samples, 0.5), 0, 'f', 3)
                         .arg(percentile(ours.samples, 0.99), 0, 'f', 3)
                         .arg(percentile(floor.samples, 0.5), 0, 'f', 3)
                         .arg(percentile(floor.samples, 0.99), 0, 'f', 3));

    // The GUI thread's longest wait while a run's 10,000 tasks are written on a pool thread.
    const int written = options.quick ? 1000 : 10000;
    // These tasks reuse the payer tokens of the cached ones, so they must not reach the file
    // before the matching part above is over.
    QJsonArray bigUpserts;
    for (int i = 0; i < written; ++i)
        bigUpserts.append(task(i, u"w"_s));
    // Each sample is the longest single call of a run, not a mean: one slow call freezes the
    // window however quick the others are.
    bench::Figure stall { u"recordHandledPayment, longest call"_s, u"ms"_s, {}, false };
    bench::Figure floorStall { u"bare handled reads, longest call"_s, u"ms"_s, {}, false };
    BareHandledRead floorRead(path, cache.partitionKey());
    // Never reset, so stall-1, stall-2 and so on stay unique over both sides and all runs, and no
    // call meets an order that was recorded before.
    int order = 0;
    for (int run = 0; run < options.repetitions; ++run) {
        // Each side is measured against a background write of its own. The cursor tells the writes
        // apart: run 2 gives w20 for the station and w21 for the bare reads.
        for (const bool bare : { false, true }) {
            const QJsonObject page { { u"taskUpserts"_s, bigUpserts }, { u"deletedTaskIds"_s, QJsonArray() },
                { u"nextCursor"_s, u"w%1%2"_s.arg(run).arg(bare) } };
            QFuture<ReminderSyncWriteResult> future = cache.applySyncAsync(page, false);
            double longest = 0;
            int calls = 0;
            // The second condition guarantees one timed call even if the write is finished before
            // the loop is first tested; otherwise the sample would be 0.
            while (!future.isFinished() || calls == 0) {
                const QString orderId = u"stall-%1"_s.arg(++order);
                const double start = bench::nowSeconds();
                if (bare) {
                    floorRead.read(orderId);
                } else {
                    // Both are filled by the call and not read here; only its success is checked.
                    QStringList fresh;
                    bool already = false;
                    check(cache.recordHandledPayment(orderId, { u"t-000001"_s }, &fresh, &already),
                        "recordHandledPayment");
                }
                longest = std::max(longest, msSince(start));
                ++calls;
                // Lets this thread's queued events run between calls, as a GUI loop would. It
                // comes after the time is taken, so what they cost does not count as part of the
                // call.
                QCoreApplication::processEvents();
            }
            // The future has finished by now, so result() does not wait. A failed write ends the
            // bench, since the calls would then have been timed against no real load.
            if (!future.result().ok)
                qFatal("reminder match bench: the background write: %s", qPrintable(future.result().error));
            (bare ? floorStall : stall).samples.append(longest);
        }
    }
    bench::printTable(
        u"Reminder match: longest GUI-thread call recording a handled payment while %1 tasks are written in the "
        "background"_s.arg(written),
        stall, floorStall, u"under 20 ms"_s);
    // Both figures gain one sample per run in the same order, so samples at the same position
    // belong to the same run and can be compared as a pair.
    bench::printNote(u"longest call per run (min, median, max): station %1, %2, %3 ms; bare reads %4, %5, %6 ms; "
                     "station over floor by run: %7"_s.arg(stall.min(), 0, 'f', 2)
                         .arg(stall.median(), 0, 'f', 2)
                         .arg(stall.max(), 0, 'f', 2)
                         .arg(floorStall.min(), 0, 'f', 2)
                         .arg(floorStall.median(), 0, 'f', 2)
                         .arg(floorStall.max(), 0, 'f', 2)
                         .arg(bench::ratioSpread(stall, floorStall)));
    return 0;
}
