#pragma once

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

// zxing 1.4 gives text() as UTF-8 only with this defined.
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include <ZXing/ReadBarcode.h>

// Reading printed receipts back: poppler's command-line tools and zxing, shared by the print tests.
namespace pdftools {

// Standard output of a tool that ran to a zero exit; empty otherwise.
inline QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Page size of the first page in millimetres, from pdfinfo; empty when it cannot be read.
inline QSizeF pageSizeMm(const QString& pdf)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))
                                              .match(runTool(QStringLiteral("pdfinfo"), { pdf }));
    if (!match.hasMatch())
        return QSizeF();
    return QSizeF(match.captured(1).toDouble() * 25.4 / 72.0, match.captured(2).toDouble() * 25.4 / 72.0);
}

// The first page rendered at 10 pixels per millimetre, in grey.
inline QImage renderFirstPage(const QString& pdf)
{
    const QString prefix = pdf + QStringLiteral("-page");
    runTool(QStringLiteral("pdftoppm"), { "-r", "254", "-gray", "-png", "-singlefile", pdf, prefix });
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// Texts of the QR codes found in a grey image, sorted.
inline QStringList decodeQrCodes(const QImage& image)
{
    const ZXing::ImageView view(
        image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum, int(image.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    QStringList texts;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid())
            texts << QString::fromStdString(result.text());
    }
    texts.sort();
    return texts;
}

} // namespace pdftools
