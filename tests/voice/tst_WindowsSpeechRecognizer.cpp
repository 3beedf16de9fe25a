/*
 * Drives the "windows" recognition channel with a scripted recogniser, so phrases, errors and
 * restarts can be played without a microphone. WindowsSpeechRecognizer waits for phrases on its
 * own thread and posts the results to the controller, which turns them into payment requests and
 * status messages. What crosses the threads arrives later, so the tests poll for it with a
 * timeout, while the effects of stop() on the thread itself are checked at once. The station
 * collects statuses and amounts in order of arrival, and the script, shared with the fake
 * recogniser, records what was asked of it.
 */
#include "FakeSystemSpeechRecognizer.h"
#include "MessageCapture.h"
#include "ScriptedAudioInputs.h"
#include "VoiceControllerRig.h"
#include "voice/AiVoiceCommandController.h"
#include "voice/WindowsSpeechRecognizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <optional>

namespace {

using Phrase = SystemSpeechRecognizer::Phrase;

// A controller in the "windows" channel whose recogniser is scripted, or the platform's own.
struct RecognizerStation : VoiceControllerRig {
    // Settings are filled in before make() creates the controller, so it sees the payment switch
    // and the channel from the start.
    RecognizerStation()
    {
        settings.setAiVoicePaymentEnabled(true);
        settings.setAiVoiceRecognitionChannel(QStringLiteral("windows"));
        inputs->inputs = { AudioInputEntry { QStringLiteral("USB Microphone") } };
    }
    // The controller goes first, while the settings it points to and the lists its connections
    // append to still exist.
    ~RecognizerStation() { controller.reset(); }

    // Must be called before anything uses the controller. With scripted set to false no factory is
    // installed, and the platform's own recogniser layer is used.
    AiVoiceCommandController& make(bool scripted = true)
    {
        controller.emplace(&settings, &consent);
        controller->setAudioInputProvider(inputs);
        controller->setApplicationDir(programDir.path());
        if (scripted) {
            // The lambda holds its own shared pointer to the script, so each recogniser it makes,
            // including the one after a restart, records into the same object the test reads.
            controller->setSystemRecognizerFactory(
                [script = script] { return std::make_unique<FakeSystemSpeechRecognizer>(script); });
        }
        QObject::connect(&*controller, &AiVoiceCommandController::statusMessageChanged, &*controller,
            [this] { statuses.append(controller->statusMessage()); });
        QObject::connect(&*controller, &AiVoiceCommandController::paymentAmountRequested, &*controller,
            [this](qint64 cents, const QString& transcript) {
                // Amount and transcript are joined into one string, so a single list comparison
                // covers value, text and order: twelve yuan becomes "1200 你好小铃收款十二元".
                amounts.append(QStringLiteral("%1 %2").arg(cents).arg(transcript));
                onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            });
        return *controller;
    }

    std::shared_ptr<ScriptedAudioInputs> inputs = std::make_shared<ScriptedAudioInputs>();
    std::shared_ptr<FakeSystemSpeechRecognizer::Script> script = std::make_shared<FakeSystemSpeechRecognizer::Script>();
    QStringList statuses;
    QStringList amounts;
    bool onGuiThread = true;
    std::optional<AiVoiceCommandController> controller;
};

} // namespace

// The "windows" channel: a recogniser thread of its own that posts what it heard to the controller.
class tst_WindowsSpeechRecognizer : public QObject {
    Q_OBJECT

private slots:
    void waitInterval_data()
    {
        QTest::addColumn<bool>("farField");
        QTest::addColumn<QString>("sensitivity");
        QTest::addColumn<int>("intervalMs");

        // High sensitivity or far field shortens the wait to 250 ms; otherwise it is 500. The next
        // row shows that the setting is compared with case.
        QTest::newRow("high") << false << QStringLiteral("high") << 250;
        QTest::newRow("High is not high") << false << QStringLiteral("High") << 500;
        QTest::newRow("normal") << false << QStringLiteral("normal") << 500;
        QTest::newRow("far field") << true << QStringLiteral("normal") << 250;
    }

    void waitInterval()
    {
        QFETCH(bool, farField);
        QFETCH(QString, sensitivity);
        QFETCH(int, intervalMs);
        QCOMPARE(WindowsSpeechRecognizer::waitIntervalMs(farField, sensitivity), intervalMs);

        auto script = std::make_shared<FakeSystemSpeechRecognizer::Script>();
        // The controller is never started here; it only gives the recogniser something to post to.
        AiVoiceCommandController controller(nullptr, nullptr);
        WindowsSpeechRecognizer recognizer(
            &controller, [script] { return std::make_unique<FakeSystemSpeechRecognizer>(script); });
        recognizer.stop(); // never started: nothing to do
        QVERIFY(recognizer.start(QStringLiteral("USB Microphone"), farField, sensitivity));
        // Two recorded waits show that the thread goes back to waiting when nothing was heard.
        QTRY_VERIFY_WITH_TIMEOUT(script->timeouts().size() >= 2, 5000);
        QCOMPARE(script->timeouts().constFirst(), intervalMs);

        // The flag is seen after the wait under way: one interval at most, with room for a busy machine.
        QElapsedTimer clock;
        clock.start();
        recognizer.stop();
        QVERIFY2(clock.elapsed() <= intervalMs + 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!recognizer.threadRunning());
        // The recogniser is closed once per run, and the second stop() below must not close it
        // again.
        QCOMPARE(script->closed(), 1);
        recognizer.stop();
        QCOMPARE(script->closed(), 1);
    }

    void phrasesReachTheCommandModel()
    {
        RecognizerStation station;
        // Each inner list is what one wait returns. The second phrase carries the flag for a false
        // recognition and the third is only white space, so neither may lead to a payment.
        station.script->batches = {
            { Phrase { QStringLiteral(" 你好小铃收款十二元 ") } },
            { Phrase { QStringLiteral("你好小铃收款三十"), true }, Phrase { QStringLiteral("  ") } },
            { Phrase { QStringLiteral("小铃收款五块") } },
        };
        AiVoiceCommandController& controller = station.make();
        // Capturing begins before the start, so that the first event is not missed.
        MessageCapture log;
        QVERIFY(controller.start());
        QVERIFY(controller.running());
        QCOMPARE(controller.statusMessage(), QStringLiteral("AI语音收款正在监听"));
        // The second amount comes from the last batch, so once it is here the earlier phrases have
        // been handled too and the log can be counted.
        QTRY_COMPARE_WITH_TIMEOUT(station.amounts.size(), 2, 5000);
        QCOMPARE(station.amounts,
            (QStringList { QStringLiteral("1200 你好小铃收款十二元"), QStringLiteral("500 小铃收款五块") }));
        QVERIFY(station.onGuiThread);
        // One recogniser run was recorded, with an empty microphone name, although the station
        // lists a USB microphone.
        QCOMPARE(station.script->microphones(), QStringList { QString() });
        // The false recognition is logged, never acted on; the empty one is not even logged.
        const QStringList events = log.starting(QStringLiteral("AI voice Windows event:"));
        // Four phrases went in and three are logged, the blank one being dropped before the log.
        QCOMPARE(events.size(), 3);
        QVERIFY(events.at(1).contains(QStringLiteral("false-recognition")));

        controller.stop();
        QVERIFY(!controller.running());
        QVERIFY(!controller.windowsRecognizer()->threadRunning());
        // The thread's last word arrives after stop() has returned.
        QTRY_COMPARE_WITH_TIMEOUT(station.statuses.constLast(), QStringLiteral("AI语音收款已停止"), 5000);
        QCOMPARE(station.amounts.size(), 2);
    }

    void failures_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("lastStatuses");

        // Start succeeds and shows the listening status first; the error from opening replaces it
        // afterwards.
        QTest::newRow("recogniser cannot be opened")
            << false << QStringList { QStringLiteral("AI语音收款正在监听"), QStringLiteral("麦克风无法用于语音识别") };
        // Two messages follow each other here: the reason for the failure, then the ordinary
        // notice that listening has stopped.
        QTest::newRow("the wait fails") << true
                                        << QStringList { QStringLiteral("语音识别监听异常，已停止"),
                                               QStringLiteral("AI语音收款已停止") };
    }

    // A run that ends on its own shows why; the controller still counts as listening.
    void failures()
    {
        QFETCH(bool, opens);
        QFETCH(QStringList, lastStatuses);
        RecognizerStation station;
        station.script->opens = opens;
        station.script->openError = QStringLiteral("麦克风无法用于语音识别");
        station.script->failWhenIdle = true;
        AiVoiceCommandController& controller = station.make();
        QVERIFY(controller.start());
        // Only the last two statuses are compared, so whatever was shown earlier in the run does
        // not matter.
        QTRY_COMPARE_WITH_TIMEOUT(station.statuses.mid(station.statuses.size() - 2), lastStatuses, 5000);
        QVERIFY(controller.running());
    }

    // The Linux layer: no system recogniser, and no manual command in this channel.
    void linuxLayer()
    {
        RecognizerStation station;
        AiVoiceCommandController& controller = station.make(false);
        // Start still returns true without an engine; its absence shows only in the status that
        // follows.
        QVERIFY(controller.start());
        QTRY_COMPARE_WITH_TIMEOUT(controller.statusMessage(), QStringLiteral("未找到可用的系统语音识别引擎"), 5000);
        QVERIFY(controller.running());
        // The refusal is immediate, so its status can be compared without waiting.
        QVERIFY(!controller.listenOnce());
        QCOMPARE(controller.statusMessage(), QStringLiteral("当前平台暂不支持手动语音指令"));
        QCOMPARE(controller.engineName(), QStringLiteral("系统语音识别"));
    }

    // A second start stops the running thread before the next begins.
    void restartReplacesThread()
    {
        RecognizerStation station;
        AiVoiceCommandController& controller = station.make();
        QVERIFY(controller.start());
        // Waits until the first thread is really listening, so the second start has a running
        // recogniser to replace.
        QTRY_VERIFY_WITH_TIMEOUT(!station.script->timeouts().isEmpty(), 5000);
        QVERIFY(controller.start());
        // Already closed when the second start() returns, so two recognisers never listen at the
        // same time. The new one opens on its own thread, which is why the next check has to wait.
        QCOMPARE(station.script->closed(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(station.script->microphones().size(), 2, 5000);
        QVERIFY(controller.running());
    }
};

QTEST_GUILESS_MAIN(tst_WindowsSpeechRecognizer)
#include "tst_WindowsSpeechRecognizer.moc"
