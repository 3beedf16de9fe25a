/*
 * Logs in and out through real controllers over HTTP to a fake backend and checks what the session
 * wiring does to each of them. init() builds the whole set anew for every test, attaches the order
 * and group-buy controllers and starts the wiring; cleanup() takes it down. The tests call the
 * login controller or emit the subscription's signals themselves, then read the outcome from
 * captured log lines, the requests the fake servers recorded and the controllers' own state.
 * Effects read straight after a logout must be done when logout() returns; those under a QTRY
 * macro need the event loop.
 */
#include "../backend/BackendSession.h"
#include "../groupbuy/ZelFixture.h"
#include "../reminders/ReminderControllerFixture.h"
#include "MessageCapture.h"
#include "NotificationPipeline.h"
#include "SessionWiring.h"
#include "StorePlatformSession.h"
#include "backend/AuthRepository.h"
#include "backend/LoginController.h"
#include "backend/TransactionRepository.h"
#include "groupbuy/GroupBuyController.h"
#include "orders/OrderController.h"
#include "payment/FixedQrController.h"
#include "payment/PaymentController.h"
#include "push/TransactionSubscriptionService.h"
#include "reminders/ComplaintController.h"
#include "reminders/ComplaintRepository.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString terminalsPath = u"/api/terminal/list/client"_s;
const QString userInfoPath = u"/api/user/info/client"_s;
// The terminal check's runs are counted by this log text, so a change of its wording in the wiring
// reads here as a check that never ran.
const QString emptyListLine = u"Transaction subscription terminal list empty, retrying terminal load"_s;

} // namespace

// The session wiring over real controllers talking to the fake backend: login, logout,
// terminal retries, push-channel rejections and connection status speech.
class tst_SessionWiring : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendSession> m_session;
    std::unique_ptr<AuthRepository> m_auth;
    std::unique_ptr<LoginController> m_login;
    std::unique_ptr<TransactionRepository> m_repository;
    std::unique_ptr<PaymentController> m_payment;
    std::unique_ptr<FixedQrController> m_fixedQr;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<SettingsController> m_settings;
    std::unique_ptr<TransactionSubscriptionService> m_subscription;
    std::unique_ptr<NotificationPipeline> m_pipeline;
    std::unique_ptr<OrderController> m_orders;
    std::unique_ptr<GroupBuyController> m_groupBuy;
    std::unique_ptr<SessionWiring> m_wiring;
    // The status texts the pipeline asked to have spoken, in order. QtTest runs all tests on one
    // object, so init() has to clear it.
    QStringList m_statusSpoken;

    // Sets the answer for the terminal loads that follow; called again in the middle of a test, it
    // lets terminals arrive at a session that had none.
    void serveTerminals(const QJsonArray& terminals)
    {
        m_session->backend.setJsonRoute("GET", terminalsPath, BackendSession::ok(terminals));
    }

    // Returns with the login finished: the authenticated state is read without a wait, so callers
    // can go straight on to what follows a login.
    void logIn()
    {
        m_login->setAccount(u"demo"_s);
        m_login->setPassword(u"demo1234"_s);
        QVERIFY(m_login->login());
        QVERIFY(m_login->isAuthenticated());
    }

private slots:
    // Creates the objects in the order they need each other, since they take plain pointers and
    // references to the ones before.
    void init()
    {
        m_session = std::make_unique<BackendSession>();
        QVERIFY(m_session->isValid());
        FakeBackend& backend = m_session->backend;
        backend.setJsonRoute("POST", u"/api/user/login/client"_s,
            BackendSession::ok(
                QJsonObject { { u"accessToken"_s, u"access-1"_s }, { u"refreshToken"_s, u"refresh-1"_s } }));
        backend.setJsonRoute("GET", userInfoPath, BackendSession::ok(QJsonObject { { u"username"_s, u"demo"_s } }));
        // With no terminals a login leaves the subscription down until a test serves some.
        serveTerminals(QJsonArray());

        m_auth = std::make_unique<AuthRepository>(m_session->client.get(), m_session->tokens.get());
        m_login = std::make_unique<LoginController>(m_auth.get());
        m_repository = std::make_unique<TransactionRepository>(m_session->client.get(), 0, false);
        m_payment = std::make_unique<PaymentController>(
            m_repository.get(), m_session->settings.get(), m_session->backendClock);
        m_fixedQr = std::make_unique<FixedQrController>(m_session->client.get(), m_session->tokens.get());
        m_store
            = std::make_unique<SettingsStore>(m_session->settings.get(), m_session->folders.root() + u"/config.json"_s);
        m_settings = std::make_unique<SettingsController>(m_store.get(), m_store->load(defaultSettings()));
        m_subscription = std::make_unique<TransactionSubscriptionService>(
            QUrl(backend.webSocketUrl().toString() + u"/ws/main"_s), m_session->tokens.get(), m_session->backendClock);

        NotificationPipeline::Dependencies deps;
        deps.payment = m_payment.get();
        deps.settingsController = m_settings.get();
        deps.settingsStore = m_store.get();
        deps.subscription = m_subscription.get();
        // Asks the login controller at each call, so the pipeline sees a later login or logout
        // without being told.
        deps.isAuthenticated = [this] { return m_login->isAuthenticated(); };
        // Keeps the text instead of speaking it, and answers true.
        deps.speakStatus = [this](const QString& text) {
            m_statusSpoken.append(text);
            return true;
        };
        m_pipeline = std::make_unique<NotificationPipeline>(std::move(deps), PipelineStores());
        m_statusSpoken.clear();
        m_wiring = std::make_unique<SessionWiring>(
            *m_login, *m_payment, *m_fixedQr, *m_settings, *m_subscription, *m_pipeline);
        m_orders = std::make_unique<OrderController>(m_repository.get(), nullptr);
        m_wiring->setOrderController(m_orders.get());
        // Built without a repository: the tests on this object look only at the state a logout
        // leaves in it. The test that needs a store platform brings a controller of its own.
        m_groupBuy = std::make_unique<GroupBuyController>(nullptr, m_session->settings.get());
        m_wiring->setGroupBuyController(m_groupBuy.get());
        m_wiring->start();
    }

    // The wiring goes first, as it refers to nearly all the others; the rest go in the reverse of
    // init()'s order. Left to the next init(), the session would be replaced while the old
    // controllers still pointed to it.
    void cleanup()
    {
        m_wiring.reset();
        m_groupBuy.reset();
        m_orders.reset();
        m_pipeline.reset();
        m_subscription.reset();
        m_settings.reset();
        m_store.reset();
        m_fixedQr.reset();
        m_payment.reset();
        m_repository.reset();
        m_login.reset();
        m_auth.reset();
        m_session.reset();
    }

    void terminalCheckRunsAtOnceOnLoginAndStopsAtLogout()
    {
        MessageCapture capture;
        QVERIFY(!m_wiring->terminalCheckActive());
        logIn();
        QVERIFY(m_wiring->terminalCheckActive());
        // One immediate run; the next one is 30 s away.
        QTRY_COMPARE_WITH_TIMEOUT(capture.all().count(emptyListLine), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_session->backend.requestsTo(terminalsPath).isEmpty(), 5000);

        // While the list stays empty every tick retries the load.
        m_wiring->setTerminalCheckIntervalMs(20);
        QTRY_VERIFY_WITH_TIMEOUT(capture.all().count(emptyListLine) >= 3, 5000);

        // Terminals arrive: the check brings the subscription up and stops retrying.
        serveTerminals(QJsonArray { QJsonObject { { u"id"_s, 5 }, { u"name"_s, u"一号"_s } } });
        QTRY_VERIFY_WITH_TIMEOUT(m_subscription->isRunning(), 5000);
        // The id of the one terminal served above, taken up without any choice made in the test.
        QCOMPARE(m_payment->terminalId(), 5);

        m_login->logout();
        // No wait here: the check and the subscription have to be stopped by the time logout()
        // returns.
        QVERIFY(!m_wiring->terminalCheckActive());
        QVERIFY(!m_subscription->isRunning());
    }

    void logoutResetsTheSessionInOrder()
    {
        serveTerminals(QJsonArray { QJsonObject { { u"id"_s, 5 }, { u"name"_s, u"一号"_s } } });
        logIn();
        QTRY_VERIFY_WITH_TIMEOUT(m_subscription->isRunning(), 5000);
        // Looking up an empty text leaves an error message, which gives the logout something to
        // clear in the fixed QR controller.
        m_fixedQr->lookup(QString());
        QVERIFY(!m_fixedQr->errorMessage().isEmpty());

        // Each step sees the one before it done: subscription stopped, then payment reset, then fixed QR.
        QStringList steps;
        // Connected only now, so that the signals from the login and the lookup stay out of the
        // steps. Each slot notes whether the step due before it is already done at that moment.
        connect(m_payment.get(), &PaymentController::terminalsChanged, this,
            [&] { steps.append(m_subscription->isRunning() ? u"payment before subscription stop"_s : u"payment"_s); });
        connect(m_fixedQr.get(), &FixedQrController::changed, this, [&] {
            steps.append(m_payment->allTerminalIds().isEmpty() ? u"fixed QR"_s : u"fixed QR before payment"_s);
        });
        const qsizetype loadsBefore = m_session->backend.requestsTo(terminalsPath).size();
        m_login->logout();

        // Only the first two steps are fixed; either signal may come again later in the logout.
        QVERIFY(steps.size() >= 2);
        QCOMPARE(steps.mid(0, 2), (QStringList { u"payment"_s, u"fixed QR"_s }));
        QVERIFY(!m_subscription->isRunning());
        QCOMPARE(m_payment->terminalId(), 0);
        QVERIFY(m_fixedQr->errorMessage().isEmpty());
        // Logged out: no terminal load is asked for.
        QTest::qWait(50);
        QCOMPARE(m_session->backend.requestsTo(terminalsPath).size(), loadsBefore);
    }

    // The log line counts the recoveries started, the user info requests count the loads; both
    // have to agree.
    void rejectionsWhileRecoveringGiveOneUserInfoLoad()
    {
        logIn();
        // Taken after the login, so a load the login itself made does not count.
        const qsizetype loadsBefore = m_session->backend.requestsTo(userInfoPath).size();
        MessageCapture capture;
        // Emitted twice with no wait between, so the second finds the first one's recovery still
        // under way and must not start another.
        emit m_subscription->authenticationRejected();
        emit m_subscription->authenticationRejected();
        const QString recovering = u"Transaction subscription authentication rejected, recovering session"_s;
        QTRY_COMPARE_WITH_TIMEOUT(capture.all().count(recovering), 1, 5000);
        QCOMPARE(m_session->backend.requestsTo(userInfoPath).size(), loadsBefore + 1);

        // Once the recovery is over, the next rejection starts a new one.
        emit m_subscription->authenticationRejected();
        // Both counts run on from the first round: 2 lines and two loads above the start mean
        // exactly one more recovery.
        QTRY_COMPARE_WITH_TIMEOUT(capture.all().count(recovering), 2, 5000);
        QCOMPARE(m_session->backend.requestsTo(userInfoPath).size(), loadsBefore + 2);
    }

    void rejectionWhileLoggedOutIsIgnored()
    {
        MessageCapture capture;
        emit m_subscription->authenticationRejected();
        // Gives a queued handler its turn before the check. No login came before in this test, so
        // the list must be empty outright.
        QCoreApplication::processEvents();
        QVERIFY(m_session->backend.requestsTo(userInfoPath).isEmpty());
    }

    // Made without a login: these status texts are spoken in either state.
    void connectionStatusIsSpokenAfterTheEmittingStep()
    {
        emit m_subscription->connectionRestored(u"服务器连接成功"_s);
        // Not inside the subscription's own step...
        QVERIFY(m_statusSpoken.isEmpty());
        // ...but right after it, from the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(m_statusSpoken, QStringList { u"服务器连接成功"_s }, 5000);
        emit m_subscription->connectionUnstable(u"unstable"_s);
        // Still 1 straight after the second emit: the unstable text is put off to the event loop
        // like the restored one.
        QCOMPARE(m_statusSpoken.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_statusSpoken.size(), 2, 5000);
    }

    void logoutResetsTheOrders()
    {
        logIn();
        m_session->backend.setJsonRoute(
            "GET", u"/api/transaction/list"_s, BackendSession::ok(QJsonArray { QJsonObject { { u"amount"_s, 2 } } }));
        QVERIFY(m_orders->loadOrdersForTerminals({ 5 }));
        QCOMPARE(m_orders->orderCount(), 1);
        // Made after the load, so it records only what the logout changes.
        QSignalSpy refundChanged(m_orders.get(), &OrderController::refundResultJsonChanged);

        m_login->logout();

        // Reset orders read as an empty JSON array, not as an empty text.
        QCOMPARE(m_orders->ordersJson(), u"[]"_s);
        QCOMPARE(m_orders->orderCount(), 0);
        QVERIFY(!refundChanged.isEmpty());
    }

    // The next account must not see the last merchant's complaints.
    void logoutEmptiesTheComplaintDesk()
    {
        ComplaintRepository repository(m_session->client.get());
        ComplaintController complaints(&repository);
        m_wiring->setComplaintController(&complaints);
        logIn();
        m_session->backend.setJsonRoute(
            "GET", u"/api/complaint/list"_s, BackendSession::ok(QJsonArray { QJsonObject { { u"id"_s, u"C1"_s } } }));
        m_session->backend.setJsonRoute(
            "GET", u"/api/complaint/C1/detail"_s, BackendSession::ok(QJsonObject { { u"id"_s, u"C1"_s } }));
        // The answer's data is the bare number 3, so the 0 after the logout is a real change.
        m_session->backend.setJsonRoute("GET", u"/api/complaint/need-reply"_s, BackendSession::ok(QJsonValue(3)));
        QVERIFY(complaints.loadComplaints());
        QVERIFY(complaints.loadComplaintDetail(u"C1"_s));
        QVERIFY(complaints.refreshNeedReplyCount());
        // A reply without text is refused and leaves an error message, the fourth thing the logout
        // has to clear after the list, the detail and the count.
        QVERIFY(!complaints.reply(u"C1"_s, QString()));

        m_login->logout();

        // Unlike the orders, the complaint desk goes back to empty texts, not to an empty JSON
        // array.
        QCOMPARE(complaints.complaintsJson(), QString());
        QCOMPARE(complaints.selectedComplaintJson(), QString());
        QCOMPARE(complaints.needReplyCount(), 0);
        QCOMPARE(complaints.errorMessage(), QString());
        // The wiring lasts until cleanup(), longer than this test's own controller.
        m_wiring->setComplaintController(nullptr);
    }

    // A reset signs the reminders out and, while logged in, in again with the payment side's shop.
    void resetRestartsTheReminderSession()
    {
        // Has a reminder service of its own, so its session requests are counted apart from the
        // fake backend's.
        ReminderControllerHarness reminders;
        reminders.setSession(ReminderControllerHarness::stores({ "s1", "s2" }));
        m_wiring->setReminderController(reminders.controller.get());
        logIn();
        QVERIFY(reminders.signIn());
        // Picked on purpose from the two stores, so that the empty store id after the reset shows
        // the choice was dropped.
        reminders.controller->setCurrentStore(u"s2"_s);
        QVERIFY(reminders.waitForRunEnd());
        QCOMPARE(reminders.service.requestsTo(u"session/context"_s).size(), 1);

        QSignalSpy session(reminders.controller.get(), &ReminderController::sessionChanged);
        m_wiring->resetSessionState();
        // Signed out (the store forgotten), then in again: a new session request.
        QVERIFY(!reminders.controller->sessionReady());
        QCOMPARE(reminders.controller->currentStoreId(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(reminders.controller->sessionReady(), 10000);
        // One request from the first sign-in and one from the reset.
        QCOMPARE(reminders.service.requestsTo(u"session/context"_s).size(), 2);

        m_login->logout();
        QVERIFY(!reminders.controller->sessionReady());
        QTest::qWait(50);
        // Still 2 after the wait: a logout only signs out, while a reset during a login also signs
        // in again.
        QCOMPARE(reminders.service.requestsTo(u"session/context"_s).size(), 2);
        m_wiring->setReminderController(nullptr);
    }

    // A counter sale whose pay answer was lost holds the account as a collect-tab payment in doubt
    // does: no logout until the cashier has settled it, and a session that ends anyway leaves it.
    void counterSaleInDoubtRefusesTheLogout()
    {
        ZelFixture zel;
        QVERIFY(zel.isValid());
        const QString payPath = u"api/open/v1/cashier/pay"_s;
        // The pay route's standing answer; the reply scripted further down takes its place for the
        // one payment made here.
        zel.platform.setOpenRoute("POST", payPath, FakeReply::json(FakeStorePlatform::ok(QJsonObject {})));
        zel.platform.setOpenRoute("POST", u"api/open/v1/cashier/quote"_s,
            FakeReply::json(FakeStorePlatform::ok(QJsonObject { { u"amountCents"_s, 200 } })));
        std::unique_ptr<GroupBuyRepository> repository = zel.makeRepository();
        GroupBuyController counter(repository.get(), zel.settings.get());
        m_wiring->setGroupBuyController(&counter);
        // The other tests make no such call and log out freely.
        m_wiring->guardAccountSwitch({});
        QVERIFY(signInToStorePlatform(zel.platform, counter));
        logIn();
        // The quote gives the sale its amount, as the lost pay answer cannot: 200 cents, named
        // 2.00 in the texts below.
        QVERIFY(counter.quoteZelRetailOrder(u"s-1"_s, uR"([{"productId":"A"}])"_s, QString(), false, true));
        FakeReply dropped;
        // The connection closes without an answer, so the station cannot tell whether the sale was
        // charged. The pay call returns false, which does not mean unpaid; the unknown state says
        // so.
        dropped.closeConnection = true;
        zel.platform.scriptReply(payPath, dropped);
        QVERIFY(!counter.payZelRetailOrder(
            u"s-1"_s, uR"([{"productId":"A"}])"_s, QString(), false, true, u"1234"_s, u"key-1"_s));
        QVERIFY(counter.zelRetailPaymentUnknown());

        // Returns with the account still logged in and the reason in the error message.
        m_login->logout();
        QVERIFY(m_login->isAuthenticated());
        // Named with its amount, as the quit questions name it.
        QCOMPARE(m_login->errorMessage(), u"有一笔 2.00 元的商品收款结果未知，请先完成当前收款或核销，再退出账号"_s);
        // Called directly, the reset goes past the refusal, as when a session ends by itself; the
        // sale in doubt and its amount have to outlast it.
        m_wiring->resetSessionState();
        QVERIFY(counter.zelRetailPaymentUnknown());
        QCOMPARE(counter.zelRetailUnknownPaymentText(), u"有一笔 2.00 元的商品收款结果未知"_s);

        // Checked and set aside: the logout goes through.
        counter.dismissZelRetailPaymentUnknown();
        m_login->logout();
        QVERIFY(!m_login->isAuthenticated());
        // Hands the wiring the fixture's controller again, since this test's own one ends here and
        // the wiring goes on to cleanup().
        m_wiring->setGroupBuyController(m_groupBuy.get());
    }

    void logoutResetsTheGroupBuyStateAfterTheOrders()
    {
        logIn();
        // Empty text now and an empty array after the logout, so the reset is a change of value
        // that shows.
        QCOMPARE(m_groupBuy->historyJson(), QString());
        // Starts false, so a signal that never comes fails the test just as a wrong order does.
        bool ordersResetFirst = false;
        connect(m_groupBuy.get(), &GroupBuyController::historyJsonChanged, this,
            [&] { ordersResetFirst = m_orders->ordersJson() == u"[]"_s; });

        m_login->logout();

        QCOMPARE(m_groupBuy->historyJson(), u"[]"_s);
        QCOMPARE(m_groupBuy->manageHistoryJson(), u"[]"_s);
        QVERIFY(ordersResetFirst);
    }
};

// The application object made here provides the event loop that the timers, the network replies
// and the QTRY waits run on.
QTEST_MAIN(tst_SessionWiring)
#include "tst_SessionWiring.moc"
