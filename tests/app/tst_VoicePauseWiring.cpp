/*
 * Replays short scripts of steps against real settings, feedback and voice command controllers,
 * with only the audio player replaced by a fake that the test ends by hand. Each data row gives
 * the starting pause setting, the steps in order and the expected changes. The changes are not
 * read from the voice controller itself but from its log messages, so the capture has to exist
 * before the first step runs.
 */
#include "FakeSpeechAudioPlayer.h"
#include "MessageCapture.h"
#include "ScopedEnvironment.h"
#include "TestFolders.h"
#include "VoicePauseWiring.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"
#include "speech/FeedbackController.h"
#include "speech/RealVoiceSpeechService.h"
#include "voice/AiVoiceCommandController.h"

#include <QSettings>
#include <QTest>

#include <optional>

// The voice pause follows the station's real speech playback and the pause setting.
class tst_VoicePauseWiring : public QObject {
    Q_OBJECT

private slots:
    void pause_data()
    {
        QTest::addColumn<bool>("pauseSetting");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("states"); // what the voice controller was told, change by change

        QTest::newRow("speech pauses and ends the pause")
            << true << QStringList { QStringLiteral("wire"), QStringLiteral("play"), QStringLiteral("finish") }
            << QStringList { QStringLiteral("true"), QStringLiteral("false") };
        QTest::newRow("pause setting off")
            << false << QStringList { QStringLiteral("wire"), QStringLiteral("play"), QStringLiteral("finish") }
            << QStringList {};
        // The setting starts off, so play adds nothing; pauseOn adds true in mid-speech and
        // pauseOff adds false. The later finish adds no second false, which leaves two entries.
        QTest::newRow("setting turned on and off while speaking")
            << false
            << QStringList { QStringLiteral("wire"), QStringLiteral("play"), QStringLiteral("pauseOn"),
                   QStringLiteral("pauseOff"), QStringLiteral("finish") }
            << QStringList { QStringLiteral("true"), QStringLiteral("false") };
        // Playback is already active when the wiring is made, so the wiring has to pass on the
        // current state and not just later changes.
        QTest::newRow("already speaking when wired")
            << true << QStringList { QStringLiteral("play"), QStringLiteral("wire"), QStringLiteral("finish") }
            << QStringList { QStringLiteral("true"), QStringLiteral("false") };
    }

    void pause()
    {
        QFETCH(bool, pauseSetting);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, states);

        ScopedEnvironment environment;
        environment.set("NORVALY_ASR_GATEWAY_URL", "/");
        TestFolders folders;
        QSettings qsettings(folders.root() + QStringLiteral("/org.ini"), QSettings::IniFormat);
        SettingsStore store(&qsettings, folders.root() + QStringLiteral("/config.json"));
        SettingsController settings(&store, store.load(defaultSettings()));
        settings.setAiVoicePauseDuringSpeechEnabled(pauseSetting);
        // Non-owning: the factory below fills it in when it runs, and the speech service owns the
        // player. It is declared before the feedback controller because the lambdas hold a
        // reference to it.
        FakeSpeechAudioPlayer* player = nullptr;
        FeedbackEngines engines;
        engines.makeRealVoice = [&player] {
            return std::make_unique<RealVoiceSpeechService>([&player] {
                auto recorder = std::make_unique<FakeSpeechAudioPlayer>();
                player = recorder.get();
                return recorder;
            });
        };
        FeedbackController feedback(&settings, std::move(engines));
        AiVoiceCommandController voiceCommands(&settings, nullptr);
        MessageCapture log;

        for (const QString& step : std::as_const(steps)) {
            if (step == QLatin1String("wire")) {
                connectVoicePause(settings, feedback, voiceCommands);
            } else if (step == QLatin1String("play")) {
                QVERIFY(feedback.playReminderSound());
                // Waits for playback to be reported, so that the next step really acts while
                // speech is active.
                QTRY_VERIFY_WITH_TIMEOUT(feedback.speechPlaybackActive(), 5000);
            } else if (step == QLatin1String("finish")) {
                // The recording is joined on another thread; it has to be playing to end.
                QTRY_VERIFY(player && player->isPlaying());
                player->finishCurrent();
                QTRY_VERIFY_WITH_TIMEOUT(!feedback.speechPlaybackActive(), 5000);
            } else {
                // Any word not matched above lands here, and all but pauseOn turn the setting off.
                settings.setAiVoicePauseDuringSpeechEnabled(step == QLatin1String("pauseOn"));
            }
        }

        QStringList told;
        for (const QString& line : log.starting(QStringLiteral("AI voice application speech state changed:")))
            told.append(
                line.contains(QStringLiteral("active= true")) ? QStringLiteral("true") : QStringLiteral("false"));
        // Compares the whole list in order, so a repeated or extra change fails the row just as a
        // missing one does.
        QCOMPARE(told, states);
    }
};

QTEST_MAIN(tst_VoicePauseWiring)
#include "tst_VoicePauseWiring.moc"
