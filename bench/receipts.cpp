// Payment receipts composed and printed to PDF through the system print service, against a bare
// QPdfWriter loop writing the same number of pages with the same text lines.
#include "BenchTable.h"

#include "printing/PrintScript.h"
#include "printing/ReceiptComposer.h"
#include "printing/SystemPrintService.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

PaymentReceiptData receiptData(qint64 orderId)
{
    PaymentReceiptData data;
    data.merchantName = QStringLiteral("好味小馆");
    data.terminalName = QStringLiteral("前台收银");
    data.orderId = orderId;
    data.amountCents = 12345;
    data.discountCents = 500;
    data.paymentMethod = QStringLiteral("微信");
    data.payTime = QStringLiteral("2026-03-01 12:34:56");
    data.tradeNo = QStringLiteral("T%1").arg(orderId, 18, 10, QLatin1Char('0'));
    data.thirdPartyOrderNo = QStringLiteral("4200001234%1").arg(orderId, 14, 10, QLatin1Char('0'));
    data.terminalCode = QStringLiteral("T-0001");
    data.cashier = QStringLiteral("小王");
    data.remark = QStringLiteral("少辣");
    return data;
}

ReceiptOptions receiptOptions()
{
    ReceiptOptions options;
    options.merchantName = QStringLiteral("好味小馆");
    options.paperWidthMm = 80;
    options.merchantCopy = true;
    options.customerCopy = true;
    options.barcodeEnabled = true;
    options.footer = QStringLiteral("谢谢惠顾，欢迎再次光临");
    return options;
}

// Receipts per second through the whole print path, one service per receipt as the station does.
double printReceipts(int receipts, const QString& folder)
{
    const ReceiptOptions options = receiptOptions();
    const double start = bench::nowSeconds();
    for (int i = 0; i < receipts; ++i) {
        const QString script = composePaymentReceiptScript(receiptData(100000 + i), options);
        SystemPrintService service(QString(), options.paperWidthMm);
        service.setPdfOutputDirectory(folder);
        service.setSleeper([](int) {});
        if (!service.print(script))
            qFatal("receipt %d did not print", i);
    }
    return receipts / (bench::nowSeconds() - start);
}

// The same pages with the same text lines, one PDF file per page, nothing else.
double writePages(int receipts, const QList<QStringList>& pages, const QString& folder)
{
    QFont font(QStringLiteral("Noto Sans Mono CJK SC"));
    font.setPixelSize(120);
    const double start = bench::nowSeconds();
    for (int i = 0; i < receipts; ++i) {
        for (qsizetype p = 0; p < pages.size(); ++p) {
            QPdfWriter writer(QDir(folder).filePath(QStringLiteral("page-%1.pdf").arg(p + 1)));
            writer.setResolution(1200);
            writer.setPageSize(QPageSize(QSizeF(80, 200), QPageSize::Millimeter));
            writer.setPageMargins(QMarginsF());
            QPainter painter(&writer);
            painter.setFont(font);
            int y = 160;
            for (const QString& line : pages.at(p)) {
                painter.drawText(QPoint(140, y), line);
                y += 160;
            }
        }
    }
    return receipts / (bench::nowSeconds() - start);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    const int receipts = options.quick ? 4 : 60;
    QTemporaryDir ours;
    QTemporaryDir peer;
    if (!ours.isValid() || !peer.isValid())
        qFatal("no temporary folder");

    // The peer prints the text of the same jobs; directives and blank lines are left out.
    QList<QStringList> pages;
    for (const PrintJob& job : splitPrintJobs(composePaymentReceiptScript(receiptData(100000), receiptOptions()))) {
        QStringList lines;
        for (const PrintScriptLine& line : parsePrintScript(job.text)) {
            if (!line.text.isEmpty())
                lines << line.text;
        }
        pages << lines;
    }

    printReceipts(1, ours.path()); // fonts and the print plugin load once, outside the samples
    writePages(1, pages, peer.path());
    // The two take turns, so that a load spike falls on both.
    const auto [station, floor] = bench::measureInTurns(
        bench::Figure { QStringLiteral("SystemPrintService to PDF"), QStringLiteral("receipts/s"), {}, true },
        [&] { return printReceipts(receipts, ours.path()); },
        bench::Figure { QStringLiteral("bare QPdfWriter, same pages"), QStringLiteral("receipts/s"), {}, true },
        [&] { return writePages(receipts, pages, peer.path()); }, options.repetitions);
    bench::printTable(QStringLiteral("bench_receipts: payment receipts composed and printed to PDF (%1 per sample, %2 "
                                     "pages each)")
                          .arg(receipts)
                          .arg(pages.size()),
        station, floor, QStringLiteral(">= 50 receipts/s"));

    // What the service now pays once instead of once per job: a printer made for the default queue.
    const bench::Figure lookup
        = bench::measure(QStringLiteral("printer made"), QStringLiteral("ms"), false, options.repetitions, [] {
              const double start = bench::nowSeconds();
              const QPrinter printer(QPrinter::HighResolution);
              return (bench::nowSeconds() - start) * 1000;
          });
    bench::printNote(QStringLiteral("making a printer (default printer look-up): median %1 ms, once per print service")
                         .arg(lookup.median(), 0, 'f', 3));
    bench::printNote(QStringLiteral("goal >= 50 receipts/s: %1 (median %2 receipts/s)")
                         .arg(station.median() >= 50 ? QStringLiteral("met") : QStringLiteral("missed"))
                         .arg(station.median(), 0, 'f', 1));
    return 0;
}
