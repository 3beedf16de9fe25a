#pragma once

#include "FakeClock.h"
#include "platform/LinuxDataFiles.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <functional>

// Real data files on the fake clock, with two scripted turns on a whole write, on the thread that
// writes: a step just before it (a link planted between a store's read and its write), and a hold
// that keeps it waiting, as a slow disk does when the new file is synced, until the test lets it go
// or the hold's bound has passed (a writer that holds the test's own thread then ends all the same).
class FakeDataFiles final : public DataFiles {
public:
    FakeDataFiles() = default;
    ~FakeDataFiles() override { releaseWrites(); }

    DataFilePlace place(const QString& path) const override { return m_files.place(path); }
    QString damagedCopyPath(const QString& path) const override { return m_files.damagedCopyPath(path); }
    QString setAside(const QString& path) override { return m_files.setAside(path); }
    DataFileWrite writeWhole(
        const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions) override
    {
        writesStarted.fetch_add(1);
        if (beforeWrite)
            beforeWrite(path);
        {
            QMutexLocker locker(&m_lock);
            const QDeadlineTimer bound(holdBoundMs);
            while (m_held && !bound.hasExpired())
                m_released.wait(&m_lock, bound);
        }
        const DataFileWrite written = m_files.writeWhole(path, bytes, permissions);
        writesDone.fetch_add(1);
        return written;
    }

    void holdWrites()
    {
        QMutexLocker locker(&m_lock);
        m_held = true;
    }
    void releaseWrites()
    {
        QMutexLocker locker(&m_lock);
        m_held = false;
        m_released.wakeAll();
    }

    FakeClock clock;
    int holdBoundMs = 10000;
    std::function<void(const QString& path)> beforeWrite;
    std::atomic<int> writesStarted { 0 };
    std::atomic<int> writesDone { 0 };

private:
    LinuxDataFiles m_files { clock };
    QMutex m_lock;
    QWaitCondition m_released;
    bool m_held = false;
};
