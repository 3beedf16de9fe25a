/*
 * Tests submitReceiptPrintJob on both of its routes: with system print off the caller's service
 * prints before the call returns, and with it on the job goes to a pool thread that prints through
 * a service built by the factory. Settings come from printSettings, and RecordingFactory lets a
 * test see what the background job built and printed. A queued job reports its outcome only
 * through a log line, so tests that need the result keep a LogLines object alive and poll it. The
 * pool is shared by the whole process, so a test has to wait for its own jobs before it ends.
 */
#include "RecordingPrintService.h"
#include "printing/ReceiptPrintJobs.h"
#include "printing/SystemPrintService.h"
#include "settings/SettingsRecord.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace {

// Collects the log lines written while it exists, from any thread.
class LogLines {
public:
    // The pointer is set before the handler is installed, so the first message already finds a
    // collector. The pointer is static, so only one LogLines may exist at a time.
    LogLines()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogLines::handle);
    }
    ~LogLines()
    {
        // The previous handler goes back first, so new messages stop coming here before the
        // pointer is cleared.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        // Qt takes a plain function as handler, so the object is reached through the static
        // pointer. While a collector exists, messages are stored and not passed on to the previous
        // handler.
        if (!s_current)
            return;
        const QMutexLocker locker(&s_current->m_mutex);
        s_current->m_lines.append(message);
    }
    static inline LogLines* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    // Mutable so that the const lines() can lock it while the pool thread appends.
    mutable QMutex m_mutex;
    QStringList m_lines;
};

SettingsRecord printSettings(bool systemPrint, const QString& printerName = QString(), int paperWidthMm = 58)
{
    SettingsValues values;
    values.systemPrintEnabled = systemPrint;
    values.printerName = printerName;
    values.printPaperWidthMm = paperWidthMm;
    // Goes through normalizeSettings, so tests can pass raw values such as a printer name with
    // spaces around it.
    return normalizeSettings(values);
}

// Hands every background job the same recording service and notes what it was built with.
struct RecordingFactory {
    // Shared pointers, because the functor from factory() keeps its own copies and may still be
    // held by a queued job when this struct is gone.
    std::shared_ptr<RecordingPrintService> service = std::make_shared<RecordingPrintService>();
    std::shared_ptr<QStringList> builtWith = std::make_shared<QStringList>();
    std::shared_ptr<QMutex> mutex = std::make_shared<QMutex>();

    ReceiptPrintJobs::PrintServiceFactory factory() const
    {
        return [service = service, builtWith = builtWith, mutex = mutex](const QString& name, int width) {
            const QMutexLocker locker(mutex.get());
            // Records name and width as one string, for example "Front Desk/80". The lock is
            // needed because built() may read the list from another thread.
            builtWith->append(QStringLiteral("%1/%2").arg(name).arg(width));
            // A forwarding service, so the recording one outlives each job's own.
            struct Forward final : PrintService {
                std::shared_ptr<RecordingPrintService> target;
                bool print(const QString& script) override { return target->print(script); }
            };
            auto forward = std::make_unique<Forward>();
            forward->target = service;
            return std::unique_ptr<PrintService>(std::move(forward));
        };
    }
    QStringList built() const
    {
        const QMutexLocker locker(mutex.get());
        return *builtWith;
    }
};

} // namespace

// Receipt print jobs of the notification path: now on the configured service, or on the one-thread pool.
class tst_ReceiptPrintJobs : public QObject {
    Q_OBJECT

private slots:
    void poolShape()
    {
        // Two calls must return the same pool. Its single thread is what lets queued receipts
        // print in the order they were submitted, and the application object as parent ties its
        // lifetime to the application. The expiry is in milliseconds, so an idle thread ends after
        // 30 seconds.
        QThreadPool* pool = ReceiptPrintJobs::receiptPrintPool();
        QVERIFY(pool);
        QCOMPARE(pool, ReceiptPrintJobs::receiptPrintPool());
        QCOMPARE(pool->maxThreadCount(), 1);
        QCOMPARE(pool->expiryTimeout(), 30000);
        QCOMPARE(pool->parent(), QCoreApplication::instance());
    }

    void blankScriptRefused_data()
    {
        QTest::addColumn<bool>("systemPrint");
        QTest::newRow("queued") << false;
        QTest::newRow("system") << true;
    }
    void blankScriptRefused()
    {
        QFETCH(bool, systemPrint);
        RecordingPrintService service;
        RecordingFactory background;
        QVERIFY(!submitReceiptPrintJob(
            &service, printSettings(systemPrint), QStringLiteral(" \n "), "subscription", "1", background.factory()));
        // Drains the pool before counting, so a job queued by mistake would show up instead of
        // printing after the checks.
        ReceiptPrintJobs::receiptPrintPool()->waitForDone(5000);
        QCOMPARE(service.printCount(), 0);
        QCOMPARE(background.service->printCount(), 0);
    }

    void systemPrintOffPrintsNow_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }
    void systemPrintOffPrintsNow()
    {
        QFETCH(bool, accept);
        RecordingPrintService service;
        service.setAccept(accept);
        const QString script = QStringLiteral("__paper 58\n订单号：1\n");
        // On the direct route the return value is the service's own result, so a refusing service
        // gives false. It was still called once with the unchanged script.
        QCOMPARE(submitReceiptPrintJob(&service, printSettings(false), script, "subscription", "1"), accept);
        QCOMPARE(service.scripts(), QStringList { script });
        QCOMPARE(service.lastThread(), QThread::currentThread());
        // Without a service there is nothing to print on directly, so the call returns false. The
        // background route accepts null, as the tests below do.
        QVERIFY(!submitReceiptPrintJob(nullptr, printSettings(false), script, "subscription", "1"));
    }

    void systemPrintOnRunsInBackground()
    {
        LogLines log;
        RecordingPrintService configured;
        RecordingFactory background;
        // The background service refuses, yet the submission below must return true: that value
        // says the job was queued, not that it printed.
        background.service->setAccept(false);
        const QString script = QStringLiteral("__paper 80\n订单号：42\n");
        QVERIFY(submitReceiptPrintJob(&configured, printSettings(true, QStringLiteral(" Front Desk "), 80), script,
            QStringLiteral("subscription"), QStringLiteral("42"), background.factory()));
        QTRY_COMPARE_WITH_TIMEOUT(background.service->printCount(), 1, 10000);
        // The caller's service must stay untouched once system print is on.
        QCOMPARE(configured.printCount(), 0);
        QCOMPARE(background.service->scripts(), QStringList { script });
        QVERIFY(background.service->lastThread() != QThread::currentThread());
        // " Front Desk " must reach the factory without its outer spaces, and the width 80
        // unchanged.
        QCOMPARE(background.built(), QStringList { QStringLiteral("Front Desk/80") });
        // Needs a wait of its own, since the print is counted before its result can be logged. The
        // refusal appears here as completed=false.
        QTRY_VERIFY_WITH_TIMEOUT(log.lines().contains(QStringLiteral(
                                     "Background receipt print completed: source=subscription id=42 completed=false")),
            10000);
    }

    void backgroundJobsKeepSubmissionOrder()
    {
        RecordingFactory background;
        QStringList scripts;
        // Jobs are submitted without waiting in between, so they can pile up behind the pool's
        // thread. The recorded scripts must then run from "receipt 0" to "receipt 5".
        for (int i = 0; i < 6; ++i) {
            scripts << QStringLiteral("receipt %1\n").arg(i);
            QVERIFY(submitReceiptPrintJob(nullptr, printSettings(true), scripts.last(), "subscription",
                QString::number(i), background.factory()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(background.service->printCount(), 6, 10000);
        QCOMPARE(background.service->scripts(), scripts);
    }

    // The pool thread lays a receipt out and writes it, one document per copy.
    void backgroundSystemPrintWritesPdf()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        LogLines log;
        // Captures the path by value, so the functor holds no reference to the temporary directory
        // object when it runs on the pool thread.
        const auto factory = [path = dir.path()](const QString& name, int width) {
            auto service = std::make_unique<SystemPrintService>(name, width);
            service->setPdfOutputDirectory(path);
            // An empty sleeper keeps the "__sleep 3" in the script from delaying the test.
            service->setSleeper([](int) {});
            return std::unique_ptr<PrintService>(std::move(service));
        };
        // The script holds two copies, each opened by "__paper 80", so two documents are expected.
        QVERIFY(submitReceiptPrintJob(nullptr, printSettings(true, QString(), 80),
            QStringLiteral(
                "__paper 80\n__title 好味小馆\n订单号：42\n__order_qr 42\n__sleep 3\n__paper 80\n订单号：42\n"),
            QStringLiteral("subscription"), QStringLiteral("42"), factory));
        // Completion has to be seen before the files are checked, and before dir goes out of scope
        // and deletes the directory the job writes to.
        QTRY_VERIFY_WITH_TIMEOUT(log.lines().contains(QStringLiteral(
                                     "Background receipt print completed: source=subscription id=42 completed=true")),
            20000);
        // QFileInfo gives size 0 for a missing file, so this check covers both existence and
        // content.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("receipt-1.pdf"))).size() > 0);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("receipt-2.pdf"))).size() > 0);
    }

    // Without a factory the job prints through a real system print service; no such printer here.
    void defaultServiceReportsFailure()
    {
        LogLines log;
        // Queuing succeeds even though the printer does not exist; the failure only shows in the
        // log line, which carries the source and id given here.
        QVERIFY(submitReceiptPrintJob(nullptr, printSettings(true, QStringLiteral("no-such-receipt-printer")),
            QStringLiteral("x\n"), QStringLiteral("local-success"), QStringLiteral("7")));
        QTRY_VERIFY_WITH_TIMEOUT(log.lines().contains(QStringLiteral(
                                     "Background receipt print completed: source=local-success id=7 completed=false")),
            10000);
    }
};

// Creates the application object before any test runs, which poolShape needs for its parent check.
// The moc include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_ReceiptPrintJobs)
#include "tst_ReceiptPrintJobs.moc"
