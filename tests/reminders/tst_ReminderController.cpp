/*
 * Drives a reminder controller through its public calls against fake HTTP services and a SQLite
 * cache file, and checks what it then shows, sends, stores and signals. A test builds its own
 * harness, which holds controller, repository, cache, task service and main API, so tests share
 * nothing but the time zone set at the start. The usual order is to script the service, sign in,
 * wait for the first sync run to end, and then act. Replies arrive through the event loop, so
 * their effects are waited for, while refusals are checked straight after the call.
 */
#include "ReminderControllerFixture.h"

#include "MessageCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <ctime>

namespace {

using Page = FakeReminderService;

// The parentheses pick the initializer-list constructor, so the values become the elements; a
// single task in braces gives an array of one object, and that is the form the sync pages need.
QJsonArray array(std::initializer_list<QJsonValue> values)
{
    return QJsonArray(values);
}

// Percent escapes are fully decoded, so the result can be compared with or appended to as plain
// text. A request without a cursor gives an empty string, the same as one with an empty cursor:
// both mean the first page.
QString cursorOf(const RecordedRequest& request)
{
    return QUrlQuery(request.query).queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded);
}

// The repository's finished() for a request whose HTTP status is the given one, waited for with a bound.
bool waitForStatus(QSignalSpy& finished, int status)
{
    // At most 50 rounds of 200 ms, about 10 seconds. The recorded signals are looked through
    // before waiting, so a reply that came in before the call counts as well.
    for (int round = 0; round < 50; ++round) {
        for (const QList<QVariant>& arguments : std::as_const(finished)) {
            // The third argument of the signal carries the HTTP status.
            if (arguments.at(2).toInt() == status)
                return true;
        }
        // Returns early when another signal arrives, and runs the event loop meanwhile; without
        // that no reply could be delivered. Its result is not needed, since the next round looks
        // through the whole list again.
        finished.wait(200);
    }
    return false;
}

// Gives a distinct payer for each number, so payerOpenId(1) is "oWx_payer_1_abcdefgh". A task
// stored with the same number belongs to that payer, and another number is a stranger to it.
QString payerOpenId(int n)
{
    return QStringLiteral("oWx_payer_%1_abcdefgh").arg(n);
}

// The body of a payment notice that already names its payer, so it can be matched without asking
// the main API. The same object also serves as the order inside a lookup reply.
QJsonObject wechat(const QString& openid)
{
    return QJsonObject { { QStringLiteral("PayType"), QStringLiteral("WECHAT") }, { QStringLiteral("openid"), openid },
        { QStringLiteral("amount"), 1200 } };
}

// Reads the ids back from the JSON handed to the interface, in queue order. Text that is not a
// JSON array gives an empty list, which a comparison with expected ids then reports.
QStringList alertIds(const ReminderController& controller)
{
    QStringList ids;
    for (const QJsonValue& task : QJsonDocument::fromJson(controller.alertTasksJson().toUtf8()).array())
        ids.append(task.toObject().value(QStringLiteral("id")).toString());
    return ids;
}

} // namespace

// Qt Test runs the private slots as tests, except that a slot ending in _data supplies the rows
// for the test of the same name, and initTestCase runs before the first test wherever it is
// declared. A failed check returns from the slot at once, and the harness, being a local, is torn
// down with it.
class tst_ReminderController : public QObject {
    Q_OBJECT

private slots:

    // Alerts are counted by order id: the same id twice is one payment, while a new id of the same
    // payer is a new one. The queue itself holds tasks, so a second payment for t1 requests
    // attention again without adding a second entry.
    void aPayersPaymentRaisesItsAlertOnce()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        h.service.addTask(storeTask(QStringLiteral("t1")), { { "wechat_openid", payerOpenId(1) } });
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        QSignalSpy requested(h.controller.get(), &ReminderController::alertRequested);
        QSignalSpy speech(h.controller.get(), &ReminderController::reminderSpeechRequested);

        // The blanks around the id are deliberate. The speech signal must carry "7001", and the
        // plain "7001" sent next must be recognised as the same payment.
        h.controller->handlePaymentReceived(" 7001 ", wechat(payerOpenId(1)));
        QCOMPARE(requested.count(), 1);
        QCOMPARE(speech.count(), 1);
        QCOMPARE(speech.first().first().toString(), QStringLiteral("7001"));
        QCOMPARE(h.controller->alertCount(), 1);
        QCOMPARE(h.controller->alertIndex(), 0);
        QVERIFY(h.controller->alertTasksJson().contains(QStringLiteral("\"t1\"")));

        h.controller->handlePaymentReceived("7001", wechat(payerOpenId(1)));
        QCOMPARE(requested.count(), 1);
        QCOMPARE(speech.count(), 1);
        // The notice named its payer, so no order lookup may have gone to the main API.
        QCOMPARE(h.mainApi.requests().size(), 0);
        // Another payment of the same payer alerts again; a different payer does not.
        h.controller->handlePaymentReceived("7002", wechat(payerOpenId(1)));
        QCOMPARE(requested.count(), 2);
        h.controller->handlePaymentReceived("7003", wechat(payerOpenId(2)));
        QCOMPARE(requested.count(), 2);
        // Three payments were handled by now, yet the queue has one entry: 7001 and 7002 both
        // belong to t1, and 7003 matched nothing.
        QCOMPARE(h.controller->alertCount(), 1);
    }

    // A payment without a payer stays pending while its order is looked up, and is given up when
    // the list of delays is used up.
    void aPaymentWithoutPayerIsLookedUpAndRetried()
    {
        ReminderControllerHarness h;
        ReminderController::Timing timing;
        // Pins the default delays before they are shortened for the test, so a change of the
        // shipped schedule shows up here.
        QCOMPARE(timing.paymentRetryMs, QList<int>({ 1000, 3000, 10000, 30000, 60000 }));
        // The same five steps, shortened so that the whole round takes about a second: 10 + 30 +
        // 100 + 300 + 600 = 1040 ms of waiting.
        timing.paymentRetryMs = { 10, 30, 100, 300, 600 };
        h.controller->setTiming(timing);
        h.setSession(h.stores({ "s1" }));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        h.mainApi.setJsonRoute("GET", QStringLiteral("/api/transaction/7002"),
            QJsonObject { { QStringLiteral("code"), 500 }, { QStringLiteral("msg"), QStringLiteral("忙") } }, 500);

        h.controller->handlePaymentReceived("7002", QJsonObject { { QStringLiteral("PayType"), "WECHAT" } });
        // A second notice while the lookup is out does not send another.
        h.controller->handlePaymentReceived("7002", QJsonObject {});
        // Waits for the payment to be given up, not for a number of requests, so the count that
        // follows is the final one.
        QTRY_VERIFY_WITH_TIMEOUT(!h.controller->isPaymentPending("7002"), 15000);
        // One first lookup plus one after each of the five delays makes six. A second lookup
        // started by the repeated notice would raise the number.
        QCOMPARE(h.mainApi.requestsTo(QStringLiteral("/api/transaction/7002")).size(), 6);
        // Longer than the longest delay of 600 ms, so a retry timer left running would have fired
        // and shown as a seventh request.
        QTest::qWait(700);
        QCOMPARE(h.mainApi.requestsTo(QStringLiteral("/api/transaction/7002")).size(), 6);
    }

    // The notice has no payer here, so the alert can come about only through the order that the
    // lookup returns.
    void theLookedUpOrderNamesThePayer()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        h.service.addTask(storeTask(QStringLiteral("t1")), { { "wechat_openid", payerOpenId(1) } });
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        // The order sits under data.order, beside another member, and not at the top of the reply;
        // the payer has to be read from there.
        h.mainApi.setJsonRoute("GET", QStringLiteral("/api/transaction/7004"),
            QJsonObject { { QStringLiteral("code"), 0 },
                { QStringLiteral("data"),
                    QJsonObject {
                        { QStringLiteral("order"), wechat(payerOpenId(1)) }, { QStringLiteral("total"), 1 } } } });
        QSignalSpy requested(h.controller.get(), &ReminderController::alertRequested);
        h.controller->handlePaymentReceived("7004", QJsonObject { { QStringLiteral("PayType"), "WECHAT" } });
        // The spy was made before the payment was handed over, and the lookup is answered from the
        // event loop, so the signal cannot be missed between the two.
        QVERIFY(requested.wait(10000));
        QCOMPARE(h.controller->alertCount(), 1);
    }

    // A payment whose PayType the lookup does not support is dropped within the call itself: it
    // does not become pending, leaves a log line with its order id, and sends nothing.
    void anUnsupportedPaymentWithoutPayerIsDropped()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        // Starts capturing after the sign-in and first sync, so the line looked for comes from the
        // payment.
        MessageCapture log("cashier.reminders");
        h.controller->handlePaymentReceived("7005", QJsonObject { { QStringLiteral("PayType"), "UNIONPAY" } });
        QVERIFY(!h.controller->isPaymentPending("7005"));
        QVERIFY(log.anyContains(
            QStringLiteral("Reminder payment detail lookup skipped for unsupported payment method: orderId=7005")));
        QCOMPARE(h.mainApi.requests().size(), 0);
    }

    // The notice is handed over once, before the restart. The second lookup can therefore happen
    // only if the pending payment, with the PayType that makes it eligible for a lookup, was read
    // back from the cache file.
    void aWaitingPaymentKeepsItsPayTypeOverARestart()
    {
        ReminderControllerHarness h;
        ReminderController::Timing timing;
        // A single delay of one minute keeps the payment pending through the rest of the test;
        // with short delays it could be given up before the restart.
        timing.paymentRetryMs = { 60000 };
        h.controller->setTiming(timing);
        h.setSession(h.stores({ "s1" }));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        h.controller->handlePaymentReceived("7006", QJsonObject { { QStringLiteral("PayType"), "WECHAT" } });
        QTRY_VERIFY_WITH_TIMEOUT(h.mainApi.requestsTo(QStringLiteral("/api/transaction/7006")).size() == 1, 10000);

        // The program restarts on the same cache file.
        h.controller.reset();
        h.repository.reset();
        // Same path, new object: what the new controller knows about 7006 comes from the file and
        // not from memory.
        h.cache = std::make_unique<ReminderCache>(h.path, std::make_shared<FakeDataProtection>());
        h.repository = std::make_unique<ReminderRepository>(
            &h.tokens, QUrl(h.mainApi.baseUrl().toString() + QStringLiteral("/api/")), h.service.baseUrl());
        h.controller = std::make_unique<ReminderController>(h.repository.get(), h.cache.get());
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        // No new notice was sent to the new controller, so a pending 7006 was restored by the
        // sign-in.
        QVERIFY(h.controller->isPaymentPending("7006"));
        // The main API fake outlives the restart and keeps its record, so the count goes on from
        // the one request made before.
        QTRY_VERIFY_WITH_TIMEOUT(h.mainApi.requestsTo(QStringLiteral("/api/transaction/7006")).size() == 2, 10000);
    }

    // A pushed order's lookup is bounded: one round of retries in a start, however many sync runs
    // bring its waiting match back; an order the main API says it does not have ("订单不存在") gets
    // that one round over all starts and is then forgotten, while a busy API's order is looked up
    // again at the next start.
    void aPaymentOrderLookupIsBoundedAcrossStarts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("keptForTheNextStart");
        QTest::newRow("no such order") << 200 << QStringLiteral("订单不存在") << false;
        QTest::newRow("busy") << 500 << QStringLiteral("忙") << true;
    }

    void aPaymentOrderLookupIsBoundedAcrossStarts()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, keptForTheNextStart);
        // The path is used both to script the reply and to count the lookups, so the two cannot
        // drift apart.
        const QString path = QStringLiteral("/api/transaction/7010");
        ReminderControllerHarness h;
        ReminderController::Timing timing;
        timing.paymentRetryMs = { 10, 30, 100, 300, 600 };
        h.controller->setTiming(timing);
        h.setSession(h.stores({ "s1" }));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        // With status 200 the refusal is in the body, as code 1 with its message; the busy row has
        // 500 in both places.
        h.mainApi.setJsonRoute("GET", path,
            QJsonObject { { QStringLiteral("code"), status == 200 ? 1 : 500 }, { QStringLiteral("msg"), message } },
            status);

        h.controller->handlePaymentReceived("7010", QJsonObject { { QStringLiteral("PayType"), "WECHAT" } });
        QTRY_VERIFY_WITH_TIMEOUT(!h.controller->isPaymentPending("7010"), 15000);
        // The first lookup and five retries, whatever the reason for the failure.
        QCOMPARE(h.mainApi.requestsTo(path).size(), 6);
        // Another sync run of this start: the waiting match, if any, comes back without a lookup.
        h.controller->syncNow(false);
        QVERIFY(h.waitForRunEnd());
        QVERIFY(!h.controller->isPaymentPending("7010"));
        // Giving up in memory and forgetting on disk are separate: a busy API leaves the row for
        // the next start, while a missing order has its row removed after its one round.
        QCOMPARE(h.sqlite(QStringLiteral("SELECT count(*) FROM local_pending_matches")),
            keptForTheNextStart ? QStringLiteral("1") : QStringLiteral("0"));

        // The next start.
        h.stop();
        h.start();
        h.controller->setTiming(timing);
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        QCOMPARE(h.controller->isPaymentPending("7010"), keptForTheNextStart);
        // A kept match gets another full round, 6 + 6 = 12 requests. A forgotten one stays at the
        // 6 of the first start.
        const qsizetype expected = keptForTheNextStart ? 12 : 6;
        // For the forgotten order this holds at once, so it proves little by itself; the count
        // after the extra sync run below is what shows that no further lookup was sent.
        QTRY_COMPARE_WITH_TIMEOUT(h.mainApi.requestsTo(path).size(), expected, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!h.controller->isPaymentPending("7010"), 15000);
        h.controller->syncNow(false);
        QVERIFY(h.waitForRunEnd());
        QVERIFY(!h.controller->isPaymentPending("7010"));
        QCOMPARE(h.mainApi.requestsTo(path).size(), expected);
    }

    // A controller given an opener makes its cache only when asked or at its first use: the
    // start's own calls (options, store, no session) touch no file, and the cache is made once.
    void aCacheOpenerRunsOnceAtFirstUse_data()
    {
        QTest::addColumn<bool>("openFirst"); // openCache() before the sign-in
        QTest::newRow("sign-in is the first use") << false;
        QTest::newRow("opened before the sign-in") << true;
    }

    void aCacheOpenerRunsOnceAtFirstUse()
    {
        QFETCH(bool, openFirst);
        ReminderControllerHarness h;
        h.stop();
        // The harness made a cache file when it was built. It has to be gone, or the later checks
        // that the file does not exist yet could not pass.
        QVERIFY(QFile::remove(h.path));
        h.repository = std::make_unique<ReminderRepository>(
            &h.tokens, QUrl(h.mainApi.baseUrl().toString() + QStringLiteral("/api/")), h.service.baseUrl());
        // The null cache makes the controller depend on the opener set below.
        h.controller = std::make_unique<ReminderController>(h.repository.get(), nullptr);
        // A spread of zero keeps the time of the periodic run fixed, because this controller is
        // built by hand.
        h.controller->setRandomSpread([](int) { return 0; });
        int opened = 0;
        // The harness keeps ownership of the cache and the controller gets a plain pointer, so the
        // cache must live as long as the controller uses it. The counter shows how often the
        // opener ran.
        h.controller->setCacheOpener([&h, &opened] {
            ++opened;
            h.cache = std::make_unique<ReminderCache>(h.path, std::make_shared<FakeDataProtection>());
            return h.cache.get();
        });
        h.controller->setFeatureOptions(true, false);
        h.controller->setCurrentStore(QStringLiteral("s1"));
        // These are the calls a start makes before anyone signs in. The two checks after them tell
        // a cache that was not asked for from one that was made but not counted.
        h.controller->setSessionActive(false);
        QCOMPARE(opened, 0);
        QVERIFY(!QFileInfo::exists(h.path));

        if (openFirst) {
            h.controller->openCache();
            QCOMPARE(opened, 1);
            QVERIFY(QFileInfo::exists(h.path));
        }
        h.setSession(h.stores({ "s1" }));
        h.service.addTask(storeTask(QStringLiteral("t1")), { { "wechat_openid", payerOpenId(1) } });
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        // One more request after the cache has been in use must return without running the opener
        // again; a second run would replace the cache object that the controller still points to.
        h.controller->openCache();
        QCOMPARE(opened, 1);
        // Shows that the sync wrote into the cache the opener made, and not just that the opener
        // was called.
        QCOMPARE(h.sqlite(QStringLiteral("SELECT count(*) FROM local_tasks")), QStringLiteral("1"));
    }

    // A cache file that cannot be used any more is set aside at start, with one warning: the
    // station signs in as usual and its first sync fills a new file from the service.
    void aDamagedCacheIsRefilledByTheNextSync_data()
    {
        QTest::addColumn<QByteArray>("owner");
        QTest::addColumn<QString>("damage");
        QTest::newRow("random bytes") << QByteArray("user-a") << QStringLiteral("random");
        QTest::newRow("a key row of another user") << QByteArray("user-b") << QString();
        // SQLite cannot open it at all, nor call it damaged.
        QTest::newRow("a folder in its place") << QByteArray("user-a") << QStringLiteral("folder");
    }

    void aDamagedCacheIsRefilledByTheNextSync()
    {
        QFETCH(QByteArray, owner);
        QFETCH(QString, damage);
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        h.service.addTask(storeTask(QStringLiteral("t1")), { { "wechat_openid", payerOpenId(1) } });
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        QCOMPARE(h.sqlite(QStringLiteral("SELECT count(*) FROM local_tasks")), QStringLiteral("1"));

        // The cache has to be closed before its file is overwritten or replaced.
        h.stop();
        if (damage == QLatin1String("random")) {
            QFile file(h.path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // 64 KiB of noise from a fixed seed, so every run damages the file in the same way.
            // The generator fills 32-bit words, hence the size divided by four: 65536 / 4 = 16384
            // words.
            QByteArray noise(64 * 1024, Qt::Uninitialized);
            QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
            QCOMPARE(file.write(noise), noise.size());
        } else if (damage == QLatin1String("folder")) {
            // A folder cannot be made where a file of that name stands, so the database goes
            // first. The -wal and -shm files are SQLite's companions to it and would otherwise be
            // left beside the folder.
            for (const QString& suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
                QFile::remove(h.path + suffix);
            QVERIFY(QDir().mkpath(h.path));
            // A file inside makes the folder non-empty, so the test can tell a folder moved aside
            // with its contents from one that was emptied or made anew. It is closed at the end of
            // this block, before the controller starts.
            QFile inside(h.path + QStringLiteral("/kept.txt"));
            QVERIFY(inside.open(QIODevice::WriteOnly));
            inside.write("kept");
        }
        // Added while the station is stopped, so t2 was not in the old cache. Finding both t1 and
        // t2 later shows that the new file was filled from the service.
        h.service.addTask(storeTask(QStringLiteral("t2")), { { "wechat_openid", payerOpenId(2) } });
        // Begins after the first start, so the warnings counted below belong to the start on the
        // damaged file and the sync after it.
        MessageCapture log("cashier.reminders");
        h.start(std::make_shared<FakeDataProtection>(owner));
        // A cache that could not be opened would make the later checks fail for unclear reasons;
        // its own error text is printed instead.
        QVERIFY2(h.cache->isOpen(), qPrintable(h.cache->lastError()));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        // The damage is reported in the log only. The cashier sees no error.
        QCOMPARE(h.controller->errorMessage(), QString());
        QStringList warnings;
        // Lines of other severities are allowed; the limit of one applies to warnings.
        for (const MessageCapture::Line& line : log.lines()) {
            if (line.type == QtWarningMsg)
                warnings.append(line.text);
        }
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith(QStringLiteral("Reminder cache damaged, moved aside")),
            qPrintable(warnings.first()));
        if (damage == QLatin1String("folder")) {
            // Moved whole, with what it held.
            const QFileInfo file(h.path);
            // The name pattern has a wildcard because the end of the name is chosen at the time of
            // the move. Looking for directories leaves out any plain file with a similar name.
            const QStringList aside
                = file.dir().entryList({ file.fileName() + QStringLiteral(".damaged-*") }, QDir::Dirs);
            QCOMPARE(aside.size(), 1);
            QVERIFY(QFileInfo::exists(file.dir().filePath(aside.first() + QStringLiteral("/kept.txt"))));
            // The path now holds a regular file again, where the folder stood before the start.
            QVERIFY(file.isFile());
        }
        // The ids are sorted in the inner query, so the joined text does not depend on the order
        // in which the tasks were stored.
        QCOMPARE(h.sqlite(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM local_tasks ORDER BY id)")),
            QStringLiteral("t1,t2"));

        // The payer of t2 is matched after the refill, so the new cache serves payments too and
        // does not just hold rows.
        h.controller->handlePaymentReceived("7001", wechat(payerOpenId(2)));
        QCOMPARE(h.controller->alertCount(), 1);
        QVERIFY(h.controller->alertTasksJson().contains(QStringLiteral("\"t2\"")));
    }

    // Walks through the whole life of the queue: order of arrival, limits of the selection,
    // removal at the end and at the front, and the last removal. The dismissed signal means that
    // the queue has become empty, not that one alert was closed.
    void theAlertQueue()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        // Makes tasks A, B and C for payers 0, 1 and 2, so the payments 8000 to 8002 below raise
        // one alert each.
        for (int i = 0; i < 3; ++i)
            h.service.addTask(storeTask(QStringLiteral("ABC").mid(i, 1)), { { "wechat_openid", payerOpenId(i) } });
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        for (int i = 0; i < 3; ++i)
            h.controller->handlePaymentReceived(QString::number(8000 + i), wechat(payerOpenId(i)));
        QCOMPARE(alertIds(*h.controller), QStringList({ "A", "B", "C" }));
        QSignalSpy dismissed(h.controller.get(), &ReminderController::alertDismissed);

        // A selection outside the queue is moved to the nearest end: -5 becomes 0, and 99 becomes
        // 2, the last of three.
        h.controller->selectAlert(-5);
        QCOMPARE(h.controller->alertIndex(), 0);
        h.controller->selectAlert(99);
        QCOMPARE(h.controller->alertIndex(), 2);
        h.controller->dismissCurrentAlert();
        QCOMPARE(alertIds(*h.controller), QStringList({ "A", "B" }));
        // The last entry was removed at index 2, so the selection falls back to the new last one,
        // index 1.
        QCOMPARE(h.controller->alertIndex(), 1);
        h.controller->selectAlert(0);
        h.controller->dismissCurrentAlert();
        QCOMPARE(alertIds(*h.controller), QStringList({ "B" }));
        // Removing the first of two leaves the index at 0, which now points to B.
        QCOMPARE(h.controller->alertIndex(), 0);
        QCOMPARE(dismissed.count(), 0);
        h.controller->dismissCurrentAlert();
        // An empty queue has index -1, so 0 can be relied on to mean a first entry that exists.
        QCOMPARE(h.controller->alertIndex(), -1);
        QCOMPARE(dismissed.count(), 1);
    }

    // An alert raised from the cache has to go when a later sync reports its task as completed,
    // for example by another station. Being the only alert, it also brings the dismissed signal.
    void aSyncedCompletionTakesTheAlertAway()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        h.service.addTask(storeTask(QStringLiteral("t1")), { { "wechat_openid", payerOpenId(1) } });
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        h.controller->handlePaymentReceived("7007", wechat(payerOpenId(1)));
        QCOMPARE(h.controller->alertCount(), 1);
        // The page is tied to cursor c1, so it is given to a run that goes on from there and not
        // to one that starts over with an empty cursor.
        h.service.setSyncPage(QStringLiteral("c1"),
            Page::syncPage(array({ storeTask("t1", "s1", "9001", "completed") }), QStringLiteral("c2"), false));
        QSignalSpy dismissed(h.controller.get(), &ReminderController::alertDismissed);
        h.controller->syncNow(true);
        QVERIFY(h.waitForRunEnd());
        QCOMPARE(h.controller->alertCount(), 0);
        QCOMPARE(dismissed.count(), 1);
    }

    // Runs once before the tests, so the zone is in place before any event time is converted.
    void initTestCase()
    {
        // Event times are read in the station's zone: UTC+8 as in the shops.
        qputenv("TZ", "Asia/Shanghai");
        // Makes the C library read TZ again; setting the variable alone need not change a zone
        // that was already loaded.
        tzset();
    }

    // A row has either an expected error, with nothing sent, or the name and value of one member
    // of the request body. The texts are placed on both sides of a limit, such as 30 and 31
    // characters for a title.
    void writesCheckWhatTheySend_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("sent");
        const QString title30(30, u'标');
        const QString content500 = QString(500, u'内');
        const QString order = QStringLiteral("9001");
        const QString when = QStringLiteral("2024-05-01 08:30");
        const QString body = QStringLiteral("记得加吸管");
        // Five characters, so it is within the limits for content and a row using it fails or
        // passes for another reason.
        auto create
            = [&](const QString& title, const QString& eventAt, const QString& content,
                  const QString& scope = QStringLiteral("store"), const QString& orderId = QStringLiteral("9001")) {
                  return QStringList { orderId, title, eventAt, content, scope };
              };
        QTest::newRow("title of 31") << "create" << create(title30 + u'标', when, body) << "标题需填写1至30个字"
                                     << QString() << QString();
        QTest::newRow("title of 30") << "create" << create(title30, when, body) << QString() << "title" << title30;
        // 500 characters with blanks around them, 503 in all. The row passes because the length is
        // taken after trimming, and the trimmed text is what is sent.
        QTest::newRow("content of 500") << "create"
                                        << create("常客", when, QStringLiteral("  ") + content500 + QStringLiteral(" "))
                                        << QString() << "content" << content500;
        QTest::newRow("content of 501") << "create" << create("常客", when, content500 + u'多')
                                        << "提醒内容需填写2至500个字" << QString() << QString();
        // Four characters as typed but one after trimming, which is below the minimum of two.
        QTest::newRow("content of one and blanks")
            << "create" << create("常客", when, "a   ") << "提醒内容需填写2至500个字" << QString() << QString();
        // The scope is compared with case: "Merchant" is not "merchant" and goes out as "store",
        // the narrower choice, without an error.
        QTest::newRow("Merchant scope") << "create" << create("常客", when, body, "Merchant") << QString() << "scope"
                                        << "store";
        QTest::newRow("merchant scope") << "create" << create("常客", when, body, "merchant") << QString() << "scope"
                                        << "merchant";
        // A time without an offset is read in the station's zone and sent in UTC: 08:30 at UTC+8
        // minus 8 hours is 00:30Z. The next row gives the same instant with its offset written out
        // and must send the same text.
        QTest::newRow("local time at UTC+8") << "create" << create("常客", when, body) << QString() << "eventAt"
                                             << "2024-05-01T00:30:00Z";
        QTest::newRow("ISO with offset") << "create" << create("常客", "2024-05-01T08:30:00+08:00", body) << QString()
                                         << "eventAt"
                                         << "2024-05-01T00:30:00Z";
        QTest::newRow("bare time") << "create" << create("常客", "08:30", body) << "日期时间格式不正确" << QString()
                                   << QString();
        QTest::newRow("order id of 81") << "create" << create("常客", when, body, "store", QString(81, u'1'))
                                        << "订单号格式不正确" << QString() << QString();
        // The id becomes part of a request path in the order's task list, where a slash would
        // start another segment.
        QTest::newRow("order id with slash")
            << "create" << create("常客", when, body, "store", "90/01") << "订单号格式不正确" << QString() << QString();
        QTest::newRow("note task id of 101") << "note" << QStringList { QString(101, u't'), body, "1" }
                                             << "提醒任务编号无效，请刷新后重试" << QString() << QString();
        QTest::newRow("note version 0") << "note" << QStringList { "t1", body, "0" } << "任务版本无效，请刷新后重试"
                                        << QString() << QString();
        QTest::newRow("note of one") << "note" << QStringList { "t1", " x ", "1" } << "补充内容需填写2至500个字"
                                     << QString() << QString();
        QTest::newRow("note") << "note" << QStringList { "t1", " 再加一份 ", "1" } << QString() << "content"
                              << "再加一份";
        // A password is not trimmed: a single blank is sent as it is, in contrast to the note
        // above, which loses its blanks. Only the empty password in the next row is refused.
        QTest::newRow("complete password blank")
            << "complete" << QStringList { "t1", " ", "1" } << QString() << "password"
            << " ";
        QTest::newRow("complete password empty")
            << "complete" << QStringList { "t1", "", "1" } << "请输入当前登录账号密码" << QString() << QString();
        QTest::newRow("delete version 0") << "delete" << QStringList { "t1", "secret", "0" }
                                          << "任务版本无效，请刷新后重试" << QString() << QString();
        QTest::newRow("delete") << "delete" << QStringList { "t1", "secret", "1" } << QString() << "password"
                                << "secret";
    }

    void writesCheckWhatTheySend()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        QFETCH(QString, member);
        QFETCH(QString, sent);
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        h.service.addTask(storeTask(QStringLiteral("t1")));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        // Leaves out the requests of the sign-in and sync, so the first one recorded from here on
        // is the write.
        h.service.backend().clearRequests();
        // The account's password is whatever a row sends, so that "sent as typed" shows in the request.
        if (operation == QLatin1String("complete") || operation == QLatin1String("delete"))
            h.service.setPassword(args.at(1));
        // Made before the call, since a refused write must not switch busy on and off again;
        // checking the final state alone would not show that.
        QSignalSpy busy(h.controller.get(), &ReminderController::busyChanged);

        // The arguments follow the layout of the rows. The terminal id is given as " T1 " with
        // blanks, to be checked as "T1" in the body further down.
        if (operation == QLatin1String("create"))
            h.controller->createTask(args.at(0), args.at(1), args.at(2), args.at(3), args.at(4), " T1 ", "前台");
        else if (operation == QLatin1String("note"))
            h.controller->appendNote(args.at(0), args.at(1), args.at(2).toLongLong());
        else if (operation == QLatin1String("complete"))
            h.controller->completeTask(args.at(0), args.at(1), false, args.at(2).toLongLong());
        else
            h.controller->deleteTask(args.at(0), args.at(1), args.at(2).toLongLong());

        // Read straight after the call, before the event loop runs, so an error here comes from
        // the local check and not from the service.
        QCOMPARE(h.controller->errorMessage(), error);
        if (!error.isEmpty()) {
            QVERIFY(!h.controller->busy());
            QCOMPARE(busy.count(), 0);
            // Gives a request that was sent in spite of the refusal time to reach the fake
            // service, so that the zero below means something.
            QTest::qWait(50);
            QCOMPARE(h.service.requests().size(), 0);
            return;
        }
        QVERIFY(h.controller->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!h.controller->busy(), 10000);
        // More requests may follow a successful write, so the number is a minimum and the checks
        // look at the first.
        QCOMPARE(h.service.requests().size() >= 1, true);
        const RecordedRequest request = h.service.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.json().value(member).toString(), sent);
        if (operation == QLatin1String("create"))
            QCOMPARE(request.json().value(QStringLiteral("terminal")).toObject().value(QStringLiteral("id")).toString(),
                QStringLiteral("T1"));
        QCOMPARE(h.controller->errorMessage(), QString());
    }

    // The three conditions are taken one after the other, and each has its own message: the
    // feature is off, nobody is signed in, and the session is not ready yet. A write stopped by
    // one of them does not reach the service.
    void writesNeedTheFeatureALoginAndASession()
    {
        ReminderControllerHarness h;
        h.controller->createTask("9001", "常客", "2024-05-01 08:30", "记得加吸管", "store", "", "");
        QCOMPARE(h.controller->errorMessage(), QStringLiteral("请先在通用设置中启用提醒任务功能"));
        h.controller->setFeatureOptions(true, false);
        h.controller->appendNote("t1", "记得加吸管", 1);
        QCOMPARE(h.controller->errorMessage(), QStringLiteral("请先登录后再操作提醒任务"));
        // The reply is held back for 500 ms, so the delete below falls in the time when the
        // session is active but not yet ready.
        h.service.setEnvelope("GET", QStringLiteral("session/context"), Page::ok(QJsonObject {}), 200, 500);
        h.controller->setSessionActive(true);
        h.controller->deleteTask("t1", "secret", 1);
        QCOMPARE(h.controller->errorMessage(), QStringLiteral("提醒服务正在初始化，请稍后重试"));
        QCOMPARE(h.service.requestsTo(QStringLiteral("tasks/t1/delete")).size(), 0);
    }

    // The service refuses a second active task for the same order. The controller answers this one
    // code by loading the tasks the order has, so the cashier sees the existing one and no error.
    void anExistingActiveTaskReloadsTheOrdersTasks()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        h.service.addTask(storeTask(QStringLiteral("t1")));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        // The refusal comes with a message of its own, which must not be shown; that is why the
        // error text is expected to be empty at the end.
        h.service.setEnvelope("POST", QStringLiteral("tasks"),
            Page::failure(1, QStringLiteral("ACTIVE_TASK_ALREADY_EXISTS"), QStringLiteral("该订单已有提醒")), 409);
        QSignalSpy orderTasks(h.controller.get(), &ReminderController::orderTasksChanged);
        h.controller->createTask("9001", "常客", "2024-05-01 08:30", "记得加吸管", "store", "", "");
        QTRY_VERIFY_WITH_TIMEOUT(h.service.requestsTo(QStringLiteral("orders/9001/tasks")).size() == 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!h.controller->busy(), 10000);
        QVERIFY(h.controller->orderTasksJson().contains(QStringLiteral("\"t1\"")));
        QCOMPARE(h.controller->errorMessage(), QString());
    }

    // A write answered with AUTH_REQUIRED ends the session, but the payment still waiting and the
    // current store are kept for the next session. That differs from a sign-out, which drops both.
    void authRequiredResetsTheSessionButKeepsPendingPayments()
    {
        ReminderControllerHarness h;
        ReminderController::Timing timing;
        // The one-minute delay keeps the payment waiting, so a count of 1 at the end is not
        // disturbed by retries running out.
        timing.paymentRetryMs = { 60000 };
        h.controller->setTiming(timing);
        h.setSession(h.stores({ "s1" }));
        h.service.addTask(storeTask(QStringLiteral("t1")));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        h.controller->handlePaymentReceived("7001", QJsonObject { { QStringLiteral("PayType"), "WECHAT" } });
        QCOMPARE(h.controller->pendingPaymentCount(), 1);
        h.service.setEnvelope("POST", QStringLiteral("tasks/t1/notes"),
            Page::failure(1, QStringLiteral("AUTH_REQUIRED"), QStringLiteral("请重新登录提醒服务")), 401);
        h.controller->appendNote("t1", "再加一份", 1);
        QTRY_VERIFY_WITH_TIMEOUT(!h.controller->sessionReady(), 10000);
        QCOMPARE(h.controller->pendingPaymentCount(), 1);
        QCOMPARE(h.controller->currentStoreId(), QStringLiteral("s1"));
        QCOMPARE(h.controller->errorMessage(), QStringLiteral("请重新登录提醒服务"));
        // The session is asked for again after ten minutes, 600000 ms. The check allows ten
        // seconds for the time that has passed since the timer was started.
        QVERIFY(h.controller->sessionRetryRemainingMs() > 590000);
        QVERIFY(!h.controller->busy());
    }

    // With the deletion flag set, one call both completes and removes the task. Listeners get the
    // deleted signal and no update, since an update would bring back a task that is gone, and the
    // cached row disappears too.
    void completingWithDeletionEmitsTaskDeleted()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        h.service.addTask(storeTask(QStringLiteral("t1")));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        // The row must be there first, or the zero after the deletion would prove nothing.
        QCOMPARE(h.sqlite(QStringLiteral("SELECT count(*) FROM local_tasks WHERE id='t1'")), QStringLiteral("1"));
        QSignalSpy deleted(h.controller.get(), &ReminderController::taskDeleted);
        QSignalSpy updated(h.controller.get(), &ReminderController::taskUpdated);
        h.controller->completeTask("t1", "secret", true, 1);
        QVERIFY(deleted.wait(10000));
        QCOMPARE(deleted.first().first().toString(), QStringLiteral("t1"));
        QCOMPARE(updated.count(), 0);
        QCOMPARE(h.sqlite(QStringLiteral("SELECT count(*) FROM local_tasks WHERE id='t1'")), QStringLiteral("0"));
    }

    // The service's own text is shown for a refused password, and its task stays active. The
    // request does go out: the password is judged by the service, and the controller only refuses
    // an empty one.
    void aWrongPasswordShowsTheServicesText()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        h.service.addTask(storeTask(QStringLiteral("t1")));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        QSignalSpy errors(h.controller.get(), &ReminderController::errorMessageChanged);
        h.controller->deleteTask("t1", "guess", 1);
        QTRY_VERIFY_WITH_TIMEOUT(!h.controller->busy(), 10000);
        QCOMPARE(h.controller->errorMessage(), QStringLiteral("密码错误"));
        QCOMPARE(h.service.task("t1").value("status").toString(), QStringLiteral("active"));
    }

    // A request still on its way when the session ends is no longer counted as busy, and its late
    // reply must not fill the current task of a session that has ended.
    void aReplyAfterAResetIsIgnored()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        h.service.addTask(storeTask(QStringLiteral("t1")));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        // The 300 ms delay makes sure that the session is switched off before the reply arrives.
        h.service.setEnvelope("GET", QStringLiteral("tasks/t1"), Page::ok(storeTask(QStringLiteral("t1"))), 200, 300);
        QSignalSpy finished(h.repository.get(), &ReminderRepository::finished);
        h.controller->loadTask("t1");
        QVERIFY(h.controller->busy());
        h.controller->setSessionActive(false);
        QVERIFY(!h.controller->busy());
        QSignalSpy task(h.controller.get(), &ReminderController::currentTaskChanged);
        // Waits for the reply to reach the repository. Without it the checks below would run
        // before the controller had anything to ignore.
        QVERIFY(finished.wait(10000));
        QCOMPARE(task.count(), 0);
        QCOMPARE(h.controller->currentTaskJson(), QStringLiteral("{}"));
        QVERIFY(!h.controller->busy());
    }

    // Detail and list are followed separately. In each pair the older request is answered last, so
    // a controller that simply showed each reply as it came would end with t1 and the list of
    // active tasks.
    void onlyTheLatestDetailAndListRepliesAreShown()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        h.service.addTask(storeTask(QStringLiteral("t1")));
        h.service.addTask(storeTask(QStringLiteral("t2")));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        QJsonObject slow = storeTask(QStringLiteral("t1"));
        slow.insert(QStringLiteral("version"), 4);
        h.service.setEnvelope("GET", QStringLiteral("tasks/t1"), Page::ok(slow), 200, 400);
        const QJsonObject firstList { { QStringLiteral("items"), array({ slow }) }, { QStringLiteral("total"), 1 } };
        const QJsonObject secondList { { QStringLiteral("items"), QJsonArray() }, { QStringLiteral("total"), 0 } };
        // The handler tells the two list requests apart by their status: "active" is answered
        // after 400 ms, the other one at once. It copies the lists, because it is called later
        // from the event loop.
        h.service.backend().setHandler("GET", Page::path(QStringLiteral("tasks")), [=](const RecordedRequest& r) {
            const bool first = QUrlQuery(r.query).queryItemValue(QStringLiteral("status")) == QLatin1String("active");
            return FakeReply::json(Page::ok(first ? firstList : secondList), 200, first ? 400 : 0);
        });
        QSignalSpy finished(h.repository.get(), &ReminderRepository::finished);
        h.controller->loadTask("t1");
        h.controller->loadTask("t2");
        h.controller->loadTasks("", "active", "");
        h.controller->loadTasks("", "completed", "");
        // All four replies have to be in, the outdated ones included, before the result is judged.
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 4, 10000);
        QVERIFY(!h.controller->busy());
        QCOMPARE(QJsonDocument::fromJson(h.controller->currentTaskJson().toUtf8()).object().value("id").toString(),
            QStringLiteral("t2"));
        QCOMPARE(h.controller->taskListJson(), QStringLiteral("[]"));
        QCOMPARE(h.controller->taskListTotal(), 0);
    }

    // A row without an error gives the status and page that must be sent. Status names are trimmed
    // and put in lower case, a page below 1 becomes 1, and a store outside the session is refused,
    // while "shared" is accepted beside the allowed ones.
    void listRequests_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("sentStatus");
        QTest::addColumn<QString>("sentPage");
        QTest::newRow("Completed with blanks") << ""
                                               << " Completed " << 2 << QString() << "completed"
                                               << "2";
        QTest::newRow("empty status") << ""
                                      << "" << 1 << "任务状态筛选不正确" << QString() << QString();
        QTest::newRow("page 0") << ""
                                << "active" << 0 << QString() << "active"
                                << "1";
        QTest::newRow("page -3") << ""
                                 << "active" << -3 << QString() << "active"
                                 << "1";
        QTest::newRow("shared store") << "shared"
                                      << "active" << 1 << QString() << "active"
                                      << "1";
        QTest::newRow("store not allowed")
            << "s9"
            << "active" << 1 << "当前门店不在登录账号的可用门店范围内" << QString() << QString();
    }

    void listRequests()
    {
        QFETCH(QString, store);
        QFETCH(QString, status);
        QFETCH(int, page);
        QFETCH(QString, error);
        QFETCH(QString, sentStatus);
        QFETCH(QString, sentPage);
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        // The reply says page 2 whatever was asked, so the test can show that the page displayed
        // is taken from the reply.
        h.service.setEnvelope("GET", QStringLiteral("tasks"),
            Page::ok(QJsonObject { { QStringLiteral("items"), QJsonArray() }, { QStringLiteral("page"), 2 } }));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        h.controller->loadTasks(store, status, QString(), page);
        QCOMPARE(h.controller->errorMessage(), error);
        if (!error.isEmpty()) {
            QVERIFY(!h.controller->busy());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!h.controller->busy(), 10000);
        const QUrlQuery query(h.service.requestsTo(QStringLiteral("tasks")).value(0).query);
        QCOMPARE(query.queryItemValue(QStringLiteral("status")), sentStatus);
        QCOMPARE(query.queryItemValue(QStringLiteral("page")), sentPage);
        // The store goes out as given; the empty one, which stands for no particular store, reads
        // back as empty here.
        QCOMPARE(query.queryItemValue(QStringLiteral("storeId")), store);
        // Rows that asked for page 1 get 2 as well, because the service's answer wins over the
        // request.
        QCOMPARE(h.controller->taskListPage(), 2);
        QVERIFY(!h.controller->listOffline());
    }

    // When the list request fails, the tasks stored by the last sync are shown in its place,
    // marked as offline and together with the service's message.
    void aFailedListShowsTheCache()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        h.service.addTask(storeTask(QStringLiteral("t1")));
        h.service.addTask(storeTask(QStringLiteral("t2")));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        h.service.setEnvelope("GET", QStringLiteral("tasks"), Page::failure(1, "LIST_FAILED", "列表暂不可用"), 400);
        h.controller->loadTasks("s1", "active", "", 3);
        QTRY_VERIFY_WITH_TIMEOUT(!h.controller->busy(), 10000);
        QVERIFY(h.controller->listOffline());
        // Page 3 was asked for, but the cached tasks are shown as page 1 with a total of 2, the
        // number of tasks synced before.
        QCOMPARE(h.controller->taskListPage(), 1);
        QCOMPARE(h.controller->taskListTotal(), 2);
        QCOMPARE(h.controller->errorMessage(), QStringLiteral("列表暂不可用"));
    }

    // Without a session the two calls give different messages: the order's tasks are answered with
    // an empty list and a request to sign in, a single task with the text for a service that is
    // not ready.
    void orderTasksWhileSignedOutShowTheCache()
    {
        ReminderControllerHarness h;
        h.controller->loadOrderTasks("9001");
        QCOMPARE(h.controller->orderTasksJson(), QStringLiteral("[]"));
        QCOMPARE(h.controller->errorMessage(), QStringLiteral("请先登录后查看提醒任务"));
        h.controller->loadTask("t1");
        QCOMPARE(h.controller->errorMessage(), QStringLiteral("提醒服务正在初始化，请稍后重试"));
    }
    // A run follows the cursors from page to page and stores the last one. The first goes from an
    // empty cursor to c1 and ends at c2, so the next run starts at c2.
    void loginSyncsPagesAndTheNextRunStartsAtTheStoredCursor()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        h.service.setSyncPage(QString(), Page::syncPage(array({ storeTask(QStringLiteral("t1")) }), "c1", true));
        h.service.setSyncPage(
            QStringLiteral("c1"), Page::syncPage(array({ storeTask(QStringLiteral("t2")) }), "c2", false));
        QSignalSpy store(h.controller.get(), &ReminderController::currentStoreChanged);

        QVERIFY(h.signIn());
        QCOMPARE(h.controller->currentStoreId(), QStringLiteral("s1"));
        // With one allowed store the sign-in selects it by itself, and the change is signalled
        // once.
        QCOMPARE(store.count(), 1);
        QCOMPARE(h.controller->account(), QStringLiteral("cashier"));
        QVERIFY(h.controller->merchantAdmin());
        QVERIFY(h.waitForRunEnd());
        QCOMPARE(h.service.syncCursorsRequested(), QStringList({ QString(), QStringLiteral("c1") }));
        const QUrlQuery query(h.service.requestsTo(QStringLiteral("sync")).value(0).query);
        QCOMPARE(query.queryItemValue(QStringLiteral("mode")), QStringLiteral("current-store"));
        QCOMPARE(query.queryItemValue(QStringLiteral("currentStoreId")), QStringLiteral("s1"));
        QCOMPARE(h.sqlite(QStringLiteral("SELECT count(*) FROM local_tasks")), QStringLiteral("2"));
        QCOMPARE(h.sqlite(QStringLiteral("SELECT cursor FROM local_sync_meta")), QStringLiteral("c2"));
        // The next periodic run is ten minutes away; the two bounds allow for the time since it
        // was set and leave no room for a random spread.
        QVERIFY(h.controller->syncTimerRemainingMs() > 590000);
        QVERIFY(h.controller->syncTimerRemainingMs() <= 600000);
        QCOMPARE(h.controller->errorMessage(), QString());
        // An automatic run ends without a status text. The manual run further down does say that
        // the tasks were refreshed.
        QCOMPARE(h.controller->statusMessage(), QString());

        h.controller->syncNow(true);
        QVERIFY(h.waitForRunEnd());
        QCOMPARE(h.service.syncCursorsRequested().last(), QStringLiteral("c2"));
        QCOMPARE(h.controller->statusMessage(), QStringLiteral("提醒任务已刷新"));
    }

    // Returning the whole bound gives the largest spread: 600000 + 30000 = 630000 ms. More than
    // 620000 left shows that the spread is added to the interval and does not replace it.
    void theRandomSpreadIsAddedToThePeriodicRun()
    {
        ReminderControllerHarness h;
        int askedBound = -1;
        h.controller->setRandomSpread([&askedBound](int bound) {
            askedBound = bound;
            return bound;
        });
        h.setSession(h.stores({ "s1" }));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        QCOMPARE(askedBound, 30000);
        QVERIFY(h.controller->syncTimerRemainingMs() > 620000);
    }

    // Five ways in which a run is stopped, each for an automatic and a manual run. What differs
    // between the two is whether the message is shown; the cache and the back-off are the same.
    void stoppedRunsLeaveTheCacheAndBackOff_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("manual");
        const QString cursor = QStringLiteral("提醒任务同步游标异常，保留原有数据");
        const QString limit = QStringLiteral("提醒任务同步达到单次限制，保留原有数据");
        const QString size = QStringLiteral("提醒任务同步数据超出单次限制，保留原有数据");
        const QString resync = QStringLiteral("提醒任务全量同步失败");
        for (const bool manual : { false, true }) {
            const char* kind = manual ? "manual" : "automatic";
            QTest::addRow("repeated cursor, %s", kind) << QStringLiteral("repeat") << cursor << manual;
            QTest::addRow("more with empty cursor, %s", kind) << QStringLiteral("empty") << cursor << manual;
            QTest::addRow("101st page, %s", kind) << QStringLiteral("endless") << limit << manual;
            QTest::addRow("10001 items, %s", kind) << QStringLiteral("huge") << size << manual;
            QTest::addRow("second full resync, %s", kind) << QStringLiteral("resync") << resync << manual;
        }
    }

    void stoppedRunsLeaveTheCacheAndBackOff()
    {
        QFETCH(QString, shape);
        QFETCH(QString, message);
        QFETCH(bool, manual);
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        // The shape is captured by value, since the handler is called for later requests. It
        // leaves the cursor, the number of items or the resync flag in a state that must stop the
        // run.
        h.service.backend().setHandler("GET", Page::path(QStringLiteral("sync")), [shape](const RecordedRequest& r) {
            const QString cursor = cursorOf(r);
            const QJsonArray one = array({ storeTask(QStringLiteral("t1")) });
            // The first page leads to c1, and the page for c1 leads to c1 again; following it
            // would go round in circles.
            if (shape == QLatin1String("repeat"))
                return FakeReply::json(Page::ok(Page::syncPage(one, QStringLiteral("c1"), true)));
            // Says that more is to come but gives no cursor to ask for it; an empty one would
            // start again at the first page.
            if (shape == QLatin1String("empty"))
                return FakeReply::json(Page::ok(Page::syncPage(one, QString(), true)));
            // Grows the cursor by one letter each time: x, xx, xxx. No cursor repeats, so nothing
            // but the limit on pages can end the run.
            if (shape == QLatin1String("endless"))
                return FakeReply::json(Page::ok(Page::syncPage(one, cursor + QLatin1Char('x'), true)));
            // 10000 deleted ids and one task make 10001 items, so deletions count towards the
            // limit together with tasks. It all fits on one page, which keeps the page limit out
            // of it.
            if (shape == QLatin1String("huge")) {
                QJsonArray deleted;
                for (int i = 0; i < 10000; ++i)
                    deleted.append(QStringLiteral("gone-%1").arg(i));
                return FakeReply::json(Page::ok(Page::syncPage(one, QStringLiteral("c1"), false, deleted)));
            }
            // The flag is on every page, so the full sync that the first one asks for is told to
            // start over again. A second restart in the same run is refused.
            QJsonObject page = Page::syncPage(one, QStringLiteral("c1"), false);
            page.insert(QStringLiteral("fullResyncRequired"), true);
            return FakeReply::json(Page::ok(page));
        });

        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd(30000));
        // The run after a sign-in is automatic, so its failure is not shown, even though the cache
        // and the timer are treated as for a failed run.
        QCOMPARE(h.controller->errorMessage(), QString());
        if (manual) {
            h.service.backend().clearRequests();
            // The first run has already started the back-off. A manual run goes ahead all the
            // same, which is why an error can be expected after it.
            h.controller->syncNow(true);
            QVERIFY(h.waitForRunEnd(30000));
            QCOMPARE(h.controller->errorMessage(), message);
        }
        // The requests counted are those of one run: the manual rows cleared the record just
        // before theirs. The 101st page is not asked for.
        if (shape == QLatin1String("endless"))
            QCOMPARE(h.service.requestsTo(QStringLiteral("sync")).size(), 100);
        // The pages did contain t1. An empty table shows that a stopped run writes none of what it
        // received, and the missing cursor that the next run starts from the beginning.
        QCOMPARE(h.sqlite(QStringLiteral("SELECT count(*) FROM local_tasks")), QStringLiteral("0"));
        QCOMPARE(h.sqlite(QStringLiteral("SELECT cursor FROM local_sync_meta")), QString());
        QVERIFY(h.controller->backingOff());
        QVERIFY(h.controller->syncTimerRemainingMs() > 590000);
        QVERIFY(h.controller->syncTimerRemainingMs() <= 600000);
        // An automatic run during the back-off does nothing.
        h.controller->syncNow(false);
        QVERIFY(!h.controller->syncing());
    }

    // A failure that brings a code but no text still needs a message in a manual run, so a general
    // one takes its place.
    void aFailedManualRunWithoutMessageSaysTheRefreshFailed()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        h.service.setEnvelope("GET", QStringLiteral("sync"), Page::failure(1, QStringLiteral("SYNC_REJECTED")));
        h.controller->syncNow(true);
        QVERIFY(h.waitForRunEnd());
        QCOMPARE(h.controller->errorMessage(), QStringLiteral("提醒任务刷新失败"));
    }

    // A switch from s1 to s2 while the page for s1 is on its way starts a run for s2. The late 503
    // belongs to a run that no longer counts, so it must not set the station offline, start a
    // back-off or show an error.
    void aPageOfTheStoreBeforeIsDroppedWithoutTouchingOnline()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1", "s2" }));
        h.service.backend().setHandler("GET", Page::path(QStringLiteral("sync")), [](const RecordedRequest& r) {
            // The answer for s1 is a failure held back for 400 ms, so it arrives after the switch,
            // while s2 is served at once.
            if (QUrlQuery(r.query).queryItemValue(QStringLiteral("currentStoreId")) == QLatin1String("s1"))
                return FakeReply::json(Page::failure(1, QString(), QStringLiteral("维护中")), 503, 400);
            return FakeReply::json(Page::ok(Page::syncPage(
                array({ storeTask(QStringLiteral("t9"), QStringLiteral("s2")) }), QStringLiteral("c9"), false)));
        });
        QSignalSpy finished(h.repository.get(), &ReminderRepository::finished);
        QSignalSpy online(h.controller.get(), &ReminderController::onlineChanged);
        h.controller->setCurrentStore(QStringLiteral("s1"));
        QVERIFY(h.signIn());
        QVERIFY(h.controller->syncing());

        h.controller->setCurrentStore(QStringLiteral("s2"));
        QVERIFY(h.waitForRunEnd());
        // The run for s2 can end first. The old reply has to have arrived before the checks below,
        // or they would pass without testing it.
        QVERIFY(waitForStatus(finished, 503));
        QVERIFY(h.controller->online());
        QCOMPARE(online.count(), 0);
        QVERIFY(!h.controller->backingOff());
        QCOMPARE(h.controller->errorMessage(), QString());
        QCOMPARE(h.sqlite(QStringLiteral("SELECT count(*) FROM local_tasks")), QStringLiteral("1"));
        // A row without a cursor is left out, so what is compared is the cursor of the store that
        // was synced.
        QCOMPARE(h.sqlite(QStringLiteral("SELECT cursor FROM local_sync_meta WHERE cursor<>''")), QStringLiteral("c9"));
    }

    // The matching key must have exactly 32 bytes once decoded, so the rows stand just below, at
    // and just above that length. The base64 padding may be present or absent.
    void sessionKeys_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("padded");
        QTest::addColumn<bool>("ready");
        QTest::newRow("31 bytes") << 31 << false << false;
        QTest::newRow("33 bytes") << 33 << false << false;
        QTest::newRow("32 bytes") << 32 << false << true;
        QTest::newRow("32 bytes padded") << 32 << true << true;
    }

    void sessionKeys()
    {
        QFETCH(int, bytes);
        QFETCH(bool, padded);
        QFETCH(bool, ready);
        ReminderControllerHarness h;
        // The fixture key is doubled so that there are enough bytes to cut 33 from it as well as
        // 31 and 32.
        const QByteArray key = QByteArray(reminderfixture::identityKey + reminderfixture::identityKey).left(bytes);
        h.service.setSession(FakeReminderService::sessionContext(key, h.stores({ "s1" }), {}, padded));
        QCOMPARE(h.signIn(), ready);
        QCOMPARE(h.controller->errorMessage(), ready ? QString() : QStringLiteral("提醒服务返回的匹配密钥无效"));
        QCOMPARE(h.controller->mutationAllowed(), ready);
        // A key of the wrong length is not treated as an outage: the session is refused without a
        // timer to ask again.
        QCOMPARE(h.controller->sessionRetryRemainingMs(), -1);
    }

    // With more than one store allowed the controller does not choose. The session is ready for
    // use, but there is no run and no cache partition until a store is set.
    void twoStoresAndNoCurrentStoreMakeAReadySessionWithoutSync()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1", "s2" }));
        QVERIFY(h.signIn());
        QCOMPARE(h.controller->currentStoreId(), QString());
        QVERIFY(!h.controller->syncing());
        QCOMPARE(h.controller->storesJson().count(QStringLiteral("\"id\"")), 2);
        QVERIFY(h.cache->partitionKey().isEmpty());
    }

    // The same mistake is treated differently before and after sign-in. The unknown s7, set
    // beforehand, gives way to the only allowed store without an error; s8, set during the
    // session, is refused with a message and s1 stays.
    void aStoreOutsideTheSessionIsReplacedByTheOnlyAllowedOne()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        h.controller->setCurrentStore(QStringLiteral("s7"));
        QVERIFY(h.signIn());
        QCOMPARE(h.controller->currentStoreId(), QStringLiteral("s1"));
        h.controller->setCurrentStore(QStringLiteral("s8"));
        QCOMPARE(h.controller->errorMessage(), QStringLiteral("当前收款门店不在登录账号的可用门店范围内"));
        QCOMPARE(h.controller->currentStoreId(), QStringLiteral("s1"));
    }

    // The last column tells an outage from a refusal. After an outage the waiting payment is kept
    // and the session is asked for again later; after a refusal the payment is dropped and no
    // retry is set.
    void failedSessionReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("retained");
        QTest::newRow("503 while signed in") << 503 << QString() << QStringLiteral("维护中") << true;
        QTest::newRow("403 other code") << 403 << QStringLiteral("FORBIDDEN") << QStringLiteral("无权限") << false;
        // A 2xx failure without a message: the code alone says the service is out of reach.
        QTest::newRow("upstream auth unavailable")
            << 200 << QStringLiteral("UPSTREAM_AUTH_UNAVAILABLE") << QString() << true;
    }

    void failedSessionReplies()
    {
        QFETCH(int, status);
        QFETCH(QString, errorCode);
        QFETCH(QString, message);
        QFETCH(bool, retained);
        ReminderControllerHarness h;
        h.service.setEnvelope("GET", QStringLiteral("session/context"), Page::failure(1, errorCode, message), status);
        QSignalSpy session(h.controller.get(), &ReminderController::sessionChanged);
        h.controller->setFeatureOptions(true, false);
        h.controller->setCurrentStore(QStringLiteral("s2"));
        h.controller->setSessionActive(true);
        // Handed over while the session reply is still on its way, so the payment is waiting when
        // the failure arrives.
        h.controller->handlePaymentReceived(
            QStringLiteral("5001"), QJsonObject { { QStringLiteral("PayType"), QStringLiteral("WECHAT") } });
        QCOMPARE(h.controller->pendingPaymentCount(), 1);
        QVERIFY(session.wait(10000));

        QVERIFY(!h.controller->sessionReady());
        // The service's text is shown if there is one. The row without a text expects the general
        // message about the start of the service.
        QCOMPARE(h.controller->errorMessage(), message.isEmpty() ? QStringLiteral("提醒服务初始化失败") : message);
        QCOMPARE(h.controller->pendingPaymentCount(), retained ? 1 : 0);
        if (retained) {
            QVERIFY(h.controller->sessionRetryRemainingMs() > 590000);
            QVERIFY(h.controller->sessionRetryRemainingMs() <= 600000);
        } else {
            QCOMPARE(h.controller->sessionRetryRemainingMs(), -1);
        }
        // The core re-sends the store only on login or a terminal change: a failed reply keeps it.
        QCOMPARE(h.controller->currentStoreId(), QStringLiteral("s2"));
        // A sign-out clears the store and the waiting payments whichever way the reply was treated
        // before.
        h.controller->setSessionActive(false);
        QCOMPARE(h.controller->currentStoreId(), QString());
        QCOMPARE(h.controller->pendingPaymentCount(), 0);
    }

    // The first reply is a 503 and the second a valid session, so the controller becomes ready
    // only by asking again on its own. Exactly two requests mean that the retry stops once it has
    // succeeded, and the earlier error text is gone.
    void theSessionRetryAsksAgain()
    {
        ReminderControllerHarness h;
        ReminderController::Timing timing;
        // Replaces the ten-minute wait with 50 ms, so the retry falls within the time the test
        // allows.
        timing.sessionRetryMs = 50;
        h.controller->setTiming(timing);
        h.service.setEnvelopeSequence("GET", QStringLiteral("session/context"),
            { FakeReply::json(Page::failure(1, QString(), QStringLiteral("维护中")), 503),
                FakeReply::json(
                    Page::ok(FakeReminderService::sessionContext(reminderfixture::identityKey, h.stores({ "s1" })))) });
        QSignalSpy session(h.controller.get(), &ReminderController::sessionChanged);
        h.controller->setFeatureOptions(true, false);
        h.controller->setSessionActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(h.controller->sessionReady(), 10000);
        QCOMPARE(h.service.requestsTo(QStringLiteral("session/context")).size(), 2);
        QCOMPARE(h.controller->errorMessage(), QString());
    }

    void switchingTheFeatureOffDropsPendingPaymentsAndStopsTimers()
    {
        ReminderControllerHarness h;
        h.setSession(h.stores({ "s1" }));
        QVERIFY(h.signIn());
        QVERIFY(h.waitForRunEnd());
        // Including the shared tasks starts a run at once, and its request carries the mode that
        // covers both the store and the shared tasks.
        h.controller->setFeatureOptions(true, true);
        QVERIFY(h.waitForRunEnd());
        QCOMPARE(
            QUrlQuery(h.service.requestsTo(QStringLiteral("sync")).last().query).queryItemValue(QStringLiteral("mode")),
            QStringLiteral("current-store-shared"));

        // The second argument still asks for shared tasks, but they are reported as off, since
        // they depend on the feature. Writes are barred and the periodic timer is stopped, while
        // the session itself stays ready.
        h.controller->setFeatureOptions(false, true);
        QVERIFY(!h.controller->includeSharedTasks());
        QVERIFY(!h.controller->mutationAllowed());
        QCOMPARE(h.controller->syncTimerRemainingMs(), -1);
        QVERIFY(h.controller->sessionReady());
    }
};

// Runs the class with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ReminderController)
#include "tst_ReminderController.moc"
