/*
 * Renders receipt scripts as pages on a Qt printer or as PDF files. A script is split into jobs,
 * and each job is laid out, its images and QR codes prepared, its height measured, the page set to
 * that height and the lines drawn. Measuring and drawing walk the same prepared lines and have to
 * agree on the height of each. Sizes are device pixels at the printer's resolution, and only the
 * page itself is given in millimetres. A service keeps one printer for its jobs, while
 * renderPrintJob makes its own on each call.
 */
#include "SystemPrintService.h"

#include "PdfTextLayer.h"
#include "PrintScript.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>
#include <qrcodegen/qrcodegen.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString kDocumentName = QStringLiteral("NorvalyTillmoro小票");
const QString kFontFamily = QStringLiteral("NSimSun");
// Where NSimSun is missing (Linux), a CJK monospace font with half-width Latin keeps the 2:1 columns.
const QString kFallbackFontFamily = QStringLiteral("Noto Sans Mono CJK SC");
constexpr double kShortestPageMm = 80.0;
constexpr double kLongestPageMm = 1000.0;

int nearest(double value)
{
    return int(std::lround(value));
}

// Device pixels of a length in millimetres, at least 1.
int px(double mm, int dpi)
{
    // At 203 dpi, 2 mm is 2 * 203 / 25.4 = 15.98, so 16 pixels.
    return std::max(nearest(mm * dpi / 25.4), 1);
}

// Sizes of one job on its paper at the printer's resolution.
struct JobLayout {
    int leftMargin = 0;
    int contentWidth = 0;
    // The logo and photo widths are targets, not limits: a narrower image is scaled up to them.
    int logoWidth = 0;
    int photoWidth = 0;
    // Bounds the whole QR square, quiet zone included.
    int qrSideLimit = 0;
    int topGap = 0;
    int bottomFeed = 0;
    QFont bodyFont;
    QFont titleFont;
    int bodyLine = 1; // D
    int titleLine = 1;
    int blankGap = 1; // B
};

// A parsed line with its image or QR code made ready, so measuring and drawing agree.
struct PreparedLine {
    int kind = PrintScriptLineKind::Text;
    QString text;
    // Null when the file could not be loaded; the line then leaves just a blank gap.
    QImage image;
    QSize imageSize;
    // Empty when the text is blank or too long for a QR code; the text itself is then printed as a
    // centred line.
    std::optional<qrcodegen::QrCode> qr;
    // Whole device pixels per module, so all modules come out equally large.
    int qrModule = 0;
    int qrSide = 0;
};

JobLayout makeLayout(const QPrinter& printer, int paperWidthMm)
{
    const bool wide = paperWidthMm == 80;
    const int dpi = printer.resolution();
    JobLayout layout;
    layout.leftMargin = px(wide ? 3.0 : 2.0, dpi);
    const int largestContent = px(wide ? 72.0 : 48.0, dpi);
    // The layout is made before this job's page size is set, so this is the width of whatever page
    // the printer has at the moment. A width that is not positive or is larger than the receipt
    // paper is replaced by the paper width.
    int printable = nearest(printer.pageRect(QPrinter::DevicePixel).width());
    if (printable <= 0 || printable > px(paperWidthMm, dpi))
        printable = px(paperWidthMm, dpi);
    // For 58 mm paper at 203 dpi the printable width is at most 464 pixels; less 32 for the 4 mm
    // allowance and 16 for the left margin, 416 remain, and the 48 mm cap brings that down to 384.
    layout.contentWidth
        = std::max(std::min(largestContent, std::max(printable - px(4.0, dpi) - layout.leftMargin, 1)), 1);
    layout.logoWidth = std::min(nearest(0.68 * layout.contentWidth), px(wide ? 42.0 : 34.0, dpi));
    layout.photoWidth = std::min(nearest(0.76 * layout.contentWidth), px(wide ? 48.0 : 39.0, dpi));
    layout.qrSideLimit = std::min(nearest(0.72 * layout.contentWidth), px(wide ? 42.0 : 34.0, dpi));
    layout.topGap = px(2.0, dpi);
    layout.bottomFeed = px(10.0, dpi);

    const int columns = wide ? 44 : 30;
    const int smallest = px(wide ? 2.35 : 2.25, dpi);
    const int largest = px(wide ? 3.35 : 3.15, dpi);
    // Picks the letter size that fits the wanted columns, taking a half-width letter as 0.56 of
    // the font size. With 384 pixels and 30 columns that is 384 / 16.8 = 22.9, so 23, which lies
    // within the 18 to 25 allowed at 203 dpi.
    const int bodyPixels = std::max(smallest, std::min(largest, nearest(layout.contentWidth / (columns * 0.56))));

    QFont body;
    body.setFamilies({ kFontFamily, kFallbackFontFamily });
    body.setStyleHint(QFont::TypeWriter, QFont::NoAntialias);
    body.setHintingPreference(QFont::PreferFullHinting);
    body.setFixedPitch(true);
    body.setWeight(QFont::Weight(600));
    body.setPixelSize(bodyPixels);
    QFont title = body;
    title.setWeight(QFont::Bold);
    title.setPixelSize(nearest(bodyPixels * 1.36));
    layout.bodyFont = body;
    layout.titleFont = title;

    // Metrics are taken against the printer rather than the screen, so the line height fits the
    // device that draws the text.
    layout.bodyLine = int(std::ceil(QFontMetricsF(body, &printer).lineSpacing() * 1.12));
    layout.titleLine = int(std::ceil(QFontMetricsF(title, &printer).lineSpacing() * 1.1));
    layout.blankGap = std::max(nearest(layout.bodyLine * 0.56), 1);
    return layout;
}

// A logo keeps only the rectangle that holds its ink (not transparent, not near-white).
QImage cropToInk(const QImage& source)
{
    // The fixed 32-bit format is what allows each scan line to be read as an array of QRgb below.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    int left = image.width();
    int top = image.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = row[x];
            // All three channels must reach 245 for a pixel to count as paper, so a pale yellow of
            // 255, 255, 200 is still ink.
            const bool ink = qAlpha(pixel) > 8 && !(qRed(pixel) >= 245 && qGreen(pixel) >= 245 && qBlue(pixel) >= 245);
            if (!ink)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // No pixel was ink. The image is kept whole, as there is no rectangle to crop to.
    if (right < 0)
        return image;
    // A QRect made from two points includes both, so left 3 and right 5 give a width of 3 without
    // any correction.
    const QRect ink(QPoint(left, top), QPoint(right, bottom));
    if (ink == image.rect())
        return image;
    return image.copy(ink);
}

// Returns no code for blank text and when the library reports that the text exceeds the capacity
// of a QR code, so one unusable line does not stop the receipt.
std::optional<qrcodegen::QrCode> encodeQr(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    try {
        return qrcodegen::QrCode::encodeText(utf8.constData(), qrcodegen::QrCode::Ecc::MEDIUM);
    } catch (const qrcodegen::data_too_long&) {
        return std::nullopt;
    }
}

// Each parsed line gets an entry, even when its image cannot be loaded or its code cannot be made;
// measureHeight and drawLines handle those cases by the empty image or code.
std::vector<PreparedLine> prepareLines(const QString& jobText, const JobLayout& layout)
{
    std::vector<PreparedLine> prepared;
    for (const PrintScriptLine& line : parsePrintScript(jobText)) {
        PreparedLine item;
        item.kind = line.kind;
        item.text = line.text;
        if (line.kind == PrintScriptLineKind::Logo || line.kind == PrintScriptLineKind::Photo) {
            QImage image(line.text);
            if (!image.isNull()) {
                if (line.kind == PrintScriptLineKind::Logo)
                    image = cropToInk(image);
                const int width = line.kind == PrintScriptLineKind::Logo ? layout.logoWidth : layout.photoWidth;
                // Keeps the proportions of the image after cropping: a logo of 400 by 200 at a
                // width of 261 becomes 131 high. The inner maximum avoids a division by zero.
                const int height = std::max(nearest(double(image.height()) * width / std::max(image.width(), 1)), 1);
                item.image = image;
                item.imageSize = QSize(width, height);
            }
        } else if (line.kind == PrintScriptLineKind::Qr) {
            item.qr = encodeQr(line.text);
            if (item.qr) {
                // The 8 extra modules are the quiet zone, four on each side. A code of 29 modules
                // needs 37; with a limit of 272 pixels each module gets 272 / 37 = 7 pixels and
                // the square is 259 wide. The minimum of 1 keeps a code drawable when it has more
                // modules than the limit has pixels.
                const int modules = item.qr->getSize() + 8;
                item.qrModule = std::max(layout.qrSideLimit / modules, 1);
                item.qrSide = modules * item.qrModule;
            }
        }
        prepared.push_back(std::move(item));
    }
    return prepared;
}

// The page length is derived from this sum. When the space a line takes in drawLines changes, the
// same change is needed here, or the page becomes too short or too long.
int measureHeight(const std::vector<PreparedLine>& lines, const JobLayout& layout)
{
    int sum = 0;
    for (const PreparedLine& line : lines) {
        switch (line.kind) {
        case PrintScriptLineKind::Title:
            sum += layout.titleLine;
            break;
        case PrintScriptLineKind::Blank:
            sum += layout.blankGap;
            break;
        case PrintScriptLineKind::Logo:
        case PrintScriptLineKind::Photo:
            sum += layout.blankGap + (line.image.isNull() ? 0 : line.imageSize.height());
            break;
        case PrintScriptLineKind::Qr:
            // Beside the code this counts two caption lines and one empty line.
            sum += line.qr ? line.qrSide + 3 * layout.bodyLine : layout.bodyLine;
            break;
        default:
            sum += layout.bodyLine;
            break;
        }
    }
    return sum;
}

// One line of text, shrunk a pixel at a time (not below 78 %, at least 8 px) while too wide; never wrapped.
void drawTextLine(QPainter& painter, const JobLayout& layout, const QString& text, const QFont& font,
    Qt::Alignment alignment, int height, int& y)
{
    QFont fitted = font;
    if (!text.isEmpty()) {
        // From 23 pixels the font may shrink to 18, since 23 * 0.78 = 17.9.
        const int smallest = std::max(nearest(font.pixelSize() * 0.78), 8);
        while (fitted.pixelSize() > smallest
            && QFontMetricsF(fitted, painter.device()).horizontalAdvance(text) > layout.contentWidth)
            fitted.setPixelSize(fitted.pixelSize() - 1);
    }
    painter.setFont(fitted);
    // Clipping is off, so text still too wide at the smallest size runs beyond the content width
    // instead of being cut there.
    painter.drawText(QRect(layout.leftMargin, y, layout.contentWidth, height),
        int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine | Qt::TextDontClip, text);
    // Advances by the nominal line height even when the font was shrunk, as measureHeight knows
    // nothing of the shrinking.
    y += height;
}

int centredX(const JobLayout& layout, int width)
{
    // Something wider than the content starts at the left margin rather than left of it. A square
    // of 259 in 384 pixels with a margin of 16 starts at 16 + 62 = 78.
    return layout.leftMargin + std::max((layout.contentWidth - width) / 2, 0);
}

// The line must hold a code, since it is dereferenced unchecked; drawLines tests that first.
void drawQr(QPainter& painter, const PreparedLine& line, int x, int y)
{
    const qrcodegen::QrCode& code = *line.qr;
    const int module = line.qrModule;
    // The pen is switched off for the modules; without the restore the text drawn afterwards would
    // have no pen and stay invisible.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.fillRect(QRect(x, y, line.qrSide, line.qrSide), Qt::white);
    for (int row = 0; row < code.getSize(); ++row) {
        for (int column = 0; column < code.getSize(); ++column) {
            // The offset of 4 skips the quiet zone: with modules of 7 pixels the first one starts
            // 28 pixels in from the left and the top.
            if (code.getModule(column, row))
                painter.fillRect(QRect(x + (column + 4) * module, y + (row + 4) * module, module, module), Qt::black);
        }
    }
    painter.restore();
}

void drawLines(QPainter& painter, const std::vector<PreparedLine>& lines, const JobLayout& layout)
{
    // Of the two blank gaps renderJob adds to the measured height, one is used here above the
    // first line; the other stays below the last line together with the bottom feed.
    int y = layout.topGap + layout.blankGap;
    for (const PreparedLine& line : lines) {
        switch (line.kind) {
        case PrintScriptLineKind::Text:
            drawTextLine(painter, layout, line.text, layout.bodyFont, Qt::AlignLeft, layout.bodyLine, y);
            break;
        case PrintScriptLineKind::Center:
            drawTextLine(painter, layout, line.text, layout.bodyFont, Qt::AlignHCenter, layout.bodyLine, y);
            break;
        case PrintScriptLineKind::Title:
            drawTextLine(painter, layout, line.text, layout.titleFont, Qt::AlignHCenter, layout.titleLine, y);
            break;
        case PrintScriptLineKind::Blank:
            y += layout.blankGap;
            break;
        case PrintScriptLineKind::Logo:
        case PrintScriptLineKind::Photo:
            if (line.image.isNull()) {
                y += layout.blankGap;
                break;
            }
            painter.drawImage(QRect(QPoint(centredX(layout, line.imageSize.width()), y), line.imageSize), line.image);
            y += line.imageSize.height() + layout.blankGap;
            break;
        case PrintScriptLineKind::Qr:
            if (!line.qr) {
                drawTextLine(painter, layout, line.text, layout.bodyFont, Qt::AlignHCenter, layout.bodyLine, y);
                break;
            }
            drawQr(painter, line, centredX(layout, line.qrSide), y);
            y += line.qrSide;
            drawTextLine(painter, layout, QStringLiteral("可在商家门店扫码"), layout.bodyFont, Qt::AlignHCenter,
                layout.bodyLine, y);
            drawTextLine(painter, layout, QStringLiteral("提供售后服务。"), layout.bodyFont, Qt::AlignHCenter,
                layout.bodyLine, y);
            // The empty line below the captions, the third one counted in measureHeight.
            y += layout.bodyLine;
            break;
        default:
            break;
        }
    }
}

// The printer of one service: the named queue, or for an empty name the one QPrinter picks (the
// default printer, else the first installed). Making one asks the print system for the default printer
// and, without one, for every installed printer; for a name that does not exist, the default one.
std::unique_ptr<QPrinter> makePrinter(const QString& printerName)
{
    if (!printerName.isEmpty()) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
        if (!info.isNull())
            return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    // Reached for an empty name and also for an unknown one. In the second case onRequestedQueue
    // compares the names afterwards and keeps the receipt off the wrong printer.
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

// Whether the printer prints on the queue asked for (any queue for an empty name).
bool onRequestedQueue(const QPrinter& printer, const QString& printerName)
{
    // The format test refuses a printer set to PDF output, so a job without an output file counts
    // as printable only on a real queue.
    return printer.isValid() && printer.outputFormat() == QPrinter::NativeFormat
        && (printerName.isEmpty() || printer.printerName() == printerName);
}

} // namespace

// Any width other than 80 is stored as 58.
SystemPrintService::SystemPrintService(const QString& printerName, int paperWidthMm)
    : m_printerName(printerName.trimmed())
    , m_paperWidthMm(paperWidthMm == 80 ? 80 : 58)
    , m_sleeper([](int seconds) { QThread::sleep(static_cast<unsigned long>(seconds)); })
{
}

// Defined here, where QPrinter is a complete type, because the unique_ptr member cannot delete the
// forward-declared class of the header.
SystemPrintService::~SystemPrintService() = default;

// Prints the jobs in order and stops at the first failure, so earlier copies may already be out
// when it returns false.
bool SystemPrintService::print(const QString& script)
{
    if (script.trimmed().isEmpty())
        return false;
    const QList<PrintJob> jobs = splitPrintJobs(script);
    if (jobs.isEmpty())
        return false;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        double pageHeightMm = kShortestPageMm;
        const QString pdfFile = m_pdfOutputDirectory.isEmpty()
            ? QString()
            : QDir(m_pdfOutputDirectory).filePath(QStringLiteral("receipt-%1.pdf").arg(i + 1));
        if (!m_printer)
            m_printer = makePrinter(m_printerName);
        if (!renderJob(*m_printer, m_printerName, jobs.at(i).text, m_paperWidthMm, &pageHeightMm, pdfFile))
            return false;
        const int pause = pauseAfterJob(jobs.at(i).pauseSeconds, pageHeightMm);
        // After the last job nothing follows, so the wait is skipped.
        if (pause > 0 && i + 1 < jobs.size() && m_sleeper)
            m_sleeper(pause);
    }
    return true;
}

bool SystemPrintService::renderPrintJob(const QString& jobText, const QString& printerName, int paperWidthMm,
    double* pageHeightMm, const QString& pdfOutputFile)
{
    const std::unique_ptr<QPrinter> printer = makePrinter(printerName.trimmed());
    return renderJob(*printer, printerName.trimmed(), jobText, paperWidthMm, pageHeightMm, pdfOutputFile);
}

bool SystemPrintService::renderJob(QPrinter& printer, const QString& printerName, const QString& jobText,
    int paperWidthMm, double* pageHeightMm, const QString& pdfOutputFile)
{
    // The output format has to be set before the layout is made, because makeLayout reads
    // resolution and page width from the printer. The queue check applies only to real printing.
    if (!pdfOutputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfOutputFile);
    } else if (!onRequestedQueue(printer, printerName)) {
        return false;
    }

    const int paperWidth = printScriptPaperWidth(jobText, paperWidthMm);
    printer.setDocName(kDocumentName);
    const int dpi = printer.resolution();
    const JobLayout layout = makeLayout(printer, paperWidth);
    const std::vector<PreparedLine> lines = prepareLines(jobText, layout);

    const int contentHeight = measureHeight(lines, layout) + 2 * layout.blankGap + layout.bottomFeed + layout.topGap;
    const int pagePixels = std::max(px(kShortestPageMm, dpi), contentHeight);
    // Rounding to pixels can lose a little: 80 mm at 203 dpi is 639 pixels, which converts back to
    // 79.95 mm, and the clamp restores 80.
    const double heightMm = std::clamp(pagePixels * 25.4 / dpi, kShortestPageMm, kLongestPageMm);
    // Stored before painting starts, so the caller gets the length even when painting fails.
    if (pageHeightMm)
        *pageHeightMm = heightMm;

    const QPageSize pageSize(QSizeF(paperWidth, heightMm), QPageSize::Millimeter, receiptPageName(paperWidth, heightMm),
        QPageSize::ExactMatch);
    const QPageLayout pageLayout(pageSize, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter, QMarginsF());
    if (!printer.setPageLayout(pageLayout)) {
        // Some drivers refuse the zero minimum margins; the size still matters most.
        printer.setPageSize(pageSize);
        printer.setPageMargins(QMarginsF(), QPageLayout::Millimeter);
    }
    // With full page off, the painter's origin is the corner of the printable area, and the left
    // margin counts from there.
    printer.setFullPage(false);

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Smoothing would add grey pixels at the edges of letters and scaled images; without it the
    // black text stays plain black.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setPen(Qt::black);
    drawLines(painter, lines, layout);
    if (!painter.end())
        return false;
    // The kept file is searched and copied from: its text must read as printed.
    if (!pdfOutputFile.isEmpty())
        repairPdfTextLayer(pdfOutputFile, layout.bodyFont);
    return true;
}

QString SystemPrintService::receiptPageName(int paperWidthMm, double pageHeightMm)
{
    return QStringLiteral("%1mm x %2mm receipt").arg(paperWidthMm).arg(nearest(pageHeightMm));
}

int SystemPrintService::pauseAfterJob(int pauseSeconds, double pageHeightMm)
{
    if (pauseSeconds <= 0)
        return 0;
    // The extra seconds grow with the page: 123 mm gives ceil(2.73) = 3, so a pause of 2 becomes
    // 5. Pages from renderJob end at 1000 mm and thus add at most 23.
    return pauseSeconds + std::clamp(int(std::ceil(pageHeightMm / 45.0)), 1, 30);
}
