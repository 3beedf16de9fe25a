#include "QrCodeImageProvider.h"

#include <QPainter>
#include <QRegularExpression>
#include <QUrl>
#include <qrcodegen/qrcodegen.hpp>

namespace {

constexpr int minimumSide = 160;
constexpr int quietZone = 4;

QImage embeddedImage(const QString& text)
{
    QString data = text.trimmed();
    if (data.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive)) {
        const int comma = data.indexOf(QLatin1Char(','));
        if (comma >= 0)
            data = data.mid(comma + 1);
    }
    data.remove(QRegularExpression(QStringLiteral("\\s")));
    if (data.size() < 24)
        return {};
    QImage image;
    if (!image.loadFromData(QByteArray::fromBase64(data.toLatin1())))
        return {};
    return image;
}

void drawTooLong(QImage& canvas, int side)
{
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(QColor(QStringLiteral("#dc2626")));
    QFont font = painter.font();
    font.setPixelSize(qMax(14, side / 13));
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.drawText(
        canvas.rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("二维码数据过长"));
}

} // namespace

QrCodeImageProvider::QrCodeImageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{
}

QImage QrCodeImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const QString text = QUrl::fromPercentEncoding(id.toUtf8());
    int side = qMax(requestedSize.width(), requestedSize.height());
    if (side <= minimumSide)
        side = minimumSide;

    auto finish = [size](QImage image) {
        if (size)
            *size = image.size();
        return image;
    };

    if (text.isEmpty()) {
        QImage canvas(side, side, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        return finish(canvas);
    }

    const QImage picture = embeddedImage(text);
    if (!picture.isNull())
        return finish(picture.convertToFormat(QImage::Format_ARGB32));

    const QByteArray utf8 = text.toUtf8();
    try {
        const qrcodegen::QrCode code = qrcodegen::QrCode::encodeText(utf8.constData(), qrcodegen::QrCode::Ecc::LOW);
        const int modules = code.getSize();
        // A canvas smaller than one pixel per module would clip the code and
        // make it unreadable: grow it to fit instead.
        side = qMax(side, modules + 2 * quietZone);
        QImage canvas(side, side, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        const int moduleSize = qMax(1, side / (modules + 2 * quietZone));
        const int offset = (side - (modules + 2 * quietZone) * moduleSize) / 2;
        QPainter painter(&canvas);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (int row = 0; row < modules; ++row) {
            for (int column = 0; column < modules; ++column) {
                if (code.getModule(column, row))
                    painter.drawRect(offset + moduleSize * (column + quietZone),
                        offset + moduleSize * (row + quietZone), moduleSize, moduleSize);
            }
        }
        painter.end();
        return finish(canvas);
    } catch (const qrcodegen::data_too_long&) {
        QImage canvas(side, side, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        drawTooLong(canvas, side);
        return finish(canvas);
    }
}
