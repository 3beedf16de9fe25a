#include "FakeSpeechAudioPlayer.h"
#include "TestFolders.h"
#include "speech/RealVoiceSpeechService.h"

#include <QFile>
#include <QTest>

// Without a GUI application the recorded voice queues texts but never plays them.
class tst_RealVoiceHeadless : public QObject {
    Q_OBJECT

private slots:
    void queuedButNotPlayed()
    {
        TestFolders folders;
        int playersMade = 0;
        RealVoiceSpeechService service([&playersMade] {
            ++playersMade;
            return std::make_unique<FakeSpeechAudioPlayer>();
        });
        int handlerCalls = 0;
        service.setPlaybackActiveHandler([&handlerCalls](bool) { ++handlerCalls; });
        QVERIFY(service.speak(QStringLiteral("微信收款 3 元")));
        QCOMPARE(service.queuedFiles().size(), 1);
        // Joined on another thread, the file joins the queue.
        QTRY_VERIFY(!service.queuedFiles().value(0).isEmpty());
        QVERIFY(QFile::exists(service.queuedFiles().value(0)));
        QCOMPARE(playersMade, 0);
        QCOMPARE(handlerCalls, 0);
    }
};

QTEST_GUILESS_MAIN(tst_RealVoiceHeadless)
#include "tst_RealVoiceHeadless.moc"
