/*
 * Finds systemctl on the PATH and launches it detached with a single verb. False means it was
 * missing or did not start; true says nothing about whether the system then obeyed.
 */
#include "LinuxSystemShutdown.h"

#include "PlatformLogging.h"

#include <QProcess>
#include <QStandardPaths>

bool LinuxSystemShutdown::start(Action action)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (program.isEmpty()) {
        qCWarning(lcPlatform) << "shutdown command missing program=systemctl";
        return false;
    }
    // A fixed argument list, never a shell line.
    const QStringList arguments { action == Action::Restart ? QStringLiteral("reboot") : QStringLiteral("poweroff") };
    return QProcess::startDetached(program, arguments, QString());
}
