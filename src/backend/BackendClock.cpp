#include "BackendClock.h"

#include "BackendLogging.h"
#include "core/Clock.h"
#include "platform/SleepCountingClock.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

// a - b, held at the ends of the range: ids come from outside and may be anything.
qint64 saturatedDifference(qint64 a, qint64 b)
{
    qint64 result = 0;
    if (qSubOverflow(a, b, &result))
        return b < 0 ? int64Max : int64Min;
    return result;
}

qint64 saturatedSum(qint64 a, qint64 b)
{
    qint64 result = 0;
    if (qAddOverflow(a, b, &result))
        return b > 0 ? int64Max : int64Min;
    return result;
}

} // namespace

BackendClock::BackendClock(const Clock* station, std::function<qint64()> monotonicMs)
    : m_station(station ? station : &SystemClock::instance())
    , m_monotonic(monotonicMs ? std::move(monotonicMs) : std::function<qint64()>(&sleepCountingMonotonicMs))
{
}

qint64 BackendClock::Anchor::at(qint64 monotonic) const
{
    return saturatedSum(backendMs, saturatedDifference(monotonic, monotonicMs));
}

BackendClock::Mark BackendClock::mark() const
{
    return { monotonicMs(), m_station->nowMSecsSinceEpoch() };
}

bool BackendClock::noteDateHeader(QByteArrayView value, std::optional<Mark> arrived)
{
    const std::optional<qint64> time = parseHttpDate(value);
    if (!time)
        return false;
    noteBackendTime(*time, arrived);
    return true;
}

void BackendClock::noteBackendTime(qint64 epochMs, std::optional<Mark> arrived)
{
    const Mark at = arrived.value_or(mark());
    if (epochMs < EarliestDateMs) {
        if (!m_farLogged)
            qCWarning(lcBackend).noquote()
                << "Backend clock answer before any time the backend gives ignored: dateMs=" << epochMs;
        m_farLogged = true;
        return;
    }
    const Anchor told { epochMs, at.monotonicMs };
    const qint64 reference = m_known ? m_anchor.at(at.monotonicMs) : at.stationMs;
    const qint64 shift = saturatedDifference(epochMs, reference);
    if (shift >= -NearMs && shift <= NearMs) {
        m_candidate.reset();
        m_candidateAnswers = 0;
        // A newer Date a little behind is only truncated to its second: the time reckoned so far stays.
        if (m_known && shift <= 0 && shift >= -DateJitterMs)
            return;
        if (!m_known)
            qCInfo(lcBackend).noquote() << "Backend clock set from an answer: stationAheadMs=" << -shift;
        else if (shift > DateJitterMs || shift < -DateJitterMs)
            qCInfo(lcBackend).noquote() << "Backend clock moved by an answer: shiftMs=" << shift;
        take(told);
        return;
    }
    // Far from what is known: a proxy's clock, a node running fast, or the backend's clock set anew.
    // Only the answers after it can tell which.
    if (m_candidate) {
        const qint64 offset = saturatedDifference(epochMs, m_candidate->at(at.monotonicMs));
        if (offset >= -DateJitterMs && offset <= DateJitterMs) {
            if (offset > 0)
                m_candidate = told;
            if (++m_candidateAnswers >= AgreeingAnswers) {
                qCInfo(lcBackend).noquote()
                    << "Backend clock moved by agreeing answers: shiftMs=" << shift << "answers=" << m_candidateAnswers;
                take(*m_candidate);
            }
            return;
        }
    }
    if (!m_farLogged)
        qCWarning(lcBackend).noquote() << "Backend clock answer far from the reckoned time held until answers agree:"
                                       << "shiftMs=" << shift << "known=" << m_known;
    m_farLogged = true;
    m_candidate = told;
    m_candidateAnswers = 1;
}

void BackendClock::take(const Anchor& anchor)
{
    m_known = true;
    m_anchor = anchor;
    m_candidate.reset();
    m_candidateAnswers = 0;
    m_farLogged = false;
}

qint64 BackendClock::msAt(const Mark& mark) const
{
    return m_known ? m_anchor.at(mark.monotonicMs) : mark.stationMs;
}

qint64 BackendClock::nowMs() const
{
    return msAt(mark());
}

qint64 BackendClock::earliestNowMs() const
{
    const Mark now = mark();
    qint64 earliest = m_known ? m_anchor.at(now.monotonicMs) : saturatedDifference(now.stationMs, StationToleranceMs);
    // Answers not yet agreed on may be the right ones (a station clock running ahead, the backend's
    // set back): until they are settled, the earlier of the two decides.
    if (m_candidate)
        earliest = std::min(earliest, m_candidate->at(now.monotonicMs));
    return earliest;
}

qint64 BackendClock::sessionFromMs(const Mark& sessionStart) const
{
    return std::max(msAt(sessionStart), saturatedDifference(sessionStart.stationMs, StationToleranceMs));
}

bool BackendClock::isFarAhead(qint64 backendMs) const
{
    const Mark now = mark();
    const qint64 latest = std::max(msAt(now), now.stationMs);
    return saturatedDifference(backendMs, latest) > (m_known ? KnownLeadLimitMs : StationLeadLimitMs);
}

bool BackendClock::isFarBehind(qint64 backendMs, const Mark& since) const
{
    const qint64 earliest = std::min(msAt(since), since.stationMs);
    return saturatedDifference(earliest, backendMs) > StationLeadLimitMs;
}

bool BackendClock::isMadeClearlyBefore(
    qint64 createdAtMs, qint64 paidAtMs, qint64 attemptStartMs, std::optional<Mark> attemptMark) const
{
    // Made (or paid, which says the same) clearly before the earliest the attempt can have begun.
    for (const qint64 orderTime : { createdAtMs, paidAtMs }) {
        if (orderTime > 0 && saturatedSum(orderTime, ClearlyBeforeMs) < attemptStartMs)
            return true;
    }
    // The attempt's own order is made after it began and paid before now, so it was paid no longer
    // after it was made than the attempt has lasted. Both are the backend's own stamps: no clock's
    // error enters.
    if (attemptMark && createdAtMs > 0 && paidAtMs > 0) {
        const qint64 lasted = std::max<qint64>(0, elapsedSince(*attemptMark));
        return saturatedDifference(paidAtMs, createdAtMs) > saturatedSum(lasted, ClearlyBeforeMs);
    }
    return false;
}

std::optional<qint64> BackendClock::parseHttpDate(QByteArrayView value)
{
    // The one form servers send (RFC 9110's IMF-fixdate); the obsolete forms are not read.
    const QString text = QString::fromLatin1(value.trimmed());
    const QDateTime parsed = QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!parsed.isValid())
        return std::nullopt;
    return QDateTime(parsed.date(), parsed.time(), Qt::UTC).toMSecsSinceEpoch();
}
