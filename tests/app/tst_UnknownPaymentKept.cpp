#include "../backend/BackendSession.h"
#include "ApplicationQuit.h"
#include "FakeDataFiles.h"
#include "FileFixtures.h"
#include "FileModes.h"
#include "MessageCapture.h"
#include "NotificationPipeline.h"
#include "PersistentLogFile.h"
#include "SessionWiring.h"
#include "backend/AuthRepository.h"
#include "backend/BackendClock.h"
#include "backend/LoginController.h"
#include "backend/TransactionRepository.h"
#include "payment/FixedQrController.h"
#include "payment/PaymentController.h"
#include "payment/UnknownPaymentStore.h"
#include "push/TransactionSubscriptionService.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString keptBarcodePath = u"/api/transaction/barcode"_s;
const QString keptUserInfoPath = u"/api/user/info/client"_s;
const QString keptLoginPath = u"/api/user/login/client"_s;
const QString keptRefreshPath = u"/api/user/refresh-token"_s;
const QString keptWeChatCode = u"134567890123456789"_s;
const QString keptUnknownWords = u"网络中断或超时，支付结果未知：请先核实顾客是否已扣款，再决定是否重新收款"_s;

using KeptState = PaymentController::PaymentState;

// One start of the station's session side over the files of the backend session: login, payment,
// push link, pipeline and the session wiring with its store of unknown payments. A restart is a
// new one over the same files.
struct KeptStation {
    KeptStation(BackendSession& session, DataFiles& files, const QString& storePath)
        : auth(session.client.get(), session.tokens.get())
        , login(&auth)
        , repository(session.client.get(), 0, false)
        , payment(&repository, session.settings.get(), backendClock)
        , fixedQr(session.client.get(), session.tokens.get())
        , settingsStore(session.settings.get(), session.folders.root() + u"/config.json"_s)
        , settings(&settingsStore, settingsStore.load(defaultSettings()))
        , subscription(
              QUrl(session.backend.webSocketUrl().toString() + u"/ws/main"_s), session.tokens.get(), backendClock)
        , unknownPayments(files, storePath)
    {
        NotificationPipeline::Dependencies deps;
        deps.payment = &payment;
        deps.settingsController = &settings;
        deps.settingsStore = &settingsStore;
        deps.subscription = &subscription;
        deps.isAuthenticated = [this] { return login.isAuthenticated(); };
        deps.speak = [this](const QString& text) {
            spoken.append(text);
            return true;
        };
        pipeline = std::make_unique<NotificationPipeline>(std::move(deps), PipelineStores());
        wiring = std::make_unique<SessionWiring>(login, payment, fixedQr, settings, subscription, *pipeline);
        wiring->setUnknownPaymentStore(&unknownPayments);
        wiring->start();
    }

    ~KeptStation()
    {
        // Quit as the program does: the push link goes first.
        subscription.stopSubscription();
    }

    // No answer feeds it, so the station's clock stands in: the notify ids here are this computer's
    // time to the millisecond, which the Date of an answer, whole seconds, is not.
    BackendClock backendClock;
    AuthRepository auth;
    LoginController login;
    TransactionRepository repository;
    PaymentController payment;
    FixedQrController fixedQr;
    SettingsStore settingsStore;
    SettingsController settings;
    TransactionSubscriptionService subscription;
    UnknownPaymentStore unknownPayments;
    std::unique_ptr<NotificationPipeline> pipeline;
    std::unique_ptr<SessionWiring> wiring;
    QStringList spoken;
};

} // namespace

// A code payment whose creation answer was lost is kept for its account: through a quit and the next
// start, and through a session the backend ended and the next login of that account; a paid push of
// its terminal and amount that comes meanwhile is taken for it as before. Real controllers on the
// fake backend and its push link over real sockets.
class tst_UnknownPaymentKept : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendSession> m_session;
    // The disk under the store: real files, with a write held as a slow disk holds it.
    std::unique_ptr<FakeDataFiles> m_files;
    std::unique_ptr<KeptStation> m_station;
    // Paid orders the push link holds back for the next subscription.
    QJsonArray m_backlog;
    // Paid orders with their notify ids, each given to every subscription that asks from before it.
    QJsonArray m_held;
    // The lastId of each subscription.
    QList<qint64> m_subscribedFrom;
    int m_subscriptions = 0;

    FakeBackend& backend() { return m_session->backend; }
    QString m_storePath;
    QString storePath() const { return m_storePath; }

    void serveAccount(const QString& account)
    {
        backend().setJsonRoute("POST", keptLoginPath,
            BackendSession::ok(QJsonObject {
                { u"accessToken"_s, u"access-"_s + account }, { u"refreshToken"_s, u"refresh-"_s + account } }));
        backend().setJsonRoute("GET", keptUserInfoPath, BackendSession::ok(QJsonObject { { u"username"_s, account } }));
    }

    void logIn(const QString& account)
    {
        serveAccount(account);
        KeptStation& station = *m_station;
        const int subscriptions = m_subscriptions;
        station.login.setAccount(account);
        station.login.setPassword(u"secret-1"_s);
        QVERIFY(station.login.login());
        QTRY_COMPARE_WITH_TIMEOUT(station.payment.terminalId(), 5, 5000);
        waitForSubscriptionAfter(subscriptions);
    }

    void waitForSubscriptionAfter(int count) { QTRY_VERIFY_WITH_TIMEOUT(m_subscriptions > count, 10000); }

    // 12.34 by a WeChat code whose answer is cut after the backend took it.
    void loseAPaymentsAnswer()
    {
        backend().cutNextAnswer(keptBarcodePath);
        QVERIFY(!m_station->payment.createBarcodePayment(1234, keptWeChatCode));
        QCOMPARE(m_station->payment.state(), KeptState::Unknown);
    }

    void verifyShownUnknown(const KeptStation& station)
    {
        QCOMPARE(station.payment.state(), KeptState::Unknown);
        QCOMPARE(station.payment.amountCents(), 1234);
        QCOMPARE(station.payment.orderId(), 0);
        // An order that arrived meanwhile is named before them.
        QVERIFY2(station.payment.errorMessage().endsWith(keptUnknownWords), qPrintable(station.payment.errorMessage()));
        QCOMPARE(station.payment.unknownPaymentText(), u"有一笔 12.34 元的收款结果未知"_s);
    }

    // The subscriptions before the restart.
    int restart()
    {
        const int subscriptions = m_subscriptions;
        m_station.reset();
        m_station = std::make_unique<KeptStation>(*m_session, *m_files, m_storePath);
        return subscriptions;
    }

private slots:
    void init()
    {
        m_session = std::make_unique<BackendSession>();
        QVERIFY(m_session->isValid());
        m_files = std::make_unique<FakeDataFiles>();
        m_storePath = m_session->folders.root() + u"/data/unknown-payments.json"_s;
        m_backlog = QJsonArray();
        m_held = QJsonArray();
        m_subscribedFrom.clear();
        m_subscriptions = 0;
        backend().setJsonRoute("GET", u"/api/terminal/list/client"_s,
            BackendSession::ok(QJsonArray { QJsonObject { { u"id"_s, 5 }, { u"name"_s, u"一号"_s } } }));
        backend().setJsonRoute("POST", keptBarcodePath, BackendSession::ok(QJsonObject { { u"id"_s, 9100 } }));
        backend().setPushAnswer([this](const QJsonObject& message) {
            const QString type = message.value(u"_type"_s).toString();
            QJsonObject answer { { u"_type"_s, type }, { u"_requestId"_s, message.value(u"_requestId"_s) },
                { u"code"_s, 0 } };
            if (type == u"orderSubscribe"_s) {
                ++m_subscriptions;
                const qint64 lastId = message.value(u"lastId"_s).toInteger();
                m_subscribedFrom.append(lastId);
                QJsonArray orders = std::exchange(m_backlog, QJsonArray());
                for (const QJsonValue& order : std::as_const(m_held)) {
                    if (order.toObject().value(u"notifyId"_s).toInteger() > lastId)
                        orders.append(order);
                }
                answer.insert(u"orderList"_s, orders);
            }
            return type == u"login"_s || type == u"orderSubscribe"_s || type == u"heartbeat"_s ? answer : QJsonObject();
        });
        m_station = std::make_unique<KeptStation>(*m_session, *m_files, m_storePath);
    }

    void cleanup()
    {
        m_files->releaseWrites();
        m_station.reset();
        m_files.reset();
        m_session.reset();
    }

    // A code payment is on disk from the moment its request goes out, so that a crash or a kill
    // during the wait loses nothing, and the quit question names it; the backend's own answer, a
    // success or a refusal in words, ends that, and a lost one leaves it kept as the unknown outcome.
    // A QR code's creation reaches no customer before its answer, and is not kept.
    void keptFromTheMomentTheCreationGoesOut_data()
    {
        QTest::addColumn<bool>("qrCode");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("keptAfter");
        QTest::newRow("created") << false << u"created"_s << false;
        QTest::newRow("refused in words") << false << u"refused"_s << false;
        QTest::newRow("answer lost") << false << u"lost"_s << true;
        QTest::newRow("QR code, answer lost") << true << u"lost"_s << false;
    }

    void keptFromTheMomentTheCreationGoesOut()
    {
        QFETCH(bool, qrCode);
        QFETCH(QString, answer);
        QFETCH(bool, keptAfter);
        logIn(u"alice"_s);
        KeptStation& station = *m_station;
        FakeReply reply = FakeReply::json(BackendSession::ok(QJsonObject { { u"id"_s, 9100 } }));
        if (answer == u"refused"_s)
            reply = FakeReply::json(QJsonObject { { u"code"_s, 1 }, { u"message"_s, u"余额不足"_s } });
        else if (answer == u"lost"_s)
            reply.closeConnection = true;
        std::optional<UnknownPayment> keptDuringTheWait;
        QString namedDuringTheWait;
        bool answered = false;
        backend().setDeferredHandler("POST", qrCode ? u"/api/transaction/qrCode"_s : keptBarcodePath,
            [&](const RecordedRequest&, const FakeBackend::Responder& respond) {
                keptDuringTheWait = station.unknownPayments.find(u"alice"_s);
                namedDuringTheWait = station.payment.unknownPaymentText();
                answered = true;
                respond(reply);
            });

        if (qrCode)
            station.payment.createQrCodePayment(1234);
        else
            station.payment.createBarcodePayment(1234, keptWeChatCode);
        QVERIFY(answered);
        if (qrCode) {
            QVERIFY(!keptDuringTheWait);
            QCOMPARE(namedDuringTheWait, QString());
        } else {
            QVERIFY(keptDuringTheWait);
            QCOMPARE(keptDuringTheWait->amountCents, 1234);
            QCOMPARE(keptDuringTheWait->terminalId, 5);
            QCOMPARE(keptDuringTheWait->method, u"微信"_s);
            QCOMPARE(namedDuringTheWait, u"有一笔 12.34 元的收款正在提交，结果未知"_s);
        }
        // Forgotten after the answer off the GUI thread, too.
        QTRY_COMPARE_WITH_TIMEOUT(bool(station.unknownPayments.find(u"alice"_s)), keptAfter, 5000);
        const std::optional<UnknownPayment> keptAfterTheAnswer = station.unknownPayments.find(u"alice"_s);
        QCOMPARE(station.payment.unknownPaymentText(), keptAfter ? u"有一笔 12.34 元的收款结果未知"_s : QString());
        if (keptAfter) // the same payment: its start is the one kept when it went out
            QCOMPARE(keptAfterTheAnswer->startedAt, keptDuringTheWait->startedAt);
    }

    // A slow disk holds the write of a code payment's record (the new file's sync): the window keeps
    // turning and says that the payment is being submitted, and its request leaves only once the
    // record is on disk. The write that forgets it after the answer does not hold the window either.
    void slowDiskHoldsNeitherTheWindowNorTheRecord()
    {
        logIn(u"alice"_s);
        KeptStation& station = *m_station;
        bool keptWhenSent = false;
        backend().setDeferredHandler(
            "POST", keptBarcodePath, [&](const RecordedRequest&, const FakeBackend::Responder& respond) {
                keptWhenSent = UnknownPaymentStore(m_storePath).find(u"alice"_s).has_value();
                // The write after the answer meets the slow disk too.
                m_files->holdWrites();
                respond(FakeReply::json(BackendSession::ok(QJsonObject { { u"id"_s, 9100 } })));
            });
        int turns = 0;
        int turnsWhileHeld = 0;
        int sentWhileHeld = -1;
        QString namedWhileHeld;
        QTimer ticker;
        ticker.setInterval(5);
        connect(&ticker, &QTimer::timeout, this, [&] {
            ++turns;
            if (m_files->writesStarted.load() == 0 || m_files->writesDone.load() > 0 || sentWhileHeld >= 0)
                return;
            // The record's write is held: the window has turned some times meanwhile.
            if (++turnsWhileHeld < 10)
                return;
            sentWhileHeld = int(backend().requestsTo(keptBarcodePath).size());
            namedWhileHeld = station.payment.unknownPaymentText();
            m_files->releaseWrites();
        });
        ticker.start();
        m_files->holdWrites();

        QVERIFY2(
            station.payment.createBarcodePayment(1234, keptWeChatCode), qPrintable(station.payment.errorMessage()));

        QCOMPARE(turnsWhileHeld, 10);
        QCOMPARE(sentWhileHeld, 0);
        QCOMPARE(namedWhileHeld, u"有一笔 12.34 元的收款正在提交，结果未知"_s);
        QVERIFY(keptWhenSent);
        QCOMPARE(station.payment.state(), KeptState::WaitingForCustomer);
        // Answered and back on the GUI thread while the write that forgets it is still held.
        QTRY_COMPARE_WITH_TIMEOUT(m_files->writesStarted.load(), 2, 5000);
        QCOMPARE(m_files->writesDone.load(), 1);
        const int turnsBefore = turns;
        QTRY_VERIFY_WITH_TIMEOUT(turns > turnsBefore + 5, 5000);
        QCOMPARE(m_files->writesDone.load(), 1);
        QVERIFY(station.unknownPayments.find(u"alice"_s));
        m_files->releaseWrites();
        QTRY_VERIFY_WITH_TIMEOUT(!station.unknownPayments.find(u"alice"_s), 5000);
    }

    // The station quits as the backend takes a code payment, before the word that its request went out
    // is back from the network thread: the customer may be charged, so the payment stays kept as
    // unknown, on disk and on screen at the next start.
    void quitAsTheBackendTakesItKeepsIt()
    {
        logIn(u"alice"_s);
        bool taken = false;
        // The backend holds its answer; the quit comes while the station awaits it.
        backend().setDeferredHandler(
            "POST", keptBarcodePath, [&](const RecordedRequest&, const FakeBackend::Responder&) {
                taken = true;
                QCoreApplication::exit(0);
            });
        const bool created = m_station->payment.createBarcodePayment(1234, keptWeChatCode);
        endApplicationQuit();
        QVERIFY(taken);
        QVERIFY(!created);
        QCOMPARE(m_station->payment.state(), KeptState::Unknown);
        const std::optional<UnknownPayment> kept = m_station->unknownPayments.find(u"alice"_s);
        QVERIFY(kept);
        QCOMPARE(kept->amountCents, 1234);

        restart();
        QVERIFY(m_station->login.isAuthenticated());
        verifyShownUnknown(*m_station);
    }

    // The station quits while the outcome is unknown; the customer pays later. The next start shows
    // the payment as it was, and a push of its terminal and amount is offered for it, for the cashier
    // to check; one the cashier takes for it settles it. Once settled or set aside it is kept no longer.
    void keptThroughAQuitUntilResolved_data()
    {
        QTest::addColumn<QString>("resolution");
        QTest::newRow("offered push, then set aside") << u"offered"_s;
        QTest::newRow("offered push, taken by the cashier") << u"settled"_s;
    }

    void keptThroughAQuitUntilResolved()
    {
        QFETCH(QString, resolution);
        logIn(u"alice"_s);
        loseAPaymentsAnswer();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(fileMode(storePath()), 0600);

        const int subscriptions = restart();
        KeptStation& station = *m_station;
        QVERIFY(station.login.isAuthenticated());
        verifyShownUnknown(station);
        // Its amount and start, as kept, come first: nothing else on screen says which payment it is.
        const std::optional<UnknownPayment> kept = station.unknownPayments.find(u"alice"_s);
        QVERIFY(kept);
        QCOMPARE(station.payment.errorMessage(),
            u"本笔收款 12.34 元（%1 发起）。"_s.arg(
                BackendSession::backendWallTime(kept->startedAt.toMSecsSinceEpoch()).toString(u"yyyy-MM-dd HH:mm:ss"_s))
                + keptUnknownWords);
        waitForSubscriptionAfter(subscriptions);
        if (QTest::currentTestFailed())
            return;

        QSignalSpy succeeded(&station.payment, &PaymentController::paymentSucceeded);
        if (resolution == u"offered"_s) {
            QVERIFY(backend().pushText(BackendSession::orderNotifyFrame(
                        u"n1"_s, BackendSession::paidOrder(9201, 5, 1234, u"ALIPAY"_s)))
                >= 1);
            QTRY_VERIFY_WITH_TIMEOUT(station.payment.errorMessage().contains(u"订单号 9201"_s), 5000);
            QCOMPARE(station.payment.state(), KeptState::Unknown);
            // Still kept: another quit shows it again.
            restart();
            verifyShownUnknown(*m_station);
            if (QTest::currentTestFailed())
                return;
            m_station->payment.clearPaymentResult();
        } else {
            QVERIFY(backend().pushText(BackendSession::orderNotifyFrame(
                        u"n1"_s, BackendSession::paidOrder(9202, 5, 1234, u"WECHAT"_s)))
                >= 1);
            QTRY_COMPARE_WITH_TIMEOUT(station.payment.lostAnswerCandidates(), QStringList { u"9202"_s }, 5000);
            QCOMPARE(station.payment.state(), KeptState::Unknown);
            QVERIFY(station.payment.acceptLostAnswerCandidate(u"9202"_s));
            QCOMPARE(succeeded.size(), 1);
            QCOMPARE(succeeded.first().at(0).toLongLong(), 9202);
            QCOMPARE(station.payment.state(), KeptState::Succeeded);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_station->unknownPayments.find(u"alice"_s), 5000);
        restart();
        QCOMPARE(m_station->payment.state(), KeptState::Idle);
        QCOMPARE(m_station->payment.unknownPaymentText(), QString());
    }

    // The store cannot be written (a file stands where its folder would be): the payment stays on
    // screen as unknown, and its words and the log say that a quit loses it.
    void attemptThatCannotBeKeptIsTold()
    {
        const QString blocked = m_session->folders.root() + u"/blocked"_s;
        QVERIFY(writeFile(blocked, "not a folder"));
        m_storePath = blocked + u"/unknown-payments.json"_s;
        restart();
        logIn(u"alice"_s);
        MessageCapture log;
        loseAPaymentsAnswer();
        if (QTest::currentTestFailed())
            return;
        const QString words = m_station->payment.errorMessage();
        QVERIFY2(words.startsWith(u"本笔收款 12.34 元"_s), qPrintable(words));
        QVERIFY2(words.contains(keptUnknownWords), qPrintable(words));
        QVERIFY2(words.endsWith(u"本机未能保存这笔收款，退出程序后不会再显示。"_s), qPrintable(words));
        QCOMPARE(m_station->payment.state(), KeptState::Unknown);
        QCOMPARE(log.starting(u"Unknown payment not kept: the store could not be written"_s).size(), 1);

        // A paid push of its amount is still offered, and the warning stays.
        QVERIFY(backend().pushText(
                    BackendSession::orderNotifyFrame(u"n1"_s, BackendSession::paidOrder(9401, 5, 1234, u"WECHAT"_s)))
            >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_station->payment.errorMessage().contains(u"订单号 9401"_s), 5000);
        QVERIFY(m_station->payment.errorMessage().contains(u"本机未能保存这笔收款"_s));
    }

    // The backend ends the session (the token and its refresh refused, the silent login too) while
    // the outcome is unknown: the payment leaves the screen with the session but stays kept for its
    // account. Another account's login does not see it; the next login of its own account shows it
    // again, and the paid order the push link held back meanwhile is offered for it.
    void keptThroughASessionTheBackendEnded()
    {
        logIn(u"alice"_s);
        loseAPaymentsAnswer();
        if (QTest::currentTestFailed())
            return;
        KeptStation& station = *m_station;

        backend().setJsonRoute("GET", keptUserInfoPath, BackendSession::expired());
        backend().setJsonRoute("POST", keptRefreshPath, BackendSession::expired());
        backend().setJsonRoute(
            "POST", keptLoginPath, QJsonObject { { u"code"_s, 1 }, { u"message"_s, u"密码已修改"_s } });
        QVERIFY(!station.login.loadUserInfo());
        QVERIFY(!station.login.isAuthenticated());
        QCOMPARE(station.payment.state(), KeptState::Idle);
        QCOMPARE(station.payment.authCode(), QString());
        QVERIFY(station.unknownPayments.find(u"alice"_s));

        // Another merchant at this station: nothing of alice's payment.
        logIn(u"bob"_s);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(station.payment.state(), KeptState::Idle);
        QCOMPARE(station.payment.unknownPaymentText(), QString());
        station.login.logout();
        QVERIFY(!station.login.isAuthenticated());

        // The customer paid while alice was away; the push link keeps it for her next subscription.
        m_backlog = { BackendSession::paidOrder(9301, 5, 1234) };
        logIn(u"Alice"_s);
        verifyShownUnknown(station);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(station.payment.errorMessage().contains(u"订单号 9301"_s), 5000);
        QCOMPARE(station.payment.state(), KeptState::Unknown);
        QVERIFY(station.unknownPayments.find(u"alice"_s));
        // Announced as a payment of its own all the same.
        QCOMPARE(station.spoken.filter(u"12.34"_s).size(), 1);
    }

    // Restarted after a quit, the station asks the push link for the notices from the kept payment's
    // start: the order its customer paid while the station was closed is offered for it, as is the
    // one offered before the quit. What came back of the station's own time before the quit is not
    // announced a second time, and nothing is announced of a time the station was closed.
    void restartAsksFromTheKeptPaymentsStart()
    {
        logIn(u"alice"_s);
        loseAPaymentsAnswer();
        if (QTest::currentTestFailed())
            return;
        const std::optional<UnknownPayment> kept = m_station->unknownPayments.find(u"alice"_s);
        QVERIFY(kept);
        const qint64 startedAt = kept->startedAt.toMSecsSinceEpoch();

        // Two payments while the station is open: each announced once, the one of the kept amount offered.
        // Notify ids are the backend's time as each notice is made; this computer's clock stands in for
        // it. None is ahead of the time it names: the station taken down and started again within such a
        // lead would take the notices for ones made after its start, and announce them.
        qint64 lastNotifyId = 0;
        const auto clockPast
            = [](qint64 ms) { QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() > ms, 1000); };
        const auto paid = [&lastNotifyId](qint64 orderId, int amountCents) {
            QJsonObject order = BackendSession::paidOrder(orderId, 5, amountCents, u"WECHAT"_s);
            lastNotifyId = QDateTime::currentMSecsSinceEpoch();
            order.insert(u"notifyId"_s, lastNotifyId);
            return order;
        };
        for (const auto& [orderId, amountCents] : { std::pair { 9401, 500 }, std::pair { 9402, 1234 } }) {
            clockPast(lastNotifyId);
            if (QTest::currentTestFailed())
                return;
            const QJsonObject order = paid(orderId, amountCents);
            m_held.append(order);
            QVERIFY(backend().pushText(BackendSession::orderNotifyFrame(u"n1"_s, order)) >= 1);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_station->payment.lostAnswerCandidates(), QStringList { u"9402"_s }, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_station->spoken.size(), 2, 5000);

        const int subscriptions = m_subscriptions;
        m_station.reset();
        // The customer pays while the station is closed; it starts again after that.
        clockPast(lastNotifyId);
        m_held.append(paid(9403, 1234));
        clockPast(lastNotifyId);
        if (QTest::currentTestFailed())
            return;
        m_station = std::make_unique<KeptStation>(*m_session, *m_files, m_storePath);
        waitForSubscriptionAfter(subscriptions);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_subscribedFrom.constLast() <= startedAt, qPrintable(QString::number(m_subscribedFrom.constLast())));
        KeptStation& station = *m_station;
        QTRY_COMPARE_WITH_TIMEOUT(station.payment.lostAnswerCandidates(), (QStringList { u"9402"_s, u"9403"_s }), 5000);
        QCOMPARE(station.payment.state(), KeptState::Unknown);
        QVERIFY(station.payment.errorMessage().contains(QRegularExpression(u"订单号 9402[^、]*、9403"_s)));
        QCOMPARE(station.spoken, QStringList());

        // The look-back was this start's alone: a push link that starts again asks from where it is.
        station.subscription.stopSubscription();
        station.pipeline->syncTransactionSubscription();
        waitForSubscriptionAfter(subscriptions + 1);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_subscribedFrom.constLast() > startedAt);
    }

    // What ended a kept payment reaches the station's log file in words of its own: the cashier's
    // setting it aside is not the backend's answer.
    void howAKeptPaymentEndedIsInTheLogFile_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("line");
        QTest::newRow("creation answered")
            << u"answered"_s << u"INFO Kept payment settled, no longer kept: state=WaitingForCustomer"_s;
        QTest::newRow("creation refused in words")
            << u"refused"_s << u"INFO Kept payment settled, no longer kept: state=Failed"_s;
        QTest::newRow("unknown outcome set aside")
            << u"set aside"_s << u"INFO Kept payment set aside by the cashier, no longer kept"_s;
    }

    void howAKeptPaymentEndedIsInTheLogFile()
    {
        QFETCH(QString, ending);
        QFETCH(QString, line);
        logIn(u"alice"_s);
        KeptStation& station = *m_station;
        PersistentLogFile file(m_session->folders.root() + u"/logs"_s);
        if (ending == u"set aside"_s) {
            loseAPaymentsAnswer();
            if (QTest::currentTestFailed())
                return;
            QVERIFY(station.unknownPayments.find(u"alice"_s));
            station.payment.clearPaymentResult();
        } else {
            if (ending == u"refused"_s)
                backend().setJsonRoute(
                    "POST", keptBarcodePath, QJsonObject { { u"code"_s, 1 }, { u"message"_s, u"余额不足"_s } });
            station.payment.createBarcodePayment(1234, keptWeChatCode);
        }
        // Forgotten off the GUI thread.
        QTRY_VERIFY_WITH_TIMEOUT(!station.unknownPayments.find(u"alice"_s), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(file.starting(u"INFO Kept payment"_s), QStringList { line }, 5000);
    }
};

QTEST_MAIN(tst_UnknownPaymentKept)
#include "tst_UnknownPaymentKept.moc"
