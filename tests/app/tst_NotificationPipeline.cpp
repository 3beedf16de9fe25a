#include "../backend/BackendSession.h"
#include "NotificationPipeline.h"
#include "RecordingPrintService.h"
#include "backend/QtHttpClient.h"
#include "backend/TransactionRepository.h"
#include "payment/PaymentController.h"
#include "push/ExternalPushService.h"
#include "push/PayloadReaders.h"
#include "push/TransactionSubscriptionService.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QByteArray pushSecret = "merchant-secret";
const QString pushPath = u"/hooks/api/external/payment-notice"_s;
const QString barcodeRoute = u"/api/transaction/barcode"_s;

QJsonObject paidNotice(qint64 orderId, qint64 terminalId, int amountCents, const QString& payType = QString())
{
    QJsonObject notice { { u"id"_s, orderId }, { u"terminalId"_s, terminalId }, { u"status"_s, 1 },
        { u"amount"_s, amountCents / 100.0 } };
    if (!payType.isEmpty())
        notice.insert(u"payType"_s, payType);
    return notice;
}

} // namespace

// The notification pipeline over a real payment controller and external push service talking to
// the fake backend, a recording printer and a recorded announcement list.
class tst_NotificationPipeline : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendSession> m_session;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<SettingsController> m_settingsController;
    std::unique_ptr<TransactionRepository> m_repository;
    std::unique_ptr<PaymentController> m_payment;
    std::unique_ptr<QtHttpClient> m_pushClient;
    std::unique_ptr<ExternalPushService> m_push;
    std::unique_ptr<TransactionSubscriptionService> m_subscription;
    std::unique_ptr<RecordingPrintService> m_printerOwner;
    std::unique_ptr<NotificationPipeline> m_pipeline;
    QStringList m_spoken;
    bool m_authenticated = true;
    bool m_pushConfigured = true;

    void saveSettings(bool notifyPrinting, bool refundPrinting)
    {
        SettingsValues values = m_store->load(defaultSettings()).values();
        values.printNotifyEnabled = notifyPrinting;
        values.printRefundEnabled = refundPrinting;
        values.systemPrintEnabled = false;
        QVERIFY(m_store->save(normalizeSettings(values)));
    }

    void build()
    {
        m_settingsController = std::make_unique<SettingsController>(m_store.get(), m_store->load(defaultSettings()));
        NotificationPipeline::Dependencies deps;
        deps.payment = m_payment.get();
        deps.settingsController = m_settingsController.get();
        deps.settingsStore = m_store.get();
        deps.subscription = m_subscription.get();
        deps.isAuthenticated = [this] { return m_authenticated; };
        deps.storeName = [] { return u"老街小店"_s; };
        deps.speak = [this](const QString& text) {
            m_spoken.append(text);
            return true;
        };
        deps.speakStatus = deps.speak;
        deps.printService = [this] { return m_printerOwner.get(); };
        deps.externalPushService = [this] { return m_pushConfigured ? m_push.get() : nullptr; };
        deps.fetchTransaction = [this](qint64 orderId) { return m_repository->fetchTransaction(orderId); };
        m_pipeline = std::make_unique<NotificationPipeline>(std::move(deps), PipelineStores());
        m_pipeline->setFollowUpDelayMs(10);
        connect(m_payment.get(), &PaymentController::paymentSucceeded, m_pipeline.get(),
            [this](qlonglong orderId, int amountCents, const QString& method) {
                m_pipeline->handlePaymentSuccessFeedback(orderId, amountCents, method);
                m_pipeline->schedulePaymentSuccessPush(orderId, amountCents, method);
            });
        connect(m_subscription.get(), &TransactionSubscriptionService::paymentOrderNotified, m_pipeline.get(),
            &NotificationPipeline::handleSubscriptionPaymentNotice);
    }

    void serveTerminals(const QJsonArray& terminals)
    {
        m_session->backend.setJsonRoute("GET", u"/api/terminal/list/client"_s, BackendSession::ok(terminals));
    }

    // A code payment of 12.34 on terminal 5 that waits for the customer.
    void startWaitingPayment(qint64 orderId)
    {
        serveTerminals(QJsonArray { QJsonObject { { u"id"_s, 5 }, { u"name"_s, u"一号"_s } } });
        QVERIFY(m_payment->loadTerminals());
        QCOMPARE(m_payment->terminalId(), 5);
        m_session->backend.setJsonRoute("POST", barcodeRoute, BackendSession::ok(QJsonObject { { u"id"_s, orderId } }));
        QVERIFY(m_payment->createBarcodePayment(1234, u"134567890123456789"_s));
        QCOMPARE(m_payment->orderId(), orderId);
    }

    // A subscription over the fake backend's push link, which answers the login and the
    // subscription like the real server; the types of what the station sent are recorded.
    void connectPushLink(QStringList& types)
    {
        FakeBackend& backend = m_session->backend;
        connect(&backend, &FakeBackend::webSocketTextReceived, this, [&backend, &types](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            const QString type = message.value(u"_type"_s).toString();
            types.append(type);
            if (type == u"login"_s || type == u"orderSubscribe"_s) {
                const QJsonObject reply { { u"_type"_s, type }, { u"code"_s, 0 },
                    { u"_requestId"_s, message.value(u"_requestId"_s) } };
                backend.pushText(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
            }
        });
        m_session->tokens->setTokens(u"access"_s, u"refresh"_s);
        m_subscription = std::make_unique<TransactionSubscriptionService>(
            QUrl(backend.webSocketUrl().toString() + u"/ws/main"_s), m_session->tokens.get());
        build();
        m_subscription->startSubscription({ 9 });
        QTRY_VERIFY_WITH_TIMEOUT(types.contains(u"orderSubscribe"_s), 5000);
    }

    static QString notifyFrame(const QString& requestId, const QJsonObject& order)
    {
        const QJsonObject notify { { u"_type"_s, u"orderNotify"_s }, { u"_requestId"_s, requestId },
            { u"order"_s, order } };
        return QString::fromUtf8(QJsonDocument(notify).toJson(QJsonDocument::Compact));
    }

    RecordingPrintService& m_printer() { return *m_printerOwner; }

    QList<RecordedRequest> pushes() const { return m_session->backend.requestsTo(pushPath); }

private slots:
    void init()
    {
        m_session = std::make_unique<BackendSession>();
        QVERIFY(m_session->isValid());
        m_store
            = std::make_unique<SettingsStore>(m_session->settings.get(), m_session->folders.root() + u"/config.json"_s);
        saveSettings(true, true);
        m_repository = std::make_unique<TransactionRepository>(m_session->client.get(), 0, false);
        m_payment = std::make_unique<PaymentController>(m_repository.get(), m_session->settings.get());
        QUrl endpoint = m_session->backend.baseUrl();
        endpoint.setPath(u"/hooks/"_s);
        m_pushClient = std::make_unique<QtHttpClient>(endpoint);
        m_push = std::make_unique<ExternalPushService>(m_pushClient.get(), pushSecret);
        m_session->backend.setJsonRoute("POST", pushPath, BackendSession::ok());
        m_subscription = std::make_unique<TransactionSubscriptionService>(
            m_session->backend.webSocketUrl(), m_session->tokens.get());
        m_printerOwner = std::make_unique<RecordingPrintService>();
        m_spoken.clear();
        m_authenticated = true;
        m_pushConfigured = true;
        build();
    }

    void cleanup()
    {
        m_pipeline.reset();
        m_subscription.reset();
        m_push.reset();
        m_pushClient.reset();
        m_payment.reset();
        m_repository.reset();
        m_settingsController.reset();
        m_store.reset();
        m_session.reset();
    }

    void noticeIsSpokenPrintedAndPushedOnce()
    {
        const QJsonObject notice = paidNotice(7001, 9, 1250);
        m_pipeline->handleSubscriptionPaymentNotice(notice);
        m_pipeline->handleSubscriptionPaymentNotice(notice);

        QCOMPARE(m_spoken, QStringList { u"成功收款 12.50 元"_s });
        QCOMPARE(m_printer().printCount(), 1);
        QVERIFY(m_printer().scripts().first().contains(u"7001"_s));
        QTRY_COMPARE_WITH_TIMEOUT(pushes().size(), 1, 5000);
        QTest::qWait(100);
        QCOMPARE(pushes().size(), 1);

        // The push body is the notice, signed with the merchant's secret.
        const RecordedRequest push = pushes().first();
        QVERIFY2(push.body.contains("7001"), push.body.constData());
        const QByteArray signedBytes
            = push.header("X-LM-Timestamp") + '\n' + push.header("X-LM-Nonce") + '\n' + push.body;
        QCOMPARE(push.header("X-LM-Signature"),
            QMessageAuthenticationCode::hash(signedBytes, pushSecret, QCryptographicHash::Sha256).toHex());
    }

    void speechTextNamesTheMethod_data()
    {
        QTest::addColumn<QString>("payType");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no method") << QString() << u"成功收款 12.50 元"_s;
        QTest::newRow("named method") << u"支付宝"_s << u"支付宝收款 12.50 元"_s;
    }

    void speechTextNamesTheMethod()
    {
        QFETCH(QString, payType);
        QFETCH(QString, expected);
        QCOMPARE(NotificationPipeline::noticeSpeechText(paidNotice(1, 1, 1250, payType)), expected);
    }

    void noticeArrivingOverThePushLink()
    {
        QStringList types;
        connectPushLink(types);
        FakeBackend& backend = m_session->backend;
        const auto frame = [](const QString& requestId) { return notifyFrame(requestId, paidNotice(7002, 9, 300)); };
        QCOMPARE(backend.pushText(frame(u"r1"_s)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_spoken, QStringList { u"成功收款 3.00 元"_s }, 5000);
        QCOMPARE(m_printer().printCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(pushes().size(), 1, 5000);

        // Delivered again: acknowledged, but nothing more is said, printed or pushed.
        QCOMPARE(backend.pushText(frame(u"r2"_s)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(types.count(u"orderNotify"_s), 2, 5000);
        QTest::qWait(100);
        QCOMPARE(m_spoken.size(), 1);
        QCOMPARE(m_printer().printCount(), 1);
        QCOMPARE(pushes().size(), 1);
        m_subscription->stopSubscription();
    }

    void noticeSettlesTheWaitingPayment()
    {
        startWaitingPayment(9001);
        QSignalSpy succeeded(m_payment.get(), &PaymentController::paymentSucceeded);
        m_pipeline->handleSubscriptionPaymentNotice(paidNotice(9001, 5, 1234, u"微信"_s));

        QCOMPARE(succeeded.size(), 1);
        QCOMPARE(m_payment->state(), PaymentController::PaymentState::Succeeded);
        // Spoken once, by the local success handler.
        QCOMPARE(m_spoken.size(), 1);
        QVERIFY2(m_spoken.first().contains(u"12.34"_s), qPrintable(m_spoken.first()));
        QCOMPARE(m_printer().printCount(), 1);
        // The local success's own receipt and push follow and are deduplicated.
        QTRY_COMPARE_WITH_TIMEOUT(pushes().size(), 1, 5000);
        QTest::qWait(300);
        QCOMPARE(m_printer().printCount(), 1);
        QCOMPARE(pushes().size(), 1);
        QCOMPARE(m_spoken.size(), 1);

        // The same notice again changes nothing.
        m_pipeline->handleSubscriptionPaymentNotice(paidNotice(9001, 5, 1234, u"微信"_s));
        QCOMPARE(succeeded.size(), 1);
        QCOMPARE(m_spoken.size(), 1);
        QCOMPARE(m_printer().printCount(), 1);
    }

    void localSuccessIsSpokenThenPrintedAndPushed()
    {
        startWaitingPayment(9003);
        m_session->backend.setJsonRoute("GET", u"/api/transaction/9003"_s,
            BackendSession::ok(QJsonObject {
                { u"id"_s, 9003 }, { u"amount"_s, 12.34 }, { u"status"_s, 1 }, { u"tradeNo"_s, u"T9003"_s } }));
        QVERIFY(m_payment->markPaymentSuccess(9003, u"微信"_s));
        QCOMPARE(m_spoken.size(), 1);
        QCOMPARE(m_printer().printCount(), 0); // follows a moment later
        QTRY_COMPARE_WITH_TIMEOUT(m_printer().printCount(), 1, 5000);
        QVERIFY(m_printer().scripts().first().contains(u"9003"_s));
        QTRY_COMPARE_WITH_TIMEOUT(pushes().size(), 1, 5000);
        QVERIFY(pushes().first().body.contains("9003"));

        // The notice of the same order afterwards adds nothing.
        m_pipeline->handleSubscriptionPaymentNotice(paidNotice(9003, 5, 1234));
        QTest::qWait(100);
        QCOMPARE(m_spoken.size(), 1);
        QCOMPARE(m_printer().printCount(), 1);
        QCOMPARE(pushes().size(), 1);
    }

    void noticeOfAnotherOrderLeavesTheWaitingPaymentAlone()
    {
        startWaitingPayment(9006);
        QSignalSpy succeeded(m_payment.get(), &PaymentController::paymentSucceeded);
        // Same amount, same terminal, another order.
        m_pipeline->handleSubscriptionPaymentNotice(paidNotice(7777, 5, 1234));

        QCOMPARE(succeeded.size(), 0);
        QCOMPARE(m_payment->state(), PaymentController::PaymentState::WaitingForCustomer);
        QCOMPARE(m_payment->orderId(), 9006);
        // The notice is a payment of its own: announced, and its receipt names its order.
        QCOMPARE(m_spoken, QStringList { u"成功收款 12.34 元"_s });
        QCOMPARE(m_printer().printCount(), 1);
        QVERIFY(m_printer().scripts().first().contains(u"7777"_s));
        QVERIFY(!m_printer().scripts().first().contains(u"9006"_s));
    }

    void pushSettlesACodePaymentWhoseAnswerWasLost()
    {
        serveTerminals(QJsonArray { QJsonObject { { u"id"_s, 5 }, { u"name"_s, u"一号"_s } } });
        QVERIFY(m_payment->loadTerminals());
        // The request reaches the backend, the connection drops before the answer.
        m_session->backend.setRoute(
            "POST", barcodeRoute, FakeReply { 200, QByteArray(), "application/json", 0, true, {} });
        QVERIFY(!m_payment->createBarcodePayment(1234, u"134567890123456789"_s));
        QCOMPARE(m_payment->state(), PaymentController::PaymentState::Unknown);
        QSignalSpy succeeded(m_payment.get(), &PaymentController::paymentSucceeded);

        // Another amount or terminal is someone else's payment.
        QVERIFY(!m_pipeline->matchesCurrentPayment(9010, 5, 1235));
        QVERIFY(!m_pipeline->matchesCurrentPayment(9010, 6, 1234));
        m_pipeline->handleSubscriptionPaymentNotice(paidNotice(9010, 5, 1234));

        QCOMPARE(succeeded.size(), 1);
        QCOMPARE(m_payment->state(), PaymentController::PaymentState::Succeeded);
        QCOMPARE(m_payment->orderId(), 9010);
        QCOMPARE(succeeded.first().at(0).toLongLong(), 9010);
    }

    void localSuccessFetchesTheDetailOnceForReceiptAndPush()
    {
        startWaitingPayment(9008);
        const QString detailPath = u"/api/transaction/9008"_s;
        m_session->backend.setJsonRoute("GET", detailPath,
            BackendSession::ok(QJsonObject { { u"id"_s, 9008 }, { u"amount"_s, 12.34 }, { u"status"_s, 1 },
                { u"PayType"_s, u"wechat"_s }, { u"tradeNo"_s, u"T9008"_s }, { u"PayTime"_s, u"2024-05-01 10:00:00"_s },
                { u"SubOpenId"_s, u"oPayer9008"_s } }));
        QVERIFY(m_payment->markPaymentSuccess(9008, u"付款码支付"_s));
        QTRY_COMPARE_WITH_TIMEOUT(pushes().size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_printer().printCount(), 1, 5000);
        QCOMPARE(m_session->backend.requestsTo(detailPath).size(), 1);
        QVERIFY(m_printer().scripts().first().contains(u"T9008"_s));

        // The merchant's webhook gets the detail's own fields, not the local fallback.
        const QJsonObject body = QJsonDocument::fromJson(pushes().first().body).object();
        QCOMPARE(body.value(u"orderNo"_s).toString(), u"9008"_s);
        QCOMPARE(body.value(u"payTime"_s).toString(), u"2024-05-01 10:00:00"_s);
        QCOMPARE(body.value(u"payMethod"_s).toString(), u"微信"_s);
        QCOMPARE(body.value(u"subOpenId"_s).toString(), u"oPayer9008"_s);
    }

    void webhookKeepsOrderNumbersBeyondDoublePrecision()
    {
        // As the push link parses it: an integer beyond 2^53.
        const QJsonObject notice
            = QJsonDocument::fromJson(R"({"id":1790000000000000001,"terminalId":9,"status":1,"amount":1.0})").object();
        m_pipeline->handleSubscriptionPaymentNotice(notice);
        QTRY_COMPARE_WITH_TIMEOUT(pushes().size(), 1, 5000);
        const QJsonObject body = QJsonDocument::fromJson(pushes().first().body).object();
        QCOMPARE(body.value(u"orderNo"_s).toString(), u"1790000000000000001"_s);
    }

    void paymentThenRefundWithoutNotifyIdsAreBothHandled()
    {
        QStringList types;
        connectPushLink(types);
        FakeBackend& backend = m_session->backend;
        QJsonObject paid = paidNotice(7010, 9, 600);
        QJsonObject refund = paid;
        refund.insert(u"status"_s, 2);
        refund.insert(u"refundAmount"_s, 6.0);

        QCOMPARE(backend.pushText(notifyFrame(u"p"_s, paid)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_spoken, QStringList { u"成功收款 6.00 元"_s }, 5000);
        QCOMPARE(m_printer().printCount(), 1);
        QCOMPARE(backend.pushText(notifyFrame(u"r"_s, refund)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_printer().printCount(), 2, 5000);
        QVERIFY(m_printer().scripts().last().contains(u"退款"_s));
        QCOMPARE(m_spoken.size(), 1);
        m_subscription->stopSubscription();
    }

    void receiptOrderIdIsRememberedToo()
    {
        PaymentReceiptData data;
        data.orderId = 900;
        data.amountCents = 100;
        QVERIFY(m_pipeline->printPaymentReceipt(901, data, u"subscription"_s));
        PaymentReceiptData other;
        QVERIFY(!m_pipeline->printPaymentReceipt(900, other, u"subscription"_s));
        QCOMPARE(m_printer().printCount(), 1);
    }

    void amountAndTerminalMatchOnlyAWaitingPayment()
    {
        startWaitingPayment(9002);
        QVERIFY(m_pipeline->matchesCurrentPayment(0, 5, 1234));
        QVERIFY(!m_pipeline->matchesCurrentPayment(0, 6, 1234));
        QVERIFY(!m_pipeline->matchesCurrentPayment(0, 5, 1235));
        // Both sides know an order id: only the same id matches, whatever the amount and terminal.
        QVERIFY(!m_pipeline->matchesCurrentPayment(7777, 5, 1234));
        QVERIFY(m_pipeline->matchesCurrentPayment(9002, 6, 1));
        QVERIFY(m_payment->markPaymentSuccess(9002));
        QVERIFY(!m_pipeline->matchesCurrentPayment(0, 5, 1234));
        QVERIFY(m_pipeline->matchesCurrentPayment(9002, 0, 0));
    }

    void voiceTerminalFilter_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("notice");
        QTest::addColumn<bool>("passes");
        QTest::newRow("all") << u"all"_s << QString() << qint64(0) << qint64(3) << true;
        QTest::newRow("selected hit") << u"selected"_s << u"3,4"_s << qint64(0) << qint64(3) << true;
        QTest::newRow("selected miss") << u"selected"_s << u"4"_s << qint64(0) << qint64(3) << false;
        QTest::newRow("selected empty") << u"selected"_s << QString() << qint64(0) << qint64(3) << false;
        QTest::newRow("no terminal passes") << u"selected"_s << QString() << qint64(0) << qint64(0) << true;
        QTest::newRow("current hit") << u"current"_s << QString() << qint64(3) << qint64(3) << true;
        QTest::newRow("current none") << u"current"_s << QString() << qint64(0) << qint64(3) << false;
        QTest::newRow("mode is case-sensitive") << u"Selected"_s << QString() << qint64(0) << qint64(3) << true;
    }

    void voiceTerminalFilter()
    {
        QFETCH(QString, mode);
        QFETCH(QString, selected);
        QFETCH(qint64, current);
        QFETCH(qint64, notice);
        QFETCH(bool, passes);
        QCOMPARE(NotificationPipeline::passesVoiceTerminalFilter(
                     mode, PayloadReaders::parseIdSet(selected), current, notice),
            passes);
    }

    void filteredNoticeIsPrintedAndPushedButNotSpoken()
    {
        m_settingsController->setVoiceTerminalMode(u"selected"_s);
        m_settingsController->setVoiceTerminalIds(u"4"_s);
        m_pipeline->handleSubscriptionPaymentNotice(paidNotice(7003, 3, 500));
        QVERIFY(m_spoken.isEmpty());
        QCOMPARE(m_printer().printCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(pushes().size(), 1, 5000);
        QVERIFY(m_pipeline->stores().handledPaymentOrders->contains(7003));
    }

    void refundNoticePrintsOnlyARefundReceipt()
    {
        QJsonObject refund = paidNotice(7004, 9, 800);
        refund.insert(u"status"_s, 2);
        refund.insert(u"refundAmount"_s, 8.0);
        QVERIFY(PayloadReaders::isRefundedStatus(refund));
        m_pipeline->handleSubscriptionPaymentNotice(refund);
        m_pipeline->handleSubscriptionPaymentNotice(refund);
        QVERIFY(m_spoken.isEmpty());
        QCOMPARE(m_printer().printCount(), 1);
        QVERIFY(m_printer().scripts().first().contains(u"退款"_s));
        QTest::qWait(100);
        QVERIFY(pushes().isEmpty());
    }

    void printingOffPrintsNothing()
    {
        saveSettings(false, false);
        m_pipeline->handleSubscriptionPaymentNotice(paidNotice(7005, 9, 100));
        QJsonObject refund = paidNotice(7006, 9, 100);
        refund.insert(u"status"_s, 2);
        m_pipeline->handleSubscriptionPaymentNotice(refund);
        QCOMPARE(m_spoken.size(), 1);
        QCOMPARE(m_printer().printCount(), 0);
    }

    void pushNotConfiguredStillSpeaksAndPrints()
    {
        m_pushConfigured = false;
        m_pipeline->handleSubscriptionPaymentNotice(paidNotice(7007, 9, 100));
        QCOMPARE(m_spoken.size(), 1);
        QCOMPARE(m_printer().printCount(), 1);
        QTest::qWait(100);
        QVERIFY(pushes().isEmpty());
    }

    void syncFollowsSessionAndTerminals()
    {
        m_session->tokens->setTokens(u"access"_s, u"refresh"_s);
        // No terminal known yet: the subscription is left alone.
        QVERIFY(m_payment->allTerminalIds().isEmpty());
        QCOMPARE(m_payment->terminalId(), 0);
        m_pipeline->syncTransactionSubscription();
        QVERIFY(!m_subscription->isRunning());

        serveTerminals(QJsonArray { QJsonObject { { u"id"_s, 5 }, { u"name"_s, u"一号"_s } },
            QJsonObject { { u"id"_s, 6 }, { u"name"_s, u"二号"_s } } });
        m_payment->loadTerminals(); // two terminals: none is chosen yet
        QCOMPARE(m_payment->allTerminalIds(), (QList<qint64> { 5, 6 }));
        m_pipeline->syncTransactionSubscription();
        QVERIFY(m_subscription->isRunning());
        // Already running: only the ids are refreshed.
        m_pipeline->syncTransactionSubscription();
        QVERIFY(m_subscription->isRunning());

        m_authenticated = false;
        m_pipeline->syncTransactionSubscription();
        QVERIFY(!m_subscription->isRunning());
    }
};

QTEST_MAIN(tst_NotificationPipeline)
#include "tst_NotificationPipeline.moc"
