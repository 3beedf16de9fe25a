#include "QmlContextFakes.h"
#include "QuickTestLog.h"
#include "ShellFixture.h"
#include "TestFolders.h"
#include "VoiceWorkerRig.h"
#include "core/QtTranslations.h"
#include "voice/PinyinTokenTable.h"
#include "voice/WakeWordKeywords.h"

#include <QApplication>
#include <QDir>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

namespace {
// The spotter's token list: every token of the preset wake words and of the words the tests choose.
QByteArray wakeWordTokens()
{
    QStringList tokens;
    const QStringList words = WakeWordKeywords::presetWakeWords() + QStringList { QStringLiteral("老板收钱店长验券") };
    for (const QString& word : words) {
        for (const QChar c : word) {
            for (const QString& token : PinyinTokenTable::lookup(c).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (!tokens.contains(token))
                    tokens.append(token);
            }
        }
    }
    QByteArray text = "<blk> 0\n";
    for (qsizetype i = 0; i < tokens.size(); ++i)
        text += QStringLiteral("%1 %2\n").arg(tokens.at(i)).arg(i + 1).toUtf8();
    return text;
}

TestFolders* folders = nullptr;
int engineCount = 0;
// "-fixture orders": the order tab's folder, with the real order and group-buy controllers
// and the stand-ins of tests/qml/orders/support.
bool orderFixture = false;
// "-fixture zel": the group-buy controller on the demo store platform.
bool storeFixture = false;
// "-fixture aftersale": the store platform's fixture with the order tab's stand-ins.
bool afterSaleFixture = false;
// "-fixture desktop": the group-buy controller and the desktop's placement, pointer and focus (X only).
bool desktopFixture = false;
// "-fixture reminders": the order tab's controllers and the reminder controller on the fake reminder service.
bool reminderFixture = false;
// "-fixture voice": the voice payment controllers, the real worker over the fake speech library,
// and a private PulseAudio daemon as the microphone "TestMicrophone".
bool voiceFixture = false;
// "-fixture workday": the reminders' and the voice fixtures together, as a station runs all day.

// Takes the runner's own option out of the arguments before Qt Quick Test reads them.
void takeFixtureOption(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-fixture") == 0 && i + 1 < argc) {
            ++i;
            orderFixture = qstrcmp(argv[i], "orders") == 0;
            afterSaleFixture = qstrcmp(argv[i], "aftersale") == 0;
            storeFixture = afterSaleFixture || qstrcmp(argv[i], "zel") == 0;
            desktopFixture = qstrcmp(argv[i], "desktop") == 0;
            const bool workday = qstrcmp(argv[i], "workday") == 0;
            reminderFixture = workday || qstrcmp(argv[i], "reminders") == 0;
            voiceFixture = workday || qstrcmp(argv[i], "voice") == 0;
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
}
} // namespace

// Every test file gets a fresh engine with its own backend, settings files and
// controllers. Controllers of areas that are not built yet are QML stand-ins
// from support/PendingControllers.qml, published under the same names.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        keepOtherThreadsOffTheQuickTestLog(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        const QString config = folders->configHome() + QStringLiteral("/engine-%1").arg(++engineCount);
        QDir().mkpath(config);
        ShellFixture::Options options;
        options.orderControllers = orderFixture;
        options.storePlatform = storeFixture;
        options.desktop = desktopFixture;
        options.reminders = reminderFixture;
        options.voice = voiceFixture;
        auto* fixture = new ShellFixture(*engine, config, options);
        if (!fixture->isReady())
            qFatal("The fake merchant backend did not start");

        publishQmlContextFakes(engine, QStringLiteral(CASHIER_QML_CASHIER_SUPPORT_DIR "/PendingControllers.qml"));
        if (orderFixture || afterSaleFixture || reminderFixture)
            publishQmlContextFakes(engine, QStringLiteral(CASHIER_QML_ORDERS_SUPPORT_DIR "/OrderStandIns.qml"));
    }
};

int main(int argc, char** argv)
{
    takeFixtureOption(argc, argv);
    QApplication app(argc, argv);
    installQtChineseTranslations(app);
    TestFolders testFolders;
    // Exports go to a download folder of the test's own, never the user's.
    if (!testFolders.makeDownloadFolder())
        qFatal("The test download folder could not be made");
    // Settings backups look in the home and documents folders: those are the test's own too.
    if (!testFolders.makeHome())
        qFatal("The test home folder could not be made");
    folders = &testFolders;
    // The controllers' own QSettings (the monthly receipt reminder's daily mark) need an
    // organisation; they live in the test's configuration folder.
    QCoreApplication::setOrganizationName(QStringLiteral("Norvaly"));
    // Set up before anything asks Qt Multimedia for devices: it reaches its sound server once.
    std::unique_ptr<VoiceWorkerRig> voiceRig;
    if (voiceFixture) {
        voiceRig = std::make_unique<VoiceWorkerRig>(QStringLiteral(FAKE_SHERPA_LIBRARY), VOICE_WORKER_PROGRAM);
        if (!voiceRig->root.writeFile(QStringLiteral("kws/tokens.txt"), wakeWordTokens()))
            qFatal("The speech resource folder could not be made");
        for (const char* name : { "NORVALY_SHERPA_ONNX_LIBRARY", "NORVALY_SHERPA_ONNX_CONFIG",
                 "NORVALY_SHERPA_ONNX_KWS_DIR", "NORVALY_SHERPA_ONNX_ASR_DIR", "NORVALY_ASR_GATEWAY_URL",
                 "ZRVT_ASR_GATEWAY_URL", "NORVALY_ASR_GATEWAY_TOKEN", "ZRVT_ASR_GATEWAY_TOKEN" })
            qunsetenv(name);
    }
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "cashier_page_qml", nullptr, &setup);
}
#include "main.moc"
