/*
 * Drives one OrderController through reprinting, exporting, the monthly receipt reminder and the
 * strict cents rules beneath that reminder. Before a test, init() clears the settings and chains
 * session, HTTP client, repository, print recorder and controller; cleanup() takes them down in
 * reverse. A test first gives the fake backend an answer for the list or the detail route, then
 * calls the controller, then reads what came out: the printed script, the exported file, the
 * requests sent, the signals or the settings. The settings are shared by the whole run, so a day
 * recorded by one test would silence a reminder in the next unless they were cleared.
 */
#include "../backend/BackendSession.h"
#include "MessageCapture.h"
#include "OrderRoutes.h"
#include "RecordingPrintService.h"
#include "TestFolders.h"
#include "backend/AuthenticatedHttpClient.h"
#include "backend/TransactionRepository.h"
#include "orders/MonthlyReceiptReminder.h"
#include "orders/OrderController.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The number has to match the one selectOrder() loads, or the detail request would miss the route
// set for it.
const QString detailPath = BackendSession::apiPath(u"transaction/77"_s);

// Rebuilds the settings key that holds the day of the last reminder attempt: the SHA-256 of the
// account in hex, then the shop. It does no clean-up of its own, while the controller trims the
// account and drops leading zeros of the shop. Callers therefore pass the cleaned values: a check
// for " alice " is found under "alice", one for shop "007" under "7".
QString reminderKey(const QString& account, const QString& shop)
{
    const QByteArray hash = QCryptographicHash::hash(account.toUtf8(), QCryptographicHash::Sha256).toHex();
    return u"monthlyReceiptReminder/%1/%2"_s.arg(QString::fromLatin1(hash), shop);
}

} // namespace

// Reprint through a recording print service and the monthly receipt reminder against the fake
// merchant backend, with its daily record in the application's settings.
class tst_OrderActions : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFolders> m_appFolders; // pins the application settings for the whole run
    // From here on the objects are linked by raw pointers to ones declared above them, so the
    // declaration order is also the order they must be built in, and the reverse of the order they
    // must go in.
    std::unique_ptr<BackendSession> m_session;
    std::unique_ptr<AuthenticatedHttpClient> m_client;
    std::unique_ptr<TransactionRepository> m_repository;
    std::unique_ptr<RecordingPrintService> m_printer;
    std::unique_ptr<OrderController> m_orders;

    FakeBackend& backend() { return m_session->backend; }

    // Makes the given JSON the answer for order 77 and loads it, so that it becomes the selected
    // order that a reprint uses. A second call replaces the answer. The result is the controller's
    // own and is false when the load failed.
    bool selectOrder(const char* order)
    {
        backend().setJsonRoute("GET", detailPath, BackendSession::ok(json(order)));
        return m_orders->loadOrderDetail(77);
    }

    // Runs one check and waits for its answer (or sees that none was started).
    void check(const QString& account, const QString& shop, const QDate& day)
    {
        // The call returns before the answer is in. A check that is turned down, because of the
        // day, an attempt already recorded or settings that can't be written, leaves the checking
        // flag off, and then there is nothing to wait for. A timeout in the macro below leaves
        // just this helper; the calling test goes on, already marked as failed.
        m_orders->checkMonthlyReceiptReminder(account, shop, day);
        if (m_orders->monthlyReceiptChecking())
            QTRY_VERIFY_WITH_TIMEOUT(!m_orders->monthlyReceiptChecking(), 10000);
    }

private slots:
    void initTestCase()
    {
        // A QSettings built without arguments takes its file from these two names, so they are set
        // before the first one is created below.
        QCoreApplication::setOrganizationName(u"NorvalyTest"_s);
        QCoreApplication::setApplicationName(u"orderActions"_s);
        m_appFolders = std::make_unique<TestFolders>();
        QSettings pin; // the settings' folder is fixed by the first use
        pin.setValue(u"pinned"_s, true);
    }

    void init()
    {
        // The rows of reminderAmounts share the account "bob" and the day 2026-02-27, and several
        // share shop 42. With the record of the first row left in place, the controller would send
        // no request for the second.
        QSettings().clear();
        m_session = std::make_unique<BackendSession>();
        QVERIFY(m_session->isValid());
        m_session->tokens->setTokens(u"tok-1"_s, u"ref-1"_s);
        m_client = std::make_unique<AuthenticatedHttpClient>(m_session->client.get(), m_session->tokens.get());
        m_repository = std::make_unique<TransactionRepository>(m_client.get(), 0, false);
        m_printer = std::make_unique<RecordingPrintService>();
        m_orders = std::make_unique<OrderController>(m_repository.get(), m_printer.get());
    }

    void cleanup()
    {
        // The controller points to the printer and the repository, the repository to the client
        // and the client to the session, so the users go before what they use.
        m_orders.reset();
        m_printer.reset();
        m_repository.reset();
        m_client.reset();
        m_session.reset();
    }

    // --- reprint ----------------------------------------------------------------

    void reprintIsExactlyOneCopy_data()
    {
        // The first two columns are the shop's settings, the third is the copy expected. The
        // customer copy comes out just when it is the sole one switched on; with both on or both
        // off, the reprint is the merchant copy.
        QTest::addColumn<bool>("merchantCopy");
        QTest::addColumn<bool>("customerCopy");
        QTest::addColumn<bool>("printsMerchantCopy");
        QTest::newRow("both") << true << true << true;
        QTest::newRow("merchant only") << true << false << true;
        QTest::newRow("neither") << false << false << true;
        QTest::newRow("customer only") << false << true << false;
    }
    void reprintIsExactlyOneCopy()
    {
        QFETCH(bool, merchantCopy);
        QFETCH(bool, customerCopy);
        QFETCH(bool, printsMerchantCopy);
        ReceiptOptions options;
        options.merchantCopy = merchantCopy;
        options.customerCopy = customerCopy;
        options.signatureLineEnabled = true; // only the merchant copy carries it
        options.customAdvert = u"ADVERT-LINE"_s; // only the customer copy carries it
        m_orders->setReceiptOptions(options);
        QVERIFY(selectOrder(R"({"id":77,"amount":1500,"payType":"wechat","status":1})"));

        QVERIFY(m_orders->reprintSelectedOrder());
        QCOMPARE(m_printer->printCount(), 1);
        const QString script = m_printer->scripts().constFirst();
        QVERIFY(!script.contains(u"__sleep"_s)); // one copy, no pause between copies
        // The two checks mirror each other, so exactly one of the two marks may be in the script.
        // With both copies switched on, the signature text is there and the advert is not,
        // although the options ask for both.
        QCOMPARE(script.contains(u"客户签名"_s), printsMerchantCopy);
        QCOMPARE(script.contains(u"ADVERT-LINE"_s), !printsMerchantCopy);
        QCOMPARE(m_orders->receiptOptions().customerCopy, customerCopy); // the held options stay as set
    }

    void reprintReadsTheAmountAsYuan_data()
    {
        // A plain amount is yuan, whether it is whole, a fraction or text: 1500 prints as 1500.00
        // and not as 15.00. An amountCents goes first and is divided by 100, so 250 gives 2.50 and
        // the 99 beside it is ignored. Text that is no number is passed over for the next key,
        // here money with 3.
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("amountLine");
        QTest::newRow("whole 1500") << uR"({"id":77,"amount":1500})"_s << u"消费金额：1500.00"_s;
        QTest::newRow("text 1500") << uR"({"id":77,"amount":"1500"})"_s << u"消费金额：1500.00"_s;
        QTest::newRow("15.0") << uR"({"id":77,"amount":15.0})"_s << u"消费金额：15.00"_s;
        QTest::newRow("999") << uR"({"id":77,"amount":999})"_s << u"消费金额：999.00"_s;
        QTest::newRow("12.5") << uR"({"id":77,"amount":12.5})"_s << u"消费金额：12.50"_s;
        QTest::newRow("cents key wins") << uR"({"id":77,"amountCents":250,"amount":99})"_s << u"消费金额：2.50"_s;
        QTest::newRow("unreadable text") << uR"({"id":77,"amount":"abc","money":3})"_s << u"消费金额：3.00"_s;
    }
    void reprintReadsTheAmountAsYuan()
    {
        QFETCH(QString, order);
        QFETCH(QString, amountLine);
        // The temporary bytes live until the end of this statement, which is long enough because
        // selectOrder() parses them before it returns.
        QVERIFY(selectOrder(order.toUtf8().constData()));
        QVERIFY(m_orders->reprintSelectedOrder());
        const QString script = m_printer->scripts().constFirst();
        QVERIFY2(script.contains(amountLine), qPrintable(script));
    }

    void reprintFailures()
    {
        // The failures are reached one at a time: no order selected, then an order but no print
        // service, then a service that refuses the job. Each has its own message, so a message
        // from the wrong stage fails the test.
        QVERIFY(!m_orders->reprintSelectedOrder());
        QCOMPARE(m_orders->errorMessage(), u"请先选择订单"_s);

        QVERIFY(selectOrder(R"({"id":77,"amount":3})"));
        m_orders->setPrintService(nullptr);
        QVERIFY(!m_orders->reprintSelectedOrder());
        QCOMPARE(m_orders->errorMessage(), u"打印服务不可用"_s);

        m_orders->setPrintService(m_printer.get());
        m_printer->setAccept(false);
        QVERIFY(!m_orders->reprintSelectedOrder());
        QCOMPARE(m_orders->errorMessage(), u"重打小票失败"_s);

        m_printer->setAccept(true);
        // The spy starts while the text of the last failure is still shown. The successful reprint
        // may therefore report one change, from that text to an empty one.
        QSignalSpy errors(m_orders.get(), &OrderController::errorMessageChanged);
        QVERIFY(m_orders->reprintSelectedOrder());
        QVERIFY(m_orders->errorMessage().isEmpty());
        QCOMPARE(errors.count(), 1);
    }

    // --- export of the loaded list ---------------------------------------------

    void exportWithoutRecordsUsesTheLoadedList()
    {
        // The first export passes blanks instead of records, which makes the controller fall back
        // on the list loaded here. An export without such a list would have nothing to write.
        backend().setJsonRoute("GET", BackendSession::apiPath(u"transaction/list"_s),
            BackendSession::ok(json(R"({"records":[{"id":5,"amount":2,"status":1}]})")));
        QVERIFY(m_orders->loadOrdersForTerminals({ 1 }));
        QTemporaryDir dir;
        QVERIFY(m_orders->exportLoadedOrders(dir.filePath(u"a.xlsx"_s), u"  "_s));
        QCOMPARE(m_orders->lastExportPath(), dir.filePath(u"a.xlsx"_s));
        // An empty array given is no fallback to the loaded list.
        QVERIFY(!m_orders->exportLoadedOrders(dir.filePath(u"b.xlsx"_s), u"[]"_s));
        QCOMPARE(m_orders->errorMessage(), u"暂无可导出的订单数据"_s);
        // The refusal comes before a file is created, so a failed export doesn't leave an empty
        // workbook behind.
        QVERIFY(!QFile::exists(dir.filePath(u"b.xlsx"_s)));
    }

    // --- monthly receipt reminder ------------------------------------------------

    void reminderDaysAndTheDailyRecord()
    {
        backend().setJsonRoute("GET", listPath, BackendSession::ok(json(R"({"records":[],"total":0})")));
        QSignalSpy ready(m_orders.get(), &OrderController::monthlyReceiptReminderReady);
        const QString key = reminderKey(u"alice"_s, u"42"_s);

        // The 24th is too early for the reminder. Nothing is recorded either, so a check on this
        // day doesn't use up an attempt.
        check(u"alice"_s, u"42"_s, QDate(2026, 3, 24));
        QVERIFY(!QSettings().contains(key));
        QVERIFY(backend().requestsTo(listPath).isEmpty());
        QVERIFY(ready.isEmpty());

        // The blanks around the name are there to show two treatments of it: the settings key uses
        // the trimmed name, while the signal further down hands back the text as it was passed.
        check(u" alice "_s, u"42"_s, QDate(2026, 3, 25));
        QCOMPARE(QSettings().value(key).toString(), u"2026-03-25"_s);
        const QList<RecordedRequest> requests = backend().requestsTo(listPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("GET"));
        const QUrlQuery query(requests.first().query);
        QCOMPARE(query.queryItemValue(u"shopId"_s), u"42"_s);
        // The range starts at midnight on the first of the month and ends at midnight after the
        // day of the check, so the orders of the 25th itself are included.
        QCOMPARE(query.queryItemValue(u"stime"_s), u"202603010000"_s);
        QCOMPARE(query.queryItemValue(u"etime"_s), u"202603260000"_s);
        // An empty month is a valid month: 0.00, and the account as passed.
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.first(), (QVariantList { u" alice "_s, u"42"_s, u"2026-03-25"_s, u"0.00"_s }));

        // The same day and shop with the trimmed name meets the record made above, so neither a
        // request nor a signal is added to the counts.
        check(u"alice"_s, u"42"_s, QDate(2026, 3, 25));
        QCOMPARE(backend().requestsTo(listPath).size(), 1);
        QCOMPARE(ready.count(), 1);

        // The next day may try again, also at the end of the month.
        check(u"alice"_s, u"42"_s, QDate(2026, 3, 31));
        QCOMPARE(backend().requestsTo(listPath).size(), 2);
        // The end of the range is the next calendar day and not the day number plus one: after 31
        // March comes 1 April.
        QCOMPARE(QUrlQuery(backend().requestsTo(listPath).last().query).queryItemValue(u"etime"_s), u"202604010000"_s);
    }

    void reminderAmounts_data()
    {
        // A signal is expected when the whole answer can be read and the sum stays below 1000000
        // cents, that is 10000.00 yuan. One record that breaks the strict rules spoils the whole
        // month, since a sum without it would be too low.
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("amount"); // empty: no signal
        QTest::newRow("999999 cents")
            << u"42"_s
            << uR"({"records":[{"id":1,"amountCents":999999,"status":1,"payType":"wechat","shopId":42}],"total":1})"_s
            << u"9999.99"_s;
        QTest::newRow("1000000 cents")
            << u"42"_s << uR"({"records":[{"id":1,"amountCents":1000000,"status":1,"payType":"wechat"}]})"_s
            << QString();
        // The order belongs to shop 43 while 42 was asked for. It isn't just left out, for that
        // would give a reminder of 0.00 as an empty month does.
        QTest::newRow("another shop's order")
            << u"42"_s << uR"({"records":[{"id":1,"amount":5,"status":1,"payType":"wechat","shopId":43}]})"_s
            << QString();
        // The answer claims two orders and carries one, so the sum would be incomplete and no
        // reminder is given.
        QTest::newRow("total above the count")
            << u"42"_s << uR"({"records":[{"id":1,"amount":5,"status":1,"payType":"wechat"}],"total":2})"_s
            << QString();
        // The shop is asked for as 7, which also matches the shopId "7" of the record. Amount and
        // status may be text, as long as they can be read.
        QTest::newRow("leading zeros")
            << u"007"_s << uR"({"records":[{"id":1,"amount":"12.5","status":"1","payType":"alipay","shopId":"7"}]})"_s
            << u"12.50"_s;
        // The first order gives 100 - 10 - 20 = 70. The second repeats id 1, the third has status
        // 0 and the fourth is a POS payment, so these add nothing. The fifth gives 30 - 5 = 25,
        // because its refund of 9 has status 0. The last has no id and still adds 1, which makes
        // 96.00.
        QTest::newRow("strict sum") << u"42"_s << uR"({"list":[
                {"id":1,"amount":100,"couponAmount":10,"refundAmount":20,"status":2,"payType":"wechat"},
                {"id":1,"amount":100,"status":1,"payType":"wechat"},
                {"id":2,"amount":50,"status":0,"payType":"wechat"},
                {"id":3,"amount":50,"status":1,"payType":"lakala_pos"},
                {"id":4,"amount":30,"status":1,"payType":"ecny","RefundList":[{"amount":5},{"amount":9,"status":0}]},
                {"amount":1,"status":1,"payType":"unionpay"}]})"_s
                                    << u"96.00"_s;
        QTest::newRow("missing status") << u"42"_s << uR"([{"id":1,"amount":5,"payType":"wechat"}])"_s << QString();
        QTest::newRow("negative amount") << u"42"_s << uR"([{"id":1,"amount":-5,"status":1,"payType":"wechat"}])"_s
                                         << QString();
    }
    void reminderAmounts()
    {
        QFETCH(QString, shop);
        QFETCH(QString, data);
        QFETCH(QString, amount);
        MessageCapture log("cashier.orders");
        backend().setJsonRoute("GET", listPath, BackendSession::ok(json(data.toUtf8().constData())));
        QSignalSpy ready(m_orders.get(), &OrderController::monthlyReceiptReminderReady);

        check(u"bob"_s, shop, QDate(2026, 2, 27));
        QCOMPARE(backend().requestsTo(listPath).size(), 1);
        // Turning the text into a number and back drops leading zeros, the form in which the
        // controller sends, records and reports the shop.
        const QString shopText = QString::number(shop.toLongLong());
        QCOMPARE(QUrlQuery(backend().requestsTo(listPath).first().query).queryItemValue(u"shopId"_s), shopText);
        // The day is recorded in the rows without a signal too: an answer that can't be used
        // counts as the attempt of that day.
        QCOMPARE(QSettings().value(reminderKey(u"bob"_s, shopText)).toString(), u"2026-02-27"_s);
        if (amount.isEmpty()) {
            QVERIFY(ready.isEmpty());
        } else {
            QCOMPARE(ready.count(), 1);
            QCOMPARE(ready.first(), (QVariantList { u"bob"_s, shopText, u"2026-02-27"_s, amount }));
        }
        // The lack of a signal alone doesn't tell a sum that is too high from an answer that was
        // refused. The log line shows that this month was read and then stopped by the threshold.
        if (QByteArray(QTest::currentDataTag()) == "1000000 cents")
            QVERIFY(log.anyContains(u"belowThreshold= false"_s));
    }

    void reminderQueryFailureIsNotRetried()
    {
        MessageCapture log("cashier.orders");
        backend().setJsonRoute("GET", listPath, QJsonObject { { u"code"_s, 1 }, { u"message"_s, u"busy"_s } });
        QSignalSpy ready(m_orders.get(), &OrderController::monthlyReceiptReminderReady);
        check(u"carol"_s, u"9"_s, QDate(2026, 1, 28));
        QVERIFY(log.anyContains(u"Monthly receipt reminder query failed; no automatic retry: busy"_s));
        // The failed query has already used the attempt of this day, so the second check ends
        // without sending a request.
        check(u"carol"_s, u"9"_s, QDate(2026, 1, 28));
        QCOMPARE(backend().requestsTo(listPath).size(), 1);
        QVERIFY(ready.isEmpty());
    }

    void reminderResetDropsTheAnswer()
    {
        // The delay of 300 ms keeps the first check open long enough for the second call and the
        // reset to come before its answer.
        backend().setJsonRoute("GET", listPath, BackendSession::ok(json(R"([])")), 200, 300);
        QSignalSpy ready(m_orders.get(), &OrderController::monthlyReceiptReminderReady);
        m_orders->checkMonthlyReceiptReminder(u"dave"_s, u"5"_s, QDate(2026, 5, 26));
        QVERIFY(m_orders->monthlyReceiptChecking());
        // A second check while one runs does nothing.
        m_orders->checkMonthlyReceiptReminder(u"dave"_s, u"6"_s, QDate(2026, 5, 26));
        QVERIFY(!QSettings().contains(reminderKey(u"dave"_s, u"6"_s)));
        m_orders->resetOrderState();
        QVERIFY(!m_orders->monthlyReceiptChecking());

        // A check started after the reset answers after the dropped one; only its answer counts.
        check(u"dave"_s, u"6"_s, QDate(2026, 5, 26));
        // Both requests reached the backend, one for the dropped check and one for the new one.
        // The single signal has to name shop 6; shop 5 would mean that the dropped answer was
        // used.
        QCOMPARE(backend().requestsTo(listPath).size(), 2);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.first().at(1).toString(), u"6"_s);
    }

    void reminderAfterALogoutOnlyClearsChecking()
    {
        MessageCapture log("cashier.orders");
        backend().setJsonRoute("GET", listPath, BackendSession::ok(json(R"([])")), 200, 300);
        QSignalSpy ready(m_orders.get(), &OrderController::monthlyReceiptReminderReady);
        m_orders->checkMonthlyReceiptReminder(u"frank"_s, u"3"_s, QDate(2026, 7, 30));
        // The tokens are cleared once the request has arrived at the backend. Clearing them
        // earlier would test a request that can't be sent, not an answer that comes after the
        // session has ended.
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestsTo(listPath).size(), 1, 5000);
        m_session->tokens->clear();
        QTRY_VERIFY_WITH_TIMEOUT(!m_orders->monthlyReceiptChecking(), 10000);
        QVERIFY(ready.isEmpty());
        QVERIFY(!log.anyContains(u"Monthly receipt reminder complete"_s));
    }

    void reminderSkipsWhenTheDailyRecordCannotBeStored()
    {
        // Tests run as root, so a read-only folder would not stop the write: the settings file's
        // folder is a regular file instead.
        QCoreApplication::setOrganizationName(u"BlockedOrg"_s);
        QFile blocker(m_appFolders->configHome() + u"/BlockedOrg"_s);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        MessageCapture log("cashier.orders");
        QSignalSpy checking(m_orders.get(), &OrderController::monthlyReceiptCheckingChanged);

        m_orders->checkMonthlyReceiptReminder(u"erin"_s, u"8"_s, QDate(2026, 6, 25));
        // The name is put back before the checks, because a failing one returns at once and would
        // leave the tests after it with settings that can't be written.
        QCoreApplication::setOrganizationName(u"NorvalyTest"_s);
        QVERIFY(log.anyContains(u"Monthly receipt reminder skipped: cannot persist daily attempt"_s));
        QVERIFY(!m_orders->monthlyReceiptChecking());
        // The flag must not even go on and off again. The day is stored before anything is sent,
        // for without a record the query would be repeated at each further check.
        QVERIFY(checking.isEmpty());
        QVERIFY(backend().requestsTo(listPath).isEmpty());
    }

    void strictSumRules()
    {
        using L = QLatin1StringView;
        // The keys are tried in this order, and a null counts as absent: a is null, so b gives
        // 12.5 yuan or 1250 cents. With no key present the third argument decides, true making the
        // reading invalid and false making it a valid 0.
        const L yuan[] { L("a"), L("b") };
        QCOMPARE(jsonCentsByKeys(QJsonObject { { u"a"_s, QJsonValue() }, { u"b"_s, u"12.5"_s } }, yuan, true, false),
            (CentsReading { 1250, true }));
        QCOMPARE(jsonCentsByKeys(QJsonObject {}, yuan, false, false), (CentsReading { 0, true }));
        QCOMPARE(jsonCentsByKeys(QJsonObject {}, yuan, true, false).valid, false);
        // Here unreadable text ends the reading, and the good value under b isn't tried. The
        // reprint is more lenient and goes on to the next key. An amount that is too large is
        // invalid as well.
        QCOMPARE(jsonCentsByKeys(QJsonObject { { u"a"_s, u"x"_s }, { u"b"_s, 1 } }, yuan, false, false).valid, false);
        QCOMPARE(jsonCentsByKeys(QJsonObject { { u"a"_s, 9.1e12 } }, yuan, true, false).valid, false);
        QCOMPARE(orderShopIdText(QJsonObject { { u"storeId"_s, u"0012"_s } }), u"12"_s);
        QCOMPARE(orderShopIdText(QJsonObject { { u"shopId"_s, -3 } }), QString());
        // A POS order with an unreadable status is only skipped; the same from WeChat spoils the month.
        QVERIFY(sumMonthlyPaidCents(json(R"([{"amount":1,"status":"x","payType":"lakala_pos"}])"), u"1"_s).valid);
        QVERIFY(!sumMonthlyPaidCents(json(R"([{"amount":1,"status":"x","payType":"wechat"}])"), u"1"_s).valid);
        // An object without a list in it is no empty month, so it is invalid, whereas an empty
        // array sums to 0. A refund list that is not an array also spoils the month, since the
        // refunds can't be subtracted.
        QVERIFY(!sumMonthlyPaidCents(json(R"({"data":[]})"), u"1"_s).valid);
        QVERIFY(
            !sumMonthlyPaidCents(json(R"([{"amount":1,"status":1,"payType":"wechat","RefundList":5}])"), u"1"_s).valid);
    }
};

// This main creates a QCoreApplication, which gives the waits above an event loop without needing
// a display.
QTEST_GUILESS_MAIN(tst_OrderActions)
#include "tst_OrderActions.moc"
