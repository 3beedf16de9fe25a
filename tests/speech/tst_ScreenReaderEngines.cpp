/*
 * Checks how three screen reader engines, and the speech services over them, behave when a library
 * is missing, incomplete, refusing or working. A test fills the shared FakeSpeechEngineScript,
 * builds an engine on fakeLibrary(), wraps it in its service and speaks. The first non-blank text
 * is what loads and initialises the library, so the script has to be filled before it. Results are
 * read back from two places: the calls and load attempts recorded in the script, and the log lines
 * caught by SpeechLogCapture, which must exist before the first speak.
 */
#include "FakeSpeechEngineLibrary.h"
#include "SpeechLogCapture.h"
#include "speech/ScreenReaderEngines.h"
#include "speech/WindowsBaoyiSpeechService.h"
#include "speech/WindowsNvdaSpeechService.h"
#include "speech/WindowsZdsrSpeechService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

} // namespace

class tst_ScreenReaderEngines : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so nothing
    // scripted or recorded by one reaches the next.
    void init() { FakeSpeechEngineScript::reset(); }

    // The engine column is an index into the services array of the test below, so 0, 1 and 2 have
    // to keep the order in which that array lists them.
    void missingLibraryWarnsOnceThenStaysSilent_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("warning");
        QTest::newRow("baoyi") << 0 << QStringLiteral("保益语音初始化失败，未找到 byctrl 接口 DLL");
        QTest::newRow("nvda") << 1 << QStringLiteral("NVDA读屏初始化失败，未找到 nvdaControllerClient 接口 DLL");
        QTest::newRow("zdsr") << 2 << QStringLiteral("争渡语音初始化失败，未找到 ZDSRAPI 接口 DLL");
    }

    // Speaks twice through one service with no file scripted as loadable. The first refusal pays
    // for the search and the warning; the second has to come from the remembered failure, with no
    // new log line and no new load attempt.
    void missingLibraryWarnsOnceThenStaysSilent()
    {
        QFETCH(int, engine);
        QFETCH(QString, warning);
        SpeechLogCapture logs;
        BaoyiEngine baoyi(fakeLibrary());
        NvdaEngine nvda(fakeLibrary());
        ZdsrEngine zdsr(fakeLibrary());
        WindowsBaoyiSpeechService baoyiService(&baoyi);
        WindowsNvdaSpeechService nvdaService(&nvda);
        WindowsZdsrSpeechService zdsrService(&zdsr);
        SpeechService* services[] = { &baoyiService, &nvdaService, &zdsrService };

        QVERIFY(!services[engine]->speak(QStringLiteral("成功收款 1 元")));
        // engineLines() leaves out the "speech library failed:" lines that the full log also holds
        // here, so the one warning can be compared alone.
        QCOMPARE(engineLines(logs), QStringList { warning });
        // Any one of the prefixes will do: a single service has spoken, so a failure line cannot
        // come from another engine.
        QVERIFY(!logs.starting(QStringLiteral("保益 speech library failed:")).isEmpty()
            || !logs.starting(QStringLiteral("NVDA speech library failed:")).isEmpty()
            || !logs.starting(QStringLiteral("争渡 speech library failed:")).isEmpty());
        // How many attempts are made depends on how many file names an engine tries, so the test
        // asks for at least one and keeps the count as a baseline for the second request.
        const int attempts = int(FakeSpeechEngineScript::current().loadAttempts.size());
        QVERIFY(attempts >= 1);
        const int lines = int(logs.all().size());

        QVERIFY(!services[engine]->speak(QStringLiteral("成功收款 2 元")));
        QCOMPARE(logs.all().size(), lines);
        QCOMPARE(FakeSpeechEngineScript::current().loadAttempts.size(), attempts);
        // Loading made the program's folder the current one.
        QCOMPARE(QDir::currentPath(), QCoreApplication::applicationDirPath());
    }

    // Two spaces, a null string and a tab all count as blank. With nothing loadable, speak() would
    // return false anyway; it is the empty attempt list that proves the text was turned away
    // before the library was looked for.
    void blankTextTouchesNoLibrary()
    {
        BaoyiEngine baoyi(fakeLibrary());
        NvdaEngine nvda(fakeLibrary());
        ZdsrEngine zdsr(fakeLibrary());
        QVERIFY(!WindowsBaoyiSpeechService(&baoyi).speak(QStringLiteral("  ")));
        QVERIFY(!WindowsNvdaSpeechService(&nvda).speak(QString()));
        QVERIFY(!WindowsZdsrSpeechService(&zdsr).speak(QStringLiteral("\t")));
        QVERIFY(FakeSpeechEngineScript::current().loadAttempts.isEmpty());
    }

    void baoyiSpeaks()
    {
        SpeechLogCapture logs;
        auto& script = FakeSpeechEngineScript::current();
        script.loadableFileNames << QStringLiteral("byctrl-x64.dll");
        // A reader that is not running earns a log line but does not stop the engine:
        // initialisation still completes and the text is still sent.
        script.baoyiReaderRunning = false;
        BaoyiEngine engine(fakeLibrary());
        WindowsBaoyiSpeechService service(&engine);
        int handlerCalls = 0;
        service.setPlaybackActiveHandler([&handlerCalls](bool) { ++handlerCalls; });

        QVERIFY(service.speak(QStringLiteral(" 微信收款 5 元 ")));
        // The spaces around the text are gone by the time it reaches BoyCtrlSpeak2. Comparing the
        // whole list also fixes the order: initialise, ask for the reader, speak.
        QCOMPARE(script.calls,
            (QStringList { QStringLiteral("BoyCtrlInitialize(<null>)"), QStringLiteral("BoyCtrlIsReaderRunning()"),
                QStringLiteral("BoyCtrlSpeak2(微信收款 5 元,1,Cashier,1,1,<null>)") }));
        QCOMPARE(engineLines(logs),
            (QStringList {
                QStringLiteral("保益语音初始化完成，但保益悦听未运行"), QStringLiteral("保益语音初始化完成") }));
        // A successful speak() does not run the playback handler, so a caller cannot wait for it
        // as a sign that this service started or finished.
        QCOMPARE(handlerCalls, 0);

        // A non-zero result fails that one request and is logged with its code. The engine stays
        // initialised: once the result is 0 again the next text goes out, and BoyCtrlInitialize is
        // still counted once after three requests.
        script.baoyiSpeakResult = 7;
        QVERIFY(!service.speak(QStringLiteral("失败")));
        QCOMPARE(logs.all().last(), QStringLiteral("保益语音播报失败，错误码：7"));
        script.baoyiSpeakResult = 0;
        QVERIFY(service.speak(QStringLiteral("再试")));
        QCOMPARE(script.calls.count(QStringLiteral("BoyCtrlInitialize(<null>)")), 1);
    }

    // Initialisation fails either because a required entry is absent or because BoyCtrlInitialize
    // returns something other than 0, and the two have different warnings. An empty missing value
    // withholds no entry.
    void baoyiInitialisationFailures_data()
    {
        QTest::addColumn<QByteArray>("missing");
        QTest::addColumn<int>("initializeResult");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no speak entry") << QByteArray("BoyCtrlSpeak2") << 0
                                        << QStringLiteral("保益语音初始化失败，DLL 缺少必要接口");
        QTest::newRow("no initialise entry")
            << QByteArray("BoyCtrlInitialize") << 0 << QStringLiteral("保益语音初始化失败，DLL 缺少必要接口");
        QTest::newRow("initialise refused") << QByteArray() << 2 << QStringLiteral("保益语音初始化失败");
    }

    void baoyiInitialisationFailures()
    {
        QFETCH(QByteArray, missing);
        QFETCH(int, initializeResult);
        QFETCH(QString, warning);
        SpeechLogCapture logs;
        auto& script = FakeSpeechEngineScript::current();
        script.loadableFileNames << QStringLiteral("byctrl-x64.dll");
        if (!missing.isEmpty())
            script.missingSymbols << missing;
        script.baoyiInitializeResult = initializeResult;
        BaoyiEngine engine(fakeLibrary());
        QVERIFY(!WindowsBaoyiSpeechService(&engine).speak(QStringLiteral("收款")));
        QCOMPARE(engineLines(logs), QStringList { warning });
        // For the refused row this lifts the cause, and a second service is put over the same
        // engine. It still fails, which shows that the engine, not the service, keeps the outcome
        // of the first attempt.
        script.baoyiInitializeResult = 0;
        QVERIFY(!WindowsBaoyiSpeechService(&engine).speak(QStringLiteral("收款")));
        QVERIFY(script.spokenTexts.isEmpty());
    }

    // Unlike the initialise and speak entries, BoyCtrlIsReaderRunning may be absent. The engine
    // then cannot ask about the reader, so it logs completion without the not-running line and
    // speaks.
    void optionalReaderCheckMayBeMissing()
    {
        SpeechLogCapture logs;
        auto& script = FakeSpeechEngineScript::current();
        script.loadableFileNames << QStringLiteral("byctrl-x64.dll");
        script.missingSymbols << "BoyCtrlIsReaderRunning";
        BaoyiEngine engine(fakeLibrary());
        QVERIFY(WindowsBaoyiSpeechService(&engine).speak(QStringLiteral("收款")));
        QCOMPARE(engineLines(logs), QStringList { QStringLiteral("保益语音初始化完成") });
    }

    // Whether NVDA runs is asked on every request, so starting it later needs no restart.
    void nvdaFollowsTheReader()
    {
        SpeechLogCapture logs;
        auto& script = FakeSpeechEngineScript::current();
        script.loadableFileNames << QStringLiteral("nvdaControllerClient_x64.dll");
        script.nvdaRunningResult = 1717;
        NvdaEngine engine(fakeLibrary());
        WindowsNvdaSpeechService service(&engine);
        QVERIFY(!service.speak(QStringLiteral("一")));
        QVERIFY(!service.speak(QStringLiteral("二")));
        // Two requests give two equal lines, unlike the one-time warning for a missing library,
        // because this state can change while the program runs.
        QCOMPARE(logs.starting(QStringLiteral("NVDA读屏未运行")),
            (QStringList { QStringLiteral("NVDA读屏未运行或不可用，错误码：1717"),
                QStringLiteral("NVDA读屏未运行或不可用，错误码：1717") }));
        script.nvdaRunningResult = 0;
        QVERIFY(service.speak(QStringLiteral("三")));
        // The first two texts are absent: a refused request is not kept back and spoken once the
        // reader appears.
        QCOMPARE(script.spokenTexts, QStringList { QStringLiteral("三") });
        script.nvdaSpeakResult = 5;
        QVERIFY(!service.speak(QStringLiteral("四")));
        QCOMPARE(logs.all().last(), QStringLiteral("NVDA读屏播报失败，错误码：5"));
        QCOMPARE(logs.starting(QStringLiteral("NVDA读屏初始化完成")).size(), 1);
    }

    // Here the running check is a required entry. Without it the engine could not ask before each
    // request, so initialisation fails even though the speak entry is present.
    void nvdaNeedsBothEntries()
    {
        SpeechLogCapture logs;
        auto& script = FakeSpeechEngineScript::current();
        script.loadableFileNames << QStringLiteral("nvdaControllerClient_x64.dll");
        script.missingSymbols << "nvdaController_testIfRunning";
        NvdaEngine engine(fakeLibrary());
        QVERIFY(!WindowsNvdaSpeechService(&engine).speak(QStringLiteral("一")));
        QCOMPARE(engineLines(logs), QStringList { QStringLiteral("NVDA读屏初始化失败，DLL 缺少必要接口") });
    }

    void zdsrSpeaks()
    {
        SpeechLogCapture logs;
        auto& script = FakeSpeechEngineScript::current();
        script.loadableFileNames << QStringLiteral("ZDSRAPI_x64.dll");
        ZdsrEngine engine(fakeLibrary());
        WindowsZdsrSpeechService service(&engine);
        QVERIFY(service.speak(QStringLiteral("支付宝收款 3 元")));
        QCOMPARE(script.calls,
            (QStringList { QStringLiteral("InitTTS(1,Cashier,0)"), QStringLiteral("Speak(支付宝收款 3 元,0)") }));
        script.zdsrSpeakResult = 9;
        QVERIFY(!service.speak(QStringLiteral("失败")));
        QCOMPARE(logs.all().last(), QStringLiteral("争渡语音播报失败，错误码：9"));
    }

    // The library loads with its entries in place, but InitTTS answers 3. The refusal is logged
    // without that code, unlike a failed Speak.
    void zdsrInitialisationRefused()
    {
        SpeechLogCapture logs;
        auto& script = FakeSpeechEngineScript::current();
        script.loadableFileNames << QStringLiteral("ZDSRAPI_x64.dll");
        script.zdsrInitResult = 3;
        ZdsrEngine engine(fakeLibrary());
        QVERIFY(!WindowsZdsrSpeechService(&engine).speak(QStringLiteral("一")));
        QCOMPARE(engineLines(logs), QStringList { QStringLiteral("争渡语音初始化失败") });
    }

    // The screen reader's own install folder is searched after the usual places.
    void zdsrFoundInProgramFiles()
    {
        SpeechLogCapture logs;
        QTemporaryDir programFiles;
        const QString path = programFiles.filePath(QStringLiteral("zdsr/zdsr/ZDSRAPI_x64.dll"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QByteArray saved = qgetenv("ProgramFiles");
        qputenv("ProgramFiles", QFile::encodeName(programFiles.path()));
        auto& script = FakeSpeechEngineScript::current();
        script.loadableFileNames << path;
        ZdsrEngine engine(fakeLibrary());
        const bool spoken = WindowsZdsrSpeechService(&engine).speak(QStringLiteral("一"));
        // Put back before the first check on the result, because a failing QVERIFY returns from
        // the function at once and would leave the changed variable to later tests.
        qputenv("ProgramFiles", saved);
        QVERIFY(spoken);
        // The bare name is not scripted as loadable, so its attempt fails and the search moves on
        // to the install folder.
        QCOMPARE(script.loadAttempts, (QStringList { QStringLiteral("ZDSRAPI_x64.dll"), path }));
        QCOMPARE(logs.starting(QStringLiteral("争渡 speech library loaded:")),
            QStringList { QStringLiteral("争渡 speech library loaded: ") + path });
    }
};

QTEST_GUILESS_MAIN(tst_ScreenReaderEngines)
#include "tst_ScreenReaderEngines.moc"
