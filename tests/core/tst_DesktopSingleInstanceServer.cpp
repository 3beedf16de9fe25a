/*
 * Drives the local endpoint from both ends inside one process: a server listens under a name, a
 * client connects and writes, and the activation signals that come out are counted with
 * QSignalSpy. Server and client share one thread, so signals are awaited by turning the event
 * loop, and a fixed wait follows where a surplus signal must be ruled out. The tests also cover
 * leftovers that block the path, names that need no endpoint and the timing of retries. The last
 * tests cover the mutex that tells a first start from a later one, with scripted locks and then
 * with the real one.
 */
#include "FakeSingleInstanceLock.h"
#include "TestFolders.h"
#include "core/DesktopSingleInstanceServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The local endpoint that turns later starts into activation requests.
class tst_DesktopSingleInstanceServer : public QObject {
    Q_OBJECT

private:
    // A bound socket file nobody listens on, as a killed instance leaves it.
    static bool leaveStaleSocket(const QString& path)
    {
        // Plain POSIX calls are used because closing the descriptor leaves the bound path on disk,
        // whereas QLocalServer removes its socket file when it closes.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        // Zero-filled so that the path, copied below without its terminator, still ends in a NUL;
        // the length check keeps at least one byte free for it.
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        if (size_t(encoded.size()) >= sizeof(address.sun_path))
            return false;
        memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        // bind creates the file, and listen is never called, so a later connect to the path is
        // refused. The result is stored first because the descriptor is closed whether or not bind
        // worked.
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        return bound && QFileInfo::exists(path);
    }

    // Counts up over the whole run, giving Test.SingleInstance.1, Test.SingleInstance.2 and so on,
    // so no test meets an endpoint left by an earlier one.
    QString uniqueName() { return QStringLiteral("Test.SingleInstance.%1").arg(++m_counter); }

    // A member, so it exists before the first test runs and outlives them all; the server's path
    // is expected below its runtime folder.
    TestFolders m_folders;
    int m_counter = 0;

private slots:
    void namesAreFixed()
    {
        QCOMPARE(singleInstanceServerName(), QStringLiteral("NorvalyCashierPro.SingleInstance"));
        QCOMPARE(QString::fromLatin1(singleInstanceMutexName),
            QStringLiteral("Local\\NorvalyCashierPro.SingleInstance.Mutex"));
    }

    void secondStartActivatesFirstOnce()
    {
        const QString name = uniqueName();
        DesktopSingleInstanceServer server(name, nullptr);
        // ignoreMessage also demands the message: the test fails if the exact text is not logged.
        // It must therefore be set up before listen.
        QTest::ignoreMessage(
            QtInfoMsg, qPrintable(QStringLiteral("Desktop single instance server listening: ") + name));
        QString error;
        QVERIFY(server.listen(&error));
        QVERIFY(error.isEmpty());
        // The endpoint is the user's own.
        QVERIFY(server.fullServerName().startsWith(m_folders.runtimeDir()));
        // Read and write must be off for group and others, while the owner's bits and the execute
        // bits are not looked at.
        const QFile::Permissions permissions = QFileInfo(server.fullServerName()).permissions();
        QVERIFY(!(permissions & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup)));

        QSignalSpy activations(&server, &DesktopSingleInstanceServer::activationRequested);
        QVERIFY(notifyRunningInstance(name));
        QTRY_COMPARE_WITH_TIMEOUT(activations.size(), 1, 5000);
        // The server is already up, so the first of the 15 tries should get through. A retry loop
        // that kept sending after success would show up as extra activations.
        QVERIFY(notifyRunningInstanceWithRetry(name, 15, 200));
        QTRY_COMPARE_WITH_TIMEOUT(activations.size(), 2, 5000);
        // The wait above ends as soon as the count is 2, so the loop runs a little longer to let a
        // surplus signal arrive before the final count.
        QTest::qWait(100);
        QCOMPARE(activations.size(), 2);
    }

    void oneConnectionIsOneActivation()
    {
        const QString name = uniqueName();
        DesktopSingleInstanceServer server(name, nullptr);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("listening")));
        QVERIFY(server.listen(nullptr));
        QSignalSpy activations(&server, &DesktopSingleInstanceServer::activationRequested);

        QLocalSocket socket;
        // Connects by hand instead of through notifyRunningInstance, so that the test chooses the
        // bytes and can split them over two writes.
        socket.connectToServer(server.fullServerName());
        QVERIFY(socket.waitForConnected(2000));
        socket.write("anything at all, not parsed\n");
        socket.flush();
        socket.write("show\nshow\n");
        socket.flush();
        QTRY_COMPARE_WITH_TIMEOUT(activations.size(), 1, 5000);
        // The server hangs up after the first read; whatever else came changes nothing.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 5000);
        QTest::qWait(100);
        QCOMPARE(activations.size(), 1);
    }

    // Connecting alone must not count: an activation needs at least some data before the client
    // leaves.
    void silentConnectionActivatesNothing()
    {
        const QString name = uniqueName();
        DesktopSingleInstanceServer server(name, nullptr);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("listening")));
        QVERIFY(server.listen(nullptr));
        QSignalSpy activations(&server, &DesktopSingleInstanceServer::activationRequested);
        {
            QLocalSocket socket;
            socket.connectToServer(server.fullServerName());
            QVERIFY(socket.waitForConnected(2000));
            // Turns the event loop so that the server can take the connection while it is still
            // open and silent.
            QTest::qWait(50);
            socket.disconnectFromServer();
        }
        // A signal that must not come cannot be polled for, so this is a fixed wait.
        QTest::qWait(100);
        QCOMPARE(activations.size(), 0);
    }

    void secondServerNotifiesTheFirst()
    {
        const QString name = uniqueName();
        DesktopSingleInstanceServer first(name, nullptr);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("listening")));
        QVERIFY(first.listen(nullptr));
        QSignalSpy activations(&first, &DesktopSingleInstanceServer::activationRequested);

        DesktopSingleInstanceServer second(name, nullptr);
        QString error;
        QVERIFY(!second.listen(&error));
        // listen returns false here although nothing is broken: the text tells the caller that a
        // live instance answered and has been asked to come forward.
        QCOMPARE(error, QStringLiteral("existing instance notified"));
        QTRY_COMPARE_WITH_TIMEOUT(activations.size(), 1, 5000);
        // The first keeps its endpoint.
        QVERIFY(notifyRunningInstance(name));
        QTRY_COMPARE_WITH_TIMEOUT(activations.size(), 2, 5000);
    }

    void staleEndpointIsRecovered_data()
    {
        QTest::addColumn<bool>("socketFile");
        QTest::newRow("socket of a killed instance") << true;
        QTest::newRow("plain file in the way") << false;
    }

    void staleEndpointIsRecovered()
    {
        QFETCH(bool, socketFile);
        const QString name = uniqueName();
        // The obstacle must lie at the very path the server will use for this name, or the
        // recovery branch would not be reached.
        const QString path = userLocalEndpointName(name);
        if (socketFile) {
            QVERIFY(leaveStaleSocket(path));
        } else {
            // The file closes at the end of this block and stays behind empty.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Confirms that nothing answers at the path before the server starts, so the recovery
        // below cannot be mistaken for a handover to a live instance.
        QVERIFY(!notifyRunningInstance(name));

        DesktopSingleInstanceServer server(name, nullptr);
        // A recovered endpoint logs a different line from a normal start, which shows that the
        // path was cleared rather than simply free.
        QTest::ignoreMessage(
            QtInfoMsg, qPrintable(QStringLiteral("Desktop single instance server recovered stale endpoint: ") + name));
        QString error;
        QVERIFY(server.listen(&error));
        QVERIFY(error.isEmpty());
        QSignalSpy activations(&server, &DesktopSingleInstanceServer::activationRequested);
        QVERIFY(notifyRunningInstance(name));
        QTRY_COMPARE_WITH_TIMEOUT(activations.size(), 1, 5000);
    }

    void unusableEndpointReportsBothErrors()
    {
        // Nothing can be created below /proc, so clearing the path does not help and listening
        // still fails.
        DesktopSingleInstanceServer server(QStringLiteral("/proc/no-such-folder/endpoint"), nullptr);
        QString error;
        QVERIFY(!server.listen(&error));
        // Two error texts are joined by a full-width semicolon; both must be present and not
        // empty.
        const QStringList parts = error.split(QStringLiteral("；"));
        QCOMPARE(parts.size(), 2);
        QVERIFY(!parts.at(0).isEmpty());
        QVERIFY(!parts.at(1).isEmpty());
    }

    void blankNameNeedsNoEndpoint_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("   ");
    }

    // With an empty or blank name listen reports success without opening anything, while notifying
    // reports failure because there is nobody to reach.
    void blankNameNeedsNoEndpoint()
    {
        QFETCH(QString, name);
        DesktopSingleInstanceServer server(name, nullptr);
        QString error;
        QVERIFY(server.listen(&error));
        QVERIFY(error.isEmpty());
        QVERIFY(server.fullServerName().isEmpty());
        QVERIFY(!notifyRunningInstance(name));
        QVERIFY(!notifyRunningInstanceWithRetry(name, 2, 1));
    }

    void retriesPauseAfterEveryFailure()
    {
        const QString name = uniqueName();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!notifyRunningInstanceWithRetry(name, 3, 40));
        // The pause follows the last failure too: 3 tries at 40 ms give 120 ms, where pausing only
        // between tries would give 80.
        QVERIFY(timer.elapsed() >= 120);
        timer.restart();
        // Zero and negative counts mean no try and no pause. A single pause of 5000 ms would break
        // the limit of 1000 checked below.
        QVERIFY(!notifyRunningInstanceWithRetry(name, 0, 5000));
        QVERIFY(!notifyRunningInstanceWithRetry(name, -2, 5000));
        QVERIFY(timer.elapsed() < 1000);
    }

    void mutexCreation_data()
    {
        QTest::addColumn<int>("script");
        QTest::addColumn<bool>("created");
        QTest::addColumn<bool>("alreadyExists");
        QTest::addColumn<QString>("error");
        QTest::newRow("first") << int(FakeSingleInstanceLock::Script::First) << true << false << QString();
        // A mutex that already exists still counts as created; only alreadyExists tells the second
        // start from the first.
        QTest::newRow("second") << int(FakeSingleInstanceLock::Script::AlreadyRunning) << true << true << QString();
        QTest::newRow("fails") << int(FakeSingleInstanceLock::Script::Fails) << false << false
                               << QStringLiteral("CreateMutex failed: 5");
    }

    void mutexCreation()
    {
        QFETCH(int, script);
        QFETCH(bool, created);
        QFETCH(bool, alreadyExists);
        QFETCH(QString, error);
        SingleInstanceMutex mutex;
        // The scripted lock is placed in the handle before the call, so the outcome follows the
        // script instead of the state of the machine.
        mutex.handle = std::make_unique<FakeSingleInstanceLock>(FakeSingleInstanceLock::Script(script));
        QString text;
        QCOMPARE(createSingleInstanceMutex(mutex, &text), created);
        QCOMPARE(mutex.alreadyExists, alreadyExists);
        QCOMPARE(text, error);
        // After a failure the handle must be empty, so a caller can rely on it being set exactly
        // when creation worked.
        QCOMPARE(bool(mutex.handle), created);
        // A null error pointer is allowed.
        SingleInstanceMutex again;
        again.handle = std::make_unique<FakeSingleInstanceLock>(FakeSingleInstanceLock::Script(script));
        QCOMPARE(createSingleInstanceMutex(again, nullptr), created);
    }

    void realMutexIsPerUserSession()
    {
        // The handle starts empty here, so the call has to supply a real lock itself. Two locks in
        // one process are enough to see the conflict.
        SingleInstanceMutex first;
        QVERIFY(createSingleInstanceMutex(first, nullptr));
        QVERIFY(!first.alreadyExists);
        SingleInstanceMutex second;
        QVERIFY(createSingleInstanceMutex(second, nullptr));
        QVERIFY(second.alreadyExists);
        // Only the first is released while the second object still lives. The third then counts as
        // first, so a start that came second does not keep the name taken.
        first.handle.reset();
        SingleInstanceMutex third;
        QVERIFY(createSingleInstanceMutex(third, nullptr));
        QVERIFY(!third.alreadyExists);
    }
};

QTEST_GUILESS_MAIN(tst_DesktopSingleInstanceServer)
#include "tst_DesktopSingleInstanceServer.moc"
