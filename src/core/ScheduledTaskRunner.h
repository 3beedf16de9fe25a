#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <memory>

class Clock;
class SystemShutdown;

// Restarts or shuts the computer down every day at the time the settings name.
// Reads "scheduledTaskEnabled", "scheduledTaskType" and "scheduledTaskTime"
// from the settings controller on every arming, never a cached copy.
class ScheduledTaskRunner : public QObject {
public:
    // The settings object is not owned. Null clock and shutdown layer mean the
    // system's; given ones are not owned.
    explicit ScheduledTaskRunner(
        QObject* settings, QObject* parent = nullptr, SystemShutdown* shutdown = nullptr, const Clock* clock = nullptr);
    ~ScheduledTaskRunner() override;

    // Stops any armed timer and arms it anew from the current settings.
    void armScheduledTask();
    // Starts the command, logs and re-arms for the next day.
    void runScheduledTask();

    bool isArmed() const { return m_timer.isActive(); }
    bool restart() const { return m_restart; }
    QDateTime deadline() const { return m_deadline; }
    // The delay the timer was last started with.
    int armedDelayMs() const { return m_timer.interval(); }

private:
    QObject* m_settings = nullptr;
    std::unique_ptr<SystemShutdown> m_ownShutdown;
    SystemShutdown* m_shutdown = nullptr;
    const Clock* m_clock = nullptr;
    QTimer m_timer;
    bool m_restart = false;
    QDateTime m_deadline;
    // The deadline last run; a timer that fires a little early must not run it twice.
    QDateTime m_lastRunDeadline;
};
