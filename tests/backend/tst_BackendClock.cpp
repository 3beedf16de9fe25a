#include "FakeClock.h"
#include "backend/BackendClock.h"

#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// 2026-12-12 12:00:00 UTC, a whole second as a Date states it.
constexpr qint64 backendStart = 1797076800000LL;

} // namespace

// The backend's time as its answers tell it, held against a monotonic clock the test turns.
class tst_BackendClock : public QObject {
    Q_OBJECT

    qint64 m_monotonic = 0;
    FakeClock m_station { QDateTime::fromMSecsSinceEpoch(backendStart - 2 * 86400000LL, Qt::UTC) };

    BackendClock makeClock()
    {
        return BackendClock(&m_station, [this] { return m_monotonic; });
    }

private slots:
    void init() { m_monotonic = 5000; }

    void stationClockStandsInUntilAnAnswer()
    {
        BackendClock clock = makeClock();
        const qint64 station = m_station.nowMSecsSinceEpoch();
        QVERIFY(!clock.isKnown());
        QCOMPARE(clock.nowMs(), station);
        QCOMPARE(clock.earliestNowMs(), station - BackendClock::StationToleranceMs);
        const BackendClock::Mark sessionStart = clock.mark();

        // An answer later tells the backend's time, and with it the time at the mark.
        m_monotonic += 3000;
        QVERIFY(clock.noteDateHeader("Sat, 12 Dec 2026 12:00:00 GMT"));
        QVERIFY(clock.isKnown());
        QCOMPARE(clock.nowMs(), backendStart);
        QCOMPARE(clock.earliestNowMs(), backendStart);
        QCOMPARE(clock.msAt(sessionStart), backendStart - 3000);
        m_monotonic += 1500;
        QCOMPARE(clock.nowMs(), backendStart + 1500);
    }

    // Each later answer: whole seconds, so one a little behind the reckoned time is its truncation.
    void laterAnswers_data()
    {
        QTest::addColumn<qint64>("elapsedMs"); // between the first answer and the next
        QTest::addColumn<qint64>("nextDateMs"); // the next answer's Date, from the first's
        QTest::addColumn<qint64>("nowMs"); // the backend's time reckoned after it, from the first's Date
        QTest::newRow("the same second, read later") << qint64(800) << qint64(0) << qint64(800);
        QTest::newRow("the next second") << qint64(1200) << qint64(1000) << qint64(1200);
        QTest::newRow("a second further than the monotonic clock counted")
            << qint64(1000) << qint64(2000) << qint64(2000);
        QTest::newRow("set back a minute") << qint64(1000) << qint64(-60000) << qint64(-60000);
    }

    void laterAnswers()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(qint64, nextDateMs);
        QFETCH(qint64, nowMs);
        BackendClock clock = makeClock();
        clock.noteBackendTime(backendStart);
        m_monotonic += elapsedMs;
        clock.noteBackendTime(backendStart + nextDateMs);
        QCOMPARE(clock.nowMs(), backendStart + nowMs);
    }

    void farAheadIsJudgedWithoutOverflow_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<qint64>("notifyId");
        QTest::addColumn<bool>("farAhead");
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        for (const bool known : { false, true }) {
            const qint64 now = known ? backendStart : backendStart - 2 * 86400000LL;
            const qint64 limit = known ? BackendClock::KnownLeadLimitMs : BackendClock::StationLeadLimitMs;
            const QByteArray tag = known ? "answered: " : "station: ";
            QTest::newRow(tag + "top of 64 bits") << known << max << true;
            QTest::newRow(tag + "bottom of 64 bits") << known << min << false;
            QTest::newRow(tag + "at the limit") << known << now + limit << false;
            QTest::newRow(tag + "past the limit") << known << now + limit + 1 << true;
        }
    }

    void farAheadIsJudgedWithoutOverflow()
    {
        QFETCH(bool, known);
        QFETCH(qint64, notifyId);
        QFETCH(bool, farAhead);
        BackendClock clock = makeClock();
        if (known)
            clock.noteBackendTime(backendStart);
        QCOMPARE(clock.isFarAhead(notifyId), farAhead);
    }

    void httpDates_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("epochMs"); // -1: no date
        QTest::newRow("IMF-fixdate") << QByteArray("Sat, 12 Dec 2026 12:00:00 GMT") << backendStart;
        QTest::newRow("spaces around") << QByteArray("  Sat, 12 Dec 2026 12:00:01 GMT ") << backendStart + 1000;
        QTest::newRow("empty") << QByteArray() << qint64(-1);
        QTest::newRow("another zone") << QByteArray("Sat, 12 Dec 2026 12:00:00 +0800") << qint64(-1);
        QTest::newRow("no date") << QByteArray("yesterday") << qint64(-1);
    }

    void httpDates()
    {
        QFETCH(QByteArray, header);
        QFETCH(qint64, epochMs);
        const std::optional<qint64> read = BackendClock::parseHttpDate(header);
        QCOMPARE(read.value_or(-1), epochMs);
    }
};

QTEST_APPLESS_MAIN(tst_BackendClock)
#include "tst_BackendClock.moc"
