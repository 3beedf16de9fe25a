#include "SerialPeer.h"

#include <QFileInfo>
#include <QTest>
#include <atomic>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

// The station's side of a pair is a path of its own that ends with the pair: a scanner service
// that still reconnects to an ended pair finds no device instead of a later pair's pty.
class tst_SerialPeer : public QObject {
    Q_OBJECT

private slots:
    void stationPathEndsWithItsPair()
    {
        QString oldStation;
        {
            PtyPair first;
            QVERIFY(first.start());
            oldStation = first.stationPath;
            QVERIFY(!oldStation.startsWith(QLatin1String("/dev/")));
            const int fd = ::open(oldStation.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        QVERIFY(!QFileInfo::exists(oldStation));

        PtyPair second;
        QVERIFY(second.start());
        QVERIFY(second.stationPath != oldStation);
        QVERIFY(::open(oldStation.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK) < 0);
    }

    // An unplugged box's writes fail for good. The box answers a trigger on its own thread, and the
    // test that owns it joins that thread: a write that waited for the ended pair hung them both.
    void sendToAnEndedPairReturns()
    {
        PtyPair pair;
        QVERIFY(pair.start());
        auto box = std::make_unique<FakeScannerBox>(pair.boxPath);
        QVERIFY(box->isOpen());
        pair.unplug();

        auto returned = std::make_shared<std::atomic<bool>>(false);
        FakeScannerBox* sender = box.get();
        std::thread writer([sender, returned] {
            sender->send(QByteArrayLiteral("A1\r\n"));
            *returned = true;
        });
        if (!QTest::qWaitFor([&] { return returned->load(); }, 5000)) {
            // Still writing: the box and its thread are left behind so that the failure is reported.
            writer.detach();
            (void)box.release();
            QFAIL("a write to an ended pair did not return");
        }
        writer.join();
    }
};

QTEST_GUILESS_MAIN(tst_SerialPeer)
#include "tst_SerialPeer.moc"
