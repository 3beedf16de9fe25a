#include "FileModes.h"
#include "StopProcess.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// Real starts of the shipped GUI program: one instance per user, later starts
// bring it forward, and a killed instance does not block the next start.
class tst_SingleInstanceProgram : public QObject {
    Q_OBJECT

private:
    static QString program() { return QStringLiteral(CASHIER_BINARY_DIR "/bin/NorvalyCashierPro"); }

    QString logDirectory() const { return m_folders.dataHome() + QStringLiteral("/Norvaly/NorvalyTillmoroPro/logs"); }
    QString startupLog() const { return m_folders.runtimeDir() + QStringLiteral("/jglszzq-neijdbx-startup.log"); }

    static QString readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // All daily files together, so a run across midnight still counts.
    QString dailyLogs() const
    {
        QString text;
        const QDir dir(logDirectory());
        for (const QString& name : dir.entryList({ QStringLiteral("cashier-*.log") }, QDir::Files, QDir::Name))
            text += readAll(dir.filePath(name));
        return text;
    }
    int dailyCount(const QString& needle) const { return int(dailyLogs().count(needle)); }
    int activations() const { return dailyCount(QStringLiteral("single-instance activation: main window raised")); }
    int startsCompleted() const { return dailyCount(QStringLiteral("Persistent log directory:")); }

    void start(QProcess& process, const QStringList& arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), m_temp);
        process.setProcessEnvironment(env);
        process.start(program(), arguments);
    }

    // Runs a later start to its end and gives its exit code (-100 when it hangs or crashes).
    int runToEnd(const QStringList& arguments = {}, QByteArray* errors = nullptr)
    {
        QProcess process;
        start(process, arguments);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
            return -100;
        if (errors)
            *errors = process.readAllStandardError();
        return process.exitCode();
    }

    static void stop(QProcess& process) { stopProcess(process); }

    TestFolders m_folders;
    QString m_temp;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folders.isValid());
        m_temp = m_folders.root() + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(m_temp));
    }

    void selfCheckTakesNoLockAndWritesNoLog()
    {
        QByteArray errors;
        QCOMPARE(runToEnd({ QStringLiteral("--check-qml") }, &errors), 0);
        QVERIFY2(errors.contains("Cashier startup UI check passed"), errors.constData());
        QVERIFY(!QFileInfo::exists(startupLog()));
        QVERIFY(!QFileInfo::exists(logDirectory()));
        QVERIFY(
            QDir(m_folders.runtimeDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
    }

    void secondStartBringsTheFirstForward()
    {
        QProcess first;
        start(first);
        QTRY_COMPARE_WITH_TIMEOUT(startsCompleted(), 1, 30000);
        QCOMPARE(first.state(), QProcess::Running);

        // Lines before the log directory is known went to the start-up log (a debug build adds the
        // line's source location).
        static const QRegularExpression milestone(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} INFO Startup milestone: "
                           "application-created elapsedMs= \\d+( \\(\\S+:\\d+\\))?$"),
            QRegularExpression::MultilineOption);
        const QString startup = readAll(startupLog());
        QVERIFY2(milestone.match(startup).hasMatch(), qPrintable(startup));
        // In the user's own runtime folder, for the user alone; nothing in the shared temporary folder.
        QCOMPARE(fileMode(startupLog()), 0600);
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("/jglszzq-neijdbx-startup.log")));
        QVERIFY2(startup.contains(QStringLiteral(" INFO Desktop single instance server listening: "
                                                 "NorvalyCashierPro.SingleInstance")),
            qPrintable(startup));

        QCOMPARE(runToEnd(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(activations(), 1, 15000);

        // The self-check still runs beside an instance, and asks nothing of it.
        QCOMPARE(runToEnd({ QStringLiteral("--check-qml") }), 0);
        QCOMPARE(runToEnd(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(activations(), 2, 15000);
        QCOMPARE(startsCompleted(), 1);
        QCOMPARE(first.state(), QProcess::Running);

        // A crash leaves the lock file and the socket behind.
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(m_folders.runtimeDir() + QStringLiteral("/NorvalyCashierPro.SingleInstance")));
        QVERIFY(
            QFileInfo::exists(m_folders.runtimeDir() + QStringLiteral("/NorvalyCashierPro.SingleInstance.Mutex.lock")));

        QProcess next;
        start(next);
        QTRY_COMPARE_WITH_TIMEOUT(startsCompleted(), 2, 30000);
        QCOMPARE(next.state(), QProcess::Running);
        QVERIFY(readAll(startupLog())
                    .contains(QStringLiteral(
                        "Desktop single instance server recovered stale endpoint: NorvalyCashierPro.SingleInstance")));

        QCOMPARE(runToEnd(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(activations(), 3, 15000);
        QCOMPARE(next.state(), QProcess::Running);
        stop(next);

        // Nothing secret and nothing unformatted reached the daily file.
        static const QRegularExpression line(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} (DEBUG|INFO|WARN|CRITICAL|FATAL) .*$"));
        const QStringList lines = dailyLogs().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        for (const QString& each : lines)
            QVERIFY2(line.match(each).hasMatch(), qPrintable(each));
    }
};

QTEST_GUILESS_MAIN(tst_SingleInstanceProgram)
#include "tst_SingleInstanceProgram.moc"
