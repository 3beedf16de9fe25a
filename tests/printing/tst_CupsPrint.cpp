// text() as UTF-8, as later zxing releases give it.
#define ZX_USE_UTF8

#include "PdfTools.h"
#include "printing/ReceiptComposer.h"
#include "printing/SystemPrintService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using pdftools::runTool;

// The queue made by lpadmin and the one the print service looks up must have the same name.
const QString queueName = QStringLiteral("NorvalyReceiptTest");
const QString cupsPdfBackend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
const QString cupsPdfPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");

// Compares the bytes written with the UTF-8 size, not the number of characters, so a short write
// counts as a failure.
bool writeTextFile(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

// The real Linux print path once: a private cupsd with a cups-pdf queue, the
// system print service printing a payment receipt to that queue by name, and
// the PDF that cups-pdf writes read back.
class tst_CupsPrint : public QObject {
    Q_OBJECT

private:
    // cups-pdf reads only the system's configuration, so its files land in the job owner's
    // ~/PDF; a private job number, far from any other cupsd's, names this test's files.
    QString outputFolder() const
    {
        // getpwuid() may find no entry; /root then fits, since the test goes on only as root.
        const passwd* user = getpwuid(geteuid());
        return QDir(QString::fromLocal8Bit(user ? user->pw_dir : "/root")).filePath(QStringLiteral("PDF"));
    }
    // The job number in the pattern keeps other PDF files in the user's folder out of the count
    // and out of the cleanup.
    QStringList outputFiles() const
    {
        return QDir(outputFolder()).entryList({ QStringLiteral("*-job_%1.pdf").arg(m_jobId) }, QDir::Files, QDir::Name);
    }

    // Asks cupsd to end and kills it only if it has not done so after 10 seconds. It does nothing
    // when cupsd is not running, so cleanupTestCase() and the destructor can both call it.
    void stopCupsd()
    {
        if (m_cupsd.state() == QProcess::NotRunning)
            return;
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(10000);
        }
    }

    QTemporaryDir m_dir { QDir::tempPath() + QStringLiteral("/cups-XXXXXX") }; // short: a socket path lives in it
    QProcess m_cupsd;
    int m_jobId = 0;
    // Starts as true so that a run which is skipped or fails early never removes the folder.
    bool m_outputFolderExisted = true;

public:
    // The body runs before the members are destroyed, so cupsd has ended before m_dir deletes the
    // folder it works in.
    ~tst_CupsPrint() override { stopCupsd(); }

private slots:
    void initTestCase()
    {
        // Looks in the sbin folders by name, as an ordinary PATH often leaves them out.
        const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), { "/usr/sbin", "/sbin" });
        const QString lpadmin = QStandardPaths::findExecutable(QStringLiteral("lpadmin"), { "/usr/sbin", "/sbin" });
        if (cupsd.isEmpty() || lpadmin.isEmpty() || !QFileInfo::exists(cupsPdfBackend)
            || !QFileInfo::exists(cupsPdfPpd))
            QSKIP("cupsd, lpadmin or cups-pdf is not installed (packages cups, printer-driver-cups-pdf)");
        if (geteuid() != 0)
            QSKIP("the cups-pdf backend runs only under a cupsd started as root");
        QVERIFY(m_dir.isValid());

        // Filters run as the unprivileged lp user and must reach the spool files.
        const QString root = m_dir.path();
        // QTemporaryDir makes its folder for the owner alone, so the missing rights are added to
        // those it has.
        QFile::setPermissions(
            root, QFile::permissions(root) | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        for (const char* sub : { "conf/ppd", "spool/tmp", "cache", "state", "log" })
            QVERIFY(QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub)));
        const QString socket = root + QStringLiteral("/cups.sock");

        // bounded() gives 0 to 799999, so the number lies between 100000 and 899999.
        m_jobId = 100000 + int(QRandomGenerator::global()->bounded(800000));
        // cupsd reads the next job number when it starts, so this file must be there before then.
        // The single receipt printed below gets exactly this number, which is what outputFiles()
        // looks for.
        QVERIFY(writeTextFile(root + QStringLiteral("/cache/job.cache"),
            QStringLiteral("# Job cache file for CUPS v2.4.2\nNextJobId %1\n").arg(m_jobId)));
        // Configuration, spool, cache, state and logs all move into the temporary folder, so an
        // installed cupsd and its queues are not touched.
        QVERIFY(writeTextFile(root + QStringLiteral("/conf/cups-files.conf"),
            QStringLiteral("ServerRoot %1/conf\nRequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\n"
                           "StateDir %1/state\nAccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                           "PageLog %1/log/page_log\nFileDevice No\n")
                .arg(root)));
        // Listens only on the socket file, without a network port, and asks for no password, so
        // lpadmin can add the queue unattended.
        QVERIFY(writeTextFile(root + QStringLiteral("/conf/cupsd.conf"),
            QStringLiteral("Listen %1\nLogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                           "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                .arg(socket)));

        // Covers a crash of the test, when no destructor runs. The setting is made in the child
        // before cupsd is executed and stays in force afterwards.
        m_cupsd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }); // dies with the test
        // With -f cupsd stays in the foreground, so m_cupsd is the daemon itself and not a parent
        // that exits at once.
        m_cupsd.start(cupsd,
            { QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/conf/cupsd.conf"),
                QStringLiteral("-s"), root + QStringLiteral("/conf/cups-files.conf") });
        QVERIFY(m_cupsd.waitForStarted(10000));
        // A started process is not yet listening; the socket file shows that cupsd has come that
        // far.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 15000);

        // Before Qt's print support first asks CUPS for its printers.
        qputenv("CUPS_SERVER", QFile::encodeName(socket));
        // lpadmin inherits CUPS_SERVER, so the queue is added to the private cupsd. It must be
        // started after the variable is set.
        QProcess admin;
        // The place of -E matters: after -p it enables the queue and lets it accept jobs, before
        // -p it would ask for encryption.
        admin.start(lpadmin,
            { QStringLiteral("-p"), queueName, QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("cups-pdf:/"),
                QStringLiteral("-P"), cupsPdfPpd });
        QVERIFY(admin.waitForFinished(30000));
        QVERIFY2(admin.exitCode() == 0, admin.readAllStandardError().constData());
        // Noted before anything is printed, so that cleanup can tell a folder made by this test
        // from the user's own.
        m_outputFolderExisted = QFileInfo::exists(outputFolder());
    }

    void cleanupTestCase()
    {
        // Stopped first, so that cupsd starts no further job while the files are being removed.
        stopCupsd();
        for (const QString& name : outputFiles())
            QFile::remove(QDir(outputFolder()).filePath(name));
        if (!m_outputFolderExisted)
            QDir().rmdir(outputFolder()); // only when empty
    }

    void paymentReceiptReachesTheQueue()
    {
        PaymentReceiptData data;
        // Larger than 32 bits can hold, so a cut-off order number would show in the decoded code.
        data.orderId = 7012345678901;
        data.amountCents = 1250;
        data.paymentMethod = QStringLiteral("微信");
        data.payTime = QStringLiteral("2024-05-01 12:30:45");
        ReceiptOptions options;
        options.merchantName = QStringLiteral("演示门店");
        options.paperWidthMm = 58;
        options.merchantCopy = true;
        options.barcodeEnabled = true;

        SystemPrintService service(queueName, 58);
        QVERIFY(service.print(composePaymentReceiptScript(data, options)));

        // cups-pdf writes through Ghostscript; the file is whole once pdfinfo reads a page from it.
        QTRY_COMPARE_WITH_TIMEOUT(outputFiles().size(), 1, 60000);
        const QString written = QDir(outputFolder()).filePath(outputFiles().first());
        QTRY_VERIFY_WITH_TIMEOUT(pdftools::pageSizeMm(written).width() > 0, 30000);
        const QString pdf = m_dir.filePath(QStringLiteral("receipt.pdf"));
        // The home and temporary folders may be on different file systems, hence copy and remove
        // as the second way. Once moved, the file is deleted together with m_dir.
        QVERIFY(QFile::rename(written, pdf) || (QFile::copy(written, pdf) && QFile::remove(written)));

        const double width = pdftools::pageSizeMm(pdf).width();
        // The tolerance leaves room for rounding to whole points: 58 mm is about 164.4 points, and
        // 164 points are 57.86 mm.
        QVERIFY2(qAbs(width - 58.0) < 0.5, qPrintable(QString::number(width)));
        // Exactly one code must be on the page, a QR code that holds the order number and nothing
        // else.
        QCOMPARE(
            pdftools::decodeQrCodes(pdftools::renderFirstPage(pdf)), QStringList { QStringLiteral("7012345678901") });
    }
};

QTEST_MAIN(tst_CupsPrint)
#include "tst_CupsPrint.moc"
