/*
 * Prints receipts into temporary folders and reads them back, to check that each copy becomes a
 * PDF file of its own and that earlier files stay. receiptScript() makes the input with the same
 * composer the program uses, receiptFiles() lists the results, and the PDF tools read text and
 * page size from the newest file. The last test covers the refusals: a blank script and a folder
 * that cannot be made.
 */
#include "PdfTools.h"
#include "printing/PdfFolderPrintService.h"
#include "printing/ReceiptComposer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using pdftools::runTool;

// The merchant copy is always on, so customerCopy decides between one copy and two.
QString receiptScript(qint64 orderId, qint32 amountCents, int paperWidthMm, bool customerCopy)
{
    PaymentReceiptData data;
    data.orderId = orderId;
    data.amountCents = amountCents;
    data.paymentMethod = QStringLiteral("微信");
    data.payTime = QStringLiteral("2024-05-01 12:30:45");
    ReceiptOptions options;
    options.merchantName = QStringLiteral("演示门店");
    options.paperWidthMm = paperWidthMm;
    options.merchantCopy = true;
    options.customerCopy = customerCopy;
    return composePaymentReceiptScript(data, options);
}

QStringList receiptFiles(const QString& dir)
{
    return QDir(dir).entryList({ QStringLiteral("receipt-*.pdf") }, QDir::Files, QDir::Name);
}

} // namespace

// Receipts as PDF files in a folder, for a station without a receipt printer.
class tst_PdfFolderPrintService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Fails rather than skips, because the text check below depends on this tool.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "poppler-utils missing");
    }

    // Every copy is a file of its own and a later receipt never replaces an earlier one.
    void eachCopyIsANewFile_data()
    {
        QTest::addColumn<int>("paperWidthMm");
        QTest::newRow("58 mm") << 58;
        QTest::newRow("80 mm") << 80;
    }
    void eachCopyIsANewFile()
    {
        QFETCH(int, paperWidthMm);
        QTemporaryDir root;
        // Neither level of this path exists yet, so the service has to make both.
        const QString folder = root.filePath(QStringLiteral("receipts/pdf")); // made on first use
        PdfFolderPrintService service(folder, paperWidthMm);

        QVERIFY(service.print(receiptScript(70001, 1250, paperWidthMm, true)));
        const QStringList first = receiptFiles(folder);
        // One merchant copy and one customer copy.
        QCOMPARE(first.size(), 2);
        QVERIFY(service.print(receiptScript(70002, 3399, paperWidthMm, false)));
        const QStringList all = receiptFiles(folder);
        // The two earlier files plus a single merchant copy; the loop then checks that the earlier
        // names are still there.
        QCOMPARE(all.size(), 3);
        for (const QString& name : first)
            QVERIFY(all.contains(name));

        // A second service on the same folder (a restart) keeps the earlier files too.
        PdfFolderPrintService restarted(folder, paperWidthMm);
        QVERIFY(restarted.print(receiptScript(70003, 100, paperWidthMm, false)));
        QCOMPARE(receiptFiles(folder).size(), 4);

        QString latest;
        // The newest file is the one missing from the earlier list, so the test does not rely on
        // how names sort.
        for (const QString& name : receiptFiles(folder)) {
            if (!all.contains(name))
                latest = QDir(folder).filePath(name);
        }
        QVERIFY(!latest.isEmpty());
        // The last "-" sends the text to standard output instead of a file.
        const QString text = runTool(QStringLiteral("pdftotext"), { "-enc", "UTF-8", latest, "-" });
        // The amount is given in cents, so 100 must appear as 1.00.
        QVERIFY2(text.contains(QStringLiteral("70003")) && text.contains(QStringLiteral("1.00")), qPrintable(text));
        QVERIFY(qAbs(pdftools::pageSizeMm(latest).width() - paperWidthMm) < 0.2);
    }

    void nothingToPrintOrNowhereToWrite()
    {
        QTemporaryDir root;
        PdfFolderPrintService blank(root.path(), 58);
        // Space and newline alone count as nothing to print: the call fails and leaves no file
        // behind.
        QVERIFY(!blank.print(QStringLiteral(" \n")));
        QVERIFY(receiptFiles(root.path()).isEmpty());

        // A file where the folder should be.
        QFile occupied(root.filePath(QStringLiteral("taken")));
        QVERIFY(occupied.open(QIODevice::WriteOnly));
        occupied.close();
        // A plain file in the folder's place stops even root, which missing write rights would
        // not.
        PdfFolderPrintService blocked(occupied.fileName(), 58);
        QVERIFY(!blocked.print(receiptScript(70001, 1250, 58, false)));
    }
};

QTEST_MAIN(tst_PdfFolderPrintService)
#include "tst_PdfFolderPrintService.moc"
