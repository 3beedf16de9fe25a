/*
 * Starts a program detached from this process with its three standard streams on the null device,
 * and reports only whether the start succeeded; the pid is dropped, so the child is not followed
 * further.
 */
#include "LinuxHiddenProcessLauncher.h"

#include "PlatformLogging.h"

#include <QProcess>

bool LinuxHiddenProcessLauncher::startDetached(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    const bool started = process.startDetached(&pid);
    if (!started)
        qCInfo(lcPlatform).noquote() << "hidden process start failed program=" + program;
    return started;
}
