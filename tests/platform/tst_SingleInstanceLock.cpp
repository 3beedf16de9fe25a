/*
 * Checks a single-instance lock kept as a file in a given folder, and the per-user name of the
 * local endpoint. create() and alreadyExists() answer different questions: a second instance still
 * gets true from create() and learns of the first from alreadyExists(), while false with an error
 * text means that the lock could not be made. The folder is passed in, so the lock tests stay out
 * of the user's own folders.
 */
#include "TestFolders.h"
#include "platform/LinuxSingleInstanceLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class tst_SingleInstanceLock : public QObject {
    Q_OBJECT

private slots:
    void firstAndSecondInstance()
    {
        QTemporaryDir dir;
        LinuxSingleInstanceLock first(QStringLiteral("Local\\NorvalyCashierPro.SingleInstance.Mutex"), dir.path());
        QString error;
        QVERIFY(first.create(&error));
        QVERIFY(!first.alreadyExists());
        QVERIFY(error.isEmpty());
        // The session prefix is not part of the file name.
        QCOMPARE(
            QFileInfo(first.lockFilePath()).fileName(), QStringLiteral("NorvalyCashierPro.SingleInstance.Mutex.lock"));

        // The same process holds the first lock, and the second object must still see it as taken.
        LinuxSingleInstanceLock second(QStringLiteral("Local\\NorvalyCashierPro.SingleInstance.Mutex"), dir.path());
        QVERIFY(second.create(&error));
        QVERIFY(second.alreadyExists());

        // The second object is still alive here, but it never held the lock, so releasing the
        // first is enough for the third to get it.
        first.release();
        LinuxSingleInstanceLock third(QStringLiteral("Local\\NorvalyCashierPro.SingleInstance.Mutex"), dir.path());
        QVERIFY(third.create(&error));
        QVERIFY(!third.alreadyExists());
    }

    void lockOfDeadProcessIsTakenOver()
    {
        QTemporaryDir dir;
        LinuxSingleInstanceLock lock(QStringLiteral("Stale.Mutex"), dir.path());
        // A pid that surely ran and ended.
        QProcess gone;
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForFinished(5000));
        const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
        QFile file(lock.lockFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is written by hand as three lines: pid, application name and host name. The
        // host is this one, since a pid means something only on the machine that gave it out.
        file.write(QByteArray::number(deadPid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
            + QSysInfo::machineHostName().toUtf8() + '\n');
        file.close();

        QString error;
        QVERIFY(lock.create(&error));
        QVERIFY2(!lock.alreadyExists(), "a crashed instance's lock must not block the next start");
    }

    void lockInUnwritableFolderReportsError()
    {
        // Not even root may create files under /proc.
        LinuxSingleInstanceLock lock(QStringLiteral("X.Mutex"), QStringLiteral("/proc/nonexistent"));
        QString error;
        QVERIFY(!lock.create(&error));
        // Only the prefix is fixed; the rest of the text may vary.
        QVERIFY(error.startsWith(QStringLiteral("CreateMutex failed: ")));
    }

    void endpointNameIsPerUser()
    {
        TestFolders folders;
        const QString name = userLocalEndpointName(QStringLiteral("NorvalyCashierPro.SingleInstance"));
        QCOMPARE(QFileInfo(name).absolutePath(), QFileInfo(folders.runtimeDir()).absoluteFilePath());
        // A blank base name must give a blank result, not the path of the runtime folder.
        QVERIFY(userLocalEndpointName(QStringLiteral("  ")).trimmed().isEmpty());

        QLocalServer server;
        // Must be set before listen(), which makes the socket file with these rights.
        server.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(server.listen(name));
        const QFile::Permissions permissions = QFileInfo(server.fullServerName()).permissions();
        QVERIFY(!(permissions & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup)));
    }
};

QTEST_GUILESS_MAIN(tst_SingleInstanceLock)
#include "tst_SingleInstanceLock.moc"
