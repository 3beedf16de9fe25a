/*
 * Checks the order in which serial port names are listed and what a device reports when its port
 * cannot be opened. Sorting is tested on fixed lists first, and the machine's own enumeration is
 * then held to the same order.
 */
#include "platform/LinuxSerialPortDevice.h"

#include <QTest>

class tst_LinuxSerialPortDevice : public QObject {
    Q_OBJECT

private slots:
    void sortedPortNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("sorted");
        // Plain text order would put ttyS10 before ttyS2.
        QTest::newRow("by number, not text")
            << QStringList { "ttyS10", "ttyS2", "ttyS1" } << QStringList { "ttyS1", "ttyS2", "ttyS10" };
        QTest::newRow("grouped by prefix") << QStringList { "ttyUSB0", "ttyACM1", "ttyS0", "ttyACM0" }
                                           << QStringList { "ttyACM0", "ttyACM1", "ttyS0", "ttyUSB0" };
        // " ttyS3 " becomes a duplicate only once its spaces are trimmed.
        QTest::newRow("empty and duplicates dropped")
            << QStringList { "ttyS3", "", " ttyS3 ", "ttyS3" } << QStringList { "ttyS3" };
        QTest::newRow("name without number first")
            << QStringList { "ttyS1", "ttyS" } << QStringList { "ttyS", "ttyS1" };
    }

    void sortedPortNames()
    {
        QFETCH(QStringList, names);
        // QTEST fetches the "sorted" column itself, so it needs no QFETCH.
        QTEST(LinuxSerialPortDevice::sortedPortNames(names), "sorted");
    }

    void missingPortFailsWithSystemText()
    {
        LinuxSerialPortDevice device;
        QCOMPARE(device.open(QStringLiteral("/dev/ttyDoesNotExist9"), 9600), SerialPortDevice::OpenResult::OpenFailed);
        QVERIFY(!device.isOpen());
        QVERIFY(!device.lastError().text.isEmpty());
        qint64 queued = 0;
        QVERIFY(!device.queuedInputBytes(&queued));
        QCOMPARE(device.write("x"), qint64(-1));
        QVERIFY(device.read(10).isEmpty());
    }

    void enumerationIsSortedAndUnique()
    {
        LinuxSerialPortDevice device;
        const QStringList names = device.enumeratePortNames();
        // Sorting a list that is already sorted and unique changes nothing, so this holds for
        // whatever ports the machine has, even none.
        QCOMPARE(LinuxSerialPortDevice::sortedPortNames(names), names);
    }
};

QTEST_GUILESS_MAIN(tst_LinuxSerialPortDevice)
#include "tst_LinuxSerialPortDevice.moc"
