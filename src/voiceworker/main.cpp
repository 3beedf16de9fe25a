#include "SherpaOnnxFileNames.h"
#include "VoiceWorker.h"
#include "VoiceWorkerSettings.h"
#include "WorkerArguments.h"
#include "platform/PlatformFactory.h"
#include "platform/ProcessWatch.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

int fail(const char* text, int code)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
    return code;
}

int runWorker(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(SherpaOnnxFileNames::workerProgram);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption modeOption(
        QStringLiteral("mode"), QStringLiteral("Worker mode: continuous or manual."), QStringLiteral("mode"));
    const QCommandLineOption settingsOption(
        QStringLiteral("settings"), QStringLiteral("Base64Url JSON voice settings."), QStringLiteral("json"));
    const QCommandLineOption parentOption(
        QStringLiteral("parent-pid"), QStringLiteral("Parent cashier process identifier."), QStringLiteral("pid"));
    parser.addOption(modeOption);
    parser.addOption(settingsOption);
    parser.addOption(parentOption);
    // process() prints help (exit 0) or the parser's error (exit 1) by itself.
    parser.process(app);

    QTimer parentWatchTimer;
    std::unique_ptr<ProcessWatch> parent;
    if (parser.isSet(parentOption)) {
        const qint64 pid = parseParentPidArgument(parser.value(parentOption));
        if (pid == 0)
            return fail("Invalid parent process identifier.\n", 3);
        parent = PlatformFactory::createProcessWatch();
        if (!parent->open(pid))
            return fail("Parent process is no longer available.\n", 3);
        parentWatchTimer.setInterval(1000);
        QObject::connect(&parentWatchTimer, &QTimer::timeout, &app, [&parent] {
            if (parent->hasEnded())
                QCoreApplication::quit();
        });
        parentWatchTimer.start();
    }

    const bool continuousMode = isContinuousModeArgument(parser.value(modeOption));
    VoiceWorkerSettings settings = readWorkerSettings(decodeWorkerSettingsArgument(parser.value(settingsOption)));

    VoiceWorker worker(continuousMode, std::move(settings));
    if (!worker.startWorker()) {
        // The worker has written its one "fatal" line.
        if (parent)
            parent->close();
        return 2;
    }
    const int result = QCoreApplication::exec();
    if (parent)
        parent->close();
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    const int code = runWorker(argc, argv);
    // Qt 6.4's PulseAudio backend frees its context from a static destructor while its own
    // thread may still be answering a source event, which aborts an otherwise clean exit.
    // Everything of ours is closed by now, so the static teardown is skipped.
    std::fflush(nullptr);
    std::_Exit(code);
}
