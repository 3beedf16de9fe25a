#pragma once

#include "core/Clock.h"

// A clock that stands still until the test sets or advances it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(const QDateTime& start = QDateTime(QDate(2026, 12, 12), QTime(12, 0)))
        : current(start)
    {
    }

    QDateTime now() const override { return current; }
    void advanceMs(qint64 ms) { current = current.addMSecs(ms); }

    QDateTime current;
};
