/*
 * Checks that the machine id comes from the first of two candidate files that holds anything, with
 * the line end cut off, and that the factory's identity object gives the same bytes as Qt. The
 * table rows are written into a fresh temporary folder for each run, so that test does not depend
 * on the host; the comparison with Qt reads the real machine.
 */
#include "platform/LinuxMachineIdentity.h"
#include "platform/PlatformFactory.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

class tst_MachineIdentity : public QObject {
    Q_OBJECT

private slots:
    void readsTheFirstFileWithContent_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("first file") << QByteArray("0123456789abcdef0123456789abcdef\n") << QByteArray("ffff\n")
                                    << QByteArray("0123456789abcdef0123456789abcdef");
        QTest::newRow("first empty") << QByteArray("\n") << QByteArray("ffff\n") << QByteArray("ffff");
        // This id has no newline at its end, so a file without one must be read whole.
        QTest::newRow("first missing") << QByteArray() << QByteArray("abcd") << QByteArray("abcd");
        QTest::newRow("none") << QByteArray() << QByteArray() << QByteArray();
    }

    void readsTheFirstFileWithContent()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("machine-id"));
        const QString b = dir.filePath(QStringLiteral("dbus-machine-id"));
        for (const auto& [path, content] : { std::pair { a, first }, std::pair { b, second } }) {
            // A null array means the file is not made at all, while "\n" makes a file that exists
            // but holds no id.
            if (content.isNull())
                continue;
            // The file closes at the end of each pass, so its content is on disk before the id is
            // read.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QCOMPARE(LinuxMachineIdentity({ a, b }).machineId(), expected);
    }

    void matchesQtOnThisMachine()
    {
        // The stored local form must stay readable whichever of the two read the id.
        QCOMPARE(PlatformFactory::createMachineIdentity()->machineId(), QSysInfo::machineUniqueId());
    }
};

QTEST_GUILESS_MAIN(tst_MachineIdentity)
#include "tst_MachineIdentity.moc"
