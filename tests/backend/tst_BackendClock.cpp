#include "FakeClock.h"
#include "backend/BackendClock.h"
#include "platform/SleepCountingClock.h"

#include <QTest>

#include <limits>

#include <time.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// 2026-12-12 12:00:00 UTC, a whole second as a Date states it.
constexpr qint64 backendStart = 1797076800000LL;
// An order time the notice does not state.
constexpr qint64 noTime = std::numeric_limits<qint64>::min();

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
    void init()
    {
        m_monotonic = 5000;
        m_station.current = QDateTime::fromMSecsSinceEpoch(backendStart - 2 * 86400000LL, Qt::UTC);
    }

    void stationClockStandsInUntilAnswersAgree()
    {
        BackendClock clock = makeClock();
        const qint64 station = m_station.nowMSecsSinceEpoch();
        QVERIFY(!clock.isKnown());
        QCOMPARE(clock.nowMs(), station);
        QCOMPARE(clock.earliestNowMs(), station - BackendClock::StationToleranceMs);
        const BackendClock::Mark sessionStart = clock.mark();

        // Answers later tell the backend's time two days from the station's: once they agree, it
        // holds, and with it the time at the mark.
        m_monotonic += 1000;
        QVERIFY(clock.noteDateHeader("Sat, 12 Dec 2026 12:00:00 GMT"));
        m_monotonic += 1000;
        QVERIFY(clock.noteDateHeader("Sat, 12 Dec 2026 12:00:01 GMT"));
        QVERIFY(!clock.isKnown());
        QCOMPARE(clock.nowMs(), station);
        m_monotonic += 1000;
        QVERIFY(clock.noteDateHeader("Sat, 12 Dec 2026 12:00:02 GMT"));
        QVERIFY(clock.isKnown());
        QCOMPARE(clock.nowMs(), backendStart + 2000);
        QCOMPARE(clock.earliestNowMs(), backendStart + 2000);
        QCOMPARE(clock.msAt(sessionStart), backendStart - 1000);
        m_monotonic += 1500;
        QCOMPARE(clock.nowMs(), backendStart + 3500);
    }

    // Answers one second apart, each Date this far from the backend's true time; the station's clock
    // this far from it too. What the clock then holds: known or not, and how far its time and its
    // earliest time are from the true one.
    void answersInARow_data()
    {
        QTest::addColumn<qint64>("stationMs");
        QTest::addColumn<QList<qint64>>("dates");
        QTest::addColumn<bool>("known");
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<qint64>("earliestMs");
        const qint64 minute = 60 * 1000;
        const qint64 hour = 60 * minute;
        const qint64 day = 24 * hour;
        const qint64 tolerance = BackendClock::StationToleranceMs;
        const qint64 never = -backendStart; // Thu, 01 Jan 1970
        using Dates = QList<qint64>;
        QTest::newRow("none") << qint64(0) << Dates {} << false << qint64(0) << -tolerance;
        QTest::newRow("near the station's: taken at once")
            << qint64(0) << Dates { 3000 } << true << qint64(3000) << qint64(3000);
        QTest::newRow("1970, however often")
            << qint64(0) << Dates { never, never, never, never } << false << qint64(0) << -tolerance;
        QTest::newRow("ten minutes fast, once")
            << qint64(0) << Dates { 10 * minute } << false << qint64(0) << -tolerance;
        // Unsettled: the earlier of the two decides what was made before.
        QTest::newRow("two hours slow, twice")
            << qint64(0) << Dates { -2 * hour, -2 * hour } << false << qint64(0) << -2 * hour;
        QTest::newRow("two days slow, three times: the backend's word")
            << qint64(0) << Dates { -2 * day, -2 * day, -2 * day } << true << -2 * day << -2 * day;
        QTest::newRow("the station two days behind, three answers")
            << -2 * day << Dates { 0, 0, 0 } << true << qint64(0) << qint64(0);
        QTest::newRow("the station a minute ahead, one answer")
            << minute << Dates { 0 } << false << minute << qint64(0);
        QTest::newRow("nodes on time and ten minutes fast, in turn")
            << qint64(0) << Dates { 0, 10 * minute, 0, 10 * minute, 0, 10 * minute } << true << qint64(0) << qint64(0);
        QTest::newRow("nodes ten minutes fast and on time, in turn")
            << qint64(0) << Dates { 10 * minute, 0, 10 * minute, 0, 10 * minute } << true << qint64(0) << qint64(0);
        QTest::newRow("set back a minute by one answer")
            << qint64(0) << Dates { 0, 0, -minute } << true << qint64(0) << -minute;
        QTest::newRow("set back a minute for good")
            << qint64(0) << Dates { 0, -minute, -minute, -minute } << true << -minute << -minute;
        QTest::newRow("a fast one among agreeing ones starts the count again")
            << qint64(0) << Dates { -day, -day, 10 * minute, -day } << false << qint64(0) << -day;
        QTest::newRow("a node 3 s fast after one on time")
            << qint64(0) << Dates { 0, 3000 } << true << qint64(3000) << qint64(3000);
        QTest::newRow("a Date truncated to its second, read later")
            << qint64(0) << Dates { 0, -800 } << true << qint64(0) << qint64(0);
    }

    void answersInARow()
    {
        QFETCH(qint64, stationMs);
        QFETCH(QList<qint64>, dates);
        QFETCH(bool, known);
        QFETCH(qint64, nowMs);
        QFETCH(qint64, earliestMs);
        m_station.current = QDateTime::fromMSecsSinceEpoch(backendStart + stationMs, Qt::UTC);
        BackendClock clock = makeClock();
        qint64 trueNow = backendStart;
        for (const qint64 date : dates) {
            m_monotonic += 1000;
            m_station.advanceMs(1000);
            trueNow += 1000;
            clock.noteBackendTime(trueNow + date);
        }
        QCOMPARE(clock.isKnown(), known);
        QCOMPARE(clock.nowMs() - trueNow, nowMs);
        QCOMPARE(clock.earliestNowMs() - trueNow, earliestMs);
    }

    // The answer's arrival, not its reading: an envelope read later still tells the time it came.
    void anAnswerTellsTheTimeItArrived()
    {
        m_station.current = QDateTime::fromMSecsSinceEpoch(backendStart, Qt::UTC);
        BackendClock clock = makeClock();
        const BackendClock::Mark arrived = clock.mark();
        m_monotonic += 4000;
        clock.noteBackendTime(backendStart + 1000, arrived);
        QVERIFY(clock.isKnown());
        QCOMPARE(clock.nowMs(), backendStart + 5000);
    }

    // The machine sleeps a night after an answer: the monotonic clock stops meanwhile, the boot-time
    // clock does not, and the backend's time must come out a night later, not at the evening's.
    void itsDefaultClockCountsSleep()
    {
        timespec boot {};
        QCOMPARE(clock_gettime(CLOCK_BOOTTIME, &boot), 0);
        const qint64 bootMs = qint64(boot.tv_sec) * 1000 + boot.tv_nsec / 1000000;
        const BackendClock clock;
        QVERIFY2(qAbs(clock.mark().monotonicMs - bootMs) < 1000, "not the boot-time clock");
        QVERIFY(qAbs(sleepCountingMonotonicMs() - bootMs) < 1000);
    }

    // Whether an order is left out of an attempt's offers: the attempt began at the backend's true
    // time T, which the clock put at T + clockMs; the order was made and paid at T + these.
    void madeClearlyBefore_data()
    {
        QTest::addColumn<qint64>("clockMs");
        QTest::addColumn<qint64>("createdMs");
        QTest::addColumn<qint64>("paidMs");
        QTest::addColumn<bool>("thisRun"); // the attempt began in this run: its mark is known
        QTest::addColumn<qint64>("lastedMs"); // since the attempt began, when the order is judged
        QTest::addColumn<bool>("leftOut");
        const qint64 none = noTime;
        const qint64 minute = 60 * 1000;
        const qint64 hour = 60 * minute;
        QTest::newRow("its own push, paid 4 s later")
            << qint64(0) << qint64(0) << qint64(4000) << true << qint64(4000) << false;
        QTest::newRow("its own push, the clock 3 s fast")
            << qint64(3000) << qint64(-999) << qint64(3000) << true << qint64(4000) << false;
        QTest::newRow("its own push, no pay time, the clock 20 s fast")
            << qint64(20000) << qint64(0) << none << true << qint64(4000) << false;
        QTest::newRow("made 10 s before") << qint64(0) << qint64(-10000) << none << true << qint64(4000) << false;
        QTest::newRow("made a minute before") << qint64(0) << -minute << none << true << qint64(4000) << true;
        QTest::newRow("paid a minute before") << qint64(0) << none << -minute << true << qint64(4000) << true;
        QTest::newRow("made five minutes before, paid after it began")
            << qint64(0) << -5 * minute << qint64(2000) << true << qint64(4000) << true;
        // The clock two hours slow cannot tell it; the order's own stamps do.
        QTest::newRow("made an hour before, paid after it began, the clock two hours slow")
            << -2 * hour << -hour << qint64(2000) << true << qint64(4000) << true;
        QTest::newRow("made an hour before, no pay time, the clock two hours slow")
            << -2 * hour << -hour << none << true << qint64(4000) << false;
        QTest::newRow("made an hour before, paid after it began, brought back after a restart")
            << qint64(0) << -hour << qint64(2000) << false << qint64(0) << true;
        QTest::newRow("made 20 s before, paid after it began, judged at once")
            << qint64(0) << qint64(-20000) << qint64(2000) << true << qint64(0) << false;
    }

    void madeClearlyBefore()
    {
        QFETCH(qint64, clockMs);
        QFETCH(qint64, createdMs);
        QFETCH(qint64, paidMs);
        QFETCH(bool, thisRun);
        QFETCH(qint64, lastedMs);
        QFETCH(bool, leftOut);
        const BackendClock clock = makeClock();
        const BackendClock::Mark start = clock.mark();
        m_monotonic += lastedMs;
        const qint64 created = createdMs == noTime ? 0 : backendStart + createdMs;
        const qint64 paid = paidMs == noTime ? 0 : backendStart + paidMs;
        const std::optional<BackendClock::Mark> mark = thisRun ? std::optional(start) : std::nullopt;
        QCOMPARE(clock.isMadeClearlyBefore(created, paid, backendStart + clockMs, mark), leftOut);
    }

    // The time a session's subscription asks from before any notice came, and the ids that are no
    // notice of it: the station two days behind the backend, or the answers two days slow.
    void sessionFrom_data()
    {
        QTest::addColumn<qint64>("stationMs");
        QTest::addColumn<qint64>("datesMs");
        QTest::addColumn<qint64>("fromMs");
        const qint64 day = 24 * 3600 * 1000LL;
        QTest::newRow("both right") << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("the station two days behind") << -2 * day << qint64(0) << qint64(0);
        QTest::newRow("the answers two days slow") << qint64(0) << -2 * day << -BackendClock::StationToleranceMs;
        QTest::newRow("the answers a day fast") << qint64(0) << day << day;
    }

    void sessionFrom()
    {
        QFETCH(qint64, stationMs);
        QFETCH(qint64, datesMs);
        QFETCH(qint64, fromMs);
        const qint64 day = 24 * 3600 * 1000LL;
        m_station.current = QDateTime::fromMSecsSinceEpoch(backendStart + stationMs, Qt::UTC);
        BackendClock clock = makeClock();
        for (int i = 0; i < BackendClock::AgreeingAnswers; ++i)
            clock.noteBackendTime(backendStart + datesMs);
        QVERIFY(clock.isKnown());
        const BackendClock::Mark start = clock.mark();
        QCOMPARE(clock.sessionFromMs(start) - backendStart, fromMs);
        // A real id of the session is neither far ahead nor far behind; one of days before is.
        QVERIFY(!clock.isFarAhead(backendStart + 1000));
        QVERIFY(!clock.isFarBehind(backendStart + 1000, start));
        QVERIFY(clock.isFarBehind(backendStart - 5 * day, start));
        QVERIFY(clock.isFarBehind(5, start));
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
        for (int i = 0; known && i < BackendClock::AgreeingAnswers; ++i)
            clock.noteBackendTime(backendStart);
        QVERIFY(clock.isKnown() == known);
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
