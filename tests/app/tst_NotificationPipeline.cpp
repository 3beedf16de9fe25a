#include "../backend/BackendSession.h"
#include "../groupbuy/ZelFixture.h"
#include "../reminders/ReminderControllerFixture.h"
#include "FakeSpeechAudioPlayer.h"
#include "GroupBuyNoticeWiring.h"
#include "MessageCapture.h"
#include "NotificationPipeline.h"
#include "PdfTools.h"
#include "RecordingPrintService.h"
#include "StationZone.h"
#include "StorePlatformSession.h"
#include "backend/AuthenticatedHttpClient.h"
#include "backend/QtHttpClient.h"
#include "backend/TransactionRepository.h"
#include "groupbuy/GroupBuyController.h"
#include "payment/PaymentController.h"
#include "printing/PdfFolderPrintService.h"
#include "push/ExternalPushService.h"
#include "push/PayloadReaders.h"
#include "push/TransactionSubscriptionService.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"
#include "speech/FeedbackController.h"
#include "speech/RealVoiceSpeechService.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <limits>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QByteArray pushSecret = "merchant-secret";
const QString pushPath = u"/hooks/api/external/payment-notice"_s;
const QString barcodeRoute = u"/api/transaction/barcode"_s;
constexpr qint64 minuteMs = 60 * 1000;
const QString groupBuyPushPath = u"/hooks/api/external/groupbuy-notice"_s;
const QString ticketQuery = u"api/open/v1/verify/query"_s;
const QString ticketConfirm = u"api/open/v1/verify/confirm"_s;

bool signedWithPushSecret(const RecordedRequest& push)
{
    const QByteArray signedBytes = push.header("X-LM-Timestamp") + '\n' + push.header("X-LM-Nonce") + '\n' + push.body;
    return push.header("X-LM-Signature")
        == QMessageAuthenticationCode::hash(signedBytes, pushSecret, QCryptographicHash::Sha256).toHex();
}

// A group-buy notice as the push link delivers it: one coupon verified at another station.
QString groupBuyFrame(const QString& requestId)
{
    const QJsonObject coupon { { u"Id"_s, 5001 }, { u"OrderId"_s, u"MT-5001"_s },
        { u"DealTitle"_s, u"下午茶双人套餐"_s }, { u"TypeStr"_s, u"美团"_s }, { u"Count"_s, 1 }, { u"Amount"_s, 30 } };
    const QJsonObject frame { { u"_type"_s, u"gdpkNotify"_s }, { u"_requestId"_s, requestId },
        { u"list"_s, QJsonArray { coupon } } };
    return BackendSession::frameText(frame);
}

// A notice of that order, terminal and amount, as the current-payment match sees one.
PaymentNotice noticeOf(qint64 orderId, qint64 terminalId, int amountCents)
{
    PaymentNotice notice;
    notice.orderId = orderId;
    notice.terminalId = terminalId;
    notice.amountCents = amountCents;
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
    PrintService* m_paperPrinter = nullptr; // receipts go here instead when set
    // The orders the push link's subscription reply carries for the station's lastId.
    std::function<QJsonArray(qint64 lastId)> m_backlog;
    std::unique_ptr<NotificationPipeline> m_pipeline;
    // The group-buy side: a store platform on a real socket and its organisation settings file.
    std::unique_ptr<ZelFixture> m_zel;
    std::unique_ptr<AuthenticatedHttpClient> m_authenticatedClient;
    std::unique_ptr<GroupBuyRepository> m_groupBuyRepository;
    std::unique_ptr<GroupBuyController> m_groupBuy;
    std::unique_ptr<GroupBuyNoticeWiring> m_groupBuyWiring;
    QStringList m_spoken;
    QList<QPair<QString, QJsonObject>> m_handedOff;
    std::function<void(const QString&, const QJsonObject&)> m_reminderSink;
    std::function<bool()> m_playReminderSound;
    std::function<bool()> m_speechActive;
    std::function<bool(const QString&)> m_speakThrough; // announcements also go here when set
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
            return m_speakThrough ? m_speakThrough(text) : true;
        };
        deps.speakStatus = deps.speak;
        deps.printService = [this] { return m_paperPrinter ? m_paperPrinter : m_printerOwner.get(); };
        deps.externalPushService = [this] { return m_pushConfigured ? m_push.get() : nullptr; };
        deps.fetchTransaction = [this](qint64 orderId) { return m_repository->fetchTransaction(orderId); };
        deps.groupBuy = m_groupBuy.get();
        deps.settings = m_zel->settings.get();
        deps.paymentReceived = [this](const QString& orderId, const QJsonObject& payment) {
            m_handedOff.append({ orderId, payment });
            if (m_reminderSink)
                m_reminderSink(orderId, payment);
        };
        deps.playReminderSound = [this] { return m_playReminderSound ? m_playReminderSound() : false; };
        deps.speechPlaybackActive = [this] { return m_speechActive ? m_speechActive() : false; };
        m_groupBuyWiring.reset();
        m_pipeline = std::make_unique<NotificationPipeline>(std::move(deps), PipelineStores());
        m_groupBuyWiring = std::make_unique<GroupBuyNoticeWiring>(*m_subscription, *m_groupBuy, *m_pipeline);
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
        connect(&backend, &FakeBackend::webSocketTextReceived, this, [this, &backend, &types](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            const QString type = message.value(u"_type"_s).toString();
            types.append(type);
            if (type == u"login"_s || type == u"orderSubscribe"_s) {
                QJsonObject reply { { u"_type"_s, type }, { u"code"_s, 0 },
                    { u"_requestId"_s, message.value(u"_requestId"_s) } };
                if (type == u"orderSubscribe"_s && m_backlog)
                    reply.insert(u"orderList"_s, m_backlog(message.value(u"lastId"_s).toInteger()));
                backend.pushText(BackendSession::frameText(reply));
            }
        });
        m_session->tokens->setTokens(u"access"_s, u"refresh"_s);
        m_subscription = std::make_unique<TransactionSubscriptionService>(
            QUrl(backend.webSocketUrl().toString() + u"/ws/main"_s), m_session->tokens.get(), m_session->backendClock);
        build();
        m_subscription->startSubscription({ 9 });
        QTRY_VERIFY_WITH_TIMEOUT(types.contains(u"orderSubscribe"_s), 5000);
    }

    RecordingPrintService& m_printer() { return *m_printerOwner; }

    void saveGroupBuyPrinting(bool unattendedPrinting)
    {
        SettingsValues values = m_store->load(defaultSettings()).values();
        values.printGroupBuyEnabled = true;
        values.printUnattendedGroupBuyEnabled = unattendedPrinting;
        QVERIFY(m_store->save(normalizeSettings(values)));
    }

    // The group-buy controller over the payment backend and the store platform, signed in to the
    // store platform, with the organisation settings read from their file.
    void buildGroupBuy()
    {
        m_groupBuy.reset();
        m_groupBuyRepository.reset();
        m_zel->settings = std::make_unique<QSettings>(m_zel->settingsPath(), QSettings::IniFormat);
        m_groupBuyRepository = std::make_unique<GroupBuyRepository>(
            m_authenticatedClient.get(), m_zel->settings.get(), nullptr, m_zel->options());
        m_groupBuy = std::make_unique<GroupBuyController>(m_groupBuyRepository.get(), m_zel->settings.get());
        QVERIFY(signInToStorePlatform(m_zel->platform, *m_groupBuy));
    }

    // The station quits and starts again: new controller, pipeline and stores over the same files.
    void restart()
    {
        m_groupBuyWiring.reset();
        m_pipeline.reset();
        m_zel->settings->sync();
        buildGroupBuy();
        build();
    }

    // A store-platform ticket looked up and verified at this station; the platform names the
    // verification by its record id and verification number.
    void verifyTicket(const QString& code, qint64 recordId, const QString& verifyNo, bool unattended)
    {
        m_zel->platform.setOpenRoute("GET", ticketQuery,
            FakeReply::json(
                FakeStorePlatform::ok(QJsonArray { QJsonObject { { u"id"_s, u"o-1"_s }, { u"availableQuantity"_s, 2 },
                    { u"productName"_s, u"双人餐"_s }, { u"orderAmount"_s, u"88.00"_s } } })));
        m_zel->platform.setOpenRoute("POST", ticketConfirm,
            FakeReply::json(FakeStorePlatform::ok(QJsonObject { { u"id"_s, recordId }, { u"verifyNo"_s, verifyNo } })));
        QVERIFY(m_groupBuy->fetchDetail(code, 5, 3));
        QVERIFY2(m_groupBuy->useCoupon(code, 1, 5, 3, QString(), unattended), qPrintable(m_groupBuy->errorMessage()));
    }

    QStringList savedPushKeys()
    {
        m_zel->settings->sync();
        return QSettings(m_zel->settingsPath(), QSettings::IniFormat)
            .value(QLatin1String(handledPushKeysSettingsKey))
            .toStringList();
    }

    QList<RecordedRequest> groupBuyPushes() const { return m_session->backend.requestsTo(groupBuyPushPath); }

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
        m_payment = std::make_unique<PaymentController>(
            m_repository.get(), m_session->settings.get(), m_session->backendClock);
        QUrl endpoint = m_session->backend.baseUrl();
        endpoint.setPath(u"/hooks/"_s);
        m_pushClient = std::make_unique<QtHttpClient>(endpoint);
        m_push = std::make_unique<ExternalPushService>(m_pushClient.get(), pushSecret);
        m_session->backend.setJsonRoute("POST", pushPath, BackendSession::ok());
        m_subscription = std::make_unique<TransactionSubscriptionService>(
            m_session->backend.webSocketUrl(), m_session->tokens.get(), m_session->backendClock);
        m_printerOwner = std::make_unique<RecordingPrintService>();
        m_paperPrinter = nullptr;
        m_backlog = {};
        m_spoken.clear();
        m_handedOff.clear();
        m_reminderSink = {};
        m_playReminderSound = {};
        m_speechActive = {};
        m_speakThrough = {};
        m_authenticated = true;
        m_pushConfigured = true;
        m_session->backend.setJsonRoute("POST", groupBuyPushPath, BackendSession::ok());
        m_zel = std::make_unique<ZelFixture>();
        QVERIFY(m_zel->isValid());
        m_authenticatedClient
            = std::make_unique<AuthenticatedHttpClient>(m_session->client.get(), m_session->tokens.get());
        buildGroupBuy();
        build();
    }

    void cleanup()
    {
        m_groupBuyWiring.reset();
        m_pipeline.reset();
        m_groupBuy.reset();
        m_groupBuyRepository.reset();
        m_authenticatedClient.reset();
        m_zel.reset();
        m_subscription.reset();
        m_push.reset();
        m_pushClient.reset();
        m_payment.reset();
        m_repository.reset();
        m_settingsController.reset();
        m_store.reset();
        m_session.reset();
    }

    void everyPaidNoticeGoesOnToTheReminders()
    {
        // Announced, then the same again (a duplicate), then one the voice filter skips.
        m_pipeline->handleSubscriptionPaymentNotice(
            readPaymentNotice(BackendSession::paidOrder(7101, 9, 300, u"微信"_s)));
        m_pipeline->handleSubscriptionPaymentNotice(
            readPaymentNotice(BackendSession::paidOrder(7101, 9, 300, u"微信"_s)));
        m_settingsController->setVoiceTerminalMode(u"selected"_s);
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(BackendSession::paidOrder(7102, 9, 300)));
        // Refunds, unpaid notices and notices without an order id are not payments to match.
        QJsonObject refund = BackendSession::paidOrder(7103, 9, 300);
        refund.insert(u"status"_s, 2);
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(refund));
        QJsonObject unpaid = BackendSession::paidOrder(7105, 9, 300);
        unpaid.insert(u"status"_s, 0);
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(unpaid));
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(BackendSession::paidOrder(0, 9, 300)));
        // The payment waiting on the screen, settled by its notice.
        startWaitingPayment(7104);
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(BackendSession::paidOrder(7104, 5, 1234)));

        QStringList ids;
        for (const auto& handed : std::as_const(m_handedOff))
            ids.append(handed.first);
        // The settled payment is handed on twice: as the notice and as the local success it raised.
        QCOMPARE(ids, (QStringList { u"7101"_s, u"7101"_s, u"7102"_s, u"7104"_s, u"7104"_s }));
        QCOMPARE(m_handedOff.first().second.value(u"payType"_s).toString(), u"微信"_s);
        QVERIFY(m_handedOff.at(3).second.contains(u"PayType"_s) || m_handedOff.at(4).second.contains(u"PayType"_s));
    }

    void aLocalSuccessIsHandedOnWithItsPayType()
    {
        m_pipeline->handlePaymentSuccessFeedback(7201, 500, u"支付宝"_s);
        m_pipeline->handlePaymentSuccessFeedback(0, 500, u"支付宝"_s);
        QCOMPARE(m_handedOff.size(), 1);
        QCOMPARE(m_handedOff.first().first, u"7201"_s);
        QCOMPARE(m_handedOff.first().second, (QJsonObject { { u"PayType"_s, u"支付宝"_s } }));
    }

    void reminderCuesWaitForSpeechAndPlayOneAtATime()
    {
        bool speaking = true;
        int played = 0;
        bool refuse = false;
        m_speechActive = [&speaking] { return speaking; };
        m_playReminderSound = [&] {
            if (refuse)
                return false;
            ++played;
            speaking = true;
            return true;
        };
        m_pipeline->setReminderCueRetryMs(20);
        m_pipeline->queueReminderCue(u"1"_s);
        m_pipeline->queueReminderCue(u"2"_s);
        QTest::qWait(50);
        QCOMPARE(played, 0);

        speaking = false;
        m_pipeline->handleSpeechPlaybackActiveChanged();
        QCOMPARE(played, 1);
        // Playback of the first sound holds the second back until it ends.
        QTest::qWait(50);
        QCOMPARE(played, 1);
        QCOMPARE(m_pipeline->queuedReminderCues(), 1);
        speaking = false;
        m_pipeline->handleSpeechPlaybackActiveChanged();
        QCOMPARE(played, 2);
        QCOMPARE(m_pipeline->queuedReminderCues(), 0);

        // A sound that cannot start is not repeated: the next request is tried after the pause.
        speaking = false;
        refuse = true;
        m_pipeline->queueReminderCue(u"3"_s);
        m_pipeline->queueReminderCue(u"4"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_pipeline->queuedReminderCues(), 0, 5000);
        QCOMPARE(played, 2);
    }

    // A WeChat payment pushed over the link whose payer has an active reminder task: the alert and
    // one reminder sound after the announcement, and nothing for the same order again.
    void aPushedPaymentOfAPayerWithATaskRingsTheReminderAfterTheAnnouncement()
    {
        ReminderControllerHarness reminders;
        reminders.setSession(ReminderControllerHarness::stores({ "s1" }));
        reminders.service.addTask(storeTask(u"t1"_s), { { "wechat_openid", u"oPayerOpenId_0001_abcdef"_s } });
        QVERIFY(reminders.signIn());
        QVERIFY(reminders.waitForRunEnd());
        ReminderController& controller = *reminders.controller;

        SettingsValues values = m_store->load(defaultSettings()).values();
        values.speechMode = SpeechMode::Real;
        QVERIFY(m_store->save(normalizeSettings(values)));
        QStringList types;
        connectPushLink(types);
        FakeSpeechAudioPlayer* player = nullptr;
        FeedbackEngines engines;
        engines.makeRealVoice = [&player] {
            return std::make_unique<RealVoiceSpeechService>([&player] {
                auto recorder = std::make_unique<FakeSpeechAudioPlayer>();
                player = recorder.get();
                return recorder;
            });
        };
        FeedbackController feedback(m_settingsController.get(), std::move(engines));
        MessageCapture log;
        m_pipeline->setReminderCueRetryMs(20);
        m_reminderSink = [&controller](const QString& id, const QJsonObject& payment) {
            controller.handlePaymentReceived(id, payment);
        };
        m_playReminderSound = [&feedback] { return feedback.playReminderSound(); };
        m_speechActive = [&feedback] { return feedback.speechPlaybackActive(); };
        connect(&feedback, &FeedbackController::speechPlaybackActiveChanged, m_pipeline.get(),
            &NotificationPipeline::handleSpeechPlaybackActiveChanged);
        connect(&controller, &ReminderController::reminderSpeechRequested, m_pipeline.get(),
            &NotificationPipeline::queueReminderCue);
        m_speakThrough = [&feedback](const QString& text) { return feedback.speak(text); };
        QSignalSpy alerts(&controller, &ReminderController::alertRequested);
        QSignalSpy cues(&controller, &ReminderController::reminderSpeechRequested);

        QJsonObject notice = BackendSession::paidOrder(7301, 9, 300, u"WECHAT"_s);
        notice.insert(u"openid"_s, u"oPayerOpenId_0001_abcdef"_s);
        QCOMPARE(m_session->backend.pushText(BackendSession::orderNotifyFrame(u"r1"_s, notice)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(alerts.count(), 1, 5000);
        QCOMPARE(cues.count(), 1);
        QCOMPARE(controller.alertCount(), 1);
        QCOMPARE(m_spoken.size(), 1);

        // The announcement plays; the cue waits for its end.
        QVERIFY(player);
        QTest::qWait(50);
        QCOMPARE(log.starting(u"Customer reminder sound requested:"_s).size(), 0);
        player->finishCurrent();
        QTRY_COMPARE_WITH_TIMEOUT(log.starting(u"Customer reminder sound requested:"_s).size(), 1, 5000);
        QTRY_COMPARE(player->playedFiles.size(), 2);
        player->finishCurrent();
        QTRY_VERIFY(!feedback.speechPlaybackActive());

        // The same order again: acknowledged, but no alert and no sound.
        QCOMPARE(m_session->backend.pushText(BackendSession::orderNotifyFrame(u"r2"_s, notice)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(types.count(u"orderNotify"_s), 2, 5000);
        QTest::qWait(100);
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(cues.count(), 1);
        QCOMPARE(log.starting(u"Customer reminder sound requested:"_s).size(), 1);
        m_subscription->stopSubscription();
    }

    void noticeIsSpokenPrintedAndPushedOnce()
    {
        const QJsonObject notice = BackendSession::paidOrder(7001, 9, 1250);
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(notice));
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(notice));

        QCOMPARE(m_spoken, QStringList { u"成功收款 12.50 元"_s });
        QCOMPARE(m_printer().printCount(), 1);
        QVERIFY(m_printer().scripts().first().contains(u"7001"_s));
        QTRY_COMPARE_WITH_TIMEOUT(pushes().size(), 1, 5000);
        QTest::qWait(100);
        QCOMPARE(pushes().size(), 1);

        // The push body is the notice, signed with the merchant's secret.
        const RecordedRequest push = pushes().first();
        QVERIFY2(push.body.contains("7001"), push.body.constData());
        QVERIFY(signedWithPushSecret(push));
    }

    // Receipts of notice after notice share the lines made from the receipt settings, and follow
    // the settings when they change between two notices.
    void receiptsFollowChangedReceiptSettings()
    {
        const auto saveReceiptTexts = [this](const QString& merchant, const QString& header) {
            SettingsValues values = m_store->load(defaultSettings()).values();
            values.printMerchantName = merchant;
            values.printHeader = header;
            QVERIFY(m_store->save(normalizeSettings(values)));
        };
        saveReceiptTexts(u"甲店"_s, u"欢迎光临"_s);
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(BackendSession::paidOrder(7101, 9, 100)));
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(BackendSession::paidOrder(7102, 9, 200)));
        saveReceiptTexts(u"甲店"_s, u"新年快乐"_s);
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(BackendSession::paidOrder(7103, 9, 300)));

        const QStringList scripts = m_printer().scripts();
        QCOMPARE(scripts.size(), 3);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(scripts.at(i).contains(u"__title 甲店\n"_s));
            QVERIFY(scripts.at(i).contains(u"\n欢迎光临\n"_s));
            QVERIFY(scripts.at(i).contains(u"订单号：710%1\n"_s.arg(i + 1)));
        }
        QVERIFY(scripts.at(2).contains(u"__title 甲店\n"_s));
        QVERIFY(scripts.at(2).contains(u"\n新年快乐\n"_s));
        QVERIFY(!scripts.at(2).contains(u"欢迎光临"_s));
        QVERIFY(scripts.at(2).contains(u"订单号：7103\n"_s));
    }

    // Another program's edit of the settings file (no save of this process) is taken up within the
    // pipeline's look at the file, not missed for good and not read for every notice.
    void anotherProgramsEditOfTheSettingsApplies()
    {
        SettingsValues values = m_store->load(defaultSettings()).values();
        values.printHeader = u"欢迎光临"_s;
        QVERIFY(m_store->save(normalizeSettings(values)));
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(BackendSession::paidOrder(7201, 9, 100)));
        QCOMPARE(m_printer().scripts().size(), 1);
        QVERIFY(m_printer().scripts().constLast().contains(u"\n欢迎光临\n"_s));

        QFile file(m_store->configFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        QVERIFY(bytes.contains(u"欢迎光临"_s.toUtf8()));
        bytes.replace(u"欢迎光临"_s.toUtf8(), u"新年快乐"_s.toUtf8());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        qint64 orderId = 7202;
        const auto nextNoticePrintsTheNewHeader = [&] {
            m_pipeline->handleSubscriptionPaymentNotice(
                readPaymentNotice(BackendSession::paidOrder(orderId++, 9, 100)));
            return m_printer().scripts().constLast().contains(u"\n新年快乐\n"_s);
        };
        QTRY_VERIFY_WITH_TIMEOUT(nextNoticePrintsTheNewHeader(), 5000);
        QVERIFY(!m_printer().scripts().constLast().contains(u"欢迎光临"_s));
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
        QCOMPARE(
            NotificationPipeline::noticeSpeechText(readPaymentNotice(BackendSession::paidOrder(1, 1, 1250, payType))),
            expected);
    }

    void noticeArrivingOverThePushLink()
    {
        QStringList types;
        connectPushLink(types);
        FakeBackend& backend = m_session->backend;
        const auto frame = [](const QString& requestId) {
            return BackendSession::orderNotifyFrame(requestId, BackendSession::paidOrder(7002, 9, 300));
        };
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

    // A notice whose notify id is far ahead of the clock is announced, and a payment made while
    // the link was down afterwards is still announced when the link comes back.
    void paymentWhileTheLinkWasDownIsAnnouncedAfterAFarAheadNotifyId()
    {
        QJsonObject missed = BackendSession::paidOrder(7502, 9, 567, u"wxpay"_s);
        missed.insert(u"notifyId"_s, QDateTime::currentMSecsSinceEpoch() + 5000);
        const auto linkWasDown = std::make_shared<bool>(false);
        m_backlog = [missed, linkWasDown](qint64 lastId) {
            const bool after = lastId < missed.value(u"notifyId"_s).toInteger();
            return *linkWasDown && after ? QJsonArray { missed } : QJsonArray();
        };
        QStringList types;
        connectPushLink(types);
        QJsonObject poisoned = BackendSession::paidOrder(7501, 9, 100);
        poisoned.insert(u"notifyId"_s, qint64(9007199254740991LL));
        QCOMPARE(m_session->backend.pushText(BackendSession::orderNotifyFrame(u"r1"_s, poisoned)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_spoken, QStringList { u"成功收款 1.00 元"_s }, 5000);

        *linkWasDown = true;
        m_session->backend.closeWebSocketClients();
        QTRY_COMPARE_WITH_TIMEOUT(types.count(u"orderSubscribe"_s), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_spoken, (QStringList { u"成功收款 1.00 元"_s, u"微信收款 5.67 元"_s }), 5000);
        QCOMPARE(m_printer().printCount(), 2);
        m_subscription->stopSubscription();
    }

    void noticeSettlesTheWaitingPayment()
    {
        startWaitingPayment(9001);
        QSignalSpy succeeded(m_payment.get(), &PaymentController::paymentSucceeded);
        m_pipeline->handleSubscriptionPaymentNotice(
            readPaymentNotice(BackendSession::paidOrder(9001, 5, 1234, u"微信"_s)));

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
        m_pipeline->handleSubscriptionPaymentNotice(
            readPaymentNotice(BackendSession::paidOrder(9001, 5, 1234, u"微信"_s)));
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
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(BackendSession::paidOrder(9003, 5, 1234)));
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
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(BackendSession::paidOrder(7777, 5, 1234)));

        QCOMPARE(succeeded.size(), 0);
        QCOMPARE(m_payment->state(), PaymentController::PaymentState::WaitingForCustomer);
        QCOMPARE(m_payment->orderId(), 9006);
        // The notice is a payment of its own: announced, and its receipt names its order.
        QCOMPARE(m_spoken, QStringList { u"成功收款 12.34 元"_s });
        QCOMPARE(m_printer().printCount(), 1);
        QVERIFY(m_printer().scripts().first().contains(u"7777"_s));
        QVERIFY(!m_printer().scripts().first().contains(u"9006"_s));
    }

    // A payment cleared from the screen before it was paid is paid by its customer after all: the
    // station takes it back as the current payment, with its amount, and says and prints it once.
    // Once another payment or another session has come, the push is a payment of its own.
    void abandonedPaymentPaidLater_data()
    {
        QTest::addColumn<QString>("since");
        QTest::addColumn<bool>("settles");
        QTest::newRow("nothing since") << u"nothing"_s << true;
        QTest::newRow("another payment waits") << u"another payment"_s << false;
        QTest::newRow("another session") << u"session reset"_s << false;
    }

    void abandonedPaymentPaidLater()
    {
        QFETCH(QString, since);
        QFETCH(bool, settles);
        startWaitingPayment(9011);
        m_payment->clearPaymentResult();
        QCOMPARE(m_payment->state(), PaymentController::PaymentState::Idle);
        if (since == u"another payment"_s) {
            m_session->backend.setJsonRoute(
                "POST", barcodeRoute, BackendSession::ok(QJsonObject { { u"id"_s, 9012 } }));
            QVERIFY(m_payment->createBarcodePayment(500, u"134567890123456789"_s));
        } else if (since == u"session reset"_s) {
            m_payment->resetPaymentController();
        }
        const PaymentController::PaymentState stateBefore = m_payment->state();
        QSignalSpy succeeded(m_payment.get(), &PaymentController::paymentSucceeded);
        MessageCapture log;

        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(BackendSession::paidOrder(9011, 5, 1234)));
        // A success has its receipt follow a moment later, and finds it printed.
        if (settles)
            QTRY_VERIFY_WITH_TIMEOUT(!log.starting(u"Payment receipt print skipped by dedup:"_s).isEmpty(), 5000);

        QCOMPARE(m_spoken.size(), 1);
        QVERIFY2(m_spoken.first().contains(u"12.34"_s), qPrintable(m_spoken.first()));
        QCOMPARE(m_printer().printCount(), 1);
        QVERIFY(m_printer().scripts().first().contains(u"9011"_s));
        if (settles) {
            QCOMPARE(succeeded.size(), 1);
            QCOMPARE(succeeded.first().at(0).toLongLong(), 9011);
            QCOMPARE(succeeded.first().at(1).toInt(), 1234);
            QCOMPARE(m_payment->state(), PaymentController::PaymentState::Succeeded);
            QCOMPARE(m_payment->amountCents(), 1234);
        } else {
            QCOMPARE(succeeded.size(), 0);
            QCOMPARE(m_payment->state(), stateBefore);
        }

        // Delivered again, it adds nothing.
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(BackendSession::paidOrder(9011, 5, 1234)));
        QCOMPARE(succeeded.size(), settles ? 1 : 0);
        QCOMPARE(m_spoken.size(), 1);
        QCOMPARE(m_printer().printCount(), 1);
    }

    // Makes the fake backend lose the answer of the next code payment: it stalls while pushes come
    // (each list pushed as the request arrives), or the connection drops before it.
    void loseNextCodeAnswer(bool stall, const std::function<void()>& whileAwaited = {})
    {
        FakeBackend& backend = m_session->backend;
        if (stall) {
            backend.setJsonRoute("POST", barcodeRoute, BackendSession::ok(QJsonObject { { u"id"_s, 9020 } }));
            backend.stallNextAnswer(barcodeRoute);
            m_session->client->setTimeoutLimitMs(1000);
            if (whileAwaited) {
                auto connection = std::make_shared<QMetaObject::Connection>();
                *connection = connect(&backend, &FakeBackend::requestReceived, this,
                    [whileAwaited, connection](const RecordedRequest& request) {
                        if (request.path != barcodeRoute)
                            return;
                        disconnect(*connection);
                        whileAwaited();
                    });
            }
        } else {
            backend.setRoute("POST", barcodeRoute, FakeReply::closedConnection());
        }
    }

    // A WeChat code payment of 12.34 on terminal 5 whose creation answer is lost, and paid notices
    // that come while the answer is awaited (it stalls) or after it was given up (the connection
    // drops). The creation sends nothing that comes back with an order, so no push settles it: each
    // paid order of its amount and terminal made since it began (by its create time, on the clock
    // the backend's answers tell) is named beside the unknown outcome with its time and wallet, and
    // the cashier who has checked closes the sale with one. Notify ids never move that clock. Every
    // notice stays a payment of its own: printed once, announced unless held back or a duplicate,
    // and never again for the sale.
    void paidNoticeForAPaymentWhoseAnswerIsLost_data()
    {
        // The station's own zone (TZ) for the row; empty: the machine's. The backend writes its bare
        // times on China's clock whatever zone the station is set to.
        QTest::addColumn<QByteArray>("stationZone");
        QTest::addColumn<bool>("duringTheWait");
        QTest::addColumn<qint64>("backendAheadMs"); // the fake backend's clock against the station's
        QTest::addColumn<QJsonArray>("before"); // handled before the payment began
        QTest::addColumn<QJsonArray>("notices");
        QTest::addColumn<QString>("announcingTerminals"); // "selected" mode with these; empty: all
        QTest::addColumn<QString>("code");
        // What the unknown outcome names before its own words; "{id}" stands for that order's time.
        QTest::addColumn<QString>("offered");
        QTest::addColumn<int>("announcements");

        const QString code = u"134567890123456789"_s;
        const QJsonObject own = BackendSession::paidOrder(9020, 5, 1234, u"WECHAT"_s);
        const QString one = u"已收到一笔 12.34 元的支付（订单号 9020 {9020} 微信），请核实是否为本笔收款。"_s;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Each notice is made when it is pushed, on the backend's clock, less this.
        const auto madeBefore = [](QJsonObject notice, qint64 ms) {
            notice.insert(u"_madeBeforePushMs"_s, ms);
            return notice;
        };
        const auto withNotifyId = [](QJsonObject notice, qint64 notifyId) {
            notice.insert(u"notifyId"_s, notifyId);
            return notice;
        };
        const qint64 hour = 3600 * 1000;
        const qint64 none = 0;
        for (const bool during : { true, false }) {
            const QByteArray when = during ? "while awaited: " : "after it was lost: ";
            auto row = [&when](const char* name) -> QTestData& {
                return QTest::newRow((when + name).constData()) << QByteArray();
            };
            for (const QByteArray zone : { "UTC"_ba, "Asia/Tokyo"_ba, "America/New_York"_ba }) {
                const QByteArray prefix = when + "station on " + zone + ": ";
                QTest::newRow((prefix + "its own push").constData())
                    << zone << during << none << QJsonArray {} << QJsonArray { own } << QString() << code << one << 1;
                QTest::newRow((prefix + "made a minute before it began").constData())
                    << zone << during << none << QJsonArray {} << QJsonArray { madeBefore(own, 60 * 1000) } << QString()
                    << code << QString() << 1;
            }
            row("its own push") << during << none << QJsonArray {} << QJsonArray { own } << QString() << code << one
                                << 1;
            row("another amount") << during << none << QJsonArray {}
                                  << QJsonArray { BackendSession::paidOrder(9020, 5, 1235, u"WECHAT"_s) } << QString()
                                  << code << QString() << 1;
            row("another terminal") << during << none << QJsonArray {}
                                    << QJsonArray { BackendSession::paidOrder(9020, 6, 1234, u"WECHAT"_s) } << QString()
                                    << code << QString() << 1;
            row("another method") << during << none << QJsonArray {}
                                  << QJsonArray { BackendSession::paidOrder(9020, 5, 1234, u"ALIPAY"_s) } << QString()
                                  << code
                                  << u"已收到一笔 12.34 元的支付（订单号 9020 {9020} 支付宝），请核实是否为本笔收款。"_s
                                  << 1;
            row("two pushes") << during << none << QJsonArray {}
                              << QJsonArray { own, BackendSession::paidOrder(9021, 5, 1234, u"WECHAT"_s) } << QString()
                              << code
                              << u"已收到 2 笔 12.34 元的支付（订单号 9020 {9020} 微信、9021 {9021} 微信），"
                                 u"请核实其中是否有本笔收款。"_s
                              << 2;
            row("a duplicate of a payment before")
                << during << none << QJsonArray { own } << QJsonArray { own } << QString() << code << QString() << 1;
            row("held back by the announcing terminals")
                << during << none << QJsonArray {} << QJsonArray { own } << u"4"_s << code << one << 0;
            row("made a minute before it began")
                << during << none << QJsonArray {} << QJsonArray { madeBefore(own, 60 * 1000) } << QString() << code
                << QString() << 1;
            row("made after it began, on a backend clock an hour behind the station's")
                << during << -hour << QJsonArray {} << QJsonArray { own } << QString() << code << one << 1;
            row("made a minute before it began, on a backend clock an hour behind the station's")
                << during << -hour << QJsonArray {} << QJsonArray { madeBefore(own, 60 * 1000) } << QString() << code
                << QString() << 1;
            // Order times are whole seconds from nodes whose clocks drift: seconds before is no proof.
            row("made 10 s before it began")
                << during << none << QJsonArray {} << QJsonArray { madeBefore(own, 10 * 1000) } << QString() << code
                << one << 1;
            // A notice of another terminal from a backend node ten minutes fast, before the sale.
            row("its own push after a notify id ten minutes ahead")
                << during << none
                << QJsonArray { withNotifyId(BackendSession::paidOrder(9001, 6, 100), now + hour / 6) }
                << QJsonArray { own } << QString() << code << one << 2;
            row("an hour-old order after a notify id 23 hours behind")
                << during << none
                << QJsonArray { withNotifyId(BackendSession::paidOrder(9001, 6, 100), now - 23 * hour) }
                << QJsonArray { madeBefore(own, hour) } << QString() << code << QString() << 2;
        }
        QTest::newRow("paid before the payment began, not again")
            << QByteArray() << true << none << QJsonArray { own } << QJsonArray {} << QString() << code << QString()
            << 1;
    }

    void paidNoticeForAPaymentWhoseAnswerIsLost()
    {
        QFETCH(QByteArray, stationZone);
        QFETCH(bool, duringTheWait);
        QFETCH(qint64, backendAheadMs);
        QFETCH(QJsonArray, before);
        QFETCH(QJsonArray, notices);
        QFETCH(QString, announcingTerminals);
        QFETCH(QString, code);
        QFETCH(QString, offered);
        QFETCH(int, announcements);
        const StationZone zone(stationZone);
        if (!announcingTerminals.isEmpty()) {
            m_settingsController->setVoiceTerminalMode(u"selected"_s);
            m_settingsController->setVoiceTerminalIds(announcingTerminals);
        }
        FakeBackend& backend = m_session->backend;
        backend.setClockOffsetMs(backendAheadMs);
        // The terminal list's answer tells the backend's time.
        serveTerminals(QJsonArray { QJsonObject { { u"id"_s, 5 }, { u"name"_s, u"一号"_s } } });
        QVERIFY(m_payment->loadTerminals());
        QHash<qint64, qint64> madeAt;
        auto push = [this, &backend, &madeAt](const QJsonArray& list) {
            for (const QJsonValue& value : list) {
                QJsonObject notice = value.toObject();
                const qint64 made = backend.nowMs() - notice.take(u"_madeBeforePushMs"_s).toInteger();
                notice.insert(u"createTime"_s, BackendSession::orderTimeText(made));
                madeAt.insert(notice.value(u"id"_s).toInteger(), made);
                m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(notice));
            }
        };
        push(before);
        loseNextCodeAnswer(duringTheWait, [push, notices] { push(notices); });
        QSignalSpy succeeded(m_payment.get(), &PaymentController::paymentSucceeded);
        QSignalSpy offers(m_payment.get(), &PaymentController::lostAnswerCandidatesChanged);
        MessageCapture log;

        QVERIFY(!m_payment->createBarcodePayment(1234, code));
        QCOMPARE(backend.requestsTo(barcodeRoute).size(), 1);
        QCOMPARE(m_payment->stateText(), u"状态未知"_s);
        if (!duringTheWait)
            push(notices);

        // Each notice is a payment of its own: printed once, announced unless held back or a duplicate.
        QSet<qint64> orders;
        for (const QJsonArray& list : { before, notices }) {
            for (const QJsonValue& notice : list)
                orders.insert(notice.toObject().value(u"id"_s).toInteger());
        }
        QCOMPARE(m_printer().printCount(), orders.size());
        QCOMPARE(m_spoken.size(), announcements);
        QTRY_COMPARE_WITH_TIMEOUT(pushes().size(), orders.size(), 5000);
        // Nothing ties a push to the sale: it stays unknown and names what it was offered.
        QCOMPARE(m_payment->stateText(), u"状态未知"_s);
        QCOMPARE(m_payment->orderId(), 0);
        const auto timeOf = [&madeAt](qint64 orderId) {
            return BackendSession::backendWallTime(madeAt.value(orderId)).toString(u"HH:mm:ss"_s);
        };
        for (const qint64 orderId : madeAt.keys())
            offered.replace(u'{' + QString::number(orderId) + u'}', timeOf(orderId));
        const std::optional<UnknownPayment> kept = m_payment->keptUnknownPayment();
        QVERIFY(kept);
        QCOMPARE(m_payment->errorMessage(),
            offered
                + u"本笔收款 12.34 元（%1 发起）。"_s.arg(
                    BackendSession::backendWallTime(kept->startedAt.toMSecsSinceEpoch())
                        .toString(u"yyyy-MM-dd HH:mm:ss"_s))
                + u"网络中断或超时，支付结果未知：请先核实顾客是否已扣款，再决定是否重新收款"_s);
        QCOMPARE(succeeded.size(), 0);
        const QStringList candidates = m_payment->lostAnswerCandidates();
        QCOMPARE(candidates.isEmpty(), offered.isEmpty());
        // Each offer's time and wallet, for its button.
        const QStringList details = m_payment->lostAnswerCandidateDetails();
        QCOMPARE(details.size(), candidates.size());
        for (qsizetype i = 0; i < candidates.size(); ++i)
            QVERIFY2(details.at(i).startsWith(timeOf(candidates.at(i).toLongLong()) + u' '), qPrintable(details.at(i)));
        QVERIFY(!offers.isEmpty());
        QVERIFY(!m_payment->acceptLostAnswerCandidate(u"9999"_s)); // not offered
        if (candidates.isEmpty())
            return;

        // The cashier has checked that the first is this sale's and says so.
        const qint64 accepted = candidates.constFirst().toLongLong();
        QVERIFY(m_payment->acceptLostAnswerCandidate(candidates.constFirst()));
        QCOMPARE(m_payment->stateText(), u"支付成功"_s);
        QCOMPARE(m_payment->orderId(), accepted);
        QVERIFY(m_payment->errorMessage().isEmpty());
        QVERIFY(m_payment->lostAnswerCandidates().isEmpty());
        QCOMPARE(succeeded.size(), 1);
        QCOMPARE(succeeded.first().at(0).toLongLong(), accepted);
        QCOMPARE(succeeded.first().at(1).toInt(), 1234);
        // The success's own receipt, push and announcement follow, and the order's dedup keeps them out.
        QTRY_VERIFY_WITH_TIMEOUT(log.all().filter(u"local-success"_s).join(u'\n').contains(u"dedup"_s), 5000);
        QTest::qWait(100);
        QCOMPARE(m_printer().printCount(), orders.size());
        QCOMPARE(m_spoken.size(), announcements);
        QCOMPARE(pushes().size(), orders.size());

        // Said once: a second press and the notices delivered again add nothing.
        QVERIFY(!m_payment->acceptLostAnswerCandidate(candidates.constFirst()));
        push(notices);
        QCOMPARE(succeeded.size(), 1);
        QCOMPARE(m_spoken.size(), announcements);
        QCOMPARE(m_printer().printCount(), orders.size());
    }

    // The station's one backend clock against answers whose Date is not the backend's time: a
    // proxy's page, a node or proxy whose clock runs apart, a Date never set. A WeChat code payment
    // of 12.34 whose creation answer is lost, then two paid orders of its amount and terminal, each
    // with a pay time of its own: the sale's own, made as it began and paid moments later, which is
    // always offered; and one made an hour before and paid now, which never is.
    void answerDatesNeverHideTheSalesOwnPush_data()
    {
        QTest::addColumn<QList<qint64>>("dates"); // each answer's Date ahead of the backend's time, in turn
        QTest::addColumn<int>("answers"); // terminal list loads before the sale
        QTest::addColumn<bool>("gatewayPage"); // then a 503 page ten minutes fast, just before the sale
        const qint64 never = std::numeric_limits<qint64>::min(); // Thu, 01 Jan 1970
        using Dates = QList<qint64>;
        QTest::newRow("a gateway's 503 page ten minutes fast") << Dates { 0 } << 1 << true;
        QTest::newRow("every answer 1.5 s fast") << Dates { 1500 } << 3 << false;
        QTest::newRow("every answer 3 s fast") << Dates { 3000 } << 3 << false;
        QTest::newRow("nodes on time and ten minutes fast, in turn") << Dates { 0, 10 * minuteMs } << 4 << false;
        QTest::newRow("every answer two hours slow") << Dates { -120 * minuteMs } << 3 << false;
        QTest::newRow("every answer from 1970") << Dates { never } << 3 << false;
    }

    void answerDatesNeverHideTheSalesOwnPush()
    {
        QFETCH(QList<qint64>, dates);
        QFETCH(int, answers);
        QFETCH(bool, gatewayPage);
        FakeBackend& backend = m_session->backend;
        auto answered = std::make_shared<qsizetype>(0);
        backend.setAnswerDate([dates, answered](qint64 backendMs) {
            const qint64 ahead = dates.at((*answered)++ % dates.size());
            return ahead == std::numeric_limits<qint64>::min() ? qint64(0) : backendMs + ahead;
        });
        serveTerminals(QJsonArray { QJsonObject { { u"id"_s, 5 }, { u"name"_s, u"一号"_s } } });
        for (int i = 0; i < answers; ++i)
            QVERIFY(m_payment->loadTerminals());
        if (gatewayPage) {
            FakeReply page;
            page.status = 503;
            page.contentType = "text/html";
            page.body = "<html><body><h1>503 Service Temporarily Unavailable</h1></body></html>";
            page.headers.append({ "Date", FakeBackend::httpDate(backend.nowMs() + 10 * minuteMs) });
            backend.setRoute("GET", u"/api/notice/latest"_s, page);
            ApiRequest request;
            request.path = u"notice/latest"_s;
            QCOMPARE(m_session->client->send(request).httpStatus, 503);
        }

        loseNextCodeAnswer(true);
        const qint64 began = backend.nowMs();
        QVERIFY(!m_payment->createBarcodePayment(1234, u"134567890123456789"_s));
        QCOMPARE(m_payment->stateText(), u"状态未知"_s);
        const qint64 paid = backend.nowMs();
        QVERIFY(paid > began);
        const auto paidNotice = [paid](qint64 orderId, qint64 madeAt) {
            QJsonObject notice = BackendSession::paidOrder(orderId, 5, 1234, u"WECHAT"_s, madeAt);
            notice.insert(u"payTime"_s, BackendSession::orderTimeText(paid));
            return readPaymentNotice(notice);
        };
        m_pipeline->handleSubscriptionPaymentNotice(paidNotice(9020, began));
        m_pipeline->handleSubscriptionPaymentNotice(paidNotice(9021, began - 60 * minuteMs));
        QCOMPARE(m_payment->lostAnswerCandidates(), QStringList { u"9020"_s });
        QCOMPARE(m_payment->stateText(), u"状态未知"_s);
    }

    // Two stations collect on one terminal: both take a WeChat code payment of 12.34 moments apart,
    // both answers are lost, and only the first customer pays. The push reaches both; neither takes
    // it as settled, and the station whose customer did not pay stays unknown when the other closes.
    void twoStationsOnOneTerminal()
    {
        serveTerminals(QJsonArray { QJsonObject { { u"id"_s, 5 }, { u"name"_s, u"一号"_s } } });
        QVERIFY(m_payment->loadTerminals());
        // The second station: its own client, controller, pipeline, speech and receipts.
        QUrl base = m_session->backend.baseUrl();
        base.setPath(u"/api/"_s);
        QtHttpClient otherClient(base);
        otherClient.setTimeoutLimitMs(1000);
        BackendClock otherClock;
        otherClient.setBackendClock(&otherClock);
        TransactionRepository otherRepository(&otherClient, 0, false);
        PaymentController other(&otherRepository, nullptr, otherClock);
        QVERIFY(other.loadTerminals());
        QStringList otherSpoken;
        RecordingPrintService otherPrinter;
        NotificationPipeline::Dependencies deps;
        deps.payment = &other;
        deps.settingsStore = m_store.get(); // printing on, as on this station
        deps.speak = [&otherSpoken](const QString& text) {
            otherSpoken.append(text);
            return true;
        };
        deps.printService = [&otherPrinter] { return &otherPrinter; };
        NotificationPipeline otherPipeline(std::move(deps), PipelineStores());
        otherPipeline.setFollowUpDelayMs(10);
        connect(&other, &PaymentController::paymentSucceeded, &otherPipeline,
            [&otherPipeline](qlonglong orderId, int amountCents, const QString& method) {
                otherPipeline.handlePaymentSuccessFeedback(orderId, amountCents, method);
            });

        loseNextCodeAnswer(true);
        QVERIFY(!m_payment->createBarcodePayment(1234, u"134567890123456789"_s));
        loseNextCodeAnswer(true);
        QVERIFY(!other.createBarcodePayment(1234, u"134567890123459999"_s));
        QCOMPARE(m_session->backend.requestsTo(barcodeRoute).size(), 2);
        QCOMPARE(m_payment->stateText(), u"状态未知"_s);
        QCOMPARE(other.stateText(), u"状态未知"_s);

        // The first customer's payment, pushed to both stations. Made within the second the other
        // station's creation began, it cannot be told from that one's by the clocks: both offer it,
        // with its time and wallet, which the customer's phone shows too.
        const qint64 madeAt = m_session->backend.nowMs();
        QJsonObject paid = BackendSession::paidOrder(9030, 5, 1234, u"WECHAT"_s, madeAt);
        paid.insert(u"notifyId"_s, madeAt);
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(paid));
        otherPipeline.handleSubscriptionPaymentNotice(readPaymentNotice(paid));
        const QString detail = BackendSession::backendWallTime(madeAt).toString(u"HH:mm:ss"_s) + u" 微信"_s;
        for (PaymentController* station : { m_payment.get(), &other }) {
            QCOMPARE(station->stateText(), u"状态未知"_s);
            QCOMPARE(station->orderId(), 0);
            QCOMPARE(station->lostAnswerCandidates(), QStringList { u"9030"_s });
            QCOMPARE(station->lostAnswerCandidateDetails(), QStringList { detail });
            QVERIFY(station->errorMessage().startsWith(u"已收到一笔 12.34 元的支付（订单号 9030 %1）"_s.arg(detail)));
        }

        // The first cashier finds it the customer's and closes the sale; the other station's stays open.
        QVERIFY(m_payment->acceptLostAnswerCandidate(u"9030"_s));
        QCOMPARE(m_payment->stateText(), u"支付成功"_s);
        QCOMPARE(m_spoken, QStringList { u"微信收款 12.34 元"_s });
        QCOMPARE(other.stateText(), u"状态未知"_s);
        QCOMPARE(other.orderId(), 0);
        QCOMPARE(otherSpoken, QStringList { u"微信收款 12.34 元"_s });
        QCOMPARE(otherPrinter.printCount(), 1);
    }

    // The cashier checked the customer's phone and set the unknown attempt aside, then took the
    // payment again, whose answer was lost too. The first attempt's customer had paid after all:
    // that late push, of an order made before the next attempt began, is a payment of its own,
    // neither offered for nor settling the next attempt; the next attempt's own push is offered.
    // An older backlog notice arriving between the two attempts moves no clock.
    void setAsideAttemptsLatePushIsAPaymentOfItsOwn()
    {
        FakeBackend& backend = m_session->backend;
        serveTerminals(QJsonArray { QJsonObject { { u"id"_s, 5 }, { u"name"_s, u"一号"_s } } });
        QVERIFY(m_payment->loadTerminals());

        loseNextCodeAnswer(true);
        const qint64 firstBegan = backend.nowMs();
        QVERIFY(!m_payment->createBarcodePayment(1234, u"134567890123456789"_s));
        QCOMPARE(m_payment->stateText(), u"状态未知"_s);
        m_payment->clearPaymentResult(); // "已核实未扣款，重新收款"
        QCOMPARE(m_payment->stateText(), u"未支付"_s);
        // An hour-old payment of another terminal comes in a backlog meanwhile.
        QJsonObject older = BackendSession::paidOrder(9040, 6, 100, QString(), firstBegan - 3600 * 1000);
        older.insert(u"notifyId"_s, firstBegan - 3600 * 1000);
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(older));
        // The cashier takes the payment again 45 seconds on (an order made within the seconds before an
        // attempt may be its own); the answers before it tell the time.
        backend.setClockOffsetMs(45000);
        for (int i = 0; i < BackendClock::AgreeingAnswers; ++i)
            QVERIFY(m_payment->loadTerminals());
        loseNextCodeAnswer(false);
        QVERIFY(!m_payment->createBarcodePayment(1234, u"134567890123450000"_s));
        QSignalSpy succeeded(m_payment.get(), &PaymentController::paymentSucceeded);

        // The first attempt's customer paid while it was awaited; the push comes now.
        QJsonObject late = BackendSession::paidOrder(9041, 5, 1234, u"WECHAT"_s, firstBegan);
        late.insert(u"notifyId"_s, firstBegan + 200);
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(late));
        QCOMPARE(m_spoken, (QStringList { u"成功收款 1.00 元"_s, u"微信收款 12.34 元"_s }));
        QCOMPARE(m_printer().printCount(), 2);
        QVERIFY(m_printer().scripts().last().contains(u"9041"_s));
        QCOMPARE(succeeded.size(), 0);
        QCOMPARE(m_payment->stateText(), u"状态未知"_s);
        QVERIFY(m_payment->lostAnswerCandidates().isEmpty());
        QVERIFY(!m_payment->errorMessage().contains(u"9041"_s));
        // The next attempt's own customer pays: that push is offered, and the cashier closes with it.
        QJsonObject own = BackendSession::paidOrder(9043, 5, 1234, u"WECHAT"_s, backend.nowMs());
        own.insert(u"notifyId"_s, backend.nowMs());
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(own));
        QCOMPARE(m_payment->lostAnswerCandidates(), QStringList { u"9043"_s });
        QVERIFY(m_payment->acceptLostAnswerCandidate(u"9043"_s));
        QCOMPARE(m_payment->orderId(), 9043);
        QCOMPARE(succeeded.size(), 1);
        QCOMPARE(m_spoken.size(), 3);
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
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(notice));
        QTRY_COMPARE_WITH_TIMEOUT(pushes().size(), 1, 5000);
        const QJsonObject body = QJsonDocument::fromJson(pushes().first().body).object();
        QCOMPARE(body.value(u"orderNo"_s).toString(), u"1790000000000000001"_s);
    }

    void paymentThenRefundWithoutNotifyIdsAreBothHandled()
    {
        QStringList types;
        connectPushLink(types);
        FakeBackend& backend = m_session->backend;
        QJsonObject paid = BackendSession::paidOrder(7010, 9, 600);
        QJsonObject refund = paid;
        refund.insert(u"status"_s, 2);
        refund.insert(u"refundAmount"_s, 6.0);

        QCOMPARE(backend.pushText(BackendSession::orderNotifyFrame(u"p"_s, paid)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_spoken, QStringList { u"成功收款 6.00 元"_s }, 5000);
        QCOMPARE(m_printer().printCount(), 1);
        QCOMPARE(backend.pushText(BackendSession::orderNotifyFrame(u"r"_s, refund)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_printer().printCount(), 2, 5000);
        QVERIFY(m_printer().scripts().last().contains(u"退款"_s));
        QCOMPARE(m_spoken.size(), 1);
        m_subscription->stopSubscription();
    }

    // Two partial refunds of one order, pushed without notify ids: each is handed on and prints its
    // slip; the first one delivered again is still dropped.
    void partialRefundsOfOneOrderWithoutNotifyIds_data()
    {
        QTest::addColumn<QJsonObject>("first");
        QTest::addColumn<QJsonObject>("second");
        QJsonObject refund = BackendSession::paidOrder(42, 9, 1000);
        refund.insert(u"status"_s, 2);
        refund.insert(u"refundAmount"_s, 3.0);

        QJsonObject numbered = refund;
        numbered.insert(u"refundNo"_s, u"R-1"_s);
        QJsonObject numberedAgain = refund;
        numberedAgain.insert(u"refundNo"_s, u"R-2"_s);
        QTest::newRow("refund numbers, same amount") << numbered << numberedAgain;

        QJsonObject timed = refund;
        timed.insert(u"refundTime"_s, u"2026-12-13 10:00:00"_s);
        QJsonObject timedLater = refund;
        timedLater.insert(u"refundTime"_s, u"2026-12-13 10:05:00"_s);
        QTest::newRow("no numbers, same amount at two times") << timed << timedLater;

        QJsonObject larger = refund;
        larger.insert(u"refundAmount"_s, 4.0);
        QTest::newRow("no numbers or times, two amounts") << refund << larger;
    }

    void partialRefundsOfOneOrderWithoutNotifyIds()
    {
        QFETCH(QJsonObject, first);
        QFETCH(QJsonObject, second);
        QStringList types;
        connectPushLink(types);
        QSignalSpy notified(m_subscription.get(), &TransactionSubscriptionService::paymentOrderNotified);
        FakeBackend& backend = m_session->backend;

        QCOMPARE(backend.pushText(BackendSession::orderNotifyFrame(u"r1"_s, first)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_printer().printCount(), 1, 5000);
        QCOMPARE(backend.pushText(BackendSession::orderNotifyFrame(u"r2"_s, second)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_printer().printCount(), 2, 5000);
        QCOMPARE(notified.size(), 2);
        for (const QString& slip : m_printer().scripts()) {
            QVERIFY(slip.contains(u"退款"_s));
            QVERIFY(slip.contains(u"42"_s));
        }

        // The station handles a frame in one pass on this thread, so its acknowledgement here means
        // the repeat has been dealt with.
        QCOMPARE(backend.pushText(BackendSession::orderNotifyFrame(u"r3"_s, first)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(types.count(u"orderNotify"_s), 3, 5000);
        QCOMPARE(notified.size(), 2);
        QCOMPARE(m_printer().printCount(), 2);
        QVERIFY(m_spoken.isEmpty());
        m_subscription->stopSubscription();
    }

    // A pushed refund is the refunded order itself: the slip's refund amount is the refund's own,
    // never the order's.
    // An order or refund amount no payment could have been made for (0.01 to 1,000,000.00) prints
    // as unknown, never as a clamped 21474836.47 or as 0.00 for an unreadable one.
    void pushedRefundSlipShowsTheRefundsOwnAmount_data()
    {
        QTest::addColumn<QJsonObject>("refund");
        QTest::addColumn<QString>("orderRow");
        QTest::addColumn<QString>("refundRow");
        const QString order = u"订单金额：10.00"_s;
        QJsonObject refund = BackendSession::paidOrder(42, 9, 1000);
        refund.insert(u"status"_s, 2);
        QTest::newRow("no refund amount") << refund << order << u"退款金额：未知"_s;
        QJsonObject keyed = refund;
        keyed.insert(u"refundAmount"_s, 3.0);
        QTest::newRow("refund amount key") << keyed << order << u"退款金额：3.00"_s;
        QJsonObject listed = refund;
        listed.insert(u"refunds"_s, QJsonArray { QJsonObject { { u"amount"_s, 2 } } });
        QTest::newRow("refund list entry") << listed << order << u"退款金额：2.00"_s;

        QJsonObject huge = refund;
        huge.insert(u"amount"_s, 1e15);
        huge.insert(u"refundAmount"_s, 1e15);
        QTest::newRow("both 1e15") << huge << u"订单金额：未知"_s << u"退款金额：未知"_s;
        QJsonObject hugeRefund = keyed;
        hugeRefund.insert(u"refundAmount"_s, 1e15);
        QTest::newRow("refund 1e15") << hugeRefund << order << u"退款金额：未知"_s;
        QJsonObject nan = keyed;
        nan.insert(u"amount"_s, u"NaN"_s);
        QTest::newRow("order NaN") << nan << u"订单金额：未知"_s << u"退款金额：3.00"_s;
        QJsonObject nanRefund = refund;
        nanRefund.insert(u"refundAmount"_s, u"NaN"_s);
        QTest::newRow("refund NaN") << nanRefund << order << u"退款金额：未知"_s;
        QJsonObject negative = keyed;
        negative.insert(u"amount"_s, -10);
        QTest::newRow("order negative") << negative << u"订单金额：未知"_s << u"退款金额：3.00"_s;
        QJsonObject bound = refund;
        bound.insert(u"amount"_s, 1000000);
        bound.insert(u"refundAmount"_s, 1000000.01);
        QTest::newRow("order at the bound, refund a cent above")
            << bound << u"订单金额：1000000.00"_s << u"退款金额：未知"_s;
    }

    void pushedRefundSlipShowsTheRefundsOwnAmount()
    {
        QFETCH(QJsonObject, refund);
        QFETCH(QString, orderRow);
        QFETCH(QString, refundRow);
        QStringList types;
        connectPushLink(types);
        QCOMPARE(m_session->backend.pushText(BackendSession::orderNotifyFrame(u"r1"_s, refund)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_printer().printCount(), 1, 5000);
        const QStringList lines = m_printer().scripts().first().split(u'\n');
        QVERIFY2(lines.contains(orderRow), qPrintable(lines.join(u'|')));
        QVERIFY2(lines.contains(refundRow), qPrintable(lines.join(u'|')));
        m_subscription->stopSubscription();
    }

    // What a push names as the method is announced and printed as one of the station's names, and
    // no pushed text makes a receipt longer than a few lines: read back from the printed page.
    void pushedTextsAreNeitherAnnouncedNorPrintedAsSent_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("methodRow"); // as pdftotext reads it back
        const QString other = u"移动支付收款 5.67 元"_s;
        const QString otherRow = u"支付方式：移动支付"_s;
        QTest::newRow("method of 100,000 characters") << u"payType"_s << QString(100000, u'x') << other << otherRow;
        QTest::newRow("method that is a sentence")
            << u"payType"_s << u"支付宝收款 888.00 元，微信"_s << other << otherRow;
        QTest::newRow("unknown method code") << u"payType"_s << u"CASH_DRAWER"_s << other << otherRow;
        QTest::newRow("known method") << u"payType"_s << u"wxpay"_s << u"微信收款 5.67 元"_s << u"支付方式：微信"_s;
        QTest::newRow("remark of 100,000 characters")
            << u"remark"_s << QString(100000, u'备') << u"成功收款 5.67 元"_s << QString();
        QTest::newRow("cashier of 100,000 characters")
            << u"cashierName"_s << QString(100000, u'c') << u"成功收款 5.67 元"_s << QString();
    }

    void pushedTextsAreNeitherAnnouncedNorPrintedAsSent()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, spoken);
        QFETCH(QString, methodRow);
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("poppler-utils missing");
        PdfFolderPrintService paper(m_session->folders.root() + u"/receipts"_s, 58);
        m_paperPrinter = &paper;
        QStringList types;
        connectPushLink(types);
        QJsonObject notice = BackendSession::paidOrder(7401, 9, 567);
        notice.insert(key, value);
        QCOMPARE(m_session->backend.pushText(BackendSession::orderNotifyFrame(u"r1"_s, notice)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_spoken, QStringList { spoken }, 5000);
        m_subscription->stopSubscription();

        const QStringList files = QDir(paper.directory()).entryList({ u"*.pdf"_s }, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString pdf = QDir(paper.directory()).filePath(files.constFirst());
        const QString text = pdftools::runTool(u"pdftotext"_s, { u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s });
        QVERIFY2(text.contains(u"7401"_s), qPrintable(text));
        if (!methodRow.isEmpty())
            QVERIFY2(text.contains(methodRow), qPrintable(text));
        QVERIFY2(!text.contains(u"888"_s), qPrintable(text));
        // A pushed value takes a few lines at most: the whole slip stays short.
        const qsizetype lines = text.split(u'\n', Qt::SkipEmptyParts).size();
        QVERIFY2(lines < 40, qPrintable(QString::number(lines)));
        const QSizeF page = pdftools::pageSizeMm(pdf);
        QVERIFY2(page.height() < 400, qPrintable(QString::number(page.height())));
    }

    // The backend sends one refund again under a new notify id: one slip, whatever the notice's
    // own time says the second time.
    void refundPushedAgainPrintsOneSlip_data()
    {
        QTest::addColumn<QJsonObject>("again");
        QJsonObject refund = BackendSession::paidOrder(42, 9, 1000);
        refund.insert(u"status"_s, 2);
        refund.insert(u"refundNo"_s, u"R-1"_s);
        refund.insert(u"refundAmount"_s, 3.0);
        refund.insert(u"createTime"_s, u"2026-12-13 10:00:00"_s);
        QTest::newRow("same notice") << refund;
        refund.insert(u"createTime"_s, u"2026-12-13 10:02:00"_s);
        QTest::newRow("same refund number, notice made later") << refund;
    }

    void refundPushedAgainPrintsOneSlip()
    {
        QFETCH(QJsonObject, again);
        QStringList types;
        connectPushLink(types);
        QSignalSpy notified(m_subscription.get(), &TransactionSubscriptionService::paymentOrderNotified);
        QJsonObject first = again;
        first.insert(u"createTime"_s, u"2026-12-13 10:00:00"_s);
        first.insert(u"notifyId"_s, 501);
        again.insert(u"notifyId"_s, 502);

        QCOMPARE(m_session->backend.pushText(BackendSession::orderNotifyFrame(u"r1"_s, first)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_printer().printCount(), 1, 5000);
        QCOMPARE(m_session->backend.pushText(BackendSession::orderNotifyFrame(u"r2"_s, again)), 1);
        // Delivered synchronously after the pipeline's own slot: the second notice has been handled.
        QTRY_COMPARE_WITH_TIMEOUT(notified.size(), 2, 5000);
        QCOMPARE(m_printer().printCount(), 1);
        m_subscription->stopSubscription();
    }

    // Paid notices whose amount no payment could have been created for, each followed by a good
    // notice of the same order: the bad one is acknowledged and logged, and nothing says, prints,
    // pushes, hands on or shows it; the good one is handled once.
    void impossibleAmountsAreNeitherAnnouncedNorCounted_data()
    {
        QTest::addColumn<QJsonValue>("amount"); // undefined: no amount at all
        QTest::addColumn<int>("goodCents");
        QTest::addColumn<QString>("goodText");
        const QString ok = u"12.34"_s;
        QTest::newRow("negative") << QJsonValue(-12.34) << 1234 << ok;
        QTest::newRow("zero") << QJsonValue(0) << 1234 << ok;
        QTest::newRow("NaN text") << QJsonValue(u"NaN"_s) << 1234 << ok;
        QTest::newRow("Infinity text") << QJsonValue(u"Infinity"_s) << 1234 << ok;
        QTest::newRow("trailing letters") << QJsonValue(u"12.3abc"_s) << 1234 << ok;
        QTest::newRow("object") << QJsonValue(QJsonObject {}) << 1234 << ok;
        QTest::newRow("1e15 yuan") << QJsonValue(1e15) << 1234 << ok;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 1234 << ok;
        // The creation bound is 1,000,000.00 yuan: one cent more is out, the bound itself is in.
        QTest::newRow("a cent above the bound") << QJsonValue(1000000.01) << 100000000 << u"1000000.00"_s;
    }

    void impossibleAmountsAreNeitherAnnouncedNorCounted()
    {
        QFETCH(QJsonValue, amount);
        QFETCH(int, goodCents);
        QFETCH(QString, goodText);
        MessageCapture capture;
        QStringList types;
        connectPushLink(types);
        QSignalSpy notified(m_subscription.get(), &TransactionSubscriptionService::paymentOrderNotified);
        FakeBackend& backend = m_session->backend;
        QJsonObject bad = BackendSession::paidOrder(7301, 9, 0, u"wechat"_s);
        bad.remove(u"amount"_s);
        if (!amount.isUndefined())
            bad.insert(u"amount"_s, amount);

        QCOMPARE(backend.pushText(BackendSession::orderNotifyFrame(u"bad"_s, bad)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(types.count(u"orderNotify"_s), 1, 5000);
        QCOMPARE(notified.size(), 0);
        QVERIFY(m_spoken.isEmpty());
        QCOMPARE(m_printer().printCount(), 0);
        QVERIFY(m_handedOff.isEmpty());
        QVERIFY(capture.starting(u"External payment push"_s).isEmpty());
        int warnings = 0;
        for (const MessageCapture::Line& line : capture.lines()) {
            if (line.type == QtWarningMsg && line.text.contains(u"impossible amount"_s)
                && line.text.contains(u"orderId= 7301"_s))
                ++warnings;
        }
        QCOMPARE(warnings, 1);

        QCOMPARE(backend.pushText(BackendSession::orderNotifyFrame(
                     u"good"_s, BackendSession::paidOrder(7301, 9, goodCents, u"wechat"_s))),
            1);
        QTRY_COMPARE_WITH_TIMEOUT(notified.size(), 1, 5000);
        QCOMPARE(m_spoken, QStringList { u"微信收款 %1 元"_s.arg(goodText) });
        QCOMPARE(m_printer().printCount(), 1);
        QVERIFY(m_printer().scripts().first().contains(u"消费金额：%1\n"_s.arg(goodText)));
        QCOMPARE(m_handedOff.size(), 1);
        QCOMPARE(capture.starting(u"External payment push queued:"_s).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(pushes().size(), 1, 5000);
        QCOMPARE(
            QJsonDocument::fromJson(pushes().first().body).object().value(u"amount"_s).toDouble(), goodCents / 100.0);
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
        QVERIFY(m_pipeline->matchesCurrentPayment(noticeOf(0, 5, 1234)));
        QVERIFY(!m_pipeline->matchesCurrentPayment(noticeOf(0, 6, 1234)));
        QVERIFY(!m_pipeline->matchesCurrentPayment(noticeOf(0, 5, 1235)));
        // Both sides know an order id: only the same id matches, whatever the amount and terminal.
        QVERIFY(!m_pipeline->matchesCurrentPayment(noticeOf(7777, 5, 1234)));
        QVERIFY(m_pipeline->matchesCurrentPayment(noticeOf(9002, 6, 1)));
        QVERIFY(m_payment->markPaymentSuccess(9002));
        QVERIFY(!m_pipeline->matchesCurrentPayment(noticeOf(0, 5, 1234)));
        QVERIFY(m_pipeline->matchesCurrentPayment(noticeOf(9002, 0, 0)));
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
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(BackendSession::paidOrder(7003, 3, 500)));
        QVERIFY(m_spoken.isEmpty());
        QCOMPARE(m_printer().printCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(pushes().size(), 1, 5000);
        QVERIFY(m_pipeline->stores().handledPaymentOrders->contains(7003));
    }

    void refundNoticePrintsOnlyARefundReceipt()
    {
        QJsonObject refund = BackendSession::paidOrder(7004, 9, 800);
        refund.insert(u"status"_s, 2);
        refund.insert(u"refundAmount"_s, 8.0);
        QVERIFY(PayloadReaders::isRefundedStatus(refund));
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(refund));
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(refund));
        QVERIFY(m_spoken.isEmpty());
        QCOMPARE(m_printer().printCount(), 1);
        QVERIFY(m_printer().scripts().first().contains(u"退款"_s));
        QTest::qWait(100);
        QVERIFY(pushes().isEmpty());
    }

    void printingOffPrintsNothing()
    {
        saveSettings(false, false);
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(BackendSession::paidOrder(7005, 9, 100)));
        QJsonObject refund = BackendSession::paidOrder(7006, 9, 100);
        refund.insert(u"status"_s, 2);
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(refund));
        QCOMPARE(m_spoken.size(), 1);
        QCOMPARE(m_printer().printCount(), 0);
    }

    void pushNotConfiguredStillSpeaksAndPrints()
    {
        m_pushConfigured = false;
        saveGroupBuyPrinting(false);
        MessageCapture capture;
        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(BackendSession::paidOrder(7007, 9, 100)));
        m_pipeline->handleSubscriptionGroupBuyNotice(QJsonArray { QJsonObject { { u"Id"_s, 5007 } } });
        QCOMPARE(m_spoken.size(), 1);
        QCOMPARE(m_printer().printCount(), 2);
        QCOMPARE(capture.starting(u"External group-buy push unavailable:"_s).size(), 1);
        QTest::qWait(100);
        QVERIFY(pushes().isEmpty());
        QVERIFY(groupBuyPushes().isEmpty());
    }

    // Without an order id or a use-record id nothing tells two verifications apart: both count.
    void groupBuyNoticeWithoutIdsIsNeverDeduplicated()
    {
        saveGroupBuyPrinting(false);
        const QJsonArray list { QJsonObject { { u"DealTitle"_s, u"单人餐"_s }, { u"Amount"_s, 18 } } };
        m_pipeline->handleSubscriptionGroupBuyNotice(list);
        m_pipeline->handleSubscriptionGroupBuyNotice(list);
        QCOMPARE(m_printer().printCount(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(groupBuyPushes().size(), 2, 5000);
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

    void ticketVerifiedHere_data()
    {
        QTest::addColumn<bool>("unattended");
        QTest::addColumn<bool>("unattendedPrinting");
        QTest::addColumn<bool>("printed");
        QTest::newRow("at the counter") << false << false << true;
        QTest::newRow("unattended, unattended printing off") << true << false << false;
        QTest::newRow("unattended, unattended printing on") << true << true << true;
    }

    // Pushed once, signed, whatever the printing; its verification number is remembered on disk
    // so the store platform's own push of it is not announced again.
    void ticketVerifiedHere()
    {
        QFETCH(bool, unattended);
        QFETCH(bool, unattendedPrinting);
        QFETCH(bool, printed);
        saveGroupBuyPrinting(unattendedPrinting);
        MessageCapture capture;

        verifyTicket(u"818AAAABBBBCCCC"_s, 41, u"V41"_s, unattended);

        QCOMPARE(savedPushKeys(), QStringList { u"verify:V41"_s });
        QVERIFY(m_pipeline->stores().handledPushKeys->contains(u"verify:V41"_s));
        QCOMPARE(m_printer().printCount(), printed ? 1 : 0);
        if (printed) {
            QVERIFY(m_printer().scripts().first().contains(u"双人餐"_s));
        } else {
            QVERIFY(
                !capture
                     .starting(u"Group-buy receipt print skipped because unattended group-buy printing is disabled:"_s)
                     .isEmpty());
        }
        QTRY_COMPARE_WITH_TIMEOUT(groupBuyPushes().size(), 1, 5000);
        const RecordedRequest push = groupBuyPushes().first();
        QVERIFY(signedWithPushSecret(push));
        const QJsonObject body = QJsonDocument::fromJson(push.body).object();
        QCOMPARE(body.value(u"verifyNo"_s).toString(), u"V41"_s);
        QCOMPARE(body.value(u"dedupKey"_s).toString(), u"verify:V41"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!capture.starting(u"External group-buy push completed:"_s).isEmpty(), 5000);
        QVERIFY2(capture.starting(u"External group-buy push completed:"_s).first().contains(u"state= success"_s),
            qPrintable(capture.starting(u"External group-buy push completed:"_s).first()));
        QTest::qWait(100);
        QCOMPARE(groupBuyPushes().size(), 1);
        QCOMPARE(m_printer().printCount(), printed ? 1 : 0);
    }

    void groupBuyNoticePushedTwiceIsHandledOnce()
    {
        saveGroupBuyPrinting(false);
        QStringList types;
        connectPushLink(types);
        FakeBackend& backend = m_session->backend;
        MessageCapture capture;

        QCOMPARE(backend.pushText(groupBuyFrame(u"g1"_s)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(groupBuyPushes().size(), 1, 5000);
        QCOMPARE(m_printer().printCount(), 1);
        QVERIFY(m_printer().scripts().first().contains(u"下午茶双人套餐"_s));
        QVERIFY(signedWithPushSecret(groupBuyPushes().first()));
        QCOMPARE(
            QJsonDocument::fromJson(groupBuyPushes().first().body).object().value(u"orderNo"_s).toString(), u"5001"_s);

        QCOMPARE(backend.pushText(groupBuyFrame(u"g2"_s)), 1);
        QTRY_COMPARE_WITH_TIMEOUT(types.count(u"gdpkNotify"_s), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!capture.starting(u"Group-buy receipt print skipped by dedup:"_s).isEmpty(), 5000);
        QCOMPARE(capture.starting(u"External group-buy push skipped by dedup:"_s),
            QStringList { u"External group-buy push skipped by dedup: source= subscription useRecordId= 5001"_s });
        QVERIFY2(capture.starting(u"Group-buy receipt print skipped by dedup:"_s).first().contains(u"MT-5001"_s),
            qPrintable(capture.starting(u"Group-buy receipt print skipped by dedup:"_s).first()));
        QTest::qWait(100);
        QCOMPARE(groupBuyPushes().size(), 1);
        QCOMPARE(m_printer().printCount(), 1);
        m_subscription->stopSubscription();
    }

    // Marking a key writes the whole list: a restart that did not read the saved one back first
    // would overwrite it with the new key alone.
    void savedPushKeysSurviveARestart()
    {
        saveGroupBuyPrinting(false);
        verifyTicket(u"818AAAABBBBCCCC"_s, 41, u"V41"_s, false);
        QCOMPARE(savedPushKeys(), QStringList { u"verify:V41"_s });

        restart();
        QVERIFY(m_pipeline->stores().handledPushKeys->contains(u"verify:V41"_s));
        verifyTicket(u"818DDDDEEEEFFFF"_s, 42, u"V42"_s, false);
        QCOMPARE(savedPushKeys(), (QStringList { u"verify:V41"_s, u"verify:V42"_s }));
    }

    // A retail payment reported by the controller: pending opens the payment-receipt window, paid
    // prints one retail receipt naming the order, a second paid report is a duplicate.
    void retailPaymentPrintsOneReceipt()
    {
        SettingsValues values = m_store->load(defaultSettings()).values();
        values.printZelRetailMode = 1;
        values.systemPrintEnabled = false;
        QVERIFY(m_store->save(normalizeSettings(values)));
        const QString pay = u"api/open/v1/cashier/pay"_s;
        const QString order = u"api/open/v1/cashier/orders/ZR-88"_s;
        const QJsonObject pending { { u"order"_s,
            QJsonObject { { u"id"_s, u"ZR-88"_s }, { u"orderNo"_s, u"ZR-88"_s }, { u"status"_s, u"pending"_s } } } };
        QJsonObject paid = pending;
        paid.insert(u"paid"_s, true);
        paid.insert(u"order"_s,
            QJsonObject { { u"id"_s, u"ZR-88"_s }, { u"orderNo"_s, u"ZR-88"_s }, { u"status"_s, u"paid"_s },
                { u"payAmount"_s, u"12.50"_s }, { u"productName"_s, u"矿泉水"_s } });
        m_zel->platform.setOpenRoute("POST", pay, FakeReply::json(FakeStorePlatform::ok(pending)));
        m_zel->platform.setOpenRoute("GET", order, FakeReply::json(FakeStorePlatform::ok(paid)));
        MessageCapture capture;

        QVERIFY(
            m_groupBuy->payZelRetailOrder(u"s-1"_s, uR"([{"productId":"A"}])"_s, QString(), false, true, u"1234"_s));
        QCOMPARE(m_printer().printCount(), 0);
        QVERIFY(*m_pipeline->stores().zelRetailPendingUntilMs > QDateTime::currentMSecsSinceEpoch());
        QVERIFY(m_pipeline->stores().zelRetailOrderKeys->contains(u"ZR-88"_s));

        QVERIFY(m_groupBuy->pollZelRetailPayment(u"ZR-88"_s));
        QCOMPARE(m_printer().printCount(), 1);
        QVERIFY(m_printer().scripts().first().contains(u"ZR-88"_s));
        QCOMPARE(*m_pipeline->stores().zelRetailPendingUntilMs, 0);

        QVERIFY(m_groupBuy->pollZelRetailPayment(u"ZR-88"_s));
        QCOMPARE(m_printer().printCount(), 1);
        QCOMPARE(capture.starting(u"ZEL retail receipt print skipped by dedup:"_s).size(), 1);
    }
};

QTEST_MAIN(tst_NotificationPipeline)
#include "tst_NotificationPipeline.moc"
