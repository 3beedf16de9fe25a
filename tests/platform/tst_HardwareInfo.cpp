/*
 * Feeds made-up cpuinfo texts to LinuxHardwareInfo, directly to its parser and through a file
 * named in the constructor, and compares the physical core counts. Further tests check that an
 * object keeps its first figures, that a missing file gives 0, and that the factory's object
 * answers plausibly on the running machine.
 */
#include "platform/LinuxHardwareInfo.h"
#include "platform/PlatformFactory.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds the block of one logical processor, with a closing blank line so that blocks can be
// joined with +. "siblings" and "cpu cores" stay 4 and 2 in every block, so the expected counts
// follow from the distinct pairs of physical id and core id.
QByteArray processor(int index, int package, int core)
{
    return QStringLiteral("processor\t: %1\nmodel name\t: Test CPU\nphysical id\t: %2\nsiblings\t: 4\ncore id\t\t: %3\n"
                          "cpu cores\t: 2\nflags\t\t: fpu vme\n\n")
        .arg(index)
        .arg(package)
        .arg(core)
        .toLatin1();
}

} // namespace

class tst_HardwareInfo : public QObject {
    Q_OBJECT

private slots:
    void countsPhysicalCores_data()
    {
        QTest::addColumn<QByteArray>("cpuInfo");
        QTest::addColumn<int>("cores");
        // Processors 0 and 2 share core 0, and 1 and 3 share core 1: four threads but two distinct
        // pairs.
        QTest::newRow("2 cores, 4 threads")
            << processor(0, 0, 0) + processor(1, 0, 1) + processor(2, 0, 0) + processor(3, 0, 1) << 2;
        QTest::newRow("2 packages, same core ids") << processor(0, 0, 0) + processor(1, 1, 0) << 2;
        QTest::newRow("single core") << processor(0, 0, 0) << 1;
        // Without the ids the count is 0, not the two processors listed.
        QTest::newRow("no topology (some ARM kernels)")
            << QByteArray("processor\t: 0\nBogoMIPS\t: 50.00\n\nprocessor\t: 1\nBogoMIPS\t: 50.00\n") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
        // Only the second "processor" line marks where the next block begins.
        QTest::newRow("no blank line between blocks")
            << QByteArray("processor : 0\nphysical id : 0\ncore id : 0\nprocessor : 1\nphysical id : 0\ncore id : 1\n")
            << 2;
    }

    void countsPhysicalCores()
    {
        QFETCH(QByteArray, cpuInfo);
        QFETCH(int, cores);
        QCOMPARE(LinuxHardwareInfo::countPhysicalCores(cpuInfo), cores);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("cpuinfo"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(cpuInfo);
        file.close();
        QCOMPARE(LinuxHardwareInfo(path).physicalCoreCount(), cores);
    }

    void figuresAreReadOnce()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("cpuinfo"));
        const auto writeCpuInfo = [&path](const QByteArray& text) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
        };
        QVERIFY(writeCpuInfo(processor(0, 0, 0) + processor(1, 0, 1)));
        const LinuxHardwareInfo info(path);
        QCOMPARE(info.physicalCoreCount(), 2);
        const quint64 memory = info.totalPhysicalMemoryBytes();

        QVERIFY(writeCpuInfo(processor(0, 0, 0)));
        QCOMPARE(info.physicalCoreCount(), 2);
        QCOMPARE(info.totalPhysicalMemoryBytes(), memory);
        // A new object sees the rewritten file, so the 2 above came from figures the old object
        // had kept.
        QCOMPARE(LinuxHardwareInfo(path).physicalCoreCount(), 1);
    }

    void missingFileCountsNothing()
    {
        QCOMPARE(LinuxHardwareInfo(QStringLiteral("/nonexistent/cpuinfo")).physicalCoreCount(), 0);
    }

    void thisMachineHasMemory()
    {
        const auto info = PlatformFactory::createHardwareInfo();
        QVERIFY(info->totalPhysicalMemoryBytes() > 64ULL * 1024 * 1024);
        // 0 is a valid answer here, for kernels that report no topology.
        QVERIFY(info->physicalCoreCount() >= 0);
    }
};

QTEST_GUILESS_MAIN(tst_HardwareInfo)
#include "tst_HardwareInfo.moc"
