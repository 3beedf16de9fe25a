/*
 * Pushes one payment notice from a fake backend through the subscription service and the
 * notification pipeline, and checks the order of two effects seen on different threads. The
 * station's side runs on the main thread and blocks inside the speak callback, while the server's
 * thread answers the login and the subscription and releases a semaphore once the notice is
 * acknowledged. The steps depend on their order: the server starts, the subscription is confirmed,
 * the notice is pushed, and only then can an announcement be counted.
 */
#include "FakeBackend.h"
#include "NotificationPipeline.h"
#include "RecordingPrintService.h"
#include "TestFolders.h"
#include "backend/BackendClock.h"
#include "push/TransactionSubscriptionService.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"
#include "settings/TokenStore.h"
#include "speech/FeedbackController.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace Qt::StringLiterals;

// A fresh station's first payment push: the server holds the acknowledgement before the first
// announcement starts, with the speech service of the default mode (whose engine starts on that
// first announcement). The push server runs on a thread of its own, so it reads what is on the
// wire while the station's thread is held at the start of the announcement.
class tst_FirstAcknowledgement : public QObject {
    Q_OBJECT

private slots:
    void acknowledgementReachesTheServerBeforeTheFirstAnnouncement()
    {
        TestFolders folders;
        QTemporaryDir dir;
        QSettings settings(dir.filePath(u"station.ini"_s), QSettings::IniFormat);
        SettingsStore store(&settings, dir.filePath(u"config.json"_s));
        SettingsValues values = store.load(defaultSettings()).values();
        values.systemPrintEnabled = false;
        // Saved before the controller is built, because the controller takes its values from the
        // load on the next line.
        store.save(normalizeSettings(values));
        SettingsController settingsController(&store, store.load(defaultSettings()));
        QCOMPARE(settingsController.speechMode(), speechModeName(defaultSettings().speechMode()));
        FeedbackController feedback(&settingsController);
        TokenStore tokens(&settings);
        tokens.setTokens(u"access"_s, u"refresh"_s);
        RecordingPrintService printer;

        QThread serverThread;
        serverThread.start();
        QObject home;
        home.moveToThread(&serverThread);
        FakeBackend* server = nullptr;
        std::atomic<bool> subscribed { false };
        QSemaphore acknowledged;
        // home lives on the server thread, so the lambda runs there and the backend belongs to
        // that thread. The blocking call returns only once server is set and started, so the main
        // thread can read the pointer and its URL without a lock.
        QMetaObject::invokeMethod(
            &home,
            [&] {
                server = new FakeBackend;
                server->start();
                connect(server, &FakeBackend::webSocketTextReceived, server, [&](const QString& text) {
                    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
                    const QString type = message.value(u"_type"_s).toString();
                    if (type == u"orderNotify"_s && message.value(u"_requestId"_s).toString() == u"first"_s) {
                        // The semaphore keeps its count, so an acknowledgement that arrives before
                        // the announcement waits for it is not lost.
                        acknowledged.release();
                    } else if (type == u"login"_s || type == u"orderSubscribe"_s) {
                        const QJsonObject reply { { u"_type"_s, type }, { u"code"_s, 0 },
                            { u"_requestId"_s, message.value(u"_requestId"_s) } };
                        server->pushText(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
                        // Set after the reply is handed over, so the notice, which waits for this
                        // flag, is pushed behind the confirmation. It is atomic because the main
                        // thread polls it.
                        if (type == u"orderSubscribe"_s)
                            subscribed = true;
                    }
                });
            },
            Qt::BlockingQueuedConnection);
        // Locals are destroyed in reverse order, so the pipeline and the subscription go before
        // this runs. The backend is deleted on its own thread while the event loop still turns; a
        // QThread must not be destroyed while running, hence quit and wait.
        const auto stopServer = qScopeGuard([&] {
            QMetaObject::invokeMethod(
                &home, [&] { delete server; }, Qt::BlockingQueuedConnection);
            serverThread.quit();
            serverThread.wait();
        });

        // No answer of this push-only test tells the backend's time: the station's clock stands in.
        const BackendClock backendClock;
        TransactionSubscriptionService subscription(
            QUrl(server->webSocketUrl().toString() + u"/ws/main"_s), &tokens, backendClock);
        NotificationPipeline::Dependencies deps;
        deps.settingsStore = &store;
        deps.settingsController = &settingsController;
        deps.subscription = &subscription;
        deps.isAuthenticated = [] { return true; };
        deps.printService = [&printer] { return &printer; };
        int announcements = 0;
        bool ackHeldBeforeAnnouncement = false;
        deps.speak = [&](const QString& text) {
            if (++announcements == 1) {
                // This thread sends nothing more until the wait ends: an acknowledgement that
                // arrives now was on the wire before the announcement began.
                ackHeldBeforeAnnouncement = acknowledged.tryAcquire(1, 10000);
            }
            return feedback.speak(text);
        };
        // The callbacks hold references to locals such as announcements and feedback, so the
        // pipeline is declared after them and destroyed before them.
        NotificationPipeline pipeline(std::move(deps), PipelineStores());
        connect(&subscription, &TransactionSubscriptionService::paymentOrderNotified, &pipeline,
            &NotificationPipeline::handleSubscriptionPaymentNotice);
        // The same 9 is the terminalId of the order pushed below.
        subscription.startSubscription({ 9 });
        QTRY_VERIFY_WITH_TIMEOUT(subscribed, 10000);

        const QJsonObject order { { u"notifyId"_s, 42 }, { u"id"_s, 42 }, { u"terminalId"_s, 9 }, { u"status"_s, 1 },
            { u"amount"_s, 12.34 }, { u"payType"_s, u"wechat"_s } };
        const QJsonObject notice { { u"_type"_s, u"orderNotify"_s }, { u"_requestId"_s, u"first"_s },
            { u"order"_s, order } };
        // The server lives on another thread, so the call is queued; notice is captured by value
        // because this thread goes on without waiting.
        QMetaObject::invokeMethod(server, [server, notice] {
            server->pushText(QString::fromUtf8(QJsonDocument(notice).toJson(QJsonDocument::Compact)));
        });
        // The count rises before the semaphore wait inside speak, and the 15 s leave room for its
        // 10 s; a late acknowledgement therefore fails the next check, not this one.
        QTRY_COMPARE_WITH_TIMEOUT(announcements, 1, 15000);
        QVERIFY(ackHeldBeforeAnnouncement);
        subscription.stopSubscription();
    }
};

QTEST_MAIN(tst_FirstAcknowledgement)
#include "tst_FirstAcknowledgement.moc"
