#include "GuiThreadTestLog.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <thread>

// Another thread's lines stay away from QtTest's handler while the GUI thread's still reach it.
class tst_GuiThreadTestLog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { GuiThreadTestLog::install(); }

    void otherThreadsLinesPassTheTestLogBy()
    {
        // Reaching QtTest's handler, the thread's warning would fail this function.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^from a worker thread$")));
        std::thread worker([] { qWarning("from a worker thread"); });
        worker.join();

        // The GUI thread's line still reaches QtTest: an ignored message that never came fails too.
        QTest::ignoreMessage(QtWarningMsg, "from the GUI thread");
        qWarning("from the GUI thread");
    }

    // What crashed the station programs: a thread logging while the data rows come and go, each row's
    // name freed as the next one starts. Each row waits until the thread has logged more lines during
    // it, so the thread logs across every change of row however the two share the cores.
    void rowsChangeWhileAThreadLogs_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < 400; ++i)
            QTest::addRow("%s-%d", QByteArray(64, 'r').constData(), i) << i;
    }
    void rowsChangeWhileAThreadLogs()
    {
        QFETCH(int, row);
        if (row == 0) {
            m_logging = true;
            m_worker = std::thread([this] {
                while (m_logging.load()) {
                    qInfo("worker line");
                    ++m_lines;
                }
            });
        }
        const int before = m_lines.load();
        const QDeadlineTimer deadline(10000);
        while (m_lines.load() < before + 3 && !deadline.hasExpired())
            std::this_thread::yield();
        QVERIFY2(m_lines.load() >= before + 3,
            qPrintable(QStringLiteral("the thread logged %1 lines in row %2").arg(m_lines.load() - before).arg(row)));
        if (row == 399) {
            m_logging = false;
            m_worker.join();
        }
    }

private:
    std::atomic_bool m_logging { false };
    std::atomic_int m_lines { 0 };
    std::thread m_worker;
};

QTEST_GUILESS_MAIN(tst_GuiThreadTestLog)
#include "tst_GuiThreadTestLog.moc"
