#include "printing/SystemPrintService.h"

#include <QDir>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

// How often the system print service asks the print system, seen from a print server of our own:
// a raw TCP server (CUPS_SERVER points the print system at it) that counts the requests it gets and
// answers each with "404 Not Found", so every question ends as "no printer" at once and is asked once.
class tst_PrintSystemQueries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_thread.reset(QThread::create([this] {
            QTcpServer server;
            QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
                while (QTcpSocket* socket = server.nextPendingConnection())
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            });
            if (!server.listen(QHostAddress::LocalHost, 0))
                return;
            m_port = server.serverPort();
            QEventLoop loop; // ended by QThread::quit()
            loop.exec();
        }));
        m_thread->start();
        QTRY_VERIFY(m_port != 0);
        // Read by the print system at its first question, which comes after this.
        qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(m_port.load()));
    }

    void cleanupTestCase()
    {
        if (m_thread) {
            m_thread->quit();
            m_thread->wait();
        }
    }

    // A receipt of several copies asks the print system no more than one of a single copy: the
    // service makes its printer once and prints every job on it.
    void askedOncePerService_data()
    {
        QTest::addColumn<QString>("printerName");
        QTest::newRow("default printer") << QString();
        QTest::newRow("named printer") << QStringLiteral("Kitchen Printer");
    }
    void askedOncePerService()
    {
        QFETCH(QString, printerName);
        const int oneJob = questionsFor(printerName, QStringLiteral("a"));
        const int fourJobs = questionsFor(printerName, QStringLiteral("a\n__sleep 0\nb\n__sleep 0\nc\n__sleep 0\nd"));
        QVERIFY2(oneJob > 0, "the print system never reached the counting server");
        QCOMPARE(fourJobs, oneJob);
    }

private:
    // Runs on the server's thread: one count and one answer per complete request (head and body).
    void answer(QTcpSocket* socket)
    {
        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        for (qsizetype headEnd = buffer.indexOf("\r\n\r\n"); headEnd >= 0; headEnd = buffer.indexOf("\r\n\r\n")) {
            qsizetype bodyLength = 0;
            for (const QByteArray& line : buffer.left(headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    bodyLength = line.mid(15).trimmed().toLongLong();
            }
            if (buffer.size() < headEnd + 4 + bodyLength)
                break;
            buffer.remove(0, headEnd + 4 + bodyLength);
            ++m_requests;
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }
        socket->setProperty("buffer", buffer);
    }

    int questionsFor(const QString& printerName, const QString& script)
    {
        const QString out = m_dir.filePath(QString::number(++m_runs));
        if (!QDir().mkpath(out))
            return -1;
        const int before = m_requests.load();
        SystemPrintService service(printerName, 80);
        service.setPdfOutputDirectory(out);
        service.setSleeper([](int) {});
        if (!service.print(script))
            return -1;
        return m_requests.load() - before;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QThread> m_thread;
    std::atomic<int> m_requests { 0 };
    std::atomic<quint16> m_port { 0 };
    int m_runs = 0;
};

QTEST_MAIN(tst_PrintSystemQueries)
#include "tst_PrintSystemQueries.moc"
