/*
 * Checks where the speech libraries are looked for and what the services do when given no engine
 * of their own. Unlike a test on a scripted library, this one goes through the real loader and
 * expects it to fail. The current folder and the environment feed the search lists, so the first
 * test changes both and puts them back.
 */
#include "SpeechLogCapture.h"
#include "speech/SkyVoiceEngine.h"
#include "speech/SpeechEngineLibraries.h"
#include "speech/WindowsBaoyiSpeechService.h"
#include "speech/WindowsNvdaSpeechService.h"
#include "speech/WindowsSkyVoiceSpeechService.h"
#include "speech/WindowsZdsrSpeechService.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class tst_SpeechEngineLibraries : public QObject {
    Q_OBJECT

private slots:
    // The order is the program's folder, the current folder, then the bare name for the system's
    // own search.
    void candidates()
    {
        QTemporaryDir elsewhere;
        const QString appDir = QCoreApplication::applicationDirPath();
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        QCOMPARE(speechLibraryCandidates(QStringLiteral("SkyVoice.dll")),
            (QStringList { appDir + QStringLiteral("/SkyVoice.dll"), elsewhere.path() + QStringLiteral("/SkyVoice.dll"),
                QStringLiteral("SkyVoice.dll") }));
        // With the current folder equal to the program's, the two paths coincide and are listed
        // once. This also leaves the temporary folder before it is removed.
        QVERIFY(QDir::setCurrent(appDir));
        QCOMPARE(speechLibraryCandidates(QStringLiteral("a.dll")),
            (QStringList { appDir + QStringLiteral("/a.dll"), QStringLiteral("a.dll") }));

        const QByteArray savedX86 = qgetenv("ProgramFiles(x86)");
        const QByteArray saved = qgetenv("ProgramFiles");
        // Both variables name the same folder, so the install path must appear once, after the
        // usual candidates.
        qputenv("ProgramFiles(x86)", "/pf86");
        qputenv("ProgramFiles", "/pf86");
        const QStringList zdsr = zdsrLibraryCandidates(QStringLiteral("ZDSRAPI_x64.dll"));
        // Restored before the comparison, since a failing QCOMPARE returns at once.
        qputenv("ProgramFiles(x86)", savedX86);
        qputenv("ProgramFiles", saved);
        QCOMPARE(zdsr,
            (QStringList { appDir + QStringLiteral("/ZDSRAPI_x64.dll"), QStringLiteral("ZDSRAPI_x64.dll"),
                QStringLiteral("/pf86/zdsr/zdsr/ZDSRAPI_x64.dll") }));
    }

    // On this system the engines' libraries never load: each service refuses, warns
    // once with its engine's text, and leaves the caller to its fallback.
    void processEnginesAreUnavailable()
    {
        SpeechLogCapture logs;
        WindowsBaoyiSpeechService baoyi;
        WindowsNvdaSpeechService nvda;
        WindowsZdsrSpeechService zdsr;
        WindowsSkyVoiceSpeechService skyVoice;
        for (int round = 0; round < 2; ++round) {
            QVERIFY(!baoyi.speak(QStringLiteral("成功收款 1 元")));
            QVERIFY(!nvda.speak(QStringLiteral("成功收款 1 元")));
            QVERIFY(!zdsr.speak(QStringLiteral("成功收款 1 元")));
            QVERIFY(!skyVoice.speak(QStringLiteral("成功收款 1 元")));
        }
        QCOMPARE(skyVoiceVoicesJson(), QStringLiteral("[]"));
        QCOMPARE(skyVoiceVoiceNames(), QStringList());
        QStringList warnings;
        // The loader's own failure lines are set aside. What remains must be four warnings in the
        // order of the first round; the second round and the voice queries add none.
        for (const QString& line : logs.all()) {
            if (!line.contains(QStringLiteral("speech library failed:")))
                warnings << line;
        }
        QCOMPARE(warnings,
            (QStringList { QStringLiteral("保益语音初始化失败，未找到 byctrl 接口 DLL"),
                QStringLiteral("NVDA读屏初始化失败，未找到 nvdaControllerClient 接口 DLL"),
                QStringLiteral("争渡语音初始化失败，未找到 ZDSRAPI 接口 DLL"),
                QStringLiteral("朗声语音初始化失败，未找到 SkyVoice.dll") }));
        // One line despite two requests and two voice queries: the failed load is not tried again.
        QVERIFY(
            logs.starting(QStringLiteral("朗声 speech library failed: SkyVoice.dll Cannot load library")).size() == 1);
    }
};

QTEST_GUILESS_MAIN(tst_SpeechEngineLibraries)
#include "tst_SpeechEngineLibraries.moc"
