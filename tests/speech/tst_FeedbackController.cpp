/*
 * Puts a FeedbackController on real speech services whose outermost layers are fakes, and checks
 * which engine gets a text, what it is given, what is logged and whether playback is reported as
 * active. A test builds a Rig, sets modes in rig.settings, calls the controller and reads the
 * fakes' records. Some work ends on other threads: recordings are joined on one and SAPI speaks on
 * a worker, so tests settle, poll with QTRY_ macros or shut the worker down before they compare.
 * The engine script and the cue throttle are process-wide, so init() resets the first and each rig
 * moves its clock on for the second.
 */
#include "EnvironmentFixture.h"
#include "FakeSpeechAudioPlayer.h"
#include "FakeSpeechEngineLibrary.h"
#include "FakeSpeechSynthesizer.h"
#include "FakeTonePlayer.h"
#include "SpeechLogCapture.h"
#include "TestFolders.h"
#include "platform/EspeakSpeechSynthesizer.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"
#include "speech/FeedbackController.h"
#include "speech/RealVoiceSpeechService.h"
#include "speech/SapiSpeech.h"
#include "speech/SapiSpeechWorker.h"
#include "speech/ScreenReaderEngines.h"
#include "speech/SkyVoiceEngine.h"
#include "speech/WindowsBaoyiSpeechService.h"
#include "speech/WindowsNvdaSpeechService.h"
#include "speech/WindowsSapiSpeechService.h"
#include "speech/WindowsSkyVoiceSpeechService.h"
#include "speech/WindowsZdsrSpeechService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QProcessEnvironment>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <mutex>

namespace {

// The cue throttle is process-wide, so each rig starts its tick count well past the last one.
qint64 nextTickBase()
{
    // The first rig starts at 10,000,000 and the second at 20,000,000. A test moves its clock by a
    // thousand or so at most, so it cannot reach the range of another rig.
    static qint64 base = 0;
    base += 10'000'000;
    return base;
}

// A feedback controller over real services whose lowest layers are fakes: the recorded
// voice plays into a recorder, SAPI speaks into a scripted synthesiser on its own worker
// thread, and SkyVoice and the screen readers call the fake engine library.
struct Rig {
    // Members are initialised in the order of their declaration, not of this list: folders and
    // legacy exist before the store that uses them, and the synthesisers before their workers.
    Rig()
        : store(&legacy, folders.configHome() + QStringLiteral("/Norvaly/config.json"))
        , settings(&store, store.load(defaultSettings()))
        , worker(synthesizer)
        , statusWorker(statusSynthesizer)
        , sky(fakeLibrary())
        , baoyi(fakeLibrary())
        , zdsr(fakeLibrary())
        , nvda(fakeLibrary())
        , tones(std::make_shared<FakeTonePlayer>())
        , ticks(nextTickBase())
    {
        // The factories below capture this rig's address and count their calls in made, which lets
        // tests see that a service is built only when needed, and only once. A rig must therefore
        // stay where it was built.
        FeedbackEngines engines;
        engines.makeRealVoice = [this] {
            ++made[QStringLiteral("real")];
            // The local made hides the counter of the same name from here on. The inner function
            // runs only when the service wants a player, which can be later than the making of the
            // service.
            auto made = std::make_unique<RealVoiceSpeechService>([this] {
                auto recorder = std::make_unique<FakeSpeechAudioPlayer>();
                // The service owns the player; the rig keeps a plain pointer to read its record
                // and to end or fail its playback.
                player = recorder.get();
                return recorder;
            });
            realVoice = made.get();
            return made;
        };
        engines.makeSapi = [this] {
            ++made[QStringLiteral("sapi")];
            // The service gets the rig's own worker and not a shared one, so a test can stop it or
            // wait for it without touching another test.
            return std::make_unique<WindowsSapiSpeechService>(worker);
        };
        engines.makeSkyVoice = [this] {
            ++made[QStringLiteral("sky")];
            return std::make_unique<WindowsSkyVoiceSpeechService>(&sky);
        };
        engines.makeBaoyi = [this] {
            ++made[QStringLiteral("baoyi")];
            return std::make_unique<WindowsBaoyiSpeechService>(&baoyi);
        };
        engines.makeZdsr = [this] {
            ++made[QStringLiteral("zdsr")];
            return std::make_unique<WindowsZdsrSpeechService>(&zdsr);
        };
        engines.makeNvda = [this] {
            ++made[QStringLiteral("nvda")];
            return std::make_unique<WindowsNvdaSpeechService>(&nvda);
        };
        // The lists come from the same fakes that speak, so a voice scripted in a test shows up in
        // both places.
        engines.skyVoiceVoicesJson = [this] { return sky.voicesJson(); };
        engines.sapiVoicesJson = [this] { return listSapiVoicesJson(synthesizer); };
        engines.sapiAudioOutputsJson = [this] { return listSapiAudioOutputsJson(synthesizer); };
        engines.tonePlayer = tones;
        // The return type is spelled out because a lambda would otherwise return the worker by
        // value.
        engines.statusSpeechWorker = [this]() -> SapiSpeechWorker& { return statusWorker; };
        // Reads the member at each call, so a test moves the time by changing ticks.
        engines.tickCount = [this] { return ticks; };
        // Built last, when the engines it is given are complete.
        controller = std::make_unique<FeedbackController>(&settings, std::move(engines));
    }

    // The recorded voice joins its files on another thread: waits until every text it took
    // has its file, so the first one plays.
    bool settle() const
    {
        // An empty entry in queuedFiles() is a text whose file is not joined yet. Waiting runs the
        // event loop, for at most 5000 ms; without a recorded voice there is nothing to wait for
        // and the answer is true at once.
        return QTest::qWaitFor([this] { return !realVoice || !realVoice->queuedFiles().contains(QString()); }, 5000);
    }

    // Every engine that took a text, by name. SAPI counts at acceptance (its log line),
    // since it speaks later on its worker thread.
    QStringList enginesThatSpoke() const
    {
        // Looks in three places: the player's record, the SAPI log line and the calls made to the
        // engine library. The names come out in a fixed order, whatever the order of speaking, so
        // tests can compare the list directly.
        QStringList out;
        // A timeout becomes an entry of its own, so the comparison in the test fails and prints
        // the reason.
        if (!settle())
            out << QStringLiteral("recorded voice still joining");
        if (player && !player->playedFiles.isEmpty())
            out << QStringLiteral("real");
        if (!logs.starting(QStringLiteral("SAPI5 speech requested: accepted=true")).isEmpty())
            out << QStringLiteral("sapi");
        const QStringList calls = FakeSpeechEngineScript::current().calls;
        // Matches the start of the recorded call with its opening bracket. "Speak(" thus finds the
        // zdsr call but not "BoyCtrlSpeak2(", which belongs to baoyi.
        const auto called = [&calls](const QString& prefix) {
            return std::any_of(
                calls.begin(), calls.end(), [&prefix](const QString& c) { return c.startsWith(prefix); });
        };
        if (called(QStringLiteral("ttsPlay(")))
            out << QStringLiteral("sky");
        if (called(QStringLiteral("BoyCtrlSpeak2(")))
            out << QStringLiteral("baoyi");
        if (called(QStringLiteral("Speak(")))
            out << QStringLiteral("zdsr");
        if (called(QStringLiteral("nvdaController_speakText(")))
            out << QStringLiteral("nvda");
        return out;
    }

    // What the synthesiser was given for a text at the default pitch.
    static QString sapiMarkup(const QString& text, int pitch = 10)
    {
        // Uses the same conversion functions as the speech code, so the tests pin down which text
        // and pitch arrive and not how the markup is written.
        return sapiPitchMarkup(text, sapiScaleValue(pitch));
    }

    // Declared first, so capturing starts before the other members can log and ends after they are
    // gone.
    SpeechLogCapture logs;
    // Comes before the settings objects because their paths are built from it.
    TestFolders folders;
    QSettings legacy { folders.configHome() + QStringLiteral("/Norvaly/legacy.ini"), QSettings::IniFormat };
    SettingsStore store;
    SettingsController settings;
    // Declared before the worker that speaks into it, so the worker is destroyed first and does
    // not lose its synthesiser.
    FakeSpeechSynthesizer synthesizer;
    SapiSpeechWorker worker;
    // The status notices' own worker, on a synthesiser of its own so tests can tell them apart.
    FakeSpeechSynthesizer statusSynthesizer;
    SapiSpeechWorker statusWorker;
    SkyVoiceEngine sky;
    BaoyiEngine baoyi;
    ZdsrEngine zdsr;
    NvdaEngine nvda;
    // Shared with the controller, so the test can read the tones and make the player refuse.
    std::shared_ptr<FakeTonePlayer> tones;
    qint64 ticks = 0;
    // How often each factory ran, by engine name. A name is missing until its factory has run
    // once, so size() tells how many kinds of service exist.
    QHash<QString, int> made;
    // Null until the recorded voice has made its player, and valid only as long as the service
    // that owns it; a test that drops the controller must not use it afterwards.
    FakeSpeechAudioPlayer* player = nullptr;
    // Lets settle() look into the queue; null until the recorded voice has been made.
    RealVoiceSpeechService* realVoice = nullptr;
    // Last, so that it goes first: the services it owns still see their engines.
    std::unique_ptr<FeedbackController> controller;
};

void scriptAllEnginesLoadable()
{
    // Adds to the script and does not replace it, so it belongs after the reset in init(). Without
    // these names the screen reader and SkyVoice engines count as missing and refuse texts.
    FakeSpeechEngineScript::current().loadableFileNames
        << QStringLiteral("SkyVoice.dll") << QStringLiteral("byctrl-x64.dll")
        << QStringLiteral("nvdaControllerClient_x64.dll") << QStringLiteral("ZDSRAPI_x64.dll");
}

} // namespace

class tst_FeedbackController : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        clearNorvalyEnvironment();
        // The script is shared by the whole process; without the reset, calls and loadable
        // libraries of one row would still be there in the next.
        FakeSpeechEngineScript::reset();
    }

    void uiMembersFollowTheContract()
    {
        // Pins the interface seen through the meta-object by name, since callers that go by name
        // would otherwise notice a renamed member only at run time.
        const QMetaObject& mo = FeedbackController::staticMetaObject;
        const QMetaProperty property = mo.property(mo.indexOfProperty("speechPlaybackActive"));
        QVERIFY(property.isValid());
        QVERIFY(!property.isWritable());
        QCOMPARE(property.notifySignal().name(), QByteArray("speechPlaybackActiveChanged"));
        QStringList methods;
        // Starts at methodOffset() to leave out what QObject itself brings along.
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
            methods << QString::fromLatin1(mo.method(i).methodSignature());
        // Signals come first in a meta-object, then the other members as declared. The default
        // argument of playVoiceWakeupCue makes two entries, one with the bool and one without. As
        // the whole list is compared, an added or moved member fails the test as well.
        const QStringList expected { QStringLiteral("speechPlaybackActiveChanged()"), QStringLiteral("speak(QString)"),
            QStringLiteral("speakGroupBuy(QString)"), QStringLiteral("playReminderSound()"),
            QStringLiteral("speakSystem(QString)"), QStringLiteral("testSpeech()"),
            QStringLiteral("testGroupBuySpeech()"), QStringLiteral("hasAudioOutput()"),
            QStringLiteral("playScanSuccessCue()"), QStringLiteral("playVoiceWakeupCue(bool)"),
            QStringLiteral("playVoiceWakeupCue()"), QStringLiteral("playVoiceStopCue()"),
            QStringLiteral("playClickFeedback()"), QStringLiteral("availableSkyVoiceVoicesJson()"),
            QStringLiteral("availableSapiVoicesJson()"), QStringLiteral("availableAudioOutputsJson()") };
        QCOMPARE(methods, expected);
        // Can be called from C++ but must stay out of the meta-object.
        QVERIFY(mo.indexOfMethod("speakGroupBuyStatus(QString)") < 0);
    }

    void amountsLoseTrailingZerosBeforeYuan_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Zeros at the end of the decimals go, and the blank before 元 stays as it was.
        QTest::newRow("half") << QStringLiteral("成功收款 12.50 元") << QStringLiteral("成功收款 12.5 元");
        // When all the decimals are zeros, the point goes with them.
        QTest::newRow("whole") << QStringLiteral("成功收款 12.00 元") << QStringLiteral("成功收款 12 元");
        QTest::newRow("negative, no blank") << QStringLiteral("-3.10元") << QStringLiteral("-3.1元");
        QTest::newRow("positive sign") << QStringLiteral("+7.0 元") << QStringLiteral("+7 元");
        QTest::newRow("several zeros") << QStringLiteral("1.2300元") << QStringLiteral("1.23元");
        // Only zeros at the very end are dropped; the one before the 5 carries value.
        QTest::newRow("inner zero kept") << QStringLiteral("10.05 元") << QStringLiteral("10.05 元");
        // The zeros after the point go and the one before it stays, so 10.00 does not shrink to 1.
        QTest::newRow("ten stays ten") << QStringLiteral("10.00元") << QStringLiteral("10元");
        // Without 元 after it, the number is left alone, since it need not be an amount.
        QTest::newRow("no yuan after it") << QStringLiteral("成功收款 12.50") << QStringLiteral("成功收款 12.50");
        QTest::newRow("other unit") << QStringLiteral("共 2.50 件") << QStringLiteral("共 2.50 件");
        QTest::newRow("two amounts") << QStringLiteral("微信收款 8.80 元，优惠 1.00 元")
                                     << QStringLiteral("微信收款 8.8 元，优惠 1 元");
        QTest::newRow("trimmed") << QStringLiteral("  支付宝收款 0.50元 \n") << QStringLiteral("支付宝收款 0.5元");
        // The search must go on past an amount that needs no change.
        QTest::newRow("only the later amount has zeros")
            << QStringLiteral("收款 8.81 元，优惠 1.50 元") << QStringLiteral("收款 8.81 元，优惠 1.5 元");
        // The first 元 has no number before it and must not keep the later amount from being found.
        QTest::newRow("yuan first, then an amount") << QStringLiteral("元 2.50 元") << QStringLiteral("元 2.5 元");
        // U+3000 between number and 元 breaks the match, so the zero stays; only ordinary blanks
        // are accepted there.
        QTest::newRow("a wide space is no blank to the rule")
            << QStringLiteral("收款 2.50\u3000元") << QStringLiteral("收款 2.50\u3000元");
        // Shows that trimming happens even when no amount is changed.
        QTest::newRow("no zero to drop") << QStringLiteral(" 收款 1000.01 元 ") << QStringLiteral("收款 1000.01 元");
    }

    void amountsLoseTrailingZerosBeforeYuan()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(normalizeSpokenAmountText(input), expected);
    }

    void speechModeChoosesTheEngine_data()
    {
        QTest::addColumn<QString>("mode");
        // The settings turn what is entered into a fixed name, such as "朗声" into "skyvoice"; this
        // column is what must be read back.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("engine");
        QTest::newRow("real") << QStringLiteral("real") << QStringLiteral("real") << QStringLiteral("real");
        QTest::newRow("real, Chinese") << QStringLiteral("真人语音") << QStringLiteral("real")
                                       << QStringLiteral("real");
        // An unknown mode does not silence announcements but falls to the recorded voice.
        QTest::newRow("unknown falls to real")
            << QStringLiteral("robot") << QStringLiteral("real") << QStringLiteral("real");
        // "system" is stored under its own name, yet speaks through the same engine as "sapi5" in
        // the next row.
        QTest::newRow("system") << QStringLiteral("system") << QStringLiteral("system") << QStringLiteral("sapi");
        QTest::newRow("sapi5") << QStringLiteral("SAPI5") << QStringLiteral("sapi5") << QStringLiteral("sapi");
        QTest::newRow("skyvoice") << QStringLiteral("朗声") << QStringLiteral("skyvoice") << QStringLiteral("sky");
        QTest::newRow("baoyi") << QStringLiteral("baoyi") << QStringLiteral("baoyi") << QStringLiteral("baoyi");
        QTest::newRow("zdsr") << QStringLiteral("zdsr") << QStringLiteral("zdsr") << QStringLiteral("zdsr");
        QTest::newRow("nvda") << QStringLiteral("nvda") << QStringLiteral("nvda") << QStringLiteral("nvda");
        // The empty engine name stands for no engine at all, and the test then expects a refusal.
        QTest::newRow("off") << QStringLiteral("off") << QStringLiteral("off") << QString();
    }

    void speechModeChoosesTheEngine()
    {
        QFETCH(QString, mode);
        QFETCH(QString, stored);
        QFETCH(QString, engine);
        // With every library loadable, only the mode can decide which engine speaks.
        scriptAllEnginesLoadable();
        Rig rig;
        rig.settings.setSpeechMode(mode);
        QCOMPARE(rig.settings.speechMode(), stored);

        const bool accepted = rig.controller->speak(QStringLiteral("微信收款 12.50 元"));

        // speak() returns true exactly when an engine is expected.
        QCOMPARE(accepted, !engine.isEmpty());
        QCOMPARE(rig.enginesThatSpoke(), engine.isEmpty() ? QStringList() : QStringList { engine });
        // The request is logged even when refused, with the stored mode and the shortened amount,
        // 12.5 instead of 12.50.
        QCOMPARE(rig.logs.starting(QStringLiteral("Feedback speech requested:")),
            QStringList { QStringLiteral("Feedback speech requested: mode=%1 accepted=%2 message=微信收款 12.5 元")
                              .arg(stored, accepted ? QStringLiteral("true") : QStringLiteral("false")) });
        // The text has a recording, so the recorded voice must not pass it on to the system voice.
        QVERIFY(rig.logs.starting(QStringLiteral("Real voice TTS fallback")).isEmpty());
        // SAPI speaks later on its worker and has to be polled, while the engine library has
        // recorded the text by the time speak() returns.
        if (engine == QLatin1String("sapi"))
            QTRY_COMPARE(
                rig.synthesizer.spokenTexts(), QStringList { Rig::sapiMarkup(QStringLiteral("微信收款 12.5 元")) });
        else if (!engine.isEmpty() && engine != QLatin1String("real"))
            QCOMPARE(FakeSpeechEngineScript::current().spokenTexts, QStringList { QStringLiteral("微信收款 12.5 元") });
        // Only the chosen mode's service came into being.
        QCOMPARE(rig.made.size(), engine.isEmpty() ? 0 : 1);
    }

    void groupBuyModeChoosesTheEngine_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("engine");
        // Unlike the payment mode, the group-buy mode stores "system" as "sapi5".
        QTest::newRow("system") << QStringLiteral("system") << QStringLiteral("sapi5") << QStringLiteral("sapi");
        // The recorded voice cannot be chosen for group-buy texts; asking for it gives the system
        // voice.
        QTest::newRow("real becomes sapi5")
            << QStringLiteral("real") << QStringLiteral("sapi5") << QStringLiteral("sapi");
        QTest::newRow("sapi5") << QStringLiteral("sapi5") << QStringLiteral("sapi5") << QStringLiteral("sapi");
        QTest::newRow("skyvoice") << QStringLiteral("skyvoice") << QStringLiteral("skyvoice") << QStringLiteral("sky");
        QTest::newRow("baoyi") << QStringLiteral("保益") << QStringLiteral("baoyi") << QStringLiteral("baoyi");
        QTest::newRow("zdsr") << QStringLiteral("zdsr") << QStringLiteral("zdsr") << QStringLiteral("zdsr");
        QTest::newRow("nvda") << QStringLiteral("nvda") << QStringLiteral("nvda") << QStringLiteral("nvda");
    }

    void groupBuyModeChoosesTheEngine()
    {
        QFETCH(QString, mode);
        QFETCH(QString, stored);
        QFETCH(QString, engine);
        scriptAllEnginesLoadable();
        Rig rig;
        // The payment mode must not matter.
        rig.settings.setSpeechMode(QStringLiteral("real"));
        rig.settings.setGroupBuySpeechMode(mode);
        // Set only to be seen in the log line below, which names the system voice whatever engine
        // speaks.
        rig.settings.setGroupBuySystemTtsVoiceName(QStringLiteral("Huihui"));
        QCOMPARE(rig.settings.groupBuySpeechMode(), stored);

        // Only 30.00 stands before 元 and is shortened; the count of 2 stays as it is.
        QVERIFY(rig.controller->speakGroupBuy(QStringLiteral("美团券核销成功，核销数量2张，共 30.00 元")));

        const QString text = QStringLiteral("美团券核销成功，核销数量2张，共 30 元");
        QCOMPARE(rig.enginesThatSpoke(), QStringList { engine });
        QCOMPARE(rig.logs.starting(QStringLiteral("Group buy speech requested:")),
            QStringList { QStringLiteral("Group buy speech requested: mode=%1 accepted=true systemVoice=Huihui "
                                         "message=%2")
                              .arg(stored, text) });
        // Polls for the worker thread; the other engines are compared at once.
        if (engine == QLatin1String("sapi"))
            QTRY_COMPARE(rig.synthesizer.spokenTexts(), QStringList { Rig::sapiMarkup(text) });
        else
            QCOMPARE(FakeSpeechEngineScript::current().spokenTexts, QStringList { text });
        // Payments are set to "real", so this shows that the recorded voice was not even built for
        // a group-buy text.
        QVERIFY(rig.made.value(QStringLiteral("real")) == 0);
    }

    void groupBuySpeechOffIsSkipped()
    {
        Rig rig;
        rig.settings.setGroupBuySpeechMode(QStringLiteral("off"));
        QVERIFY(!rig.settings.groupBuySpeechEnabled());

        // Off must hold for all three ways in: the announcement, its test button call and the
        // status notice.
        QVERIFY(!rig.controller->speakGroupBuy(QStringLiteral("团购券核销成功，核销数量1张")));
        QVERIFY(!rig.controller->testGroupBuySpeech());
        QVERIFY(!rig.controller->speakGroupBuyStatus(QStringLiteral("团购推送连接不稳定")));

        // The lines are equal because testGroupBuySpeech() speaks the very text that was passed to
        // speakGroupBuy() above.
        QCOMPARE(rig.logs.starting(QStringLiteral("Group buy speech skipped:")),
            (QStringList {
                QStringLiteral("Group buy speech skipped: enabled=false message=团购券核销成功，核销数量1张"),
                QStringLiteral("Group buy speech skipped: enabled=false message=团购券核销成功，核销数量1张") }));
        // The status notice is refused without a line of its own.
        QCOMPARE(rig.logs.all().size(), 2);
        // After the shutdown nothing can be spoken any more, so an empty list is final and not
        // just early.
        rig.statusWorker.shutdown();
        QVERIFY(rig.statusSynthesizer.speakCalls().isEmpty());
        QVERIFY(rig.made.isEmpty());
    }

    void noticeTextsReachTheirEngine_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("engine");
        // Used only by the rows that end at the system voice; for a recording the number of files
        // played is checked instead.
        QTest::addColumn<QString>("spoken");
        QTest::newRow("payment") << QStringLiteral("成功收款 12.50 元") << QStringLiteral("real") << QString();
        QTest::newRow("payment by method")
            << QStringLiteral("支付宝收款 8.00 元") << QStringLiteral("real") << QString();
        QTest::newRow("customer feedback notice")
            << QStringLiteral("您收到一条客户反馈信息，请及时处理并联系客户") << QStringLiteral("real") << QString();
        // Has no recording, so it goes to the system voice, with its amount already shortened.
        QTest::newRow("refund without a recording")
            << QStringLiteral("退款成功 12.50 元") << QStringLiteral("sapi") << QStringLiteral("退款成功 12.5 元");
        QTest::newRow("POS payment without a prefix") << QStringLiteral("拉卡拉POS收款 8.00 元")
                                                      << QStringLiteral("sapi") << QStringLiteral("拉卡拉POS收款 8 元");
        QTest::newRow("group-buy through speak")
            << QStringLiteral("团购券核销成功，核销数量1张") << QStringLiteral("sapi")
            << QStringLiteral("团购券核销成功，核销数量1张");
    }

    // With the recorded voice chosen, texts it has recordings for play as recordings;
    // the rest go to the system voice.
    void noticeTextsReachTheirEngine()
    {
        QFETCH(QString, message);
        QFETCH(QString, engine);
        QFETCH(QString, spoken);
        Rig rig;
        rig.settings.setSpeechMode(QStringLiteral("real"));

        QVERIFY(rig.controller->speak(message));

        QCOMPARE(rig.enginesThatSpoke(), QStringList { engine });
        if (engine == QLatin1String("real")) {
            // An announcement is joined into one file beforehand, so a text made of several
            // recordings still counts as a single playback.
            QCOMPARE(rig.player->playedFiles.size(), 1);
            QVERIFY(rig.logs.starting(QStringLiteral("Real voice TTS fallback")).isEmpty());
        } else {
            // The log line carries the text as it was handed on, after the amount was shortened.
            QCOMPARE(rig.logs.starting(QStringLiteral("Real voice TTS fallback requested:")),
                QStringList { QStringLiteral("Real voice TTS fallback requested: accepted=true message=") + spoken });
            QTRY_COMPARE(rig.synthesizer.spokenTexts(), QStringList { Rig::sapiMarkup(spoken) });
        }
        // A payment or refund announcement is no fault: nothing of it is a warning. (A group-buy
        // text reaches the recorded voice only by mistake; that one is still warned about.)
        if (!message.contains(QStringLiteral("核销"))) {
            // The fallback is the normal way for such texts, so it must not show up among the
            // warnings.
            for (const MessageCapture::Line& line : rig.logs.lines())
                QVERIFY2(line.type != QtWarningMsg, qPrintable(line.text));
        }
    }

    void testSpeechFallsBackFromTheRecordedVoice()
    {
        Rig rig;
        rig.settings.setSpeechMode(QStringLiteral("real"));
        rig.settings.setGroupBuySpeechMode(QStringLiteral("sapi5"));

        // The test phrase has no recording and reaches the system voice by the fallback, while the
        // group-buy test below goes there directly.
        QVERIFY(rig.controller->testSpeech());
        QVERIFY(rig.controller->testGroupBuySpeech());

        // Both texts arrive at one synthesiser, in the order in which they were asked for.
        QTRY_COMPARE(rig.synthesizer.spokenTexts(),
            (QStringList { Rig::sapiMarkup(QStringLiteral("收款就用Tillmoro")),
                Rig::sapiMarkup(QStringLiteral("团购券核销成功，核销数量1张")) }));
        // Only the payment test passed through the recorded voice, so there is a single fallback
        // line and not two.
        QCOMPARE(rig.logs.starting(QStringLiteral("Real voice TTS fallback requested:")).size(), 1);
        // The recorded voice may refuse a text before it ever needs a player, so a missing player
        // is as good as one that played nothing.
        QVERIFY(!rig.player || rig.player->playedFiles.isEmpty());
    }

    void speakSystemUsesTheSystemVoiceOnly()
    {
        Rig rig;
        // No screen reader is loadable here, so the text can be spoken only if the chosen mode is
        // ignored.
        rig.settings.setSpeechMode(QStringLiteral("nvda"));

        QVERIFY(rig.controller->speakSystem(QStringLiteral(" 成功收款 1.50 元 ")));
        // Blank text is refused before logging, which is why a single line is expected below.
        QVERIFY(!rig.controller->speakSystem(QStringLiteral("   ")));

        QCOMPARE(rig.enginesThatSpoke(), QStringList { QStringLiteral("sapi") });
        QCOMPARE(rig.logs.starting(QStringLiteral("System fallback speech requested:")),
            QStringList { QStringLiteral("System fallback speech requested: accepted=true message=成功收款 1.5 元") });
        QTRY_COMPARE(rig.synthesizer.spokenTexts(), QStringList { Rig::sapiMarkup(QStringLiteral("成功收款 1.5 元")) });

        // No fallback: a system voice that cannot take the text is the answer.
        rig.worker.shutdown();
        QVERIFY(!rig.controller->speakSystem(QStringLiteral("成功收款 2 元")));
    }

    void refusalsAreFalseAndLogged_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("logged");
        // Blank text is refused without a log line; a refusal with real text, as in the rows
        // below, leaves one.
        QTest::newRow("blank text") << QStringLiteral("real") << QStringLiteral(" \t ") << false;
        QTest::newRow("speech off") << QStringLiteral("off") << QStringLiteral("成功收款 1 元") << true;
        // A screen reader that cannot be reached has no fallback.
        QTest::newRow("baoyi missing") << QStringLiteral("baoyi") << QStringLiteral("成功收款 1 元") << true;
        QTest::newRow("nvda missing") << QStringLiteral("nvda") << QStringLiteral("成功收款 1 元") << true;
        QTest::newRow("zdsr missing") << QStringLiteral("zdsr") << QStringLiteral("成功收款 1 元") << true;
        QTest::newRow("skyvoice missing") << QStringLiteral("skyvoice") << QStringLiteral("成功收款 1 元") << true;
    }

    void refusalsAreFalseAndLogged()
    {
        QFETCH(QString, mode);
        QFETCH(QString, message);
        QFETCH(bool, logged);
        // No library is scripted as loadable here, so the screen readers and SkyVoice are all
        // missing.
        Rig rig;
        rig.settings.setSpeechMode(mode);

        QVERIFY(!rig.controller->speak(message));

        QCOMPARE(rig.logs.starting(QStringLiteral("Feedback speech requested:")).size(), logged ? 1 : 0);
        if (logged)
            QVERIFY(rig.logs.starting(QStringLiteral("Feedback speech requested:"))
                        .first()
                        .contains(QStringLiteral(" accepted=false ")));
        // The step down to the system voice belongs to the recorded voice only; the other modes
        // must not take it.
        QVERIFY(rig.logs.starting(QStringLiteral("Real voice TTS fallback")).isEmpty());
        QVERIFY(rig.enginesThatSpoke().isEmpty());
        // A refused text must not leave the playback count raised, as no end of playback would
        // ever lower it.
        QVERIFY(!rig.controller->speechPlaybackActive());
    }

    void recordedVoiceRefusalWithoutASystemVoiceIsFalse()
    {
        Rig rig;
        rig.settings.setSpeechMode(QStringLiteral("real"));
        // A worker that has been shut down takes no more texts, which stands for a machine without
        // a usable system voice.
        rig.worker.shutdown();

        // The text has no recording and the fallback refuses it too, so the caller must hear false
        // and not the success of handing it on.
        QVERIFY(!rig.controller->speak(QStringLiteral("退款成功 3.00 元")));

        QCOMPARE(rig.logs.starting(QStringLiteral("Real voice TTS fallback requested:")),
            QStringList { QStringLiteral("Real voice TTS fallback requested: accepted=false message=退款成功 3 元") });
        // Both lines are expected: the failed fallback above and the overall outcome here.
        QCOMPARE(rig.logs.starting(QStringLiteral("Feedback speech requested:")),
            QStringList {
                QStringLiteral("Feedback speech requested: mode=real accepted=false message=退款成功 3 元") });
        QVERIFY(!rig.controller->speechPlaybackActive());
    }

    // Services are made once per engine and reconfigured from the settings on every request.
    void settingsApplyToTheNextRequest()
    {
        Rig rig;
        rig.synthesizer.setVoices(
            { { QStringLiteral("sit/cmn"), QStringLiteral("Chinese"), QStringLiteral("Chinese (Mandarin)") },
                { QStringLiteral("gmw/en"), QStringLiteral("English"), QStringLiteral("English") } });
        rig.settings.setSpeechMode(QStringLiteral("sapi5"));
        QVERIFY(rig.controller->speak(QStringLiteral("成功收款 1 元")));
        // Waits until the worker has spoken, so that the new settings below cannot touch this
        // first text.
        QTRY_COMPARE(rig.synthesizer.speakCalls().size(), 1);
        // The defaults: full volume, middle rate and no voice id, which leaves the choice to the
        // synthesiser.
        QCOMPARE(rig.synthesizer.speakCalls().at(0).volume, 100);
        QCOMPARE(rig.synthesizer.speakCalls().at(0).rate, 0);
        QCOMPARE(rig.synthesizer.speakCalls().at(0).voiceId, QString());

        // Changing settings does nothing to the service by itself; the values are taken over with
        // the next text.
        rig.settings.setSapiVolume(40);
        rig.settings.setSapiSpeed(14);
        rig.settings.setSapiPitch(30);
        rig.settings.setSapiVoiceName(QStringLiteral("gmw/en"));
        QVERIFY(rig.controller->speak(QStringLiteral("成功收款 2 元")));
        QTRY_COMPARE(rig.synthesizer.speakCalls().size(), 2);
        const FakeSpeechSynthesizer::SpeakCall second = rig.synthesizer.speakCalls().at(1);
        QCOMPARE(second.volume, 40);
        // The scale of the settings is coarser after conversion: a speed of 14 becomes rate 1,
        // while the default gave 0.
        QCOMPARE(second.rate, 1);
        QCOMPARE(second.voiceId, QStringLiteral("gmw/en"));
        // The pitch travels inside the text as markup and not as a parameter like volume and rate.
        QCOMPARE(second.text, Rig::sapiMarkup(QStringLiteral("成功收款 2 元"), 30));

        // The system mode shares the SAPI service; nothing is built again.
        rig.settings.setSpeechMode(QStringLiteral("system"));
        QVERIFY(rig.controller->speak(QStringLiteral("成功收款 3 元")));
        QTRY_COMPARE(rig.synthesizer.speakCalls().size(), 3);
        QCOMPARE(rig.made, (QHash<QString, int> { { QStringLiteral("sapi"), 1 } }));
        // Taken before the unrelated settings change, so that a needless rebuild of the voice
        // shows up as a higher number.
        const int voices = rig.synthesizer.voicesCreated();

        // Settings that are not about speech change nothing in the engine.
        rig.settings.setPrintHeader(QStringLiteral("欢迎光临"));
        rig.settings.setPrinterName(QStringLiteral("Receipt"));
        QVERIFY(rig.controller->speak(QStringLiteral("成功收款 4 元")));
        QTRY_COMPARE(rig.synthesizer.speakCalls().size(), 4);
        QCOMPARE(rig.synthesizer.voicesCreated(), voices);
        // The same serial number means that the very same voice spoke both texts; the count alone
        // would not prove that.
        QCOMPARE(rig.synthesizer.speakCalls().at(3).voiceSerial, rig.synthesizer.speakCalls().at(2).voiceSerial);
        QCOMPARE(rig.made, (QHash<QString, int> { { QStringLiteral("sapi"), 1 } }));
    }

    void recordedVoiceAndSkyVoiceTakeTheirSettings()
    {
        scriptAllEnginesLoadable();
        FakeSpeechEngineScript::current().skyVoices = { { "晓燕", "xiaoyan" }, { "晓峰", "xiaofeng" } };
        Rig rig;
        rig.settings.setSpeechMode(QStringLiteral("real"));
        rig.settings.setRealVoiceVolume(40);
        QVERIFY(rig.controller->speak(QStringLiteral("成功收款 1 元")));
        // Read without settle(), so the volume has to reach the player within speak() itself. The
        // setting is a percentage: 40 becomes 0.4.
        QCOMPARE(rig.player->volumes, QList<float> { 0.4f });

        rig.settings.setRealVoiceVolume(70);
        rig.settings.setSpeechAudioOutputName(QStringLiteral("USB Speaker"));
        QVERIFY(rig.controller->speak(QStringLiteral("成功收款 2 元")));
        QCOMPARE(rig.player->volumes, (QList<float> { 0.4f, 0.7f }));
        // One entry for each text; the empty name of the first stands for the default output.
        QCOMPARE(rig.player->outputDeviceNames, (QStringList { QString(), QStringLiteral("USB Speaker") }));

        // SkyVoice takes the SAPI volume, speed and pitch.
        rig.settings.setSpeechMode(QStringLiteral("skyvoice"));
        rig.settings.setSkyVoiceName(QStringLiteral("xiaoyan"));
        rig.settings.setSapiVolume(50);
        QVERIFY(rig.controller->speak(QStringLiteral("成功收款 3 元")));
        FakeSpeechEngineScript& script = FakeSpeechEngineScript::current();
        // The voice is chosen by its name in the library, xiaoyan, and not by its Chinese label.
        QVERIFY(script.calls.contains(QStringLiteral("ttsSetAudLib(0,xiaoyan)")));
        QVERIFY(!script.skyVolumes.isEmpty());
        // SkyVoice has a scale of its own with 0.04 for each percent, so 50 gives 2.0.
        QCOMPARE(script.skyVolumes.last(), 50 * 0.04f);
        // Two texts and a change of settings went through one recorded-voice service.
        QCOMPARE(rig.made.value(QStringLiteral("real")), 1);
        QCOMPARE(rig.made.value(QStringLiteral("sky")), 1);
    }

    void playbackOfTheRecordedVoiceIsCounted()
    {
        Rig rig;
        rig.settings.setSpeechMode(QStringLiteral("real"));
        QSignalSpy changed(rig.controller.get(), &FeedbackController::speechPlaybackActiveChanged);

        QVERIFY(rig.controller->speak(QStringLiteral("成功收款 1 元")));
        // Active from acceptance, before the file is joined or played.
        QVERIFY(rig.controller->speechPlaybackActive());
        QCOMPARE(changed.size(), 1);
        QVERIFY(rig.controller->speak(QStringLiteral("成功收款 2 元")));
        // The second text raises the count from 1 to 2. The property does not change, so no signal
        // comes.
        QCOMPARE(changed.size(), 1);

        QVERIFY(rig.settle());
        // The fake player ends a file only when told to, so the test decides when the next one
        // starts.
        rig.player->finishCurrent();
        QTRY_COMPARE(rig.player->playedFiles.size(), 2);
        // One text is still playing, so the first end must not switch the property off.
        QVERIFY(rig.controller->speechPlaybackActive());
        QCOMPARE(changed.size(), 1);

        rig.player->finishCurrent();
        QTRY_VERIFY(!rig.controller->speechPlaybackActive());
        // Two texts give just two signals, one at the first start and one at the last end.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(rig.logs.starting(QStringLiteral("Application speech playback active:")),
            (QStringList { QStringLiteral("Application speech playback active: true"),
                QStringLiteral("Application speech playback active: false") }));
    }

    // SAPI reports the end of playback from its worker thread.
    void playbackEndFromTheWorkerThreadReachesTheProperty()
    {
        Rig rig;
        rig.settings.setSpeechMode(QStringLiteral("sapi5"));
        QSignalSpy changed(rig.controller.get(), &FeedbackController::speechPlaybackActiveChanged);
        // Set before speaking, so the worker is certain to be held inside the text.
        rig.synthesizer.holdSpeaking();

        QVERIFY(rig.controller->speak(QStringLiteral("成功收款 1 元")));
        QVERIFY(rig.controller->speechPlaybackActive());
        QTRY_COMPARE(rig.synthesizer.speakingStarted(), 1);
        // Runs the event loop for a moment, so that an end reported too early would arrive and
        // fail the next check.
        QTest::qWait(20);
        QVERIFY(rig.controller->speechPlaybackActive());

        rig.synthesizer.releaseSpeaking();
        // The report crosses from the worker to this thread through the event loop, so it has to
        // be waited for.
        QTRY_VERIFY(!rig.controller->speechPlaybackActive());
        QCOMPARE(changed.size(), 2);
    }

    void strayPlaybackEndsKeepTheCountAtZero()
    {
        Rig rig;
        QSignalSpy changed(rig.controller.get(), &FeedbackController::speechPlaybackActiveChanged);
        // Two ends without a start must leave the count at 0. If it went down to -2, the start
        // below would bring it only to -1 and no playback would be reported.
        rig.controller->setSpeechPlaybackActive(false);
        rig.controller->setSpeechPlaybackActive(false);
        QVERIFY(!rig.controller->speechPlaybackActive());
        QCOMPARE(changed.size(), 0);

        rig.controller->setSpeechPlaybackActive(true);
        // The first start after the stray ends takes effect at once.
        QCOMPARE(changed.size(), 1);
        rig.controller->setSpeechPlaybackActive(false);
        QCOMPARE(changed.size(), 2);
        QVERIFY(rig.logs.starting(QStringLiteral("Application speech playback active:")).size() == 2);
    }

    void lateReportsAfterDestructionAreIgnored()
    {
        Rig rig;
        rig.settings.setSpeechMode(QStringLiteral("sapi5"));
        rig.synthesizer.holdSpeaking();
        QVERIFY(rig.controller->speak(QStringLiteral("成功收款 1 元")));
        // Makes sure that the worker is inside the text when the controller goes away.
        QTRY_COMPARE(rig.synthesizer.speakingStarted(), 1);

        // Destroys the controller and its services while the text is still being spoken;
        // synthesiser and worker belong to the rig and live on.
        rig.controller.reset();
        rig.synthesizer.releaseSpeaking();
        // Returns once the held text has ended, so its report has been sent before the events are
        // processed below.
        rig.worker.shutdown();
        // A queued report of the ended playback would touch the gone controller here.
        QCoreApplication::processEvents();
        // The text was spoken to its end; getting this far without a crash is the other half of
        // the check.
        QCOMPARE(rig.synthesizer.spokenTexts().size(), 1);
    }

    void reminderSoundPlaysTheRecordingWhateverTheMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("off") << QStringLiteral("off");
        QTest::newRow("sapi5") << QStringLiteral("sapi5");
        QTest::newRow("real") << QStringLiteral("real");
    }

    void reminderSoundPlaysTheRecordingWhateverTheMode()
    {
        QFETCH(QString, mode);
        Rig rig;
        rig.settings.setSpeechMode(mode);
        // The reminder follows the volume of the recorded voice, even in a mode that does not use
        // that voice.
        rig.settings.setRealVoiceVolume(30);
        QSignalSpy changed(rig.controller.get(), &FeedbackController::speechPlaybackActiveChanged);

        // Bypasses the speech mode: the reminder is a sound and not a spoken text, so "off" does
        // not silence it.
        QVERIFY(rig.controller->playReminderSound());

        QCOMPARE(rig.enginesThatSpoke(), QStringList { QStringLiteral("real") });
        QCOMPARE(rig.player->volumes, QList<float> { 0.3f });
        QCOMPARE(rig.logs.starting(QStringLiteral("Customer reminder sound requested:")),
            QStringList { QStringLiteral("Customer reminder sound requested: file=Reminder.mp3 accepted=true") });
        // The reminder counts as playback just like an announcement.
        QVERIFY(rig.controller->speechPlaybackActive());
        QCOMPARE(changed.size(), 1);
        rig.player->finishCurrent();
        QTRY_VERIFY(!rig.controller->speechPlaybackActive());
    }

    // A reminder asked for while an announcement plays waits for it; the count covers both.
    void reminderSoundQueuesBehindSpeech()
    {
        Rig rig;
        rig.settings.setSpeechMode(QStringLiteral("real"));
        QSignalSpy changed(rig.controller.get(), &FeedbackController::speechPlaybackActiveChanged);
        QVERIFY(rig.controller->speak(QStringLiteral("微信收款 5 元")));
        // Asked for twice, to show that requests queue up and are not merged into one.
        QVERIFY(rig.controller->playReminderSound());
        QVERIFY(rig.controller->playReminderSound());
        QVERIFY(rig.settle());
        // Everything is joined by now, yet only the announcement has started.
        QCOMPARE(rig.player->playedFiles.size(), 1);
        QCOMPARE(rig.made.value(QStringLiteral("real")), 1);

        rig.player->finishCurrent();
        QTRY_COMPARE(rig.player->playedFiles.size(), 2);
        rig.player->finishCurrent();
        QTRY_COMPARE(rig.player->playedFiles.size(), 3);
        // Both reminders play the same joined recording.
        QCOMPARE(rig.player->playedFiles.at(1), rig.player->playedFiles.at(2));
        QVERIFY(rig.controller->speechPlaybackActive());
        rig.player->finishCurrent();
        QTRY_VERIFY(!rig.controller->speechPlaybackActive());
        // Three playbacks in a row give one signal at the start and one at the end; a gap between
        // them would add more.
        QCOMPARE(changed.size(), 2);
    }

    // A player error (no sound card) is a failed announcement; the reminder sound has no fallback.
    void recordedVoicePlayerErrorFallsBackToTheSystemVoice_data()
    {
        QTest::addColumn<bool>("reminder");
        QTest::newRow("announcement") << false;
        QTest::newRow("reminder sound") << true;
    }

    void recordedVoicePlayerErrorFallsBackToTheSystemVoice()
    {
        // One body serves both cases; they differ in the call that is made and in whether a
        // fallback is expected after the error.
        QFETCH(bool, reminder);
        Rig rig;
        rig.settings.setSpeechMode(QStringLiteral("real"));
        const QString text = QStringLiteral("微信收款 12.5 元");
        QVERIFY(reminder ? rig.controller->playReminderSound()
                         : rig.controller->speak(QStringLiteral("微信收款 12.50 元")));
        QVERIFY(rig.settle());
        QCOMPARE(rig.player->playedFiles.size(), 1);

        // The error comes after the text was accepted, so speak() can no longer report it, and the
        // fallback has to start by itself.
        rig.player->failCurrent();

        // The log names a failed announcement by its text and the reminder by its recording.
        const QString said = reminder ? QStringLiteral("Reminder") : text;
        QTRY_COMPARE(rig.logs.starting(QStringLiteral("Real voice speech failed:")),
            QStringList { QStringLiteral("Real voice speech failed: message=%1 fallback=%2")
                              .arg(said, reminder ? QStringLiteral("false") : QStringLiteral("true")) });
        // Shutting the worker down lets an accepted text finish first. The list is then final,
        // which matters most for the reminder, where it must stay empty.
        rig.worker.shutdown();
        QCOMPARE(rig.synthesizer.spokenTexts(), reminder ? QStringList() : QStringList { Rig::sapiMarkup(text) });
        QCOMPARE(rig.logs.starting(QStringLiteral("Real voice TTS fallback requested:")),
            reminder
                ? QStringList()
                : QStringList { QStringLiteral("Real voice TTS fallback requested: accepted=true message=") + text });
        // The failed playback and the fallback that followed it must both have been counted down
        // again.
        QTRY_VERIFY(!rig.controller->speechPlaybackActive());
        // The failed file is not tried a second time.
        QCOMPARE(rig.player->playedFiles.size(), 1);
    }

    void warmUpReadiesTheSystemVoiceOnItsWorker()
    {
        Rig rig;
        rig.settings.setSpeechMode(QStringLiteral("sapi5"));

        // Starts the synthesiser and creates its voice without speaking, so that the first
        // announcement need not wait for that.
        rig.controller->warmUp();

        QTRY_COMPARE(rig.synthesizer.voicesCreated(), 1);
        QCOMPARE(rig.synthesizer.initializeCalls(), 1);
        QVERIFY(rig.synthesizer.speakCalls().isEmpty());
        QVERIFY(!rig.controller->speechPlaybackActive());
        QVERIFY(rig.controller->speak(QStringLiteral("成功收款 1 元")));
        // Waits for the accepted text, so that the counts below are final.
        rig.worker.shutdown();
        QCOMPARE(rig.synthesizer.spokenTexts(), QStringList { Rig::sapiMarkup(QStringLiteral("成功收款 1 元")) });
        // Still one voice: speaking used the one made by the warm-up.
        QCOMPARE(rig.synthesizer.voicesCreated(), 1);
        QCOMPARE(rig.made.value(QStringLiteral("sapi")), 1);
    }

    // The player is made after warmUp() has returned, and the first text plays on it.
    void warmUpMakesTheRecordedVoicePlayerLater()
    {
        Rig rig;
        rig.settings.setSpeechMode(QStringLiteral("real"));

        rig.controller->warmUp();
        // Still null here, so creating the player does not hold up the caller of warmUp().
        QVERIFY(!rig.player);

        // Polling runs the event loop, in which the player is then made.
        QTRY_VERIFY(rig.player);
        QVERIFY(rig.player->playedFiles.isEmpty());
        QVERIFY(!rig.controller->speechPlaybackActive());
        // Remembered for the comparison below, which shows that speaking did not replace the
        // warmed player.
        FakeSpeechAudioPlayer* warmed = rig.player;
        QVERIFY(rig.controller->speak(QStringLiteral("成功收款 1 元")));
        QVERIFY(rig.settle());
        QCOMPARE(rig.player, warmed);
        QCOMPARE(rig.player->playedFiles.size(), 1);
        QCOMPARE(rig.made.value(QStringLiteral("real")), 1);
    }

    void statusNoticeIsSpokenOnItsOwnWorker_data()
    {
        QTest::addColumn<bool>("starts");
        QTest::newRow("started") << true;
        QTest::newRow("worker stopped") << false;
    }

    void statusNoticeIsSpokenOnItsOwnWorker()
    {
        QFETCH(bool, starts);
        Rig rig;
        // Stopped before the call, so the notice cannot be taken and the result must be false.
        if (!starts)
            rig.statusWorker.shutdown();
        // The settings hold the name Huihui, while the synthesiser wants the id sit/cmn; the
        // checks at the end prove the translation. The audio output is looked up in the same
        // manner, from USB Speaker to dev1.
        rig.statusSynthesizer.setVoices(
            { { QStringLiteral("sit/cmn"), QStringLiteral("Huihui"), QStringLiteral("Chinese (Mandarin)") } });
        rig.statusSynthesizer.setAudioOutputs(
            { { QStringLiteral("dev1"), QStringLiteral("USB"), QStringLiteral("USB Speaker") } });
        rig.settings.setGroupBuySpeechMode(QStringLiteral("system"));
        rig.settings.setSapiVoiceName(QStringLiteral("Huihui"));
        rig.settings.setSapiVolume(80);
        rig.settings.setSapiSpeed(12);
        rig.settings.setSapiPitch(9);
        rig.settings.setSpeechAudioOutputName(QStringLiteral("USB Speaker"));

        // The blanks around the text are dropped before it is logged and spoken.
        QCOMPARE(rig.controller->speakGroupBuyStatus(QStringLiteral(" 团购推送已恢复 ")), starts);

        // Logged in both rows, with started telling them apart; the "system" set above shows as
        // its stored form, sapi5.
        QCOMPARE(rig.logs.starting(QStringLiteral("Isolated group-buy status speech requested:")),
            QStringList { QStringLiteral("Isolated group-buy status speech requested: mode=sapi5 voice=Huihui "
                                         "started=%1 message=团购推送已恢复")
                              .arg(starts ? QStringLiteral("true") : QStringLiteral("false")) });
        // Apart from the speech services: none was made, nothing is reported as playing.
        QVERIFY(rig.made.isEmpty());
        QVERIFY(!rig.controller->speechPlaybackActive());
        // A blank notice is refused whether or not the worker runs.
        QVERIFY(!rig.controller->speakGroupBuyStatus(QStringLiteral("  ")));
        // Waits for the spoken notice in the first row. In the second row the worker is already
        // stopped, and stopping it again must do no harm.
        rig.statusWorker.shutdown();
        const QList<FakeSpeechSynthesizer::SpeakCall> calls = rig.statusSynthesizer.speakCalls();
        QCOMPARE(calls.size(), starts ? 1 : 0);
        if (starts) {
            QCOMPARE(calls.first().text, Rig::sapiMarkup(QStringLiteral("团购推送已恢复"), 9));
            QCOMPARE(calls.first().voiceId, QStringLiteral("sit/cmn"));
            QCOMPARE(calls.first().outputId, QStringLiteral("dev1"));
            QCOMPARE(calls.first().volume, 80);
            QCOMPARE(calls.first().rate, sapiScaleValue(12));
        }
        // The announcements' synthesiser must have stayed out of it.
        QVERIFY(rig.synthesizer.speakCalls().isEmpty());
    }

    // A notice is heard while a long announcement still holds the system voice.
    void statusNoticeDoesNotWaitBehindAnnouncements()
    {
        Rig rig;
        rig.settings.setSpeechMode(QStringLiteral("sapi5"));
        rig.settings.setGroupBuySpeechMode(QStringLiteral("sapi5"));
        // Holds the first announcement, so the second has to wait behind it and the system voice
        // stays busy for the rest of the test.
        rig.synthesizer.holdSpeaking();
        QVERIFY(rig.controller->speak(QStringLiteral("成功收款 1 元")));
        QVERIFY(rig.controller->speak(QStringLiteral("成功收款 2 元")));
        QTRY_COMPARE(rig.synthesizer.speakingStarted(), 1);

        QVERIFY(rig.controller->speakGroupBuyStatus(QStringLiteral("团购推送连接不稳定")));
        QTRY_COMPARE(rig.statusSynthesizer.spokenTexts().size(), 1);
        // Still 1: the notice was heard without the second announcement having started.
        QCOMPARE(rig.synthesizer.speakingStarted(), 1);
        // Lets the held announcement end before the rig is taken down.
        rig.synthesizer.releaseSpeaking();
    }

    // Through this system's synthesiser layer, its audio recorded instead of played.
    void statusNoticeReachesTheSynthesizer()
    {
        // Does without a Rig, because the point here is the real synthesiser under the worker
        // instead of the scripted one.
        SpeechLogCapture logs;
        TestFolders folders;
        QSettings legacy { folders.configHome() + QStringLiteral("/Norvaly/legacy.ini"), QSettings::IniFormat };
        SettingsStore store(&legacy, folders.configHome() + QStringLiteral("/Norvaly/config.json"));
        SettingsController settings(&store, store.load(defaultSettings()));
        settings.setGroupBuySpeechMode(QStringLiteral("system"));
        // The sound arrives on the worker's thread and is read on this one. Mutex and buffer are
        // declared before the synthesiser that writes to them, so they outlive it.
        std::mutex playedMutex;
        QByteArray played;
        // Takes the place of the sound card. Sound may come in several pieces, so they are
        // appended, and Ok lets the synthesiser carry on.
        EspeakSpeechSynthesizer synthesizer(QStringLiteral("cmn"), [&](const QByteArray& pcm, int, const QByteArray&) {
            std::lock_guard lock(playedMutex);
            played += pcm;
            return SpeechResult::Ok;
        });
        SapiSpeechWorker statusWorker(synthesizer);
        FeedbackEngines engines;
        // Only the engines that this test reaches are set: the status worker, and a silent tone
        // player.
        engines.statusSpeechWorker = [&statusWorker]() -> SapiSpeechWorker& { return statusWorker; };
        engines.tonePlayer = std::make_shared<FakeTonePlayer>();
        FeedbackController controller(&settings, std::move(engines));

        QVERIFY(controller.speakGroupBuyStatus(QStringLiteral("团购推送连接不稳定")));
        // Waits until the notice has been turned into sound, so the buffer is complete when it is
        // read.
        statusWorker.shutdown();

        // Two bytes make a sample, so the size is halved before it is compared with 11025, which
        // is half of 22050.
        std::lock_guard lock(playedMutex);
        // Over half a second of 22.05 kHz sound, not silence.
        QVERIFY2(played.size() / 2 > 11025, qPrintable(QString::number(played.size())));
        // At least one byte is not zero, so the buffer holds more than digital silence.
        QVERIFY(played.count('\0') < played.size());
        QVERIFY(logs.starting(QStringLiteral("SAPI5 speak failed")).isEmpty());
    }

    void statusNoticeOfOtherModesGoesThroughGroupBuySpeech()
    {
        scriptAllEnginesLoadable();
        Rig rig;
        // The separate worker speaks through SAPI only, so a notice for another engine has to take
        // the ordinary group-buy path.
        rig.settings.setGroupBuySpeechMode(QStringLiteral("nvda"));

        QVERIFY(rig.controller->speakGroupBuyStatus(QStringLiteral("团购推送连接不稳定")));

        // Stopped first, so that nothing can still be on its way to the status synthesiser.
        rig.statusWorker.shutdown();
        QVERIFY(rig.statusSynthesizer.speakCalls().isEmpty());
        QCOMPARE(rig.enginesThatSpoke(), QStringList { QStringLiteral("nvda") });
        QCOMPARE(rig.logs.starting(QStringLiteral("Group buy speech requested:")).size(), 1);
    }

    void cueTonesAreThrottledApart()
    {
        Rig rig;
        QVERIFY(rig.controller->playVoiceWakeupCue());
        QCOMPARE(rig.tones->calls.size(), 1);
        // The wakeup cue rises from 784 to 1046 Hz, with a gap of 35 ms between its two tones.
        QCOMPARE(rig.tones->calls.at(0).pauseMs, 35);
        QCOMPARE(rig.tones->calls.at(0).tones.size(), 2);
        QCOMPARE(rig.tones->calls.at(0).tones.at(0).frequencyHz, 784);
        QCOMPARE(rig.tones->calls.at(0).tones.at(0).durationMs, 90);
        QCOMPARE(rig.tones->calls.at(0).tones.at(1).frequencyHz, 1046);
        QCOMPARE(rig.tones->calls.at(0).tones.at(1).durationMs, 130);

        // The stop tone has its own throttle and falls.
        rig.ticks += 10;
        // Only 10 ticks after the wakeup cue, so a throttle shared by both would refuse it.
        QVERIFY(rig.controller->playVoiceStopCue());
        QCOMPARE(rig.tones->calls.at(1).tones.at(0).frequencyHz, 1046);
        QCOMPARE(rig.tones->calls.at(1).tones.at(1).frequencyHz, 784);

        // 10 + 249 makes 259 ticks since the wakeup cue, one too few; the single tick added below
        // completes the 260 at which it may play again.
        rig.ticks += 249;
        QVERIFY(!rig.controller->playVoiceWakeupCue(true));
        QCOMPARE(rig.tones->calls.size(), 2);
        rig.ticks += 1;
        // The argument makes no difference here: the throttle alone decides whether the tone
        // plays.
        QVERIFY(rig.controller->playVoiceWakeupCue(false));
        QCOMPARE(rig.tones->calls.size(), 3);

        // A clock that went back plays nothing.
        rig.ticks -= 1000;
        // Both cues were last played later than the present tick count, so the time passed is
        // negative and must not count as long enough.
        QVERIFY(!rig.controller->playVoiceWakeupCue());
        QVERIFY(!rig.controller->playVoiceStopCue());
        QCOMPARE(rig.tones->calls.size(), 3);
        // Refused cues are logged as well, one line for each request. The stop cues have a line of
        // their own and do not show up here.
        QCOMPARE(rig.logs.starting(QStringLiteral("Voice wakeup cue requested:")),
            (QStringList { QStringLiteral("Voice wakeup cue requested: desktop wakeup tone accepted=true"),
                QStringLiteral("Voice wakeup cue requested: desktop wakeup tone accepted=false"),
                QStringLiteral("Voice wakeup cue requested: desktop wakeup tone accepted=true"),
                QStringLiteral("Voice wakeup cue requested: desktop wakeup tone accepted=false") }));
    }

    void cueToneWithoutAudioIsFalse()
    {
        Rig rig;
        // Lets the player refuse the tones. The result must then be false even though the throttle
        // would have let the cue through.
        rig.tones->accept = false;
        QVERIFY(!rig.controller->playVoiceStopCue());
        QCOMPARE(rig.logs.starting(QStringLiteral("Voice stop cue requested:")),
            QStringList { QStringLiteral("Voice stop cue requested: desktop stop tone accepted=false") });
    }

    void unsupportedCuesAreFalse()
    {
        Rig rig;
        QVERIFY(!rig.controller->playScanSuccessCue());
        QVERIFY(!rig.controller->playClickFeedback());
        // The whole log is compared: the scan cue leaves one line, and the click feedback is
        // refused in silence.
        QCOMPARE(rig.logs.all(), QStringList { QStringLiteral("Scan success cue skipped, unsupported platform") });
        QVERIFY(rig.tones->calls.isEmpty());
    }

    void voiceAndOutputListsForTheSettingsScreens()
    {
        FakeSpeechEngineScript::current().loadableFileNames << QStringLiteral("SkyVoice.dll");
        FakeSpeechEngineScript::current().skyVoices = { { "晓燕", "xiaoyan" } };
        Rig rig;
        rig.synthesizer.setVoices(
            { { QStringLiteral("sit/cmn"), QStringLiteral("Chinese"), QStringLiteral("Chinese (zh-CN)") } });
        rig.synthesizer.setAudioOutputs(
            { { QStringLiteral("dev1"), QStringLiteral("USB"), QStringLiteral("USB Speaker") } });

        const QJsonArray sky = QJsonDocument::fromJson(rig.controller->availableSkyVoiceVoicesJson().toUtf8()).array();
        QCOMPARE(sky.size(), 1);
        QCOMPARE(sky.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("xiaoyan"));

        const QJsonArray voices = QJsonDocument::fromJson(rig.controller->availableSapiVoicesJson().toUtf8()).array();
        QCOMPARE(voices.size(), 1);
        // The setting later stores this name, so it has to be the synthesiser's id; the readable
        // text goes into the label.
        QCOMPARE(voices.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("sit/cmn"));
        QCOMPARE(voices.at(0).toObject().value(QStringLiteral("label")).toString(), QStringLiteral("Chinese"));

        const QJsonArray outputs
            = QJsonDocument::fromJson(rig.controller->availableAudioOutputsJson().toUtf8()).array();
        // One device gives two entries, because the system default is always put in front.
        QCOMPARE(outputs.size(), 2);
        QCOMPARE(outputs.at(0).toObject().value(QStringLiteral("label")).toString(), QStringLiteral("系统默认声卡"));
        // For an output, the name is the device's description and not its id dev1;
        // statusNoticeIsSpokenOnItsOwnWorker() sets the same text in the settings.
        QCOMPARE(outputs.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("USB Speaker"));
    }

    // The station's own engines: no SkyVoice library here, and always the default output.
    void defaultEnginesAnswerWithoutTheOutsideLibraries()
    {
        TestFolders folders;
        QSettings legacy(folders.configHome() + QStringLiteral("/Norvaly/legacy.ini"), QSettings::IniFormat);
        SettingsStore store(&legacy, folders.configHome() + QStringLiteral("/Norvaly/config.json"));
        SettingsController settings(&store, store.load(defaultSettings()));
        // Without the second argument the controller uses its own engines and not fakes.
        FeedbackController controller(&settings);

        // A missing library gives an empty JSON list, so a caller that parses the text needs no
        // special case.
        QCOMPARE(controller.availableSkyVoiceVoicesJson(), QStringLiteral("[]"));
        const QJsonArray outputs = QJsonDocument::fromJson(controller.availableAudioOutputsJson().toUtf8()).array();
        QVERIFY(!outputs.isEmpty());
        // The empty name stands for the default output, so this entry must be there whatever
        // devices the machine has.
        QCOMPARE(outputs.at(0).toObject().value(QStringLiteral("name")).toString(), QString());
        QVERIFY(!controller.speechPlaybackActive());
    }
};

QTEST_MAIN(tst_FeedbackController)
#include "tst_FeedbackController.moc"
