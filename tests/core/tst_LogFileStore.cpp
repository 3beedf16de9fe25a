/*
 * Tests the log file store directly on files in a temporary folder: the daily file name, appending
 * with masking, joining all logs into one export, and copying a single day. Each test gets empty
 * folders and a fixed date, so names and bytes can be compared exactly. Failures are provoked with
 * real obstacles, such as a file standing where a folder is needed or a folder that refuses
 * changes, and are checked through the false result together with lastError().
 */
#include "FileFixtures.h"
#include "TestFolders.h"
#include "core/LogFileStore.h"
#include "core/PersistentLog.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Makes a folder refuse removals while it lives, for root too: root ignores
// permission bits, so it gets the immutable flag instead.
class ReadOnlyFolder {
public:
    // Success shows only in active(), which callers must check before relying on the restriction.
    explicit ReadOnlyFolder(const QString& path)
        : m_path(path)
    {
        if (::geteuid() != 0) {
            // Read and execute without write still lets files inside be opened and read, but
            // blocks creating, removing or renaming entries.
            m_active = QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
            return;
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The current flags are read first so that only the immutable bit changes and the others
        // are written back as they were.
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            // Not every file system or restricted root account allows this flag, so a failure
            // leaves m_active false rather than being treated as an error.
            m_active = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
    }
    // The restriction has to be lifted before the test's folder is deleted, or its contents could
    // not be removed. Nothing is undone if the constructor failed to apply it.
    ~ReadOnlyFolder()
    {
        if (!m_active)
            return;
        if (::geteuid() != 0) {
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return;
        }
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would lift the restriction when destroyed, while the other object still claimed to
    // hold it.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool active() const { return m_active; }

private:
    QString m_path;
    bool m_active = false;
};

// The store takes the date as an argument, so a constant keeps file names independent of the real
// day.
const QDate today(2026, 12, 12);

} // namespace

class tst_LogFileStore : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestFolders> m_folders;
    QString m_logs;
    QString m_exports;

    QString logPath(const QString& name) const { return m_logs + QLatin1Char('/') + name; }
    QString exportPath(const QString& name) const { return m_exports + QLatin1Char('/') + name; }

private slots:
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        QVERIFY(m_folders->isValid());
        m_logs = m_folders->root() + QStringLiteral("/logs");
        m_exports = m_folders->root() + QStringLiteral("/exports");
        QVERIFY(QDir().mkpath(m_logs));
    }

    void cleanup() { m_folders.reset(); }

    // The store reads the files the log writer names.
    void dailyFileFollowsTheLogWriter()
    {
        // The extra "/./" checks that the path is normalised before it is reported or used.
        LogFileStore store(m_logs + QStringLiteral("/./"));
        QCOMPARE(store.directory(), m_logs);
        QCOMPARE(store.todayLogPath(today), dailyLogFilePath(m_logs, today));
        QCOMPARE(store.todayLogPath(today), logPath(QStringLiteral("cashier-20261212.log")));
    }

    void appendLineAddsOneMaskedLine()
    {
        // The "new" folder does not exist yet; the first append has to create it.
        LogFileStore store(m_logs + QStringLiteral("/new"));
        QVERIFY(store.appendLine(QStringLiteral("first"), today));
        QVERIFY(store.appendLine(QStringLiteral("upload header Authorization: Bearer abc.def-123"), today));
        QVERIFY(store.lastError().isEmpty());
        const QByteArray text = readFileBytes(m_logs + QStringLiteral("/new/cashier-20261212.log"));
        QVERIFY(text.startsWith("first\nupload header Authorization: "));
        QVERIFY(text.endsWith('\n'));
        // Two calls must leave exactly two newlines, so masking may not split or join lines. The
        // exact mask is left open; only the secret's absence is checked.
        QCOMPARE(text.count('\n'), 2);
        QVERIFY(!text.contains("abc.def-123"));
    }

    void exportAllJoinsFilesInNameOrder()
    {
        // Written out of order; only "*.log" files count.
        QVERIFY(writeFile(logPath(QStringLiteral("cashier-20261212.log")), "b1\nb2\n"));
        QVERIFY(writeFile(logPath(QStringLiteral("cashier-20261210.log")), "a1\n"));
        QVERIFY(writeFile(logPath(QStringLiteral("cashier-20261212-1.log")), "spill\n"));
        QVERIFY(writeFile(logPath(QStringLiteral("notes.txt")), "not a log\n"));
        // A folder whose name matches the "*.log" pattern must be skipped as well.
        QVERIFY(QDir().mkpath(logPath(QStringLiteral("folder.log"))));

        LogFileStore store(m_logs);
        // Neither the export folder nor "deep" exists, so the export must create both levels.
        const QString target = exportPath(QStringLiteral("deep/all.log"));
        QVERIFY(store.exportAllLogs(target));
        QVERIFY(store.lastError().isEmpty());
        // Name order puts the spill file before the day's main file: after the shared
        // "cashier-20261212", '-' sorts before '.'. Each section is a header line, the file's
        // bytes and one extra newline, so "a1\n" ends as "a1\n\n".
        QCOMPARE(readFileBytes(target),
            QByteArray("===== cashier-20261210.log =====\na1\n\n"
                       "===== cashier-20261212-1.log =====\nspill\n\n"
                       "===== cashier-20261212.log =====\nb1\nb2\n\n"));

        // A second export replaces the first rather than growing it.
        QVERIFY(writeFile(logPath(QStringLiteral("cashier-20261212-1.log")), "x\n"));
        QVERIFY(QFile::remove(logPath(QStringLiteral("cashier-20261210.log"))));
        QVERIFY(store.exportAllLogs(target));
        QCOMPARE(readFileBytes(target),
            QByteArray("===== cashier-20261212-1.log =====\nx\n\n"
                       "===== cashier-20261212.log =====\nb1\nb2\n\n"));
    }

    void exportAllInsideTheLogFolderSkipsItself()
    {
        QVERIFY(writeFile(logPath(QStringLiteral("cashier-20261212.log")), "line\n"));
        LogFileStore store(m_logs);
        QVERIFY(store.exportAllLogs(logPath(QStringLiteral("export.log"))));
        // The first run leaves export.log in the log folder, where it matches "*.log". Without
        // excluding its own target, the second run would include the earlier export.
        QVERIFY(store.exportAllLogs(logPath(QStringLiteral("export.log"))));
        QCOMPARE(readFileBytes(logPath(QStringLiteral("export.log"))),
            QByteArray("===== cashier-20261212.log =====\nline\n\n"));
    }

    void exportAllOfEmptyFolderLeavesEmptyFile()
    {
        QVERIFY(writeFile(logPath(QStringLiteral("notes.txt")), "not a log\n"));
        const QString target = exportPath(QStringLiteral("all.log"));
        QVERIFY(QDir().mkpath(m_exports));
        // Older content is placed in the target to show that a failed joined export still
        // truncates it; it does not keep the previous export.
        QVERIFY(writeFile(target, "an older export"));

        LogFileStore store(m_logs);
        QVERIFY(!store.exportAllLogs(target));
        QCOMPARE(store.lastError(), QStringLiteral("日志文件不存在"));
        QVERIFY(QFileInfo(target).isFile());
        QCOMPARE(QFileInfo(target).size(), 0);
    }

    void failuresGiveTheirTexts_data()
    {
        // Both paths are relative to the temporary root, which does not exist yet when the table
        // is filled.
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("error");
        // A regular file stands where a folder must be made: fails for root as well.
        QTest::newRow("log folder") << QStringLiteral("blocker/logs") << QStringLiteral("exports/all.log")
                                    << QStringLiteral("无法创建日志目录");
        QTest::newRow("export folder") << QStringLiteral("logs") << QStringLiteral("blocker/out/all.log")
                                       << QStringLiteral("无法创建导出目录");
    }

    void failuresGiveTheirTexts()
    {
        QFETCH(QString, directory);
        QFETCH(QString, target);
        QFETCH(QString, error);
        QVERIFY(writeFile(m_folders->root() + QStringLiteral("/blocker"), "file"));
        QVERIFY(writeFile(logPath(QStringLiteral("cashier-20261212.log")), "line\n"));
        LogFileStore store(m_folders->root() + QLatin1Char('/') + directory);
        const QString targetPath = m_folders->root() + QLatin1Char('/') + target;

        QVERIFY(!store.exportAllLogs(targetPath));
        QCOMPARE(store.lastError(), error);
        // Each row also tries the second operation that depends on the blocked folder: the daily
        // export when the export folder cannot be made, appending when the log folder cannot.
        if (directory == QLatin1String("logs")) {
            QVERIFY(!store.exportTodayLog(targetPath, today));
            QCOMPARE(store.lastError(), error);
        } else {
            QVERIFY(!store.appendLine(QStringLiteral("x"), today));
            QCOMPARE(store.lastError(), error);
        }
    }

    void emptyDirectoryIsNoLogFolder()
    {
        const QString previous = QDir::currentPath();
        // Restores the working directory when the test function ends, before cleanup() deletes the
        // folder the process is standing in.
        const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });
        // If an empty directory were taken as a relative path, the log would be written to the
        // working directory. Moving that into the temporary root makes such a stray file
        // detectable and keeps it contained.
        QVERIFY(QDir::setCurrent(m_folders->root()));
        LogFileStore store { QString() };
        QVERIFY(!store.appendLine(QStringLiteral("x"), today));
        QCOMPARE(store.lastError(), QStringLiteral("无法创建日志目录"));
        QVERIFY(!QFileInfo::exists(m_folders->root() + QStringLiteral("/cashier-20261212.log")));
    }

    void exportTodayCopiesAndOverwrites()
    {
        LogFileStore store(m_logs);
        const QString target = exportPath(QStringLiteral("today.log"));
        QVERIFY(!store.exportTodayLog(target, today));
        QCOMPARE(store.lastError(), QStringLiteral("日志文件不存在"));
        // Unlike the joined export, a daily export without a source must not create the target at
        // all.
        QVERIFY(!QFileInfo::exists(target));

        QVERIFY(writeFile(logPath(QStringLiteral("cashier-20261212.log")), "first\n"));
        QVERIFY(store.exportTodayLog(target, today));
        QVERIFY(store.lastError().isEmpty());
        QCOMPARE(readFileBytes(target), QByteArray("first\n"));

        QVERIFY(writeFile(logPath(QStringLiteral("cashier-20261212.log")), "first\nsecond\n"));
        QVERIFY(store.exportTodayLog(target, today));
        QCOMPARE(readFileBytes(target), QByteArray("first\nsecond\n"));

        // Another day's file is not today's.
        QVERIFY(!store.exportTodayLog(target, today.addDays(1)));
        QCOMPARE(store.lastError(), QStringLiteral("日志文件不存在"));
    }

    void exportTodayKeepsAnExportItCannotReplace_data()
    {
        QTest::addColumn<bool>("folderReadOnly");
        QTest::newRow("read-only folder") << true;
        // Here the folder stays writable, so the directory would permit replacing the file; the
        // refusal has to come from the export's own permissions.
        QTest::newRow("read-only export file") << false;
    }

    void exportTodayKeepsAnExportItCannotReplace()
    {
        QFETCH(bool, folderReadOnly);
        LogFileStore store(m_logs);
        const QString target = exportPath(QStringLiteral("today.log"));
        QVERIFY(writeFile(logPath(QStringLiteral("cashier-20261212.log")), "first\n"));
        QVERIFY(store.exportTodayLog(target, today));
        // The source now differs from the export, so the bytes show whether the old export
        // survived.
        QVERIFY(writeFile(logPath(QStringLiteral("cashier-20261212.log")), "second\n"));

        std::unique_ptr<ReadOnlyFolder> readOnly;
        if (folderReadOnly) {
            readOnly = std::make_unique<ReadOnlyFolder>(m_exports);
            // A skip returns from the test function at once; without an active restriction the
            // export would succeed and the checks below would fail.
            if (!readOnly->active())
                QSKIP("this file system cannot make a folder read-only for this user");
        } else {
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }

        QVERIFY(!store.exportTodayLog(target, today));
        QCOMPARE(store.lastError(), QStringLiteral("无法覆盖已存在的导出文件"));
        // The old export must survive intact: neither removed before the copy nor left
        // half-written.
        QCOMPARE(readFileBytes(target), QByteArray("first\n"));

        // The folder must accept changes again before the retry. In the read-only file row the
        // pointer is null and the reset does nothing.
        readOnly.reset();
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(store.exportTodayLog(target, today));
        QVERIFY(store.lastError().isEmpty());
        QCOMPARE(readFileBytes(target), QByteArray("second\n"));
    }
};

QTEST_GUILESS_MAIN(tst_LogFileStore)
#include "tst_LogFileStore.moc"
