#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <functional>
#include <optional>

class Clock;

// The backend's time as the station reckons it: the Date of the backend's own answers (login,
// token refresh, every API call), held against the monotonic clock. Until an answer has come, the
// station's clock stands in. Notify ids and order times are compared with it and never set it.
class BackendClock {
public:
    // How far a notify id may run ahead of the backend's time before it is taken for no time the
    // backend could have given yet: while the station's clock stands in, a day (the two may
    // disagree); once the backend's answers have told its time, a few minutes of node drift.
    static constexpr qint64 StationLeadLimitMs = 24 * 60 * 60 * 1000;
    static constexpr qint64 KnownLeadLimitMs = 5 * 60 * 1000;
    // How far the station's clock may run ahead of the backend's while it stands in.
    static constexpr qint64 StationToleranceMs = 5000;
    // A newer answer whose Date is behind the time reckoned from an older one by no more than this
    // is the Date's own truncation to the second plus the way back; further behind, the backend's
    // clock was set back and the newer answer wins.
    static constexpr qint64 DateJitterMs = 2000;

    // station: the computer's clock when null. monotonicMs: milliseconds that never go back (the
    // system's monotonic clock when empty).
    explicit BackendClock(const Clock* station = nullptr, std::function<qint64()> monotonicMs = {});

    // A Date header as an answer carried it, taken as the backend's time now; false when it is none.
    bool noteDateHeader(QByteArrayView value);
    // The backend's time in epoch milliseconds as an answer that arrived now told it.
    void noteBackendTime(qint64 epochMs);

    // True once an answer has told the backend's time.
    bool isKnown() const { return m_known; }
    // The backend's time now, in epoch milliseconds.
    qint64 nowMs() const;
    // The earliest time the backend can have reached now: its own time once known, else the
    // station's less the tolerance for a station clock running ahead.
    qint64 earliestNowMs() const;
    // A moment noted now, whose backend time is read later: an answer that comes meanwhile still
    // tells it.
    struct Mark {
        qint64 monotonicMs = 0;
        qint64 stationMs = 0;
    };
    Mark mark() const;
    // The backend's time at the mark: from the answers' time once known, else the station's clock then.
    qint64 msAt(const Mark& mark) const;
    // A notify id (the backend's time in epoch milliseconds) further ahead of nowMs than the lead limit.
    bool isFarAhead(qint64 backendMs) const;

    // "Sun, 06 Nov 1994 08:49:37 GMT" in epoch milliseconds.
    static std::optional<qint64> parseHttpDate(QByteArrayView value);

private:
    qint64 monotonicMs() const { return m_monotonic(); }
    qint64 reckonedAt(qint64 monotonicMs) const;

    const Clock* m_station = nullptr;
    std::function<qint64()> m_monotonic;
    bool m_known = false;
    qint64 m_anchorBackendMs = 0;
    qint64 m_anchorMonotonicMs = 0;
};
