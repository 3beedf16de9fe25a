/*
 * Runs the built cashier program as a child process and judges it from outside: by its daily log
 * files, its autostart entry and a stub systemd-inhibit placed first on its PATH. The tests share
 * the folders set up in initTestCase and run in declaration order, as the first leaves the
 * auto-start entry that the second expects to find and then sees removed. Log text stays from one
 * start to the next, so a line proves something about a start only if earlier starts can't have
 * written it.
 */
#include "StopProcess.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>

// The shipped program's desktop start-up: the auto-start entry follows the setting, the
// touch-mode property is published before the UI loads, sleep is held by a child that goes with
// the station, and the prompt plays after the load.
class tst_DesktopStartupProgram : public QObject {
    Q_OBJECT

private:
    static QString program() { return QStringLiteral(CASHIER_BINARY_DIR "/bin/NorvalyCashierPro"); }

    static QString readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The files are joined in name order, and the position check in startWiresTheDesktop compares
    // offsets within this joined text.
    QString dailyLogs() const
    {
        QString text;
        const QDir dir(m_folders.dataHome() + QStringLiteral("/Norvaly/NorvalyTillmoroPro/logs"));
        for (const QString& name : dir.entryList({ QStringLiteral("cashier-*.log") }, QDir::Files, QDir::Name))
            text += readAll(dir.filePath(name));
        return text;
    }
    QString autoStartFile() const
    {
        return m_folders.configHome() + QStringLiteral("/autostart/NorvalyCashierPro.desktop");
    }

    void start(QProcess& process, bool autoStart)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), m_temp);
        // The stub's folder precedes the inherited PATH, so a lookup by name finds the stub before
        // a real systemd-inhibit.
        env.insert(QStringLiteral("PATH"), m_bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("NORVALY_DESKTOP_AUTO_START_ENABLED"), autoStart ? "1" : "0");
        process.setProcessEnvironment(env);
        process.start(program(), {});
    }

    // The state letter stands two places after the last closing parenthesis; the last one counts
    // because a program name may contain parentheses itself. In "412 (sleep) S 1" they are at 10
    // and 12. A vanished process reads as empty text and gives false, as does a zombie, which has
    // ended but not been reaped.
    static bool processRuns(qint64 pid)
    {
        const QString stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
        return close > 0 && stat.size() > close + 2 && stat.at(close + 2) != QLatin1Char('Z');
    }

    TestFolders m_folders;
    QString m_temp;
    QString m_bin;
    QString m_inhibitLog;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folders.isValid());
        m_temp = m_folders.root() + QStringLiteral("/tmp");
        m_bin = m_folders.root() + QStringLiteral("/bin");
        m_inhibitLog = m_folders.root() + QStringLiteral("/inhibit.log");
        QVERIFY(QDir().mkpath(m_temp));
        QVERIFY(QDir().mkpath(m_bin));
        // Logind stand-in: records its start and runs the command as if the lock were held.
        QFile stub(m_bin + QStringLiteral("/systemd-inhibit"));
        QVERIFY(stub.open(QIODevice::WriteOnly));
        // exec keeps the process id, so the $$ logged here is also the id of the wrapped command.
        // The loop drops leading words that begin with two dashes: called with "--what=sleep cat",
        // process 812 logs "812 --what=sleep cat" and becomes cat. An option value given as a
        // separate word would be taken for the command.
        stub.write(QStringLiteral("#!/bin/sh\necho \"$$ $*\" >> '%1'\n"
                                  "while [ $# -gt 0 ]; do case \"$1\" in --*) shift ;; *) break ;; esac; done\n"
                                  "exec \"$@\"\n")
                       .arg(m_inhibitLog)
                       .toUtf8());
        stub.close();
        QVERIFY(stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void startWiresTheDesktop()
    {
        QProcess station;
        start(station, true);
        QVERIFY(station.waitForStarted(10000));
        // The prompt comes 1.5 s after the load, by which time the touch mode was polled often.
        QTRY_VERIFY_WITH_TIMEOUT(dailyLogs().contains(QLatin1String("Desktop startup prompt play:")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(dailyLogs().contains(QLatin1String("Desktop sleep prevention enabled")), 10000);
        const QString logs = dailyLogs();

        const QString command = QStringLiteral("\"%1\"").arg(program());
        QVERIFY2(logs.contains(QStringLiteral("Desktop auto-start registry updated: enabled=true command=") + command),
            qPrintable(logs));
        QVERIFY(readAll(autoStartFile()).split(QLatin1Char('\n')).contains(QStringLiteral("Exec=") + command));

        QCOMPARE(logs.count(QLatin1String("Screen reader touch mode: false")), 1);
        QVERIFY(logs.indexOf(QLatin1String("Screen reader touch mode: false"))
            < logs.indexOf(QLatin1String("Startup milestone: qml-load-start")));
        QCOMPARE(logs.count(QLatin1String("Desktop sleep prevention enabled")), 1);
        QVERIFY(!logs.contains(QLatin1String("Desktop sleep prevention failed")));

        const QStringList starts = readAll(m_inhibitLog).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(starts.size(), 1);
        // The stub's line begins with the process id; text that is no number would give 0, which
        // has no /proc entry and fails the next check.
        const qint64 child = starts.first().section(QLatin1Char(' '), 0, 0).toLongLong();
        QVERIFY(processRuns(child));

        // However the station ends, its lock goes with it.
        station.kill();
        QVERIFY(station.waitForFinished(10000));
        // kill() sends SIGKILL on Unix, so the station can't end its child itself, and the child's
        // end may come a moment later.
        const bool ended = QTest::qWaitFor([child] { return !processRuns(child); }, 10000);
        // QVERIFY2 leaves the function on failure, so a surviving child is killed before it.
        if (!ended)
            ::kill(pid_t(child), SIGKILL);
        QVERIFY2(ended, "the sleep inhibitor outlived the station");
    }

    void autoStartOffRemovesTheEntry()
    {
        // Needs the entry left by startWiresTheDesktop; without it, the check for its absence
        // below would prove nothing.
        QVERIFY(QFile::exists(autoStartFile()));
        QProcess station;
        start(station, false);
        QVERIFY(station.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(
            dailyLogs().contains(QLatin1String("Desktop auto-start registry updated: enabled=false command=")), 30000);
        QVERIFY(!QFile::exists(autoStartFile()));
        stopProcess(station);
    }

    // A save killed midway leaves its temporary file, readable and holding what the settings hold,
    // beside the file (where the system has no unnamed temporary files): the next start removes it.
    void interruptedSavesRemovedAtStart()
    {
        const QString folder = m_folders.configHome() + QStringLiteral("/Norvaly");
        const QStringList stale { folder + QStringLiteral("/NorvalyTillmoroPro.conf.QbXzRa"),
            folder + QStringLiteral("/NorvalyTillmoroPro/config.json.kTmWqE") };
        // Near misses that must survive: "backup" has six letters like the endings above, so
        // length alone can't decide; other.conf has a matching ending on a foreign name; the
        // damaged copy has a longer ending.
        const QStringList kept { folder + QStringLiteral("/NorvalyTillmoroPro.conf.backup"),
            folder + QStringLiteral("/NorvalyTillmoroPro.conf.bak"), folder + QStringLiteral("/other.conf.QbXzRa"),
            folder + QStringLiteral("/NorvalyTillmoroPro/config.json.damaged-20261201-080000") };
        for (const QString& path : stale + kept) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\npush%2Fsecret=partial");
        }

        QProcess station;
        // Declared after station, so it is destroyed first, with the process object still alive,
        // even when a failed check returns early.
        ProgramGuard guard { station };
        start(station, false);
        QVERIFY(station.waitForStarted(10000));
        // The day's log may hold an earlier start's milestones: wait for this start's removals themselves.
        for (const QString& path : stale) {
            QTRY_VERIFY2_WITH_TIMEOUT(!QFile::exists(path), qPrintable(path), 30000);
            QTRY_VERIFY2_WITH_TIMEOUT(
                dailyLogs().contains(QStringLiteral("settings interrupted save removed path= ") + path),
                qPrintable(path), 30000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(dailyLogs().contains(QLatin1String("Startup milestone: services-built")), 30000);
        // Checked after the removals are seen, since right after the start these files would exist
        // whatever the program does.
        for (const QString& path : kept)
            QVERIFY2(QFile::exists(path), qPrintable(path));
    }
};

QTEST_GUILESS_MAIN(tst_DesktopStartupProgram)
#include "tst_DesktopStartupProgram.moc"
