/*
 * Checks how a speech service turns payment sentences into joined recordings and plays them one
 * after another. A text goes from a speak call, through joining on another thread, into a queue
 * and on to the player; one that cannot be sounded ends in its fallback instead. The handler hears
 * true when a text is accepted and false when it ends, so a string of "+" and "-" records the
 * whole course. A fake player lets a test decide when and how a file ends. Joined files and player
 * reports arrive through the event loop, so a check made straight after a call pins what happens
 * at once, while a waiting check lets the later steps run.
 */
#include "FakeSpeechAudioPlayer.h"
#include "SpeechLogCapture.h"
#include "TestFolders.h"
#include "speech/MediaSpeechAudioPlayer.h"
#include "speech/RealVoiceSnippets.h"
#include "speech/RealVoiceSpeechService.h"

#include <QAudioDevice>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

// A service whose player is a recorder; handler calls are kept as "+" and "-".
struct Fixture {
    // The factory lambda keeps this, so a Fixture has to stay at the address where it was built;
    // the tests create it as a local and leave it there.
    Fixture()
        : service([this] {
            // Ownership goes to the service with the return. The raw pointer kept here is just for
            // steering and inspecting the fake, and it dangles once the service is gone.
            auto made = std::make_unique<FakeSpeechAudioPlayer>();
            player = made.get();
            ++playersMade;
            return made;
        })
    {
        // One character per handler call makes both count and order comparable: two texts of which
        // one has ended read "++-".
        service.setPlaybackActiveHandler(
            [this](bool active) { calls += active ? QLatin1Char('+') : QLatin1Char('-'); });
    }

    // "成功收款 <yuan> 元", whose fallback notes the amount in fellBack.
    bool speakYuan(int yuan, QStringList& fellBack)
    {
        // The amount is copied into the fallback because that runs after this call has returned;
        // the list is held by reference and must still exist then.
        return service.speakWithFallback(
            QStringLiteral("成功收款 %1 元").arg(yuan), [&fellBack, yuan] { fellBack << QString::number(yuan); });
    }

    // Files are joined on another thread: true once every waiting text has its file.
    bool allJoined() const { return !service.queuedFiles().contains(QString()); }

    // Declaration order matters here: members are built from the top down and destroyed from the
    // bottom up. The service comes last, so the folders, the counters and the string its lambdas
    // write to exist before it and outlive it.
    TestFolders folders;
    // Stays null until the service asks for a player, so a test may use it only after a text has
    // been accepted.
    FakeSpeechAudioPlayer* player = nullptr;
    int playersMade = 0;
    QString calls;
    RealVoiceSpeechService service;
};

} // namespace

// Qt Test calls each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the test it is named after. Every row is a fresh call with its own locals, so queues,
// players and handler strings do not carry over from one row to the next.
class tst_RealVoiceSpeechService : public QObject {
    Q_OBJECT

private slots:
    void initialState()
    {
        // Built without a factory, yet nothing is opened: the player is made on demand, which the
        // last check here pins.
        RealVoiceSpeechService service;
        QCOMPARE(service.volume(), 100);
        QCOMPARE(service.audioOutputName(), QString());
        QVERIFY(service.queuedFiles().isEmpty());
        QVERIFY(!service.hasPlayer());
    }

    void acceptedTextPlays()
    {
        // Follows one text through its whole life, from acceptance to the end of its file, with
        // the log lines written on the way.
        Fixture f;
        SpeechLogCapture logs;
        QVERIFY(f.service.speak(QStringLiteral("微信收款 12.5 元")));
        // A plain comparison, not a waiting one: the player is made and the handler told before
        // speak returns, while the file arrives later from the joining thread.
        QCOMPARE(f.playersMade, 1);
        QCOMPARE(f.calls, QStringLiteral("+"));
        QTRY_COMPARE(f.player->playedFiles.size(), 1);
        QVERIFY(f.player->playedFiles.first().endsWith(QStringLiteral(".mp3")));
        QVERIFY(QFile::exists(f.player->playedFiles.first()));
        // Still a single "+": starting the file must not report the text as active a second time.
        QCOMPARE(f.calls, QStringLiteral("+"));
        QVERIFY(f.service.isPlaying());
        // The volume of 100 reaches the player as the fraction 1.0, and it is sent once.
        QCOMPARE(f.player->volumes, QList<float> { 1.0f });
        QCOMPARE(f.player->outputDeviceNames, QStringList { QString() });
        const QString file = f.player->playedFiles.first();
        // The parts show how an amount is read: 12.5 becomes ten, two, point, five, with no "one"
        // before the ten, set between the prefix and the unit.
        QCOMPARE(logs.starting(QStringLiteral("Real voice speech queued:")),
            QStringList { QStringLiteral("Real voice speech queued: message=微信收款 12.5 元 file=%1 "
                                         "parts=微信收款.mp3,十.mp3,2.mp3,点.mp3,5.mp3,元.mp3")
                              .arg(file) });
        QCOMPARE(logs.starting(QStringLiteral("Real voice speech play file:")),
            QStringList { QStringLiteral("Real voice speech play file: ") + file });

        // The fake only reports the end here. The service learns of it in a later turn of the
        // event loop, hence the waiting check for "-".
        f.player->finishCurrent();
        QTRY_COMPARE(f.calls, QStringLiteral("+-"));
        QVERIFY(!f.service.isPlaying());
    }

    // Later texts wait for the file before them; none is cut off, whatever order the
    // player reports the end of a file in.
    void queuedTextsPlayInOrder_data()
    {
        // The rows differ in how the player reports the end of a file; the expected outcome is the
        // same for all four.
        QTest::addColumn<int>("ending");
        QTest::newRow("stopped then end of media") << 0;
        QTest::newRow("end of media then stopped") << 1;
        QTest::newRow("playback error") << 2;
        QTest::newRow("playback error, the player still says it plays") << 3;
    }

    void queuedTextsPlayInOrder()
    {
        QFETCH(int, ending);
        Fixture f;
        const QStringList texts { QStringLiteral("成功收款 1 元"), QStringLiteral("成功收款 2 元"),
            QStringLiteral("成功收款 3 元") };
        // All three are queued without a turn of the event loop between them, so none has started
        // when the last is accepted.
        for (const QString& text : texts)
            QVERIFY(f.service.speak(text));
        QTRY_COMPARE(f.player->playedFiles.size(), 1);
        // The names of waiting files are needed below, and an entry is an empty string until its
        // file is joined.
        QTRY_VERIFY(f.allJoined());
        // The file being played has left the queue, so three texts leave two entries.
        QCOMPARE(f.service.queuedFiles().size(), 2);
        QCOMPARE(f.calls, QStringLiteral("+++"));

        // The playing file plus the waiting ones give the full order in advance; the end of the
        // test compares what was really played with it.
        const QStringList expectedFiles = QStringList { f.player->playedFiles.first() } + f.service.queuedFiles();
        // A set drops duplicates, so a size of 3 proves that three amounts got three different
        // files.
        QCOMPARE(QSet<QString>(expectedFiles.cbegin(), expectedFiles.cend()).size(), 3);
        for (int i = 1; i <= 3; ++i) {
            // The expected warning has to be announced before the failure is triggered. Qt Test
            // also fails the test if an announced message does not come, so this checks the
            // warning as well as hiding it.
            if (ending == 2)
                QTest::ignoreMessage(QtWarningMsg, "Real voice playback failed: error=no audio device");
            if (ending == 3)
                QTest::ignoreMessage(QtWarningMsg, "Real voice playback failed: error=decoder error");
            if (ending == 0)
                f.player->finishCurrent();
            else if (ending == 1)
                f.player->finishCurrentEndFirst();
            else if (ending == 2)
                f.player->failCurrent();
            else
                f.player->failCurrentStillPlaying();
            // After round i exactly i texts have ended. Waiting for this count lets the service
            // handle the report before the next file is ended.
            QTRY_COMPARE(f.calls.count(QLatin1Char('-')), i);
            // Stale reports of the finished file must not start or skip anything.
            QTest::qWait(5);
            // Ending file i starts file i + 1, capped at the three there are: rounds 1, 2 and 3
            // expect 2, 3 and 3 played files.
            QCOMPARE(f.player->playedFiles.size(), qMin(i + 1, 3));
            QCOMPARE(f.calls.count(QLatin1Char('-')), i);
        }
        QCOMPARE(f.player->playedFiles, expectedFiles);
        QCOMPARE(f.calls, QStringLiteral("+++---"));
        QVERIFY(!f.service.isPlaying());
        QVERIFY(f.service.queuedFiles().isEmpty());
    }

    // A file the player cannot sound is a failed announcement: that text's fallback runs,
    // the next text still plays, and a text that plays never falls back.
    void playerErrorRunsTheFallbackOfThatText_data()
    {
        // Both rows are errors; they differ in whether the player also stops or goes on claiming
        // to play, and the service must move on in either case.
        QTest::addColumn<bool>("stillPlaying");
        QTest::newRow("the player stops") << false;
        QTest::newRow("the player still says it plays") << true;
    }

    void playerErrorRunsTheFallbackOfThatText()
    {
        QFETCH(bool, stillPlaying);
        Fixture f;
        QStringList fellBack;
        // Each fallback notes its own number, so the list shows which text fell back and how
        // often.
        QVERIFY(f.service.speakWithFallback(
            QStringLiteral("成功收款 1 元"), [&fellBack] { fellBack << QStringLiteral("1"); }));
        QVERIFY(f.service.speakWithFallback(
            QStringLiteral("成功收款 2 元"), [&fellBack] { fellBack << QStringLiteral("2"); }));
        QTRY_COMPARE(f.player->playedFiles.size(), 1);

        if (stillPlaying)
            f.player->failCurrentStillPlaying();
        else
            f.player->failCurrent();
        // The second file starting is the sign that the error has been dealt with; by then the
        // first text's fallback must have run and its "-" been sent.
        QTRY_COMPARE(f.player->playedFiles.size(), 2);
        QCOMPARE(fellBack, QStringList { QStringLiteral("1") });
        QCOMPARE(f.calls, QStringLiteral("++-"));

        f.player->finishCurrent();
        QTRY_COMPARE(f.calls, QStringLiteral("++--"));
        // Gives a late report one more chance to run a fallback before the list is checked again.
        QCoreApplication::processEvents();
        QCOMPARE(fellBack, QStringList { QStringLiteral("1") });

        // Later texts play as before.
        QVERIFY(f.service.speak(QStringLiteral("成功收款 3 元")));
        QTRY_COMPARE(f.player->playedFiles.size(), 3);
        QVERIFY(f.player->isPlaying());
    }

    // A station without a sound device fails every file alike: a warning for the first, then
    // information, until a file plays to its end; any other failure is a warning each time.
    void missingSoundDeviceIsWarnedOncePerSpell()
    {
        SpeechLogCapture logs;
        Fixture f;
        const QString none = SpeechAudioPlayer::noOutputMessage();
        // An empty entry stands for a file that plays to its end. The expected levels follow in
        // order: warning, information, nothing, then a warning again because the played file ended
        // the spell, and a warning for the decoder error.
        const QStringList endings { none, none, QString(), none, QStringLiteral("decoder error") };
        for (int i = 0; i < endings.size(); ++i) {
            QVERIFY(f.service.speak(QStringLiteral("成功收款 %1 元").arg(i + 1)));
            QTRY_COMPARE(f.player->playedFiles.size(), i + 1);
            if (endings[i].isEmpty())
                f.player->finishCurrent();
            else
                f.player->failCurrent(endings[i]);
            // Waiting for the end of each text keeps one failure from running into the next, so
            // the log lines come in the order of the endings.
            QTRY_COMPARE(f.calls.count(QLatin1Char('-')), i + 1);
        }
        QStringList levels;
        for (const MessageCapture::Line& line : logs.lines()) {
            // The text after the first "=" is the error itself; prefixed with its level it can be
            // compared in one list.
            if (line.text.startsWith(QStringLiteral("Real voice playback failed:")))
                levels << (line.type == QtWarningMsg ? QStringLiteral("warning ") : QStringLiteral("info "))
                        + line.text.section(QLatin1Char('='), 1);
        }
        QCOMPARE(levels,
            (QStringList { QStringLiteral("warning ") + none, QStringLiteral("info ") + none,
                QStringLiteral("warning ") + none, QStringLiteral("warning decoder error") }));
    }

    // A text with a fallback goes on to the fallback voice, which meets the same missing device and
    // warns of it itself: here every line of it is information, and the fallback still runs.
    void missingSoundDeviceBeforeAFallbackIsInformation()
    {
        SpeechLogCapture logs;
        Fixture f;
        int fellBack = 0;
        for (int i = 1; i <= 2; ++i) {
            // The only difference from the plain texts above is the fallback, and that alone
            // lowers the first failure from warning to information.
            QVERIFY(f.service.speakWithFallback(QStringLiteral("成功收款 %1 元").arg(i), [&fellBack] { ++fellBack; }));
            QTRY_COMPARE(f.player->playedFiles.size(), i);
            f.player->failCurrent(SpeechAudioPlayer::noOutputMessage());
            QTRY_COMPARE(fellBack, i);
        }
        QStringList said;
        for (const MessageCapture::Line& line : logs.lines()) {
            // Two kinds of line are gathered, the failed playback and the failed text, each cut at
            // its first colon so that the details after it do not matter.
            if (line.text.startsWith(QStringLiteral("Real voice ")) && line.text.contains(QLatin1String("failed")))
                said << (line.type == QtWarningMsg ? QStringLiteral("warning ") : QStringLiteral("info "))
                        + line.text.section(QLatin1Char(':'), 0, 0);
        }
        const QStringList once { QStringLiteral("info Real voice playback failed"),
            QStringLiteral("info Real voice speech failed") };
        // Two texts give the same pair twice: neither the first nor the second failure is raised
        // to a warning.
        QCOMPARE(said, once + once);
    }

    // A failure reported while the next text comes is charged to the file that failed.
    void lateErrorReportBelongsToItsOwnFile()
    {
        Fixture f;
        QStringList fellBack;
        QVERIFY(f.service.speakWithFallback(
            QStringLiteral("成功收款 1 元"), [&fellBack] { fellBack << QStringLiteral("1"); }));
        QTRY_COMPARE(f.player->playedFiles.size(), 1);
        // No event loop turn happens between this failure and the next speak call, so the second
        // text is accepted while the report on the first is still on its way.
        f.player->failCurrent();
        QVERIFY(f.service.speakWithFallback(
            QStringLiteral("成功收款 2 元"), [&fellBack] { fellBack << QStringLiteral("2"); }));
        QTRY_COMPARE(f.player->playedFiles.size(), 2);

        QTRY_COMPARE(fellBack, QStringList { QStringLiteral("1") });
        // Leaves time for leftover reports of the first file, which must not touch the second one
        // now playing.
        QTest::qWait(5);
        QVERIFY2(f.player->isPlaying(), "the second file must not be stopped by the first file's error");
        QCOMPARE(f.calls, QStringLiteral("++-"));
        f.player->finishCurrent();
        QTRY_COMPARE(f.calls, QStringLiteral("++--"));
        QCOMPARE(fellBack, QStringList { QStringLiteral("1") });
    }

    // More texts waiting than the cache of joined files holds: the files still waiting are
    // kept, so every text plays, in order; played, they are ordinary cache files again.
    void moreWaitingTextsThanTheCacheHolds()
    {
        Fixture f;
        const int count = 600;
        const RealVoiceCacheLimits limits;
        // Guards the test itself: with a cap of 600 or more, nothing would be pushed out and the
        // checks below would prove nothing.
        QVERIFY(count > limits.maxFiles);
        for (int i = 1; i <= count; ++i)
            QVERIFY(f.service.speak(QStringLiteral("成功收款 %1 元").arg(i)));
        QTRY_COMPARE(f.player->playedFiles.size(), 1);
        QTRY_VERIFY(f.allJoined());
        const QStringList expected = QStringList { f.player->playedFiles.first() } + f.service.queuedFiles();
        // 600 different names mean that no waiting text lost its file to another one.
        QCOMPARE(QSet<QString>(expected.cbegin(), expected.cend()).size(), count);
        const QString folder = QFileInfo(expected.first()).path();

        // Runs 599 times, since each end but the last starts another file; the last one is ended
        // after the loop, where there is no next file to wait for.
        for (int i = 1; i < count; ++i) {
            f.player->finishCurrent();
            QTRY_COMPARE(f.player->playedFiles.size(), i + 1);
        }
        f.player->finishCurrent();
        QTRY_COMPARE(f.calls.count(QLatin1Char('-')), count);
        QCOMPARE(f.player->playedFiles, expected);
        // Together with the order above, this shows that the cache limit did not take a file away
        // before its turn.
        QCOMPARE(f.player->missingFiles, QStringList());
        QCOMPARE(f.calls.count(QLatin1Char('+')), count);

        // Deleted by the joining thread, the files past the cap go soon after the next new one.
        QVERIFY(f.service.speak(QStringLiteral("成功收款 %1 元").arg(count + 1)));
        // Text 601 needs a new file, and joining it is what brings the trimming about. That runs
        // on another thread, so the folder is polled until it is within the cap.
        QTRY_VERIFY(QDir(folder).entryList({ QStringLiteral("*.mp3") }, QDir::Files).size() <= limits.maxFiles);
        // Trimming must spare the newest file, the one the player has just been given.
        QVERIFY(QFile::exists(f.player->playedFiles.last()));
    }

    // A text whose file cannot be written is not announced: its fallback runs at once and the
    // handler hears its end; the texts around it play in their order.
    void unwrittenFileFallsBackInItsPlace()
    {
        Fixture f;
        QStringList fellBack;
        // A folder where the second text's file would go.
        const QString blocked = composeRealVoiceAudio(realVoiceSnippetsForMessage(QStringLiteral("成功收款 2 元")));
        // Composing the file first reveals the path it gets. A folder of the same name then takes
        // its place, so the service cannot write the file there.
        QVERIFY(QFile::remove(blocked));
        QVERIFY(QDir().mkpath(blocked));

        QVERIFY(f.speakYuan(1, fellBack));
        // The first file has to be playing before the others come, so that the failed text is
        // shown to end while another one sounds.
        QTRY_COMPARE(f.player->playedFiles.size(), 1);
        QTest::ignoreMessage(QtWarningMsg,
            "Real voice speech failed to compose audio: message=成功收款 2 元 files=成功收款.mp3,2.mp3,元.mp3");
        QVERIFY(f.speakYuan(2, fellBack));
        QVERIFY(f.speakYuan(3, fellBack));
        QTRY_COMPARE(fellBack, QStringList { QStringLiteral("2") });
        QTRY_VERIFY(f.allJoined());
        // The "-" belongs to the second text, although the first is still playing: a text without
        // a file does not wait for its turn to end.
        QCOMPARE(f.calls, QStringLiteral("+++-"));
        // Only the third text is left waiting; the failed one has given up its place in the queue.
        QCOMPARE(f.service.queuedFiles().size(), 1);
        const QString third = f.service.queuedFiles().constFirst();

        f.player->finishCurrent();
        QTRY_COMPARE(f.player->playedFiles.size(), 2);
        // The file after the first is the third text's own, so the gap was closed without skipping
        // or repeating anything.
        QCOMPARE(f.player->playedFiles.at(1), third);
        f.player->finishCurrent();
        QTRY_COMPARE(f.calls, QStringLiteral("+++---"));
        QCOMPARE(fellBack, QStringList { QStringLiteral("2") });
    }

    // A service that goes while its files are being joined, or joined and not yet taken,
    // lets go of every one of them: the cache can drop them again.
    void destroyedWhileJoining_data()
    {
        QTest::addColumn<bool>("joinedFirst");
        QTest::newRow("joined, not yet taken") << true;
        QTest::newRow("still joining") << false;
    }

    void destroyedWhileJoining()
    {
        QFETCH(bool, joinedFirst);
        TestFolders folders;
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/sound/combined";
        const auto fileCount
            = [&folder] { return QDir(folder).entryList({ QStringLiteral("*.mp3") }, QDir::Files).size(); };
        {
            // The service lives in this inner block, and its destructor at the closing brace is
            // the step under test.
            RealVoiceSpeechService service([] { return std::make_unique<FakeSpeechAudioPlayer>(); });
            for (int i = 1; i <= 200; ++i)
                QVERIFY(service.speak(QStringLiteral("成功收款 %1 元").arg(i)));
            // Without a turn of the event loop, nothing joined is taken.
            QElapsedTimer waited;
            // When joinedFirst is false the loop below ends at once and the service is destroyed
            // with work still under way. Otherwise it polls the folder for up to ten seconds,
            // sleeping instead of turning the event loop.
            waited.start();
            while (joinedFirst && fileCount() < 200 && waited.elapsed() < 10000)
                QThread::msleep(5);
        }
        // A cap of 10 against up to 200 files: one more composed file makes the cache trim itself.
        // Files still held by the destroyed service would be kept and push the count above the
        // cap.
        const RealVoiceCacheLimits small { 10, 12 * 1024 * 1024 };
        QVERIFY(
            !composeRealVoiceAudio(realVoiceSnippetsForMessage(QStringLiteral("成功收款 999 元")), small).isEmpty());
        QVERIFY2(fileCount() <= small.maxFiles, qPrintable(QString::number(fileCount())));
    }

    // The player's queue has a bound: past it a text is refused, so the caller says it
    // another way, until a file has played.
    void fullQueueRefusesTexts()
    {
        Fixture f;
        // This text starts playing and leaves the queue, so the loop below can add the full number
        // of waiting entries.
        QVERIFY(f.service.speak(QStringLiteral("成功收款 7 元")));
        QTRY_COMPARE(f.player->playedFiles.size(), 1);
        // The same wording again and again is enough, as the bound counts entries and not
        // different files.
        for (qsizetype i = 0; i < RealVoiceSpeechService::MaxQueuedFiles; ++i)
            QVERIFY(f.service.speak(QStringLiteral("成功收款 7 元")));
        QCOMPARE(f.service.queuedFiles().size(), RealVoiceSpeechService::MaxQueuedFiles);
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^Real voice speech queue full: message=成功收款 8 元 queued=%1$")
                                   .arg(RealVoiceSpeechService::MaxQueuedFiles)));
        QVERIFY(!f.service.speak(QStringLiteral("成功收款 8 元")));
        // The playing text plus a full queue were accepted; the refused one must not have sent a
        // "+".
        QCOMPARE(f.calls.count(QLatin1Char('+')), RealVoiceSpeechService::MaxQueuedFiles + 1);

        // The next file moves from the queue to the player, which frees exactly one place.
        f.player->finishCurrent();
        QTRY_COMPARE(f.player->playedFiles.size(), 2);
        QVERIFY(f.service.speak(QStringLiteral("成功收款 8 元")));
        QTRY_VERIFY(f.allJoined());
        QCOMPARE(f.service.queuedFiles().size(), RealVoiceSpeechService::MaxQueuedFiles);
        // The last entry is the text for 8 yuan, so its file differs from the one playing, which
        // is for 7.
        QVERIFY(f.service.queuedFiles().last() != f.player->playedFiles.last());
    }

    // The audio back end readies on a thread of its own, once: texts spoken meanwhile are
    // accepted at once, joined, and played in order when the player comes.
    void textsWaitForASlowPreparation_data()
    {
        QTest::addColumn<bool>("warmUpFirst");
        QTest::newRow("the first text starts it") << false;
        QTest::newRow("warm-up starts it") << true;
    }

    void textsWaitForASlowPreparation()
    {
        QFETCH(bool, warmUpFirst);
        TestFolders folders;
        // Holds the preparation back until the test releases it. It and the flags below are used
        // from the preparing thread, so they are declared before the service and outlive it; the
        // flags are atomic because two threads touch them.
        QSemaphore release;
        std::atomic_int preparations { 0 };
        std::atomic_bool preparedOnGuiThread { false };
        std::atomic_bool prepared { false };
        FakeSpeechAudioPlayer* player = nullptr;
        // Takes two functions: the first makes the player, the second readies the audio back end
        // and must have returned before the first is called.
        RealVoiceSpeechService service(
            [&player] {
                auto made = std::make_unique<FakeSpeechAudioPlayer>();
                player = made.get();
                return made;
            },
            [&] {
                ++preparations;
                // Remembers the calling thread for the check at the end, which wants it to differ
                // from the application's main thread.
                preparedOnGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                // Bounded, so that a service that waited for it here would fail below instead of hanging.
                release.tryAcquire(1, 20000);
                prepared = true;
            });
        QString calls;
        service.setPlaybackActiveHandler(
            [&calls](bool active) { calls += active ? QLatin1Char('+') : QLatin1Char('-'); });
        // With warm-up the preparation is already under way when the first text comes, and that
        // text must not start another.
        if (warmUpFirst)
            service.warmUp();
        QVERIFY(service.speak(QStringLiteral("成功收款 1 元")));
        QVERIFY(service.speak(QStringLiteral("成功收款 2 元")));
        // The semaphore has not been released, so the two speak calls above returned without
        // waiting for the preparation. The "+" for each comes at once even though there is no
        // player yet.
        QVERIFY(!prepared);
        QVERIFY(!service.hasPlayer());
        QCOMPARE(calls, QStringLiteral("++"));
        // Joined meanwhile, waiting for the player.
        QTRY_VERIFY(!service.queuedFiles().contains(QString()));
        const QStringList joined = service.queuedFiles();
        QCOMPARE(joined.size(), 2);
        QVERIFY(QFile::exists(joined.at(0)) && QFile::exists(joined.at(1)));

        // Lets the preparation finish; the player is then made in a later turn of the event loop
        // and given the first waiting file.
        release.release();
        QTRY_VERIFY(player != nullptr);
        QTRY_COMPARE(player->playedFiles, QStringList { joined.at(0) });
        // Spoken while the first file plays, this text must take its place behind the one that has
        // been waiting since before the player came.
        QVERIFY(service.speak(QStringLiteral("成功收款 3 元")));
        player->finishCurrent();
        QTRY_COMPARE(player->playedFiles.size(), 2);
        QCOMPARE(player->playedFiles.at(1), joined.at(1));
        player->finishCurrent();
        QTRY_COMPARE(player->playedFiles.size(), 3);
        QVERIFY(player->playedFiles.at(2) != joined.at(0) && player->playedFiles.at(2) != joined.at(1));
        player->finishCurrent();
        QTRY_COMPARE(calls, QStringLiteral("+++---"));
        // One preparation serves all three texts, whether or not warm-up asked for it first.
        QCOMPARE(preparations.load(), 1);
        QVERIFY(!preparedOnGuiThread);
    }

    // The Qt Multimedia player on a machine without a sound card.
    void withoutAudioDeviceTheTextFails()
    {
        // The failure depends on the machine, so with a sound output present the test is skipped.
        if (!QMediaDevices::audioOutputs().isEmpty())
            QSKIP("this machine has an audio output");
        TestFolders folders;
        RealVoiceSpeechService service;
        QString calls;
        service.setPlaybackActiveHandler(
            [&calls](bool active) { calls += active ? QLatin1Char('+') : QLatin1Char('-'); });
        bool fellBack = false;
        // The text is accepted although no device exists: the failure shows up only when the file
        // is played, and then leads to the fallback.
        QVERIFY(service.speakWithFallback(QStringLiteral("微信收款 12.5 元"), [&fellBack] { fellBack = true; }));
        QTRY_VERIFY(fellBack);
        QCOMPARE(calls, QStringLiteral("+-"));
    }

    // A text spoken after a file ended but before the player's reports arrived.
    void speakBetweenEndAndItsReport()
    {
        Fixture f;
        QVERIFY(f.service.speak(QStringLiteral("成功收款 1 元")));
        QTRY_COMPARE(f.player->playedFiles.size(), 1);
        // The file is over for the player, but the service has not yet been told when the next
        // text arrives.
        f.player->finishCurrent();
        QVERIFY(f.service.speak(QStringLiteral("成功收款 2 元")));
        QTRY_COMPARE(f.player->playedFiles.size(), 2);
        // Two accepted, one ended: the late report was credited to the first text.
        QCOMPARE(f.calls, QStringLiteral("++-"));
        QTest::qWait(10);
        QVERIFY2(f.player->isPlaying(), "the second file must not be cut off by the first file's late reports");
        QCOMPARE(f.calls, QStringLiteral("++-"));
        f.player->finishCurrent();
        QTRY_COMPARE(f.calls, QStringLiteral("++--"));
    }

    void refusedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("group buy")
            << QStringLiteral("团购券核销成功，核销数量1张")
            << QStringList { QStringLiteral(
                   "Real voice speech ignored, no sound mapping for message: 团购券核销成功，核销数量1张") };
        QTest::newRow("blank") << QStringLiteral(
            "   ") << QStringList { QStringLiteral("Real voice speech ignored, no sound mapping for message:    ") };
        // A sentence without its recording is refused quietly: the system voice says it.
        QTest::newRow("no recording") << QStringLiteral("收款就用Tillmoro") << QStringList();
        QTest::newRow("method without a prefix") << QStringLiteral("拉卡拉POS收款 8 元") << QStringList();
    }

    void refusedTexts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, warnings);
        Fixture f;
        // Each listed warning must appear, exactly as written, or Qt Test fails the row.
        for (const QString& warning : warnings)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        // A row without expected warnings must stay quiet: the pattern matches any warning that
        // has at least one character.
        if (warnings.isEmpty())
            QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QVERIFY(!f.service.speak(text));
        QVERIFY(f.calls.isEmpty());
        // Refusal comes before any player is made, and the handler is not told of a text that was
        // never accepted.
        QCOMPARE(f.playersMade, 0);
        QVERIFY(f.service.queuedFiles().isEmpty());
    }

    void sameAnnouncementReusesFile()
    {
        Fixture f;
        QVERIFY(f.service.speak(QStringLiteral("支付宝收款 100 元")));
        // 100 and 100.00 are read aloud alike, so both texts resolve to one file, which is then
        // played twice.
        QVERIFY(f.service.speak(QStringLiteral("支付宝收款 100.00 元")));
        QTRY_COMPARE(f.player->playedFiles.size(), 1);
        f.player->finishCurrent();
        QTRY_COMPARE(f.player->playedFiles.size(), 2);
        QCOMPARE(f.player->playedFiles.at(0), f.player->playedFiles.at(1));
    }

    void volumeAndOutputBeforeAndAfterThePlayer()
    {
        Fixture f;
        // Out-of-range volumes are pulled to the nearest end: 150 becomes 100 and -4 becomes 0.
        f.service.setVolume(150);
        QCOMPARE(f.service.volume(), 100);
        f.service.setVolume(-4);
        QCOMPARE(f.service.volume(), 0);
        f.service.setVolume(40);
        f.service.setAudioOutputName(QStringLiteral("  USB Speaker "));
        QCOMPARE(f.service.audioOutputName(), QStringLiteral("USB Speaker"));
        QVERIFY(!f.service.hasPlayer());

        QVERIFY(f.service.speak(QStringLiteral("成功收款 5 元")));
        // The new player gets the current volume once, 40 as 0.4, and not the values set before
        // it; the device name arrives trimmed.
        QCOMPARE(f.player->volumes, QList<float> { 0.4f });
        QCOMPARE(f.player->outputDeviceNames, QStringList { QStringLiteral("USB Speaker") });

        // Repeating the present volume, or a name that differs only in outer blanks, must not
        // reach the player again.
        f.service.setVolume(40);
        f.service.setAudioOutputName(QStringLiteral("USB Speaker "));
        QCOMPARE(f.player->volumes.size(), 1);
        QCOMPARE(f.player->outputDeviceNames.size(), 1);
        // Real changes are passed on at once, and clearing the name sends an empty one.
        f.service.setVolume(75);
        f.service.setAudioOutputName(QString());
        QCOMPARE(f.player->volumes, (QList<float> { 0.4f, 0.75f }));
        QCOMPARE(f.player->outputDeviceNames, (QStringList { QStringLiteral("USB Speaker"), QString() }));
    }

    void secondHandlerReplacesFirst()
    {
        Fixture f;
        int second = 0;
        f.service.setPlaybackActiveHandler([&second](bool) { ++second; });
        QVERIFY(f.service.speak(QStringLiteral("成功收款 5 元")));
        QTRY_COMPARE(f.player->playedFiles.size(), 1);
        f.player->finishCurrent();
        // One text means two calls, the start and the end; the handler installed by the fixture
        // hears neither.
        QTRY_COMPARE(second, 2);
        QVERIFY(f.calls.isEmpty());
    }

    void outputDeviceMatching_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        // The index counts from 0 in the lists of the test below. This name matches " USB Speaker"
        // at 1 once case and outer blanks are ignored on both sides.
        QTest::newRow("description ignoring case and blanks") << QStringLiteral("  usb speaker ") << 1;
        QTest::newRow("id") << QStringLiteral("ALSA_OUTPUT.PCI-0000") << 0;
        QTest::newRow("first of two matches") << QStringLiteral("Twin") << 2;
        // Names are compared whole, so one that merely begins like a device's description gives
        // -1, the result for no match.
        QTest::newRow("other words") << QStringLiteral("USB Speaker 2") << -1;
        QTest::newRow("empty") << QString() << -1;
    }

    void outputDeviceMatching()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        // Both lists describe the same four devices by position; "Twin" and "twin" differ only in
        // case, so the lower index, 2, wins.
        const QStringList descriptions { QStringLiteral("Built-in Audio"), QStringLiteral(" USB Speaker"),
            QStringLiteral("Twin"), QStringLiteral("twin") };
        const QList<QByteArray> ids { "alsa_output.pci-0000", "usb-1", " twin-a ", "twin-b" };
        QCOMPARE(findAudioOutputIndex(descriptions, ids, name), index);
    }

    void destructionDropsQueueAndPlayer()
    {
        // The counter is static and shared with the other tests, so only its growth says anything
        // about this one.
        const int before = FakeSpeechAudioPlayer::destroyedCount;
        {
            Fixture f;
            QVERIFY(f.service.speak(QStringLiteral("成功收款 1 元")));
            QVERIFY(f.service.speak(QStringLiteral("成功收款 2 元")));
            QTRY_COMPARE(f.player->playedFiles.size(), 1);
            f.player->finishCurrent(); // reports still queued when the service goes
        }
        // Delivers what the destroyed player had left in the event queue; nothing of it may reach
        // the service any more.
        QCoreApplication::processEvents();
        QCOMPARE(FakeSpeechAudioPlayer::destroyedCount, before + 1);
    }
};

// Supplies main with an application object and its event loop, through which files and reports are
// delivered. The .moc include below is needed because a class with Q_OBJECT is defined in a source
// file.
QTEST_MAIN(tst_RealVoiceSpeechService)
#include "tst_RealVoiceSpeechService.moc"
