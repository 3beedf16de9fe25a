/*
 * Covers the checks around fetching an installer: which addresses are acceptable, whether a file
 * matches its SHA-256 digest, and how a transfer ends when it stalls or cannot begin. The stall
 * test talks to a local server that sends bytes only on request, so the test itself decides which
 * checks find silence. Failures are read from the failed signal, whose first argument is the
 * reason.
 */
#include "SilentHttpServer.h"
#include "TestFolders.h"
#include "core/InstallerDownload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>

class tst_InstallerDownload : public QObject {
    Q_OBJECT

private slots:
    void safeAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("safe");
        QTest::newRow("https") << "https://cdn.example.invalid/a.exe" << true;
        QTest::newRow("HTTPS upper case") << "HTTPS://cdn.example.invalid/a.exe" << true;
        QTest::newRow("http elsewhere") << "http://cdn.example.invalid/a.exe" << false;
        // Plain http is accepted only for this machine, and the port plays no part.
        QTest::newRow("http 127.0.0.1") << "http://127.0.0.1:8080/a.exe" << true;
        QTest::newRow("http 127.1.2.3") << "http://127.1.2.3/a.exe" << true;
        QTest::newRow("http [::1]") << "http://[::1]:8080/a.exe" << true;
        QTest::newRow("http localhost") << "http://LOCALHOST/a.exe" << true;
        // The host must equal localhost; a prefix match would let this outside name through.
        QTest::newRow("http localhost lookalike") << "http://localhost.example.invalid/a.exe" << false;
        QTest::newRow("http 10.0.0.1") << "http://10.0.0.1/a.exe" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/a.exe" << false;
        QTest::newRow("file") << "file:///tmp/a.exe" << false;
        QTest::newRow("https without host") << "https:///a.exe" << false;
        QTest::newRow("empty") << "" << false;
    }

    void safeAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, safe);
        QCOMPARE(InstallerDownload::isSafeDownloadUrl(QUrl(url)), safe);
        // One blank is added on each side and must be trimmed away. An accepted address comes back
        // as written, so HTTPS and LOCALHOST keep their capitals; a refused one gives an empty
        // string.
        QCOMPARE(InstallerDownload::safeDownloadUrl(QStringLiteral(" ") + url + QStringLiteral(" ")),
            safe ? url : QString());
    }

    void digestIsMandatory()
    {
        TestFolders folders;
        const QString path = folders.root() + QStringLiteral("/a.exe");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("MZ payload");
        // Closing flushes the bytes to disk before the file is read back for hashing.
        file.close();
        const QString hex
            = QString::fromLatin1(QCryptographicHash::hash("MZ payload", QCryptographicHash::Sha256).toHex());
        QCOMPARE(InstallerDownload::sha256FileHex(path), hex);
        QVERIFY(InstallerDownload::verifyFileSha256(path, hex));
        QVERIFY(InstallerDownload::verifyFileSha256(path, QStringLiteral(" ") + hex.toUpper() + QStringLiteral(" ")));
        // A missing digest counts as a mismatch, not as permission to skip the check.
        QVERIFY(!InstallerDownload::verifyFileSha256(path, QString()));
        // 63 of the 64 digits are all correct, so this fails only if the length is enforced and a
        // matching prefix is not enough.
        QVERIFY(!InstallerDownload::verifyFileSha256(path, hex.left(63)));
        QVERIFY(!InstallerDownload::verifyFileSha256(path + QStringLiteral(".missing"), hex));
        // The bytes written above begin with MZ, the signature of Windows executables; the rest is
        // no real program, so the check does not look at the whole format.
        QVERIFY(InstallerDownload::isWindowsExecutable(path));
    }

    // Data that arrives between two stall checks starts the count again; only four
    // silent checks in a row stop the transfer.
    void dataBetweenTicksResetsStallCount()
    {
        TestFolders folders;
        SilentHttpServer server(1 << 20);
        QVERIFY(server.start());
        QNetworkAccessManager network;
        // Keeps the request to the local server from being sent through a proxy.
        network.setProxy(QNetworkProxy::NoProxy);
        InstallerDownload download(&network);
        // Short enough that the 13 expected checks take about two seconds, well inside the limit
        // of 10000 ms below.
        download.setStallCheckInterval(150);
        QSignalSpy failures(&download, &InstallerDownload::failed);
        QList<int> ticks;
        int revivals = 0;
        // The server answers the third silent tick with a few bytes, three times over.
        connect(&download, &InstallerDownload::stallTick, this, [&](int count, qint64) {
            ticks << count;
            // Sending at the third silent check comes just before the limit of four. When the
            // count reaches 3 for the fourth time, nothing is sent and the next check ends the
            // transfer.
            if (count == 3 && revivals < 3) {
                ++revivals;
                server.send(QByteArray(100, 'x'));
            }
        });

        InstallerDownloadRequest request;
        request.url = server.url(QStringLiteral("/slow.exe")).toString();
        request.folder = folders.root() + QStringLiteral("/downloads");
        request.fileName = QStringLiteral("slow.exe");
        request.sha256 = QString(64, QLatin1Char('0'));
        request.userAgent = "test";
        QVERIFY(download.start(request));
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 10000);
        QCOMPARE(failures.at(0).at(0).value<InstallerDownload::Failure>(), InstallerDownload::Failure::Stalled);
        QCOMPARE(revivals, 3);
        // Each revival starts the count at 1 again, which gives three runs of 1, 2, 3 and then the
        // final 1, 2, 3, 4.
        QCOMPARE(ticks, QList<int>({ 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4 }));
        // A stalled transfer must clean up its partial file and count as finished.
        QVERIFY(!QFile::exists(download.partialPath()));
        QVERIFY(!download.running());
    }

    // Both cases fail before any network traffic. The signal is counted right after start returns,
    // without turning the event loop, so it has to be emitted during the call.
    void startFailures()
    {
        TestFolders folders;
        QNetworkAccessManager network;
        InstallerDownload download(&network);
        QSignalSpy failures(&download, &InstallerDownload::failed);
        const QString blocker = folders.root() + QStringLiteral("/file");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        InstallerDownloadRequest request;
        request.url = QStringLiteral("https://h.invalid/a.exe");
        // The parent is a regular file, so no folder can be created below it.
        request.folder = blocker + QStringLiteral("/sub");
        request.fileName = QStringLiteral("a.exe");
        QVERIFY(!download.start(request));
        QCOMPARE(failures.size(), 1);
        QCOMPARE(
            failures.at(0).at(0).value<InstallerDownload::Failure>(), InstallerDownload::Failure::FolderNotCreated);

        request.folder = folders.root() + QStringLiteral("/dl");
        // A folder already holding the partial file's name makes opening it for writing fail,
        // while the download folder itself is fine.
        QVERIFY(QDir().mkpath(request.folder + QStringLiteral("/a.exe.part")));
        QVERIFY(!download.start(request));
        QCOMPARE(failures.size(), 2);
        QCOMPARE(failures.at(1).at(0).value<InstallerDownload::Failure>(), InstallerDownload::Failure::FileNotWritable);
        QCOMPARE(failures.at(1).at(1).toString(), request.folder + QStringLiteral("/a.exe.part"));
    }
};

QTEST_GUILESS_MAIN(tst_InstallerDownload)
#include "tst_InstallerDownload.moc"
