#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <functional>
#include <optional>

class Clock;

// The backend's time as the station reckons it: the Date of the backend's own answers (its envelope
// read, never a proxy's or portal's page), held against a monotonic clock that counts the machine's
// sleep. Until answers have told it, the station's clock stands in. One answer does not move it far:
// a far time is taken only when the answers after it agree. Notify ids and order times are compared
// with it and never set it; each decision made with it takes the side that costs no payment.
class BackendClock {
public:
    // How far a notify id may run ahead of the backend's time (and of the station's) before it is
    // taken for no time the backend could have given yet: while the station's clock stands in, a day
    // (the two may disagree); once the backend's answers have told its time, a few minutes of node drift.
    static constexpr qint64 StationLeadLimitMs = 24 * 60 * 60 * 1000;
    static constexpr qint64 KnownLeadLimitMs = 5 * 60 * 1000;
    // How far the station's clock may run ahead of the backend's while it stands in.
    static constexpr qint64 StationToleranceMs = 5000;
    // A newer answer whose Date is behind the time reckoned from an older one by no more than this
    // is the Date's own truncation to the second plus the way back; further behind, the backend's
    // clock was set back and the newer answer wins.
    static constexpr qint64 DateJitterMs = 2000;
    // An answer this near the time reckoned so far (or the station's, before any) is taken at once;
    // one further off only once the answers after it agree. Smaller than ClearlyBeforeMs, so that
    // what one answer can move is within the margin of every decision.
    static constexpr qint64 NearMs = 10 * 1000;
    // The answers in a row, within DateJitterMs of each other, that move the time far.
    static constexpr int AgreeingAnswers = 3;
    // A Date before this (2024-01-01) is a clock that was never set, no time the backend gives.
    static constexpr qint64 EarliestDateMs = 1704067200000LL;
    // An order is left out of an attempt's offers only when it was made this long before the
    // attempt began: order times are written to the second by nodes whose clocks drift by seconds.
    static constexpr qint64 ClearlyBeforeMs = 30 * 1000;

    // station: the computer's clock when null. monotonicMs: milliseconds that never go back and
    // count the machine's sleep (the platform's such clock when empty).
    explicit BackendClock(const Clock* station = nullptr, std::function<qint64()> monotonicMs = {});

    // A moment noted now, whose backend time is read later: an answer that comes meanwhile still
    // tells it.
    struct Mark {
        qint64 monotonicMs = 0;
        qint64 stationMs = 0;
    };
    Mark mark() const;

    // The Date header of the backend's own answer, which arrived at the mark (now when none); false
    // when it holds no date.
    bool noteDateHeader(QByteArrayView value, std::optional<Mark> arrived = std::nullopt);
    // The backend's time in epoch milliseconds as its answer that arrived at the mark told it.
    void noteBackendTime(qint64 epochMs, std::optional<Mark> arrived = std::nullopt);

    // True once answers have told the backend's time.
    bool isKnown() const { return m_known; }
    // The backend's time now, in epoch milliseconds: the answers' once known, else the station's.
    qint64 nowMs() const;
    // The earliest time the backend can have reached now: the reckoned time, or a far time answers
    // have told and not yet agreed on, whichever is earlier; before any, the station's less the
    // tolerance for a station clock running ahead.
    qint64 earliestNowMs() const;
    // The backend's time at the mark: from the answers' time once known, else the station's clock then.
    qint64 msAt(const Mark& mark) const;
    // Milliseconds since the mark, the machine's sleep included.
    qint64 elapsedSince(const Mark& mark) const { return monotonicMs() - mark.monotonicMs; }
    // The backend time a subscription asks from when the session that began at the mark has
    // received no notice yet: the backend's time then, but never before the station's time then less
    // its tolerance, so that answers running slow (a proxy's Date) cannot bring old payments back.
    qint64 sessionFromMs(const Mark& sessionStart) const;
    // A notify id (the backend's time in epoch milliseconds) further ahead of both the backend's
    // time and the station's than the lead limit.
    bool isFarAhead(qint64 backendMs) const;
    // A notify id further behind both the backend's and the station's time at the mark than the
    // station's lead limit: no notice of a session that began then.
    bool isFarBehind(qint64 backendMs, const Mark& since) const;
    // An order made or paid at these backend times (0: not stated) was made clearly before an
    // attempt whose earliest backend start is attemptStartMs; attemptMark, when this run took it,
    // also lets the order's own pay time tell, whatever any clock says.
    bool isMadeClearlyBefore(
        qint64 createdAtMs, qint64 paidAtMs, qint64 attemptStartMs, std::optional<Mark> attemptMark) const;

    // "Sun, 06 Nov 1994 08:49:37 GMT" in epoch milliseconds.
    static std::optional<qint64> parseHttpDate(QByteArrayView value);

private:
    // A backend time as one answer told it, at the monotonic reading when it came.
    struct Anchor {
        qint64 backendMs = 0;
        qint64 monotonicMs = 0;
        qint64 at(qint64 monotonicMs) const;
    };

    qint64 monotonicMs() const { return m_monotonic(); }
    void take(const Anchor& anchor);

    const Clock* m_station = nullptr;
    std::function<qint64()> m_monotonic;
    bool m_known = false;
    Anchor m_anchor;
    // A far time told by the last answers, with how many in a row agree on it.
    std::optional<Anchor> m_candidate;
    int m_candidateAnswers = 0;
    bool m_farLogged = false; // a far or unset Date said once until a time is taken
};
