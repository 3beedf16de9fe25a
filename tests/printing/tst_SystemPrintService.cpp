// text() as UTF-8, as later zxing releases give it.
#define ZX_USE_UTF8

#include "PdfTools.h"
#include "printing/ReceiptComposer.h"
#include "printing/SystemPrintService.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

using pdftools::runTool;

// The PDF's text as pdftotext lays it out, one string per printed line, trailing spaces cut.
QStringList pdfLayoutLines(const QString& pdf)
{
    // The form feed pdftotext puts after a page counts as a space to isSpace(), so a line holding
    // nothing else is cut to empty and dropped along with the blank lines. Callers can therefore
    // take first() and last() as printed text.
    QStringList lines;
    const QString text = runTool(QStringLiteral("pdftotext"), { "-layout", "-enc", "UTF-8", pdf, "-" });
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString cut = line;
        while (!cut.isEmpty() && cut.back().isSpace())
            cut.chop(1);
        if (!cut.isEmpty() && cut != QLatin1String("\f"))
            lines << cut;
    }
    return lines;
}

// A printed word and its box in points, as pdftotext -bbox reports it.
struct PdfWord {
    QString text;
    // The zero defaults double as the not-found result of wordStartingWith(): a printed word has
    // its right edge above zero, so callers can test xMax as well as text.
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
};

QList<PdfWord> pdfWords(const QString& pdf)
{
    QList<PdfWord> words;
    const QString html = runTool(QStringLiteral("pdftotext"), { "-bbox", "-enc", "UTF-8", pdf, "-" });
    // Compiled once and reused by later calls. The bottom edge has to be present for a match but
    // is not captured, which makes the text group 4.
    static const QRegularExpression pattern(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    // The captures come in the order xMin, yMin, xMax, text and are rearranged here to the member
    // order of PdfWord. Swapping members in the struct would silently mix up the edges.
    for (const QRegularExpressionMatch& match : pattern.globalMatch(html))
        words.append({ match.captured(4), match.captured(1).toDouble(), match.captured(3).toDouble(),
            match.captured(2).toDouble() });
    return words;
}

// Takes the first match in the order pdftotext reports the words, so a prefix has to be specific
// enough not to hit an earlier word. Without a match it returns an empty text with a zero box.
PdfWord wordStartingWith(const QList<PdfWord>& words, const QString& start)
{
    for (const PdfWord& word : words) {
        if (word.text.startsWith(start))
            return word;
    }
    return {};
}

double mmToPt(double mm)
{
    return mm * 72.0 / 25.4;
}

// Widest run of dark pixels on any row between the given heights.
int widestDarkRun(const QImage& image, int fromY, int toY)
{
    // Reads one byte per pixel, so the picture must be 8-bit greyscale, with values below 128
    // counted as dark. The row range is clamped to the picture and excludes toY; an empty range
    // gives 0.
    int widest = 0;
    for (int y = std::max(fromY, 0); y < std::min(toY, image.height()); ++y) {
        const uchar* row = image.constScanLine(y);
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            // A light pixel ends the run, so two dark areas on the same row are measured
            // separately and not added together.
            run = row[x] < 128 ? run + 1 : 0;
            widest = std::max(widest, run);
        }
    }
    return widest;
}

// A white picture with a black block in its middle half, or all white / all transparent.
QString writeImage(const QDir& dir, const QString& name, bool withInk, bool transparent = false)
{
    // The block covers x 100 to 299 and y 50 to 149. Cropped to that ink the picture is 200 by
    // 100, the same 2:1 shape as the whole 400 by 200, which keeps the expected sizes in the image
    // tests simple.
    QImage image(400, 200, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it has to be filled before anything is drawn or
    // saved.
    image.fill(transparent ? Qt::transparent : Qt::white);
    if (withInk) {
        // The inner block ends the painter before save() runs, so the drawing is complete when the
        // file is written.
        QPainter painter(&image);
        painter.fillRect(QRect(100, 50, 200, 100), Qt::black);
    }
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

QString manyLines(int count)
{
    // Lines are numbered from 0 and joined without a final line break: 30 lines run from 第0行 to
    // 第29行, which missingImagesLeaveGaps() looks for as the first and last printed line.
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("第%1行 line").arg(i);
    return lines.join(QLatin1Char('\n'));
}

double pageHeightOf(const QString& job, const QString& pdf, int paperWidthMm = 80)
{
    // A failed job gives -1. That lies far outside the height ranges the callers accept, so a
    // failure shows up as a failed comparison there.
    double height = -1;
    if (!SystemPrintService::renderPrintJob(job, QString(), paperWidthMm, &height, pdf))
        return -1;
    return height;
}

} // namespace

// Real PDF output of the system print service, read back with poppler and zxing.
class tst_SystemPrintService : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other tests and runs none of them if it fails, so a
    // missing tool is reported once and not as a string of empty results.
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "poppler-utils missing");
        QVERIFY(m_dir.isValid());
    }

    void construction()
    {
        // The name is trimmed. The width is not rounded to the nearest paper: 76 is closer to 80
        // and still gives 58, while 80 stays 80.
        const SystemPrintService service(QStringLiteral("  Kitchen Printer  "), 76);
        QCOMPARE(service.printerName(), QStringLiteral("Kitchen Printer"));
        QCOMPARE(service.paperWidthMm(), 58);
        QCOMPARE(SystemPrintService(QString(), 80).paperWidthMm(), 80);
    }

    void blankScriptsPrintNothing_data()
    {
        // A sleep line separates jobs but prints nothing itself, so a script made of sleep lines
        // and blank lines leaves no job at all and has to behave like an empty one.
        QTest::addColumn<QString>("script");
        QTest::newRow("empty") << QString();
        QTest::newRow("whitespace") << QStringLiteral(" \n\t\n");
        QTest::newRow("only sleeps") << QStringLiteral("__sleep 3\n\n__sleep 0\n");
    }
    void blankScriptsPrintNothing()
    {
        QFETCH(QString, script);
        // Each row gets its own directory, because the check that it stayed empty would fail on
        // files left by another row.
        const QString out = m_dir.filePath(QStringLiteral("blank-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(out));
        SystemPrintService service(QString(), 80);
        service.setPdfOutputDirectory(out);
        QVERIFY(!service.print(script));
        QVERIFY(QDir(out).isEmpty());
    }

    // The composed payment receipt on paper: both copies, lines in order, the value columns
    // lined up, the order QR code readable, the pause between the copies after the first page.
    void paymentReceipt_data()
    {
        QTest::addColumn<int>("paperWidthMm");
        QTest::newRow("58 mm") << 58;
        QTest::newRow("80 mm") << 80;
    }
    void paymentReceipt()
    {
        QFETCH(int, paperWidthMm);
        PaymentReceiptData data;
        // The amounts are in cents. The paid sum expected below is the difference, 12345 - 345 =
        // 12000, printed as 120.00.
        data.orderId = 1234567890123;
        data.amountCents = 12345;
        data.discountCents = 345;
        data.paymentMethod = QStringLiteral("微信支付");
        data.payTime = QStringLiteral("2024-05-01 12:30:45");
        // Longer than a whole line on either paper, so it is cut under the value.
        data.tradeNo = QStringLiteral("4200001234202405011234567890ABCDEFGHIJKLMNOPQRST");
        data.terminalCode = QStringLiteral("12345678");
        data.cashier = QStringLiteral("小王");
        ReceiptOptions options;
        options.merchantName = QStringLiteral("好味小馆");
        options.paperWidthMm = paperWidthMm;
        options.merchantCopy = true;
        options.customerCopy = true;
        options.barcodeEnabled = true;
        options.footer = QStringLiteral("谢谢惠顾，欢迎再次光临");
        const QString script = composePaymentReceiptScript(data, options);

        const QString out = m_dir.filePath(QStringLiteral("payment-%1").arg(paperWidthMm));
        QVERIFY(QDir().mkpath(out));
        QList<int> pauses;
        // With a PDF directory set, the jobs go to numbered files there and the printer name plays
        // no part, so a name that matches no installed printer must not make print() fail.
        SystemPrintService service(QStringLiteral("ignored for PDF"), paperWidthMm);
        service.setPdfOutputDirectory(out);
        // Replaces the real wait by a record of the requested seconds, so the test runs without
        // delay and can check the exact pauses.
        service.setSleeper([&pauses](int seconds) { pauses << seconds; });
        QVERIFY(service.print(script));

        const QString first = QDir(out).filePath(QStringLiteral("receipt-1.pdf"));
        const QString second = QDir(out).filePath(QStringLiteral("receipt-2.pdf"));
        QVERIFY(QFile::exists(first));
        QVERIFY(QFile::exists(second));
        QVERIFY(!QFile::exists(QDir(out).filePath(QStringLiteral("receipt-3.pdf"))));

        const QSizeF page = pdftools::pageSizeMm(first);
        QVERIFY2(std::abs(page.width() - paperWidthMm) < 0.2, qPrintable(QString::number(page.width())));
        // Receipt pages are at least 80 mm long. The 0.2 mm allowance covers the rounding of the
        // page size stored in the PDF.
        QVERIFY(page.height() >= 80.0 - 0.2);
        // One pause for two copies: the 3 seconds between them plus one second for each started 45
        // mm of the first page. A 200 mm page would give 3 + ceil(4.44) = 8.
        QCOMPARE(pauses, QList<int> { 3 + int(std::ceil(page.height() / 45.0)) });

        const QStringList lines = pdfLayoutLines(first);
        // These are fragments matched with contains(), so alignment and wrapping may put other
        // text around them. The serial number is represented by its label alone, since its value
        // is split over lines and is checked by position further down.
        const QStringList expectedInOrder = {
            "好味小馆",
            "订单号：1234567890123",
            "消费金额：123.45",
            "支付方式：微信支付",
            "优惠金额：3.45",
            "实付金额：120.00",
            "支付流水号：",
            "终端号：12****78",
            "收银员：小王",
            "消费时间：2024-05-01 12:30:45",
            "谢谢惠顾",
            "可在商家门店扫码",
            "提供售后服务。",
        };
        // The position moves forward and does not go back, so a fragment printed too early is
        // reported as missing. It is not advanced after a hit, which lets two neighbouring
        // fragments share one printed line.
        qsizetype at = 0;
        for (const QString& expected : expectedInOrder) {
            while (at < lines.size() && !lines.at(at).contains(expected))
                ++at;
            QVERIFY2(at < lines.size(), qPrintable(expected + " not found in order in:\n" + lines.join('\n')));
        }
        // One dash line per dash row, never wrapped: 32 or 46 dashes on one printed line.
        const QString dashes(paperWidthMm == 80 ? 46 : 32, QLatin1Char('-'));
        // filter() keeps lines holding the full run of dashes. A row that wrapped would be split
        // into shorter runs and drop out of the count.
        QCOMPARE(int(lines.filter(dashes).size()), 2);

        // Widths: the serial number row fills its W columns at the body size (about 0.89 of the content
        // width, two columns per Chinese character) and continues exactly under its first character.
        const QList<PdfWord> words = pdfWords(first);
        const PdfWord row = wordStartingWith(words, QStringLiteral("支付流水号："));
        // The label is six wide characters, 12 columns. On 58 mm paper 18 characters of the number
        // follow it, 30 columns in all; on 80 mm paper 32 follow, 44 columns. The continuation
        // therefore starts at character 18 or 32, and six characters are enough to find it.
        const PdfWord continued = wordStartingWith(words, data.tradeNo.mid(paperWidthMm == 80 ? 32 : 18, 6));
        QVERIFY(!row.text.isEmpty() && !continued.text.isEmpty());
        const double content = mmToPt(paperWidthMm == 80 ? 72.0 : 48.0);
        const double rowWidth = row.xMax - row.xMin;
        QVERIFY2(
            rowWidth > 0.85 * content && rowWidth < 0.95 * content, qPrintable(QString::number(rowWidth / content)));
        // The row starts 2 mm from the left edge on 58 mm paper and 3 mm on 80 mm paper. The
        // tolerance of 0.5 points is about 0.18 mm.
        QVERIFY(std::abs(row.xMin - mmToPt(paperWidthMm == 80 ? 3.0 : 2.0)) < 0.5);
        // Dividing the measured width by the column count gives the real width of one column, so
        // the next check needs no knowledge of the font.
        const double column = rowWidth / ReceiptComposer::textColumns(row.text);
        QVERIFY2(std::abs(continued.xMin - (row.xMin + 12 * column)) < 0.5,
            qPrintable(QStringLiteral("%1 vs %2").arg(continued.xMin).arg(row.xMin + 12 * column)));

        // Both copies carry exactly one readable code with the bare order number; an extra or
        // unreadable code changes the list and fails the comparison.
        QCOMPARE(pdftools::decodeQrCodes(pdftools::renderFirstPage(first)), QStringList { "1234567890123" });
        QCOMPARE(pdftools::decodeQrCodes(pdftools::renderFirstPage(second)), QStringList { "1234567890123" });
    }

    // The text layer gives back the receipt's own characters: searching or copying "金额" in an
    // archived receipt finds it, not the look-alike radicals the CJK font draws with the same glyphs.
    void textLayerKeepsTheCharacters_data()
    {
        // Each row consists of characters whose shapes also exist as separate radical code points.
        // The page would look the same with either, so only the extracted text can show which one
        // was stored.
        QTest::addColumn<QString>("line");
        QTest::newRow("receipt words") << QStringLiteral("金额 支付 方式 门店");
        QTest::newRow("radical look-alikes") << QStringLiteral("小王 人民币 日月 木水火土 金口");
        QTest::newRow("simplified radicals") << QStringLiteral("车 长 马 见 贝 页 风 飞 食 门");
    }
    void textLayerKeepsTheCharacters()
    {
        QFETCH(QString, line);
        const QString pdf = m_dir.filePath(QStringLiteral("text-%1.pdf").arg(QTest::currentDataTag()));
        QVERIFY(SystemPrintService::renderPrintJob(line + QStringLiteral("\n"), QString(), 58, nullptr, pdf));
        // Runs pdftotext directly because the test needs its standard error as well as its text.
        QProcess reader;
        reader.start(QStringLiteral("pdftotext"), { "-enc", "UTF-8", pdf, "-" });
        // Returns false on a timeout after 30 seconds and also when the tool could not be started.
        QVERIFY(reader.waitForFinished(30000));
        // simplified() turns line breaks and runs of spaces into single spaces, so the comparison
        // is about the characters and not the layout. The test lines use single spaces for the
        // same reason.
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).simplified(), line);
        // The file is still whole: poppler finds every object where the file says it is.
        QCOMPARE(QString::fromUtf8(reader.readAllStandardError()), QString());
    }

    void groupBuyCodesAndBarcodeLines()
    {
        GroupBuyReceiptData data;
        data.storeName = QStringLiteral("团购门店");
        data.orderIds = QStringList { "GB-1001", "GB-1002", "GB-1003" };
        ReceiptOptions options;
        options.merchantCopy = true;
        options.barcodeEnabled = true;
        const QString pdf = m_dir.filePath(QStringLiteral("groupbuy.pdf"));
        // The extra directive is appended straight to the composed script, so this relies on that
        // script ending with a line break; otherwise the directive would not start a line of its
        // own.
        const QString job = composeGroupBuyReceiptScript(data, options) + QStringLiteral("__barcode 987-XYZ\n");
        QVERIFY(SystemPrintService::renderPrintJob(job, QString(), 58, nullptr, pdf));
        // 987-XYZ stands first although its line is printed last, so the expected list does not
        // follow the print order. Keep that in mind when adding codes.
        QCOMPARE(pdftools::decodeQrCodes(pdftools::renderFirstPage(pdf)),
            (QStringList { "987-XYZ", "GB-1001", "GB-1002", "GB-1003" }));
        // Three order codes and the extra barcode line each carry the caption, which makes four.
        QCOMPARE(int(pdfLayoutLines(pdf).filter(QStringLiteral("可在商家门店扫码")).size()), 4);
    }

    // A text too long for any QR version prints as a centred line without the caption.
    void unencodableQrPrintsText()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("long-qr.pdf"));
        // The largest QR code holds 2953 bytes at its lowest error correction, and lowercase
        // letters need a byte each, so 3000 of them cannot be encoded.
        const QString text = QString(3000, QLatin1Char('x'));
        double height = 0;
        QVERIFY(SystemPrintService::renderPrintJob("__order_qr " + text + "\nEND", QString(), 80, &height, pdf));
        const QString printed = pdfLayoutLines(pdf).join('\n');
        QVERIFY(printed.contains(QStringLiteral("xxxxxxxxxx")));
        QVERIFY(printed.contains(QStringLiteral("END")));
        QVERIFY(!printed.contains(QStringLiteral("可在商家门店扫码")));
        QVERIFY(pdftools::decodeQrCodes(pdftools::renderFirstPage(pdf)).isEmpty());
        // The page stays at the minimum length, so the long text takes little room: wrapped at 46
        // columns it would need 66 lines, and 40 lines already exceed 80 mm in pageLength().
        QVERIFY(std::abs(height - 80.0) < 0.05);
    }

    void pageLength()
    {
        // One line of text needs far less than 80 mm, so this shows the lower limit. The reported
        // height and the size read from the file are checked separately, as the service computes
        // its pauses from a height.
        const double shortPage = pageHeightOf(QStringLiteral("__paper 80\nx"), m_dir.filePath("short.pdf"));
        QVERIFY2(std::abs(shortPage - 80.0) < 0.05, qPrintable(QString::number(shortPage)));
        QVERIFY(std::abs(pdftools::pageSizeMm(m_dir.filePath("short.pdf")).height() - 80.0) < 0.2);

        const double medium = pageHeightOf(manyLines(40), m_dir.filePath("medium.pdf"));
        QVERIFY2(medium > 80.0 && medium < 1000.0, qPrintable(QString::number(medium)));
        QVERIFY(std::abs(pdftools::pageSizeMm(m_dir.filePath("medium.pdf")).height() - medium) < 0.2);
        const double longer = pageHeightOf(manyLines(80), m_dir.filePath("longer.pdf"));
        // The 40 extra lines must add more than 80 mm, over 2 mm a line, which shows that the page
        // grows with its content between the two limits.
        QVERIFY(longer > medium + 80.0);

        // At more than 2 mm a line, 600 lines would need over 1200 mm, so the length is cut to the
        // upper limit of 1000 mm.
        QCOMPARE(pageHeightOf(manyLines(600), m_dir.filePath("endless.pdf")), 1000.0);
        QVERIFY(std::abs(pdftools::pageSizeMm(m_dir.filePath("endless.pdf")).height() - 1000.0) < 0.2);
    }

    void paperLineOverridesConfiguredWidth()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("override.pdf"));
        QVERIFY(SystemPrintService::renderPrintJob(QStringLiteral("__paper 58\nx"), QString(), 80, nullptr, pdf));
        QVERIFY(std::abs(pdftools::pageSizeMm(pdf).width() - 58.0) < 0.2);
        // With two spaces the line does not count as a width setting and the configured 80 mm
        // stays in force. The same file is written again, so the size read next belongs to this
        // second job.
        QVERIFY(SystemPrintService::renderPrintJob(QStringLiteral("__paper  58\nx"), QString(), 80, nullptr, pdf));
        QVERIFY(std::abs(pdftools::pageSizeMm(pdf).width() - 80.0) < 0.2);
    }

    // The logo is cropped to its ink and printed 42 mm wide on 80 mm paper; a photo keeps its margins.
    void imagesOnPaper()
    {
        const QDir dir(m_dir.path());
        const QString inked = writeImage(dir, QStringLiteral("inked.png"), true);
        const QString pdf = m_dir.filePath(QStringLiteral("logo.pdf"));
        QVERIFY(SystemPrintService::renderPrintJob("__logo " + inked + "\nEND", QString(), 80, nullptr, pdf));
        // The page picture has 10 pixels per millimetre, so 42 mm of ink is 420 pixels. The first
        // 300 rows cover the top 30 mm, enough for a logo 21 mm high.
        QVERIFY(qAbs(widestDarkRun(pdftools::renderFirstPage(pdf), 0, 300) - 420) <= 4);

        const QString photoPdf = m_dir.filePath(QStringLiteral("photo.pdf"));
        QVERIFY(SystemPrintService::renderPrintJob("__photo " + inked + "\nEND", QString(), 80, nullptr, photoPdf));
        // The block is half as wide as the picture, so 240 dark pixels mean a photo printed 480
        // pixels or 48 mm wide with its white margins. Cropping it to the ink would make the run
        // longer.
        QVERIFY(qAbs(widestDarkRun(pdftools::renderFirstPage(photoPdf), 0, 300) - 240) <= 4);
    }

    // A logo without ink stays whole: it adds its full height (21 mm at 42 mm wide) and one gap.
    void inklessLogoKeptWhole_data()
    {
        QTest::addColumn<bool>("transparent");
        QTest::newRow("white") << false;
        QTest::newRow("transparent") << true;
    }
    void inklessLogoKeptWhole()
    {
        QFETCH(bool, transparent);
        const QString logo = writeImage(QDir(m_dir.path()), QStringLiteral("blank-logo.png"), false, transparent);
        // Thirty lines push the page beyond the 80 mm minimum. On a shorter page the minimum would
        // swallow the height that the logo adds, and the difference below would come out too
        // small.
        const QString body = manyLines(30);
        const double without = pageHeightOf(body, m_dir.filePath("plain.pdf"));
        const double with = pageHeightOf("__logo " + logo + "\n" + body, m_dir.filePath("blank-logo.pdf"));
        QVERIFY(without > 80.0);
        // The logo accounts for 21 mm, which leaves more than 0 and less than 4 mm for the gap. A
        // logo cropped away to nothing would fall below the range.
        QVERIFY2(with - without > 21.0 && with - without < 25.0, qPrintable(QString::number(with - without)));
    }

    void missingImagesLeaveGaps()
    {
        const QString body = manyLines(30);
        const double without = pageHeightOf(body, m_dir.filePath("plain2.pdf"));
        const QString pdf = m_dir.filePath(QStringLiteral("missing.pdf"));
        const double with
            = pageHeightOf("__logo /nonexistent/logo.png\n" + body + "\n__photo /nonexistent/photo.png", pdf);
        // Both missing pictures together may add some space, but less than 8 mm, and the job
        // itself still succeeds.
        QVERIFY2(with > without && with - without < 8.0, qPrintable(QString::number(with - without)));
        const QStringList lines = pdfLayoutLines(pdf);
        // The first and last printed lines are the body's own, so neither a path nor an error
        // message appears in place of a picture.
        QVERIFY(lines.first().contains(QStringLiteral("第0行")));
        QVERIFY(lines.last().contains(QStringLiteral("第29行")));
    }

    // Indentation made of ideographic spaces is printed, two columns each.
    void indentationSurvives()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("indent.pdf"));
        QVERIFY(SystemPrintService::renderPrintJob(
            QStringLiteral("订单号：12345\n\u3000\u3000\u3000\u300067890\n__unknown directive"), QString(), 58, nullptr,
            pdf));
        const QList<PdfWord> words = pdfWords(pdf);
        const PdfWord row = wordStartingWith(words, QStringLiteral("订单号："));
        const PdfWord continued = wordStartingWith(words, QStringLiteral("67890"));
        // The first line is four wide characters and five digits, 4 * 2 + 5 = 13 columns. Four
        // ideographic spaces are 8 columns, which is where the second line has to start.
        const double column = (row.xMax - row.xMin) / 13;
        QVERIFY(std::abs(continued.xMin - (row.xMin + 8 * column)) < 0.5);
        QVERIFY(pdfLayoutLines(pdf).last().contains(QStringLiteral("__unknown directive")));
    }

    // The store-order item table keeps its columns with Chinese names: amounts end under "金额".
    void zelItemTableColumns()
    {
        ZelOrderReceiptData data;
        // The third value is the amount in cents for the whole row: 600 prints as 6.00 beside
        // quantity 2, without being multiplied.
        data.items
            = { { QStringLiteral("可乐 大杯"), 2, 600 }, { QStringLiteral("超级无敌豪华全家桶套餐"), 11, 12345 } };
        ReceiptOptions options;
        options.merchantCopy = true;
        const QString pdf = m_dir.filePath(QStringLiteral("zel.pdf"));
        QVERIFY(SystemPrintService::renderPrintJob(
            composeZelOrderReceiptScript(data, options), QString(), 58, nullptr, pdf));
        const QList<PdfWord> words = pdfWords(pdf);
        // The search matches prefixes and takes the first hit, so the table heading has to come
        // before other words that start the same way. Likewise a date such as 2024-05-01 ahead of
        // the table would be taken for the quantity 2.
        const double amountEnd = wordStartingWith(words, QStringLiteral("金额")).xMax;
        const double quantityEnd = wordStartingWith(words, QStringLiteral("数量")).xMax;
        // Rules out missing headings, whose edge would be 0. A missing number then fails too,
        // because its 0 is compared with an edge above zero.
        QVERIFY(amountEnd > 0 && quantityEnd > 0);
        QVERIFY(std::abs(wordStartingWith(words, QStringLiteral("6.00")).xMax - amountEnd) < 0.5);
        QVERIFY(std::abs(wordStartingWith(words, QStringLiteral("123.45")).xMax - amountEnd) < 0.5);
        QVERIFY(std::abs(wordStartingWith(words, QStringLiteral("2")).xMax - quantityEnd) < 0.5);
        QVERIFY(std::abs(wordStartingWith(words, QStringLiteral("11")).xMax - quantityEnd) < 0.5);
    }

    void pauses_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("jobs");
        // Holds the pauses as the script asks for them, after the limit of 30 seconds and without
        // the time added for page length. Jobs separated by a sleep of 0 still become separate
        // files but add no entry.
        QTest::addColumn<QList<int>>("basePauses");
        QTest::newRow("sleep 0, no pause") << QStringLiteral("a\n__sleep 0\nb") << 2 << QList<int> {};
        QTest::newRow("sleep 3") << QStringLiteral("a\n__sleep 3\nb") << 2 << QList<int> { 3 };
        QTest::newRow("sleep 45 as 30") << QStringLiteral("a\n__sleep 45\nb") << 2 << QList<int> { 30 };
        QTest::newRow("last job's pause not waited")
            << QStringLiteral("a\n__sleep 3\nb\n__sleep 5") << 2 << QList<int> { 3 };
        QTest::newRow("three jobs") << QStringLiteral("a\n__sleep 2\nb\n__sleep 0\nc") << 3 << QList<int> { 2 };
    }
    void pauses()
    {
        QFETCH(QString, script);
        QFETCH(int, jobs);
        QFETCH(QList<int>, basePauses);
        const QString out = m_dir.filePath(QStringLiteral("pauses-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(out));
        // Declared before the service, so the list that the sleeper refers to outlives it.
        QList<int> slept;
        SystemPrintService service(QString(), 58);
        service.setPdfOutputDirectory(out);
        service.setSleeper([&slept](int seconds) { slept << seconds; });
        QVERIFY(service.print(script));
        // One file per job, which is why each row writes to its own directory.
        QCOMPARE(int(QDir(out).entryList(QDir::Files).size()), jobs);
        // Short pages are 80 mm long: each pause grows by ceil(80 / 45) = 2 seconds.
        QList<int> expected;
        for (int base : basePauses)
            expected << base + 2;
        QCOMPARE(slept, expected);
    }

    void pauseAfterJob_data()
    {
        QTest::addColumn<int>("pause");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("seconds");
        // The result is the base pause plus one second per started 45 mm: 200 mm gives 3 + 5 = 8,
        // 90 mm gives exactly 3 + 2 = 5, and 1000 mm gives 30 + 23 = 53. A base of 0 stays 0
        // whatever the length, and a page of length 0 still adds one second.
        QTest::newRow("200 mm") << 3 << 200.0 << 8;
        QTest::newRow("no pause") << 0 << 200.0 << 0;
        QTest::newRow("80 mm") << 3 << 80.0 << 5;
        QTest::newRow("exactly 90 mm") << 3 << 90.0 << 5;
        QTest::newRow("1000 mm") << 30 << 1000.0 << 53;
        QTest::newRow("at least one more second") << 1 << 0.0 << 2;
    }
    void pauseAfterJob()
    {
        QFETCH(int, pause);
        QFETCH(double, height);
        QFETCH(int, seconds);
        QCOMPARE(SystemPrintService::pauseAfterJob(pause, height), seconds);
    }

    void pageName()
    {
        // The length is rounded to whole millimetres with halves going up: 123.4 becomes 123 and
        // 80.5 becomes 81.
        QCOMPARE(SystemPrintService::receiptPageName(80, 123.4), QStringLiteral("80mm x 123mm receipt"));
        QCOMPARE(SystemPrintService::receiptPageName(58, 80.5), QStringLiteral("58mm x 81mm receipt"));
    }

    // A printer that does not exist fails the first job; nothing after it is printed or waited for.
    void unknownPrinterFails()
    {
        QList<int> slept;
        SystemPrintService service(QStringLiteral("  no-such-receipt-printer  "), 80);
        service.setSleeper([&slept](int seconds) { slept << seconds; });
        // No PDF directory is set here, so the name is really looked up. The two-job script shows
        // that the failure ends the run before the pause.
        QVERIFY(!service.print(QStringLiteral("a\n__sleep 3\nb")));
        QVERIFY(slept.isEmpty());
        QVERIFY(
            !SystemPrintService::renderPrintJob(QStringLiteral("a"), QStringLiteral("no-such-receipt-printer"), 80));
    }

    void noPrinterInstalledFails()
    {
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            QSKIP("a printer is installed here; this test would print on it");
        // An empty name asks for no particular printer, so with none installed there is nothing to
        // print on and print() has to return false.
        SystemPrintService service(QString(), 80);
        QVERIFY(!service.print(QStringLiteral("a")));
    }

private:
    // Shared by the tests and deleted with its contents at the end of the run. Tests that count
    // files or check that none exist use a subdirectory of their own.
    QTemporaryDir m_dir;
};

// Laying out and drawing text needs a GUI application object, which QTEST_GUILESS_MAIN would not
// create.
QTEST_MAIN(tst_SystemPrintService)
#include "tst_SystemPrintService.moc"
