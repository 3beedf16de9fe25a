/*
 * Checks the SkyVoice engine and the service that holds its voice name, volume, speed and pitch.
 * The service trims and limits these values, and each speak() hands them to the engine, which
 * scales them to the library's own units, picks a voice from the library's list and then plays the
 * text. The library is loaded on first need, either by ensureReady(), by a request for the voices
 * or by speaking, and a failed start is remembered. The tests script the fake library first and
 * afterwards read the recorded calls, values and log lines.
 */
#include "FakeSpeechEngineLibrary.h"
#include "SpeechLogCapture.h"
#include "speech/SkyVoiceEngine.h"
#include "speech/WindowsSkyVoiceSpeechService.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

namespace {

// Call this before the engine is first used: a failed load is remembered, so making the file
// loadable later would not help that engine.
void scriptLoadable()
{
    FakeSpeechEngineScript::current().loadableFileNames << QStringLiteral("SkyVoice.dll");
}

} // namespace

class tst_SkyVoiceEngine : public QObject {
    Q_OBJECT

private slots:
    // The script outlives a test, so it is cleared before each function and data row; otherwise
    // voices and results set by one would show up in the next.
    void init() { FakeSpeechEngineScript::reset(); }

    // Needs no library, since the setters just store values. 101 is cut to 100 for the volume,
    // while 0 and -3 are raised to 1 for speed and pitch; the name loses its outer spaces.
    void serviceDefaultsAndClamping()
    {
        WindowsSkyVoiceSpeechService service;
        QCOMPARE(service.ttsVoiceName(), QString());
        QCOMPARE(service.volume(), 100);
        QCOMPARE(service.speed(), 10);
        QCOMPARE(service.pitch(), 10);
        service.setTtsVoiceName(QStringLiteral(" 小燕 "));
        service.setVolume(101);
        service.setSpeed(0);
        service.setPitch(-3);
        QCOMPARE(service.ttsVoiceName(), QStringLiteral("小燕"));
        QCOMPARE(service.volume(), 100);
        QCOMPARE(service.speed(), 1);
        QCOMPARE(service.pitch(), 1);
    }

    // The rows follow the order of the start: find the library, resolve its entries, call
    // ttsInitial. Each stage has its own warning, and the last names the SkyVoice.ini path beside
    // the program that was passed to ttsInitial.
    void initialisationFailures_data()
    {
        QTest::addColumn<bool>("loadable");
        QTest::addColumn<QByteArray>("missing");
        QTest::addColumn<int>("initialResult");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no library") << false << QByteArray() << 0
                                    << QStringLiteral("朗声语音初始化失败，未找到 SkyVoice.dll");
        QTest::newRow("no play entry") << true << QByteArray("ttsPlay") << 0
                                       << QStringLiteral("朗声语音初始化失败，SkyVoice.dll 缺少必要接口");
        QTest::newRow("no initial entry")
            << true << QByteArray("ttsInitial") << 0 << QStringLiteral("朗声语音初始化失败，SkyVoice.dll 缺少必要接口");
        QTest::newRow("initial refused") << true << QByteArray() << -1
                                         << QStringLiteral("朗声语音初始化失败，SkyVoice.ini=")
                + QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("SkyVoice.ini"));
    }

    void initialisationFailures()
    {
        QFETCH(bool, loadable);
        QFETCH(QByteArray, missing);
        QFETCH(int, initialResult);
        QFETCH(QString, warning);
        SpeechLogCapture logs;
        if (loadable)
            scriptLoadable();
        auto& script = FakeSpeechEngineScript::current();
        if (!missing.isEmpty())
            script.missingSymbols << missing;
        script.skyInitialResult = initialResult;
        SkyVoiceEngine engine(fakeLibrary());
        WindowsSkyVoiceSpeechService service(&engine);
        QVERIFY(!service.speak(QStringLiteral("收款")));
        QCOMPARE(engineLines(logs), QStringList { warning });
        // Asking for the voices after a failed start gives an empty JSON list. Neither this nor
        // the second speak() adds a warning, so the count below stays at one.
        QCOMPARE(engine.voicesJson(), QStringLiteral("[]"));
        QVERIFY(!service.speak(QStringLiteral("收款")));
        QCOMPARE(engineLines(logs).size(), 1);
        QVERIFY(script.spokenTexts.isEmpty());
    }

    // The two voice entries are optional: without them the engine still becomes ready. It has to
    // initialise before it sends its own starting values.
    void readyEngineStartsWithItsOwnValues()
    {
        SpeechLogCapture logs;
        scriptLoadable();
        auto& script = FakeSpeechEngineScript::current();
        script.missingSymbols << "ttsGetAudLibInfoList"
                              << "ttsSetAudLib";
        SkyVoiceEngine engine(fakeLibrary());
        QVERIFY(engine.ensureReady());
        QCOMPARE(script.calls,
            QStringList {
                QStringLiteral("ttsInitial(%1)")
                    .arg(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("SkyVoice.ini"))) });
        // In the service's units these starting values are 50 each: 50 / 25 = 2.0 for the volume
        // and 50 / 10 = 5.0 for speed and pitch. They differ from the service's defaults, which
        // replace them at the first speak().
        QCOMPARE(script.skyVolumes, QList<float> { 2.0f });
        QCOMPARE(script.skySpeeds, QList<float> { 5.0f });
        QCOMPARE(script.skyPitches, QList<float> { 5.0f });
        QCOMPARE(engineLines(logs), QStringList { QStringLiteral("朗声语音初始化完成") });
        QCOMPARE(QDir::currentPath(), QCoreApplication::applicationDirPath());
        // Without the list entry there are no voices.
        QCOMPARE(engine.voicesJson(), QStringLiteral("[]"));
    }

    // Eleven voices are scripted and twelve reported, while slots 1 to 3 hold a blank label, a
    // blank name and overlong text. The result must keep within the slots and drop or shorten what
    // does not fit.
    void voiceList()
    {
        scriptLoadable();
        auto& script = FakeSpeechEngineScript::current();
        for (int i = 0; i < 11; ++i)
            script.skyVoices.append(
                { QByteArray("Label ") + QByteArray::number(i), QByteArray("voice") + QByteArray::number(i) });
        // A blank label is replaced by the name, which is itself trimmed, so both come out equal
        // in the JSON.
        script.skyVoices[1] = { QByteArray("  "), QByteArray(" 小燕 ") };
        script.skyVoices[2] = { QByteArray("Nameless"), QByteArray("   ") };
        // The label is longer than the engine keeps and comes back as 256 characters; the name of
        // 255 still fits and comes back whole.
        script.skyVoices[3] = { QByteArray(300, 'L'), QByteArray(255, 'n') };
        // The reported count is higher than the ten slots, so the engine must limit it rather than
        // read as many entries as the library claims.
        script.skyReportedCount = 12;
        SkyVoiceEngine engine(fakeLibrary());
        const QString json = engine.voicesJson();
        QVERIFY(json.startsWith(QStringLiteral("[{\"label\":\"Label 0\",\"name\":\"voice0\"},"
                                               "{\"label\":\"小燕\",\"name\":\"小燕\"},")));
        const QStringList names = engine.voiceNames();
        // Ten slots at most, the nameless one left out.
        QCOMPARE(names.size(), 9);
        // Slot 2 was dropped, so index 2 now holds the name from slot 3. A position in this list
        // is therefore not a slot number.
        QCOMPARE(names.value(2), QString(255, QLatin1Char('n')));
        QVERIFY(json.contains(QStringLiteral("\"label\":\"%1\"").arg(QString(256, QLatin1Char('L')))));
        // Slot 9 is the tenth and last one read; the eleventh voice, voice10, does not appear.
        QCOMPARE(names.last(), QStringLiteral("voice9"));

        // The same engine now returns an empty list, so the voices are asked for on each call and
        // not kept from the earlier success.
        script.skyListResult = 4;
        QCOMPARE(engine.voicesJson(), QStringLiteral("[]"));
    }

    // Volume is divided by 25 and speed and pitch by 10: 100 becomes 4.0 and 10.0, and 25, 20 and
    // 30 become 1.0, 2.0 and 3.0.
    void settingsAppliedBeforeEachText_data()
    {
        QTest::addColumn<QString>("voiceName");
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("pitch");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<float>("engineVolume");
        QTest::addColumn<float>("engineSpeed");
        QTest::addColumn<float>("enginePitch");
        QTest::newRow("listed voice, maxima")
            << QStringLiteral("xiaoyan") << 100 << 100 << 100 << QStringLiteral("xiaoyan") << 4.0f << 10.0f << 10.0f;
        // A volume of 0 stays 0, but speed and pitch of 0 are first raised to 1 by the service and
        // so reach the library as 0.1.
        QTest::newRow("unknown voice takes the last, minima")
            << QStringLiteral("nobody") << 0 << 0 << 0 << QStringLiteral("xiaofeng") << 0.0f << 0.1f << 0.1f;
        // Names are compared exactly, so XIAOYAN does not find xiaoyan and falls to the last voice
        // in the list, just like an unknown or empty name.
        QTest::newRow("case matters") << QStringLiteral("XIAOYAN") << 50 << 10 << 10 << QStringLiteral("xiaofeng")
                                      << 2.0f << 1.0f << 1.0f;
        QTest::newRow("empty takes the last")
            << QString() << 25 << 20 << 30 << QStringLiteral("xiaofeng") << 1.0f << 2.0f << 3.0f;
    }

    void settingsAppliedBeforeEachText()
    {
        QFETCH(QString, voiceName);
        QFETCH(int, volume);
        QFETCH(int, speed);
        QFETCH(int, pitch);
        QFETCH(QString, selected);
        QFETCH(float, engineVolume);
        QFETCH(float, engineSpeed);
        QFETCH(float, enginePitch);
        scriptLoadable();
        auto& script = FakeSpeechEngineScript::current();
        // Each pair is label and name. The voice is chosen by the name, the second value, not by
        // the label a user sees.
        script.skyVoices = { { "晓燕", "xiaoyan" }, { "晓峰", "xiaofeng" } };
        SkyVoiceEngine engine(fakeLibrary());
        WindowsSkyVoiceSpeechService service(&engine);
        service.setTtsVoiceName(voiceName);
        service.setVolume(volume);
        service.setSpeed(speed);
        service.setPitch(pitch);
        QVERIFY(service.speak(QStringLiteral(" 微信收款 8 元 ")));
        // One voice is set per request. As ttsPlay is the last call of all, the voice was chosen
        // before the text was played.
        QCOMPARE(script.calls.filter(QStringLiteral("ttsSetAudLib")),
            QStringList { QStringLiteral("ttsSetAudLib(0,%1)").arg(selected) });
        QCOMPARE(script.calls.last(), QStringLiteral("ttsPlay(0,微信收款 8 元)"));
        // The first value in each list is the starting one sent during initialisation, so the
        // check takes the last, which belongs to this request.
        QCOMPARE(script.skyVolumes.last(), engineVolume);
        // Values such as 0.1 have no exact binary form, so speed and pitch are compared with a
        // tolerance.
        QVERIFY(qFuzzyCompare(script.skySpeeds.last(), engineSpeed));
        QVERIFY(qFuzzyCompare(script.skyPitches.last(), enginePitch));
    }

    // With no voices there is no last one to fall back to. The engine then skips the selection,
    // even though a name was set, and speaks with whatever voice the library has.
    void emptyVoiceListLeavesVoiceAlone()
    {
        scriptLoadable();
        SkyVoiceEngine engine(fakeLibrary());
        WindowsSkyVoiceSpeechService service(&engine);
        service.setTtsVoiceName(QStringLiteral("xiaoyan"));
        QVERIFY(service.speak(QStringLiteral("收款")));
        QVERIFY(FakeSpeechEngineScript::current().calls.filter(QStringLiteral("ttsSetAudLib")).isEmpty());
    }

    // A voice that cannot be set is logged but does not stop the text; the result of speak()
    // follows ttsPlay alone.
    void failuresOfVoiceAndPlay()
    {
        SpeechLogCapture logs;
        scriptLoadable();
        auto& script = FakeSpeechEngineScript::current();
        script.skyVoices = { { "晓燕", "xiaoyan" } };
        script.skySetVoiceResult = 12;
        script.skyPlayResult = 3;
        SkyVoiceEngine engine(fakeLibrary());
        WindowsSkyVoiceSpeechService service(&engine);
        QVERIFY(!service.speak(QStringLiteral("收款")));
        // The first line is the completion message from initialisation, so it is skipped. No name
        // was set, so the voice in the message is the last listed one.
        QCOMPARE(engineLines(logs).mid(1),
            (QStringList {
                QStringLiteral("朗声音色设置失败: xiaoyan error=12"), QStringLiteral("朗声语音播报失败，错误码：3") }));
        // Setting the voice still fails with 12, yet the request now succeeds. The text is listed
        // once because the refused play left no entry.
        script.skyPlayResult = 0;
        QVERIFY(service.speak(QStringLiteral("收款")));
        QCOMPARE(script.spokenTexts, QStringList { QStringLiteral("收款") });
    }
};

// The main function creates a QCoreApplication, which applicationDirPath() needs for the expected
// SkyVoice.ini path, and requires no display.
QTEST_GUILESS_MAIN(tst_SkyVoiceEngine)
#include "tst_SkyVoiceEngine.moc"
