// The manual voice command from the key to a listening worker: F5 on the cashier page plays the
// wake-up cue, waits the page's start delay, asks the real command controller to listen once, and
// the figure ends when the worker program's ready line reaches the engine. The floor is a voice
// engine of its own starting the same worker straight to its ready line. Station and floor take
// turns, so that whatever load the machine has falls on both.
#include "BenchTable.h"
#include "BenchWaits.h"
#include "ShellPageBench.h"
#include "VoiceWorkerRig.h"
#include "voice/AiVoiceCommandController.h"
#include "voice/SherpaOnnxVoiceEngine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

using namespace Qt::StringLiterals;

namespace {

constexpr double goalMarginMs = 100.0;

void waitFor(const std::function<bool()>& done, const char* what)
{
    if (!bench::waitUntil(done, 15000, 5))
        qFatal("timed out waiting for %s", what);
}

} // namespace

int main(int argc, char** argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(u"Basic"_s);
    QApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    QLoggingCategory::setFilterRules(u"cashier.*.info=false\nqml.info=false"_s);

    // The microphone and the worker's resources, before Qt Multimedia first looks for devices.
    VoiceWorkerRig rig(QStringLiteral(FAKE_SHERPA_LIBRARY), VOICE_WORKER_PROGRAM);

    ShellFixture::Options fixtureOptions;
    fixtureOptions.voice = true;
    bench::ShellPageBench shell(fixtureOptions);
    QObject* settings = shell.published("settingsController");
    auto* commands = qobject_cast<AiVoiceCommandController*>(shell.published("aiVoiceCommandController"));
    settings->setProperty("aiVoiceRecognitionChannel", u"sherpa"_s);
    settings->setProperty("aiVoicePaymentEnabled", false);
    QObject* page = shell.showPage();
    auto* window = qobject_cast<QQuickItem*>(page)->window();

    // The station: F5 to the ready line of the worker its engine runs.
    commands->reloadVoiceSettings();
    commands->refreshAvailability();
    if (!commands->available())
        qFatal("voice commands unavailable: %s", qPrintable(commands->statusMessage()));
    double stationReadyAt = 0;
    bool engineWatched = false;
    const auto watchEngine = [&] {
        if (engineWatched || !commands->voiceEngine())
            return;
        engineWatched = true;
        QObject::connect(commands->voiceEngine(), &SherpaOnnxVoiceEngine::statusMessageChanged,
            [&stationReadyAt](const QString& text) {
                if (stationReadyAt == 0 && VoiceWorkerRig::isReadyLine(text))
                    stationReadyAt = bench::nowSeconds();
            });
    };
    const auto listening = [page] { return page->property("manualVoiceCommandListeningOrPending").toBool(); };
    const auto pressF5 = [window] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        QCoreApplication::sendEvent(window, &release);
    };

    // The floor: the same worker started by an engine of its own.
    SherpaOnnxVoiceEngine floor;
    floor.setApplicationDir(rig.applicationDir.path());
    double floorReadyAt = 0;
    QObject::connect(&floor, &SherpaOnnxVoiceEngine::statusMessageChanged, [&floorReadyAt](const QString& text) {
        if (floorReadyAt == 0 && VoiceWorkerRig::isReadyLine(text))
            floorReadyAt = bench::nowSeconds();
    });
    VoiceWorkerSettings floorSettings = commands->buildWorkerSettings();

    const auto [ours, peer] = bench::measureInTurns(
        { u"F5 to the worker's ready line"_s, u"ms"_s, {}, false },
        [&] {
            stationReadyAt = 0;
            const double start = bench::nowSeconds();
            pressF5();
            if (!listening())
                qFatal("F5 started no command");
            waitFor(
                [&] {
                    watchEngine();
                    return stationReadyAt > 0;
                },
                "the station's worker");
            const double ms = (stationReadyAt - start) * 1000.0;
            pressF5();
            waitFor([&] { return !listening() && !commands->running(); }, "the command's end");
            return ms;
        },
        { u"engine starting the worker to ready"_s, u"ms"_s, {}, false },
        [&] {
            floorReadyAt = 0;
            const double start = bench::nowSeconds();
            if (!floor.start(floorSettings))
                qFatal("the floor's worker did not start");
            waitFor([&] { return floorReadyAt > 0; }, "the floor's worker");
            const double ms = (floorReadyAt - start) * 1000.0;
            floor.stop();
            return ms;
        },
        options.repetitions);
    const double startDelayMs = 260.0;
    bench::printTable(u"bench_manual_command: F5 to a listening worker (real worker, fake speech library)"_s, ours,
        peer,
        u"<= the floor + the %1 ms start delay after the cue + %2 ms (ours %3 ms, goal %4 ms)"_s.arg(startDelayMs)
            .arg(goalMarginMs)
            .arg(ours.median(), 0, 'f', 1)
            .arg(peer.median() + startDelayMs + goalMarginMs, 0, 'f', 1));
    shell.closePage();
    return 0;
}
