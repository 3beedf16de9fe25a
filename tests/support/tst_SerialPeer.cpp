#include "SerialPeer.h"

#include <QFileInfo>
#include <QTest>
#include <fcntl.h>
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
};

QTEST_GUILESS_MAIN(tst_SerialPeer)
#include "tst_SerialPeer.moc"
