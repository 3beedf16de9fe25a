// A picture as one frame of a camera's video.
#pragma once

#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>

inline QVideoFrame videoFrameOf(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QVideoFrameFormat format(argb.size(), QVideoFrameFormat::pixelFormatFromImageFormat(argb.format()));
    QVideoFrame frame(format);
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    const int rowBytes = argb.width() * 4;
    // Row by row, because the frame may pad its lines beyond the 4 bytes per pixel of the picture:
    // for a 10-pixel row 40 bytes are copied and any padding is left alone.
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), argb.constScanLine(y), rowBytes);
    frame.unmap();
    return frame;
}
