#include "BackendClock.h"

#include "BackendLogging.h"
#include "core/Clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>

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

// One origin for every instance, so that a reading of one clock means the same on another.
qint64 systemMonotonicMs()
{
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

} // namespace

BackendClock::BackendClock(const Clock* station, std::function<qint64()> monotonicMs)
    : m_station(station ? station : &SystemClock::instance())
    , m_monotonic(monotonicMs ? std::move(monotonicMs) : std::function<qint64()>(&systemMonotonicMs))
{
}

bool BackendClock::noteDateHeader(QByteArrayView value)
{
    const std::optional<qint64> time = parseHttpDate(value);
    if (!time)
        return false;
    noteBackendTime(*time);
    return true;
}

void BackendClock::noteBackendTime(qint64 epochMs)
{
    const qint64 monotonic = monotonicMs();
    if (m_known) {
        const qint64 shift = saturatedDifference(epochMs, reckonedAt(monotonic));
        // A newer Date a little behind is only truncated to its second: the time reckoned so far stays.
        if (shift <= 0 && shift >= -DateJitterMs)
            return;
        if (shift > DateJitterMs || shift < -DateJitterMs)
            qCInfo(lcBackend).noquote() << "Backend clock moved by an answer: shiftMs=" << shift;
    } else {
        qCInfo(lcBackend).noquote() << "Backend clock set from an answer: stationAheadMs="
                                    << saturatedDifference(m_station->nowMSecsSinceEpoch(), epochMs);
    }
    m_known = true;
    m_anchorBackendMs = epochMs;
    m_anchorMonotonicMs = monotonic;
}

qint64 BackendClock::reckonedAt(qint64 monotonicMs) const
{
    return saturatedSum(m_anchorBackendMs, saturatedDifference(monotonicMs, m_anchorMonotonicMs));
}

BackendClock::Mark BackendClock::mark() const
{
    return { monotonicMs(), m_station->nowMSecsSinceEpoch() };
}

qint64 BackendClock::msAt(const Mark& mark) const
{
    return m_known ? reckonedAt(mark.monotonicMs) : mark.stationMs;
}

qint64 BackendClock::nowMs() const
{
    return m_known ? reckonedAt(monotonicMs()) : m_station->nowMSecsSinceEpoch();
}

qint64 BackendClock::earliestNowMs() const
{
    return m_known ? nowMs() : saturatedDifference(nowMs(), StationToleranceMs);
}

bool BackendClock::isFarAhead(qint64 backendMs) const
{
    return saturatedDifference(backendMs, nowMs()) > (m_known ? KnownLeadLimitMs : StationLeadLimitMs);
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
