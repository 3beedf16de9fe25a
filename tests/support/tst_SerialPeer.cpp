#include "SerialPeer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

// A pair never hands out a pty number whose serial lock is held by another live program.
class tst_SerialPeer : public QObject {
    Q_OBJECT

private slots:
    void skipsNumbersLockedElsewhere()
    {
        QProcess holder;
        holder.start(QStringLiteral("sleep"), { QStringLiteral("60") });
        QVERIFY(holder.waitForStarted());

        QStringList lockFiles;
        {
            PtyPair first;
            QVERIFY(first.start());
            for (const QString& path : { first.stationPath, first.boxPath }) {
                const QString file
                    = QStringLiteral("/var/lock/LCK..") + path.mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
                QFile lock(file);
                if (!lock.open(QIODevice::WriteOnly))
                    QSKIP("the lock directory is not writable here");
                lock.write(QByteArray::number(holder.processId()) + "\nother\n\n");
                lockFiles << file;
            }
        }
        // The first pair's numbers are free again and the lowest free numbers are handed out first,
        // so without the check the next pair would get the locked ones.
        PtyPair second;
        const bool started = second.start();
        for (const QString& file : std::as_const(lockFiles))
            QFile::remove(file);
        holder.kill();
        holder.waitForFinished();
        QVERIFY(started);
        for (const QString& file : std::as_const(lockFiles)) {
            QVERIFY(!file.endsWith(second.stationPath.mid(5).replace(QLatin1Char('/'), QLatin1Char('_'))));
            QVERIFY(!file.endsWith(second.boxPath.mid(5).replace(QLatin1Char('/'), QLatin1Char('_'))));
        }
    }
};

QTEST_GUILESS_MAIN(tst_SerialPeer)
#include "tst_SerialPeer.moc"
