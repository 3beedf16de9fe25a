#include "GuiThreadTestLog.h"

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
    // name freed as the next one starts.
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
                while (m_logging.load())
                    qInfo("worker line");
            });
        }
        QVERIFY(row >= 0);
        if (row == 399) {
            m_logging = false;
            m_worker.join();
        }
    }

private:
    std::atomic_bool m_logging { false };
    std::thread m_worker;
};

QTEST_GUILESS_MAIN(tst_GuiThreadTestLog)
#include "tst_GuiThreadTestLog.moc"
