/*
 * Drives the daily shutdown or restart task with a fake clock and a fake shutdown command. Each
 * test sets the clock and the settings, arms the runner, then compares the deadline, the delay and
 * the log lines. A run goes from the timer or a direct call to the command and on to arming the
 * next day. Settings are read when arming, so a change takes effect only at the next
 * armScheduledTask(). The fake clock stands still unless a test moves it.
 */
#include "core/ScheduledTaskRunner.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"

#include "FakeClock.h"
#include "FakeSystemShutdown.h"
#include "TestFolders.h"

#include <QSettings>
#include <QTest>

#include <memory>

namespace {

// Keeps the core module's log lines while it exists.
class CoreLog {
public:
    CoreLog()
    {
        // Set before the handler goes in, because handle() finds its object only through this
        // pointer. Only one CoreLog may exist at a time: a second one would take over the pointer
        // and clear it at its end.
        s_current = this;
        m_previous = qInstallMessageHandler(&CoreLog::handle);
    }
    ~CoreLog()
    {
        // The old handler goes back first; with the pointer already cleared, handle() would drop
        // messages arriving in between.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    CoreLog(const CoreLog&) = delete;
    CoreLog& operator=(const CoreLog&) = delete;

    // Each entry is the level, a space and the message, such as "INFO Scheduled task disabled".
    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Takes only the core category. Everything else goes on to the earlier handler, so other
        // output still reaches the test log.
        if (s_current && qstrcmp(context.category, "cashier.core") == 0) {
            const char* level = type == QtWarningMsg ? "WARN " : type == QtInfoMsg ? "INFO " : "OTHER ";
            s_current->lines.append(QString::fromLatin1(level) + message);
            return;
        }
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }

    static inline CoreLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// A local time in December 2026. Tests name only the day, so at(12, ...) and at(13, ...) are
// neighbouring days.
QDateTime at(int day, int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second, ms));
}

} // namespace

class tst_ScheduledTaskRunner : public QObject {
    Q_OBJECT

private:
    // Each object below holds a raw pointer to, or keeps its files in, one declared before it, so
    // they are created in this order and released in reverse.
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<QSettings> m_legacy;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<SettingsController> m_settings;
    FakeClock m_clock;
    FakeSystemShutdown m_shutdown;

    // Changes the settings in memory without saving, so settingsSaved plays no part; the tests arm
    // the runner themselves.
    void configure(bool enabled, const QString& time, int type)
    {
        m_settings->setScheduledTaskEnabled(enabled);
        m_settings->setScheduledTaskTime(time);
        m_settings->setScheduledTaskType(type);
    }

private slots:
    // Runs before every test function and every data row, so each starts with its own folder,
    // settings and clock.
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        QVERIFY(m_folders->isValid());
        m_legacy = std::make_unique<QSettings>(
            m_folders->configHome() + QStringLiteral("/legacy.ini"), QSettings::IniFormat);
        m_store
            = std::make_unique<SettingsStore>(m_legacy.get(), m_folders->configHome() + QStringLiteral("/config.json"));
        m_settings = std::make_unique<SettingsController>(m_store.get(), m_store->load(defaultSettings()));
        m_settings->setPushEnabled(false);
        // A fresh fake drops the recorded actions, the startResult and the onStart callback of the
        // test before.
        m_shutdown = FakeSystemShutdown();
        m_clock.current = at(12, 12, 0);
    }

    void cleanup()
    {
        // The controller uses the store and the store uses the legacy settings, so users go before
        // what they use; the folder goes last, once nothing has files in it open.
        m_settings.reset();
        m_store.reset();
        m_legacy.reset();
        m_folders.reset();
    }

    void constructionArmsNothing()
    {
        configure(true, QStringLiteral("2330"), 1);
        // Even a valid, enabled task must wait for the explicit armScheduledTask() call.
        ScheduledTaskRunner runner(m_settings.get(), nullptr, &m_shutdown, &m_clock);
        QVERIFY(!runner.isArmed());
        QVERIFY(!runner.deadline().isValid());
    }

    void arming_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("type");
        QTest::addColumn<QDateTime>("deadline");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("restart");
        QTest::newRow("half a minute before") << at(12, 23, 29, 30) << "2330" << 1 << at(12, 23, 30) << 30000 << true;
        // A time equal to now counts as past, so the task waits a full day: 24 * 3600 * 1000 =
        // 86400000 ms. One millisecond later, in the next row, the delay is one less.
        QTest::newRow("exactly at the time") << at(12, 23, 30) << "2330" << 1 << at(13, 23, 30) << 86400000 << true;
        QTest::newRow("just after") << at(12, 23, 30, 0, 1) << "2330" << 0 << at(13, 23, 30) << 86399999 << false;
        // "0000" belongs to the coming midnight, half a second away and already on day 13.
        QTest::newRow("midnight tomorrow") << at(12, 23, 59, 59, 500) << "0000" << 0 << at(13, 0, 0) << 500 << false;
        // Blanks around the time are ignored, and 06:00 to 07:30 is 90 minutes, or 5400000 ms.
        QTest::newRow("morning") << at(12, 6, 0) << " 0730 " << 0 << at(12, 7, 30) << 5400000 << false;
        // Only type 1 restarts in this table; 0, 2 and -1 all fall back to a shutdown.
        QTest::newRow("type 2 shuts down") << at(12, 6, 0) << "0730" << 2 << at(12, 7, 30) << 5400000 << false;
        QTest::newRow("type -1 shuts down") << at(12, 6, 0) << "0730" << -1 << at(12, 7, 30) << 5400000 << false;
    }

    void arming()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, time);
        QFETCH(int, type);
        QFETCH(QDateTime, deadline);
        QFETCH(int, delay);
        QFETCH(bool, restart);
        m_clock.current = now;
        configure(true, time, type);
        ScheduledTaskRunner runner(m_settings.get(), nullptr, &m_shutdown, &m_clock);
        // Created after the runner and the settings are in place, so it holds only what arming
        // writes. The comparison below covers the whole list and so allows exactly one line.
        CoreLog log;
        runner.armScheduledTask();
        QVERIFY(runner.isArmed());
        QCOMPARE(runner.deadline(), deadline);
        QCOMPARE(runner.armedDelayMs(), delay);
        QCOMPARE(runner.restart(), restart);
        QCOMPARE(log.lines,
            QStringList { QStringLiteral("INFO Scheduled task armed: type=%1 deadline=%2")
                              .arg(restart ? "restart" : "shutdown", deadline.toString(Qt::ISODate)) });
        QVERIFY(m_shutdown.actions.isEmpty());
    }

    void nothingToArm_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("line");
        QTest::newRow("disabled") << false << "2330"
                                  << "INFO Scheduled task disabled";
        QTest::newRow("empty time") << true << ""
                                    << "WARN Scheduled task enabled without time";
        QTest::newRow("blank time") << true << "   "
                                    << "WARN Scheduled task enabled without time";
        // The runner itself takes four digits without a colon; the colon form is refused here.
        QTest::newRow("with colon") << true << "23:30"
                                    << "WARN Scheduled task time invalid: 23:30";
        // The warning shows the trimmed text, "930", not the value as stored.
        QTest::newRow("three digits") << true << " 930 "
                                      << "WARN Scheduled task time invalid: 930";
        QTest::newRow("minute 60") << true << "2460"
                                   << "WARN Scheduled task time invalid: 2460";
    }

    void nothingToArm()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, time);
        QFETCH(QString, line);
        ScheduledTaskRunner runner(m_settings.get(), nullptr, &m_shutdown, &m_clock);
        // A valid task is armed first, so the checks below show that a refused or disabled one
        // cancels the old deadline and does not just leave it standing. The restart flag must fall
        // back to false too.
        configure(true, QStringLiteral("2330"), 1);
        runner.armScheduledTask();
        QVERIFY(runner.isArmed());

        configure(enabled, time, 1);
        CoreLog log;
        runner.armScheduledTask();
        QVERIFY(!runner.isArmed());
        QVERIFY(!runner.deadline().isValid());
        QVERIFY(!runner.restart());
        QCOMPARE(log.lines, QStringList { line });
    }

    void firesRunsTheCommandAndArmsTheNextDay()
    {
        // 50 ms before the deadline, so the real timer fires soon while the fake clock stays put.
        m_clock.current = at(12, 23, 29, 59, 950);
        configure(true, QStringLiteral("2330"), 1);
        ScheduledTaskRunner runner(m_settings.get(), nullptr, &m_shutdown, &m_clock);
        // The clock reaches the deadline as the command starts.
        m_shutdown.onStart = [this](SystemShutdown::Action) { m_clock.current = at(12, 23, 30); };
        CoreLog log;
        runner.armScheduledTask();
        QCOMPARE(runner.armedDelayMs(), 50);

        // Spins the event loop until the timer has fired; without it the timeout could not be
        // delivered.
        QTRY_COMPARE_WITH_TIMEOUT(m_shutdown.actions.size(), 1, 5000);
        QCOMPARE(m_shutdown.actions.first(), SystemShutdown::Action::Restart);
        QVERIFY(runner.isArmed());
        QCOMPARE(runner.deadline(), at(13, 23, 30));
        QCOMPARE(runner.armedDelayMs(), 86400000);
        // Armed, executed, armed again. The executed line names the deadline just served, not the
        // next one.
        QCOMPARE(log.lines.size(), 3);
        QCOMPARE(log.lines.at(1),
            QStringLiteral("INFO Scheduled task executed: type=restart deadline=%1 started=true")
                .arg(at(12, 23, 30).toString(Qt::ISODate)));
        QVERIFY(log.lines.at(2).startsWith(QLatin1String("INFO Scheduled task armed: type=restart")));
    }

    void aFailedCommandStillArmsTheNextDay()
    {
        // Now equals the set time, so the first deadline falls on the next day.
        m_clock.current = at(12, 7, 0);
        configure(true, QStringLiteral("0700"), 0);
        ScheduledTaskRunner runner(m_settings.get(), nullptr, &m_shutdown, &m_clock);
        runner.armScheduledTask();
        QCOMPARE(runner.deadline(), at(13, 7, 0));
        m_shutdown.startResult = false;
        m_clock.current = at(13, 7, 0);
        CoreLog log;
        // Called directly in place of the timer, which would need a whole day to fire.
        runner.runScheduledTask();
        QCOMPARE(m_shutdown.actions, QList<SystemShutdown::Action> { SystemShutdown::Action::Shutdown });
        QVERIFY(log.lines.first().endsWith(QLatin1String("started=false")));
        // A command that could not start costs only this one run; the schedule carries on for day
        // 14.
        QVERIFY(runner.isArmed());
        QCOMPARE(runner.deadline(), at(14, 7, 0));
    }

    // A coarse timer may fire a moment before the deadline; the task must not run twice.
    void anEarlyTimeoutDoesNotRunTheSameDeadlineAgain()
    {
        m_clock.current = at(12, 23, 0);
        configure(true, QStringLiteral("2330"), 0);
        ScheduledTaskRunner runner(m_settings.get(), nullptr, &m_shutdown, &m_clock);
        runner.armScheduledTask();
        QCOMPARE(runner.deadline(), at(12, 23, 30));
        // 400 ms early. Counting only from now would give 23:30 on the same day again, so the next
        // deadline must lie after the one just served.
        m_clock.current = at(12, 23, 29, 59, 600);
        runner.runScheduledTask();
        QCOMPARE(m_shutdown.actions.size(), 1);
        QCOMPARE(runner.deadline(), at(13, 23, 30));
        // One day plus the 400 ms by which the timeout came early.
        QCOMPARE(runner.armedDelayMs(), 86400400);
    }

    void savingReArms()
    {
        configure(true, QStringLiteral("2330"), 1);
        ScheduledTaskRunner runner(m_settings.get(), nullptr, &m_shutdown, &m_clock);
        // The start-up wiring re-arms on every save.
        connect(m_settings.get(), &SettingsController::settingsSaved, this, [&runner] { runner.armScheduledTask(); });
        runner.armScheduledTask();
        QVERIFY(runner.isArmed());

        // The runner refuses a time with a colon, yet the deadline below is 13:15, so save() must
        // bring the value into the four-digit form before settingsSaved is emitted.
        m_settings->setScheduledTaskTime(QStringLiteral("13:15"));
        QVERIFY2(m_settings->save(), qPrintable(m_settings->errorMessage()));
        QCOMPARE(runner.deadline(), at(12, 13, 15));

        m_settings->setScheduledTaskEnabled(false);
        // Started after the setter, so the single line it holds comes from the re-arming that
        // save() sets off.
        CoreLog log;
        QVERIFY(m_settings->save());
        QVERIFY(!runner.isArmed());
        QCOMPARE(log.lines, QStringList { QStringLiteral("INFO Scheduled task disabled") });
        QVERIFY(m_shutdown.actions.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ScheduledTaskRunner)
#include "tst_ScheduledTaskRunner.moc"
