/*
 * Exercises the speech services through their common interface: which texts speak() takes, and
 * what becomes of a playback handler. Queued texts are checked in a string list the test owns, and
 * handler ownership is read from the use count of a shared_ptr captured in the lambda. The
 * recording double at the end is tested as well, since its reports stand in for real playback.
 */
#include "RecordingSpeechService.h"
#include "speech/AndroidTtsSpeechService.h"
#include "speech/MacSpeechService.h"
#include "speech/NullSpeechService.h"
#include "speech/QueuedSpeechService.h"

#include <QProcess>
#include <QTest>

#include <memory>

// The interface's handler contract and the services used where no engine fits.
class tst_SpeechService : public QObject {
    Q_OBJECT

private slots:
    void queuedServiceCollectsTrimmedTexts()
    {
        QStringList sink { QStringLiteral("earlier") };
        QueuedSpeechService service(&sink);
        // Only the ends are trimmed; the spaces around the 5 stay in the stored text.
        QVERIFY(service.speak(QStringLiteral("  成功收款 5 元 \n")));
        // Blank and null texts are refused without an append, so the list ends with three entries.
        QVERIFY(!service.speak(QStringLiteral(" \t ")));
        QVERIFY(!service.speak(QString()));
        QVERIFY(service.speak(QStringLiteral("二")));
        QCOMPARE(
            sink, (QStringList { QStringLiteral("earlier"), QStringLiteral("成功收款 5 元"), QStringLiteral("二") }));
    }

    void refusingServices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << QStringLiteral("成功收款 5 元");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("  ");
    }

    void refusingServices()
    {
        QFETCH(QString, text);
        NullSpeechService null;
        AndroidTtsSpeechService android;
        MacSpeechService mac;
        QVERIFY(!null.speak(text));
        QVERIFY(!android.speak(text));
        QVERIFY(!mac.speak(text));
        // The process object exists although nothing was spoken, and its state shows the refusal
        // started no program.
        QVERIFY(mac.findChild<QProcess*>());
        QCOMPARE(mac.findChild<QProcess*>()->state(), QProcess::NotRunning);
    }

    // A handler given to a service that cannot observe playback is dropped at once.
    void handlerOfNonReportingServiceIsDestroyed()
    {
        int calls = 0;
        NullSpeechService null;
        QStringList sink;
        QueuedSpeechService queued(&sink);
        AndroidTtsSpeechService android;
        for (SpeechService* service : std::initializer_list<SpeechService*> { &null, &queued, &android }) {
            auto held = std::make_shared<int>(0);
            // The capture raises the count to 2, and it falls back to 1 only if no copy outlives
            // this statement.
            service->setPlaybackActiveHandler([held, &calls](bool) { ++calls; });
            QCOMPARE(held.use_count(), 1); // the service kept no copy
            service->speak(QStringLiteral("成功收款 5 元"));
        }
        QCOMPARE(calls, 0);
    }

    void macServiceKeepsItsHandler()
    {
        MacSpeechService mac;
        auto held = std::make_shared<int>(0);
        mac.setPlaybackActiveHandler([held](bool) {});
        QCOMPARE(held.use_count(), 2);
        mac.setPlaybackActiveHandler([](bool) {});
        QCOMPARE(held.use_count(), 1);
    }

    void recordingServiceForOtherTests()
    {
        RecordingSpeechService service;
        QString calls;
        service.setPlaybackActiveHandler(
            [&calls](bool active) { calls += active ? QLatin1Char('+') : QLatin1Char('-'); });
        service.reportPlayback = true;
        QVERIFY(service.speak(QStringLiteral("一")));
        // A refused text is still recorded but reports no start, and the second finishPlayback()
        // adds no further '-', which gives "+-".
        service.accept = false;
        QVERIFY(!service.speak(QStringLiteral("二")));
        service.finishPlayback();
        service.finishPlayback();
        QCOMPARE(service.spokenTexts, (QStringList { QStringLiteral("一"), QStringLiteral("二") }));
        QCOMPARE(calls, QStringLiteral("+-"));
    }
};

QTEST_GUILESS_MAIN(tst_SpeechService)
#include "tst_SpeechService.moc"
