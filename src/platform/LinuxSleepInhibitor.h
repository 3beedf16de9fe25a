#pragma once

#include "SleepInhibitor.h"

#include <QProcess>

// Holds a logind inhibitor lock through a systemd-inhibit child. The lock lasts as long as the
// child's command (cat on a pipe from the station) runs, and the child gets SIGTERM when the
// station dies, so no lock outlives the station.
class LinuxSleepInhibitor final : public SleepInhibitor {
    Q_OBJECT
public:
    explicit LinuxSleepInhibitor(QObject* parent = nullptr);
    ~LinuxSleepInhibitor() override;

    void hold(Strength strength) override;
    void release() override;
    bool isHeld() const override { return m_held; }
    // The child's process id while it runs, else 0.
    qint64 processId() const;

private:
    void onReadyRead();
    void onFinished();
    void finishPending(bool success, const QString& reason);

    QProcess* m_process = nullptr;
    bool m_pending = false;
    bool m_held = false;
    QByteArray m_output;
};
