/*
 * Wraps the caller's pixels in a ZXing view without copying them, so the buffer has to stay alive
 * until the read returns.
 */
#include "CodeReader.h"

// text() as UTF-8, as later releases give it.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace CodeReader {

ReadResult readBarcode(const LuminanceView& view, const ReaderOptions&)
{
    const ZXing::ImageView image(view.data, view.width, view.height, ZXing::ImageFormat::Lum, view.rowStride, 1);
    const ZXing::DecodeHints hints;
    const ZXing::Result result = ZXing::ReadBarcode(image, hints);
    ReadResult out;
    out.valid = result.isValid();
    // Without a hit, text stays empty and only valid tells the caller so.
    if (out.valid) {
        const std::string utf8 = result.text();
        out.text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }
    return out;
}

} // namespace CodeReader
