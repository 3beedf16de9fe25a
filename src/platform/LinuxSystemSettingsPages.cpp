/*
 * Looks pavucontrol up on every call, so installing it takes effect without a restart, and starts
 * it detached so that it can outlive the station. The result tells only whether it launched.
 */
#include "LinuxSystemSettingsPages.h"

#include "PlatformLogging.h"

#include <QProcess>
#include <QStandardPaths>

bool LinuxSystemSettingsPages::openMicrophoneSettings()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
    if (program.isEmpty()) {
        qCInfo(lcPlatform) << "microphone settings unavailable: pavucontrol not installed";
        return false;
    }
    // Tab 4 is the input devices.
    const bool started = QProcess::startDetached(program, { QStringLiteral("--tab=4") });
    qCInfo(lcPlatform) << "microphone settings opened started=" << started;
    return started;
}
