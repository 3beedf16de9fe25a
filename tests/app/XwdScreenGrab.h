#pragma once

#include <QImage>
#include <QProcess>
#include <QtEndian>

#include <array>

// The whole screen as `xwd -root` grabs it: the way of grabbing a screen that reads it window by
// window, for each colormap of its own (ImageMagick's import and Java's screen capture read it so
// too), not the one read of the screen that Qt's grab makes. Null when xwd did not run or its
// file is not one this reads (a dump of a TrueColor or DirectColor screen, 24 or 32 bits a pixel).
inline QImage xwdRootGrab(QString* trouble)
{
    QProcess xwd;
    xwd.start(QStringLiteral("xwd"), { QStringLiteral("-root"), QStringLiteral("-silent") });
    if (!xwd.waitForFinished(30000) || xwd.exitStatus() != QProcess::NormalExit || xwd.exitCode() != 0) {
        *trouble = QStringLiteral("xwd did not grab the screen (scripts/setup.sh installs x11-apps): %1 %2")
                       .arg(xwd.errorString(), QString::fromLocal8Bit(xwd.readAllStandardError().left(500)));
        return {};
    }
    const QByteArray file = xwd.readAllStandardOutput();
    // The header is 25 big-endian 32-bit fields, followed by the window's name.
    enum Field {
        HeaderSize = 0,
        Format = 2,
        Width = 4,
        Height = 5,
        ByteOrder = 7,
        BitsPerPixel = 11,
        BytesPerLine = 12,
        VisualClass = 13,
        RedMask = 14,
        GreenMask = 15,
        BlueMask = 16,
        ColorCount = 19,
        FieldCount = 25
    };
    std::array<quint32, FieldCount> header {};
    if (file.size() < int(sizeof(quint32) * FieldCount)) {
        *trouble = QStringLiteral("xwd wrote %1 bytes").arg(file.size());
        return {};
    }
    for (int i = 0; i < FieldCount; ++i)
        header[i] = qFromBigEndian<quint32>(file.constData() + i * sizeof(quint32));
    constexpr quint32 zPixmap = 2;
    constexpr quint32 trueColor = 4;
    constexpr quint32 directColor = 5;
    const int bytesPerPixel = int(header[BitsPerPixel] / 8);
    const qint64 colors = qint64(header[ColorCount]);
    const qint64 pixelsAt = qint64(header[HeaderSize]) + colors * 12;
    const qint64 width = header[Width];
    const qint64 height = header[Height];
    if (header[Format] != zPixmap || (header[VisualClass] != trueColor && header[VisualClass] != directColor)
        || (bytesPerPixel != 3 && bytesPerPixel != 4) || width * bytesPerPixel > header[BytesPerLine]
        || pixelsAt + qint64(header[BytesPerLine]) * height > file.size()) {
        *trouble = QStringLiteral("xwd's dump is not one this reads: format %1, class %2, %3 bits a pixel")
                       .arg(header[Format])
                       .arg(header[VisualClass])
                       .arg(header[BitsPerPixel]);
        return {};
    }
    // A DirectColor dump's components are indexes into the colors after the header (XWDColor:
    // a 32-bit pixel, three 16-bit components, two bytes more).
    const auto* colorTable = reinterpret_cast<const uchar*>(file.constData() + header[HeaderSize]);
    const auto component = [&](quint32 pixel, quint32 mask, int rgb) {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        const quint32 value = (pixel & mask) >> shift;
        if (header[VisualClass] == directColor && qint64(value) < colors)
            return int(qFromBigEndian<quint16>(colorTable + value * 12 + 4 + rgb * 2) >> 8);
        const quint32 top = mask >> shift;
        return int(value * 255 / top);
    };
    QImage image(int(width), int(height), QImage::Format_RGB32);
    const auto* pixels = reinterpret_cast<const uchar*>(file.constData() + pixelsAt);
    const bool mostFirst = header[ByteOrder] != 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = pixels + qint64(y) * header[BytesPerLine];
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const uchar* p = line + x * bytesPerPixel;
            quint32 pixel = 0;
            for (int b = 0; b < bytesPerPixel; ++b)
                pixel |= quint32(p[b]) << (mostFirst ? 8 * (bytesPerPixel - 1 - b) : 8 * b);
            out[x] = qRgb(component(pixel, header[RedMask], 0), component(pixel, header[GreenMask], 1),
                component(pixel, header[BlueMask], 2));
        }
    }
    return image;
}
