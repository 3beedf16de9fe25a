/*
 * Requests images from the QR code provider and judges them by size, by single pixels and by
 * reading the code back with ZXing. Texts go in percent-encoded as the image id, the form an image
 * URL would carry. The provider has three outcomes covered here: a drawn code, a red error text
 * when the content is too long, and an embedded base64 picture returned as it is.
 */
#include "core/QrCodeImageProvider.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTest>
#include <QUrl>
// Must stand before the ZXing include: it makes text() return a UTF-8 std::string, which decode()
// hands to fromStdString().
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace {

// Returns an empty string when no code is found, so a failed read shows up as a mismatch with the
// expected text.
QString decode(const QImage& image)
{
    // On a little-endian machine ARGB32 lies in memory as blue, green, red, alpha, which is the
    // BGRX layout named below. The view only borrows these pixels, so this image must outlive it.
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    const ZXing::ImageView view(
        rgb.constBits(), rgb.width(), rgb.height(), ZXing::ImageFormat::BGRX, int(rgb.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view);
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

// Characters such as '?', '&', '+' and line feeds would be misread in a raw id; percent-encoding
// carries them through unchanged.
QString encodedId(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

class tst_QrCodeImageProvider : public QObject {
    Q_OBJECT

private slots:
    void canvasSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        // The canvas is square: the longer requested side counts, with 160 as the lower bound. So
        // 300x200 gives 300x300, and both 100x100 and an invalid size give 160x160.
        QTest::newRow("empty, invalid size") << QString() << QSize() << QSize(160, 160);
        QTest::newRow("wide request") << QStringLiteral("pay") << QSize(300, 200) << QSize(300, 300);
        QTest::newRow("small request") << QStringLiteral("pay") << QSize(100, 100) << QSize(160, 160);
    }

    void canvasSize()
    {
        QFETCH(QString, text);
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        QrCodeImageProvider provider;
        QSize reported;
        const QImage image = provider.requestImage(encodedId(text), &reported, requested);
        QCOMPARE(image.size(), expected);
        QCOMPARE(reported, expected);
        QCOMPARE(image.format(), QImage::Format_ARGB32);
    }

    void emptyTextIsWhite()
    {
        QrCodeImageProvider provider;
        // Passing a null size pointer is part of the test; the provider has to accept it.
        const QImage image = provider.requestImage(QString(), nullptr, QSize());
        // The centre would be covered by a code or a message if anything were drawn.
        QCOMPARE(image.pixel(80, 80), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
    }

    void codeDecodesBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("payment link") << QStringLiteral("https://pay.example.invalid/q?o=20260101&amount=12.50");
        QTest::newRow("chinese") << QStringLiteral("收款码：门店一号");
        QTest::newRow("long but fits") << QString(900, QLatin1Char('7'));
    }

    void codeDecodesBack()
    {
        QFETCH(QString, text);
        QrCodeImageProvider provider;
        const QImage image = provider.requestImage(encodedId(text), nullptr, QSize(160, 160));
        QCOMPARE(decode(image), text);
    }

    void versionOneGeometry()
    {
        // "A" is a version-1 code: 21 modules, 5-pixel modules, 7-pixel offset on 160 pixels.
        QrCodeImageProvider provider;
        // With a margin of 4 modules on both sides the code spans 21 + 8 = 29 modules. 160 / 29
        // gives 5 whole pixels per module, 145 in all, and half of the remaining 15 is the offset
        // of 7.
        const QImage image = provider.requestImage(QStringLiteral("A"), nullptr, QSize());
        // Top-left finder pattern starts at offset + 4 modules = 7 + 20.
        QCOMPARE(image.pixel(27, 27), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(26, 26), qRgb(255, 255, 255));
        // The finder pattern is 7 modules wide, so its top row is black from x = 27 to 61, and 62
        // is the first white separator pixel.
        QCOMPARE(image.pixel(27 + 7 * 5 - 1, 27), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(27 + 7 * 5, 27), qRgb(255, 255, 255));
    }

    void largeCodeIsNeverClipped()
    {
        // More modules than a 160-pixel canvas can hold: the canvas grows so the code stays whole.
        const QString text(2200, QLatin1Char('x'));
        QrCodeImageProvider provider;
        const QImage image = provider.requestImage(encodedId(text), nullptr, QSize(160, 160));
        // A module needs at least one whole pixel, so growing the canvas is the only way to keep
        // this code readable.
        QVERIFY2(image.width() > 160, qPrintable(QString::number(image.width())));
        QCOMPARE(decode(image), text);
    }

    void tooLongShowsErrorText()
    {
        QrCodeImageProvider provider;
        // 5000 bytes exceed what even the largest QR code can hold (2953), so no code can be
        // drawn.
        const QImage image = provider.requestImage(encodedId(QString(5000, QLatin1Char('z'))), nullptr, QSize());
        QCOMPARE(image.size(), QSize(160, 160));
        bool red = false;
        // Scans for one reddish pixel instead of a fixed place, since glyph shapes depend on the
        // font. White fails on its high green value and black on its low red one. Both loops stop
        // at the first hit.
        for (int y = 0; y < image.height() && !red; ++y)
            for (int x = 0; x < image.width() && !red; ++x)
                red = qRed(image.pixel(x, y)) > 180 && qGreen(image.pixel(x, y)) < 120;
        QVERIFY(red);
    }

    void embeddedPictureComesBack_data()
    {
        QTest::addColumn<bool>("prefixed");
        QTest::newRow("data url") << true;
        QTest::newRow("bare base64") << false;
    }

    void embeddedPictureComesBack()
    {
        QFETCH(bool, prefixed);
        // An odd, non-square size that differs from the 300x300 request shows that the picture
        // comes back neither scaled nor padded.
        QImage picture(37, 23, QImage::Format_ARGB32);
        picture.fill(QColor(10, 200, 30));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
        QString text = QString::fromLatin1(png.toBase64());
        // Line breaks and spaces inside the base64 must be skipped by the provider, and the
        // upper-case "DATA:" below checks that the scheme is matched without regard to case.
        text.insert(10, QStringLiteral("\n  "));
        if (prefixed)
            text.prepend(QStringLiteral("DATA:image/png;base64,"));

        QrCodeImageProvider provider;
        QSize reported;
        const QImage image = provider.requestImage(encodedId(text), &reported, QSize(300, 300));
        QCOMPARE(image.size(), QSize(37, 23));
        QCOMPARE(reported, QSize(37, 23));
        QCOMPARE(image.pixel(5, 5), qRgb(10, 200, 30));
    }
};

QTEST_MAIN(tst_QrCodeImageProvider)
#include "tst_QrCodeImageProvider.moc"
