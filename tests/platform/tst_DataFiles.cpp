#include "FakeClock.h"
#include "FileFixtures.h"
#include "FileModes.h"
#include "platform/LinuxDataFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The Linux data files over a temporary folder: a damaged file goes aside under a name that the
// station's clock gives, never over an earlier copy, and a whole write never goes through a link
// or over a folder in the file's place.
class tst_DataFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(u"store.json"_s);
    }

    // The copy's name is the clock's local time; names an earlier copy holds (a dangling link too)
    // are passed over.
    void damagedCopyNamedByTheClock_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        const QString stem = u"store.json.damaged-20261212-120000"_s;
        QTest::newRow("first copy") << QStringList() << stem;
        QTest::newRow("a copy of the same second") << QStringList { stem } << stem + u"-2"_s;
        QTest::newRow("a dangling link there") << QStringList { u"dangling:"_s + stem } << stem + u"-2"_s;
        QTest::newRow("two taken") << QStringList { stem, stem + u"-2"_s } << stem + u"-3"_s;
    }

    void damagedCopyNamedByTheClock()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        FakeClock clock(QDateTime(QDate(2026, 12, 12), QTime(12, 0)));
        LinuxDataFiles files(clock);
        for (const QString& name : taken) {
            if (name.startsWith(u"dangling:"_s))
                QVERIFY(QFile::link(m_dir->filePath(u"nowhere"_s), m_dir->filePath(name.mid(9))));
            else
                QVERIFY(writeFile(m_dir->filePath(name), "earlier copy"));
        }
        QVERIFY(writeFile(m_path, "damaged"));

        const QString kept = files.setAside(m_path);

        QCOMPARE(kept, m_dir->filePath(expected));
        QCOMPARE(readFileBytes(kept), QByteArray("damaged"));
        QCOMPARE(files.place(m_path), DataFilePlace::Missing);
        for (const QString& name : taken) {
            if (!name.startsWith(u"dangling:"_s))
                QCOMPARE(readFileBytes(m_dir->filePath(name)), QByteArray("earlier copy"));
        }
        // An hour later the clock names the next copy.
        clock.advanceMs(3600 * 1000);
        QVERIFY(writeFile(m_path, "damaged again"));
        QCOMPARE(files.setAside(m_path), m_dir->filePath(u"store.json.damaged-20261212-130000"_s));
    }

    // Whatever stands in the file's place that is no regular file: the write refuses, and what a link
    // points to (or where a dangling one points) stays as it was.
    void writeNeverThroughALinkOrOverAFolder_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to a file") << u"link"_s;
        QTest::newRow("dangling link") << u"dangling"_s;
        QTest::newRow("folder") << u"folder"_s;
    }

    void writeNeverThroughALinkOrOverAFolder()
    {
        QFETCH(QString, planted);
        FakeClock clock;
        LinuxDataFiles files(clock);
        const QString target = m_dir->filePath(u"target.json"_s);
        if (planted == u"link"_s)
            QVERIFY(writeFile(target, "theirs"));
        if (planted == u"folder"_s)
            QVERIFY(QDir().mkpath(m_path));
        else
            QVERIFY(QFile::link(target, m_path));

        QCOMPARE(files.writeWhole(m_path, "ours", ownerOnly()), DataFileWrite::NotARegularFile);

        if (planted == u"link"_s)
            QCOMPARE(readFileBytes(target), QByteArray("theirs"));
        else
            QCOMPARE(files.place(target), DataFilePlace::Missing);
        QCOMPARE(files.place(m_path), DataFilePlace::Other);
    }

    // A whole write makes the folder, and the file is the owner's alone whatever mode was there.
    void writeMakesAnOwnerOnlyFile()
    {
        FakeClock clock;
        LinuxDataFiles files(clock);
        const QString path = m_dir->filePath(u"data/store.json"_s);
        QCOMPARE(files.writeWhole(path, "first", ownerOnly()), DataFileWrite::Written);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        QCOMPARE(files.writeWhole(path, "second", ownerOnly()), DataFileWrite::Written);
        QCOMPARE(readFileBytes(path), QByteArray("second"));
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(files.place(path), DataFilePlace::RegularFile);
    }

private:
    static QFileDevice::Permissions ownerOnly() { return QFileDevice::ReadOwner | QFileDevice::WriteOwner; }
};

QTEST_GUILESS_MAIN(tst_DataFiles)
#include "tst_DataFiles.moc"
