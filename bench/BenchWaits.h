#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include <functional>

namespace bench {

// Runs the event loop until done() holds; false when timeoutMs pass first.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs, int sliceMs = 1)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
    }
    return true;
}

// The same, asleep in the event loop between checks as a program waiting for another thread
// is, so the wait itself costs this thread no CPU; false when timeoutMs pass first.
inline bool waitAsleepUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QTimer tick; // wakes the loop now and then, so the timeout is kept
    tick.start(20);
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Peak resident memory of a process so far (this one by default), in MB, from /proc.
inline double peakMegabytes(const QString& pid = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

} // namespace bench
