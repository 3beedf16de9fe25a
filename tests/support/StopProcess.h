#pragma once

#include <QProcess>

// Ends a program a test started: politely first, by force if it does not go.
inline void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

// Ends a started program on every way out of a test.
struct ProgramGuard {
    QProcess& process;
    ~ProgramGuard() { stopProcess(process); }
};
