/*
 * Runs readBoundedFile() on real files, folders, links, a pipe and proc entries, and checks the
 * outcome, the bytes, the time taken and the growth in memory. initTestCase() plants the entries
 * once and the rows of outcomes() refer to them by name; no row changes them, so the rows can run
 * in any order. The unreadable cases stand apart because one needs a file with its permissions
 * taken away and is skipped for root.
 */
#include "platform/BoundedFileRead.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The outcome travels through QTest's data table as a column, which goes through Qt's meta-type
// system.
Q_DECLARE_METATYPE(BoundedFileRead::Outcome)

// Whole small files read with a bound that holds for whatever is in the file's place.
class tst_BoundedFileRead : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so what is planted once serves every row; the folder and
    // its content go with it.
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // True only if the file opened and took every byte. The file is closed on return, so the
    // content is flushed before a test reads it.
    bool writeFile(const QString& name, const QByteArray& content) const
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }

    // The highest resident size so far, which Linux gives in KiB. It never falls, so a difference
    // between two calls shows only growth past the earlier peak.
    static long peakKiB()
    {
        rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(writeFile(QStringLiteral("empty"), {}));
        // This file and the next stand on either side of a 64-byte limit: 64 bytes must be read
        // whole, 65 must be refused.
        QVERIFY(writeFile(QStringLiteral("at-limit"), QByteArray(64, 'a')));
        QVERIFY(writeFile(QStringLiteral("past-limit"), QByteArray(65, 'a')));
        QVERIFY(writeFile(QStringLiteral("large"), QByteArray(100000, 'b')));
        QVERIFY(QDir().mkpath(path(QStringLiteral("folder"))));
        // Nothing here ever opens the pipe for writing. mkfifo() is a plain system call, so the
        // name is turned into the file system's encoding first.
        QVERIFY(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600) == 0);
        QVERIFY(QFile::link(path(QStringLiteral("at-limit")), path(QStringLiteral("link-to-file"))));
        QVERIFY(QFile::link(path(QStringLiteral("fifo")), path(QStringLiteral("link-to-fifo"))));
        // "gone" is never created: it serves as the missing file and as the target of the dangling
        // link.
        QVERIFY(QFile::link(path(QStringLiteral("gone")), path(QStringLiteral("dangling"))));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/pagemap"), path(QStringLiteral("link-to-pagemap"))));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("link-to-zero"))));
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("name"); // in the test folder; absolute: as it is
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<BoundedFileRead::Outcome>("outcome");
        QTest::addColumn<int>("bytes"); // read when the outcome is Read

        using O = BoundedFileRead::Outcome;
        QTest::newRow("empty file") << "empty" << qint64(64) << O::Read << 0;
        QTest::newRow("at the limit") << "at-limit" << qint64(64) << O::Read << 64;
        QTest::newRow("one byte past the limit") << "past-limit" << qint64(64) << O::TooLarge << 0;
        QTest::newRow("far past the limit") << "large" << qint64(64) << O::TooLarge << 0;
        // The limit is 1048576 bytes, well above the 100000 in the file, so the whole content must
        // come back.
        QTest::newRow("larger than the first buffer") << "large" << qint64(1 << 20) << O::Read << 100000;
        QTest::newRow("zero limit, empty file") << "empty" << qint64(0) << O::Read << 0;
        QTest::newRow("zero limit, a byte") << "at-limit" << qint64(0) << O::TooLarge << 0;
        QTest::newRow("link to a file") << "link-to-file" << qint64(64) << O::Read << 64;
        QTest::newRow("missing") << "gone" << qint64(64) << O::Missing << 0;
        // "empty" is a regular file, so nothing can lie beneath it; that counts as missing and not
        // as unreadable.
        QTest::newRow("under a file") << "empty/inner" << qint64(64) << O::Missing << 0;
        QTest::newRow("dangling link") << "dangling" << qint64(64) << O::Missing << 0;
        QTest::newRow("empty path") << "" << qint64(64) << O::Missing << 0;
        QTest::newRow("folder") << "folder" << qint64(64) << O::NotAFile << 0;
        // No writer ever comes: a blocking open would wait for ever.
        QTest::newRow("pipe") << "fifo" << qint64(64) << O::NotAFile << 0;
        QTest::newRow("link to a pipe") << "link-to-fifo" << qint64(64) << O::NotAFile << 0;
        QTest::newRow("link to an endless device") << "link-to-zero" << qint64(64) << O::NotAFile << 0;
        // A regular file whose size says 0 and that reads some 256 GiB.
        QTest::newRow("link to the page map") << "link-to-pagemap" << qint64(1 << 20) << O::TooLarge << 0;
        QTest::newRow("page map") << "/proc/self/pagemap" << qint64(1 << 20) << O::TooLarge << 0;
        // The length of this text varies from run to run, so -1 asks only that something was read.
        QTest::newRow("small proc file") << "/proc/self/stat" << qint64(1 << 20) << O::Read << -1;
    }

    void outcomes()
    {
        QFETCH(QString, name);
        QFETCH(qint64, maxBytes);
        QFETCH(BoundedFileRead::Outcome, outcome);
        QFETCH(int, bytes);
        // An empty name must reach the reader empty; joined to the test folder it would no longer
        // be an empty path.
        const QString target = name.isEmpty() || QDir::isAbsolutePath(name) ? name : path(name);

        const long peakBefore = peakKiB();
        QElapsedTimer timer;
        timer.start();
        const BoundedFileRead read = readBoundedFile(target, maxBytes);
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
        // At most the limit and one byte is ever held (and the page map says 0).
        QVERIFY2(peakKiB() - peakBefore < 8 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(peakKiB() - peakBefore)));

        QCOMPARE(read.outcome, outcome);
        QCOMPARE(read.ok(), outcome == BoundedFileRead::Outcome::Read);
        if (bytes >= 0)
            QCOMPARE(read.bytes.size(), bytes);
        else
            QVERIFY(!read.bytes.isEmpty());
        // Only planted files are read a second time for comparison, since a proc file may answer
        // differently each time.
        if (outcome == BoundedFileRead::Outcome::Read && !QDir::isAbsolutePath(name)) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(read.bytes, file.readAll());
        }
    }

    void unreadableFile_data()
    {
        QTest::addColumn<QString>("name"); // in the test folder; absolute: as it is
        QTest::addColumn<bool>("asRoot"); // root too cannot read it

        QTest::newRow("no read permission") << "locked" << false;
        // A regular file that opens for anyone and whose first read fails (EIO): the process's own
        // memory at address 0, which is never mapped.
        QTest::newRow("read fails") << "/proc/self/mem" << true;
    }
    void unreadableFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, asRoot);
        // Root passes over permission bits, so the locked file would be read and the expected
        // outcome would not come. The proc row fails for root as well and still runs.
        if (!asRoot && ::geteuid() == 0)
            QSKIP("root reads a file without read permission");
        if (!QDir::isAbsolutePath(name)) {
            // Written first and locked afterwards: once the permissions are gone, the file could
            // not be opened for writing.
            QVERIFY(writeFile(name, "secret"));
            QVERIFY(QFile::setPermissions(path(name), {}));
        }
        const QString target = QDir::isAbsolutePath(name) ? name : path(name);
        const BoundedFileRead read = readBoundedFile(target, 64);
        QCOMPARE(read.outcome, BoundedFileRead::Outcome::Unreadable);
        QVERIFY(read.bytes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_BoundedFileRead)
#include "tst_BoundedFileRead.moc"
