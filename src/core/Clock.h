#pragma once

#include <QDateTime>

// Where timed logic reads "now", so tests can set the time instead of waiting for it.
class Clock {
public:
    virtual ~Clock() = default;
    // The current local date and time.
    virtual QDateTime now() const = 0;
    // The same moment as milliseconds since the epoch.
    virtual qint64 nowMSecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
};

// The computer's clock.
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    // Without the local time's zone lookup, which a path run for every payment notice would pay.
    qint64 nowMSecsSinceEpoch() const override { return QDateTime::currentMSecsSinceEpoch(); }

    // One shared instance for objects that are not given a clock.
    static const Clock& instance()
    {
        static const SystemClock clock;
        return clock;
    }
};
