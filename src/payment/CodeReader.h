#pragma once

#include <QString>
#include <cstdint>

// The one place that talks to zxing-cpp (1.4 here): a luminance image view,
// reader options at the library's defaults, and a single-result read.
namespace CodeReader {

// 8-bit luminance pixels, pixel stride 1.
struct LuminanceView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int rowStride = 0;
};

// Every linear and matrix format, the library's default effort.
struct ReaderOptions { };

struct ReadResult {
    bool valid = false;
    QString text; // decoded from UTF-8, untrimmed

    bool isValid() const { return valid; }
};

// Reads one code. May throw the library's standard exceptions.
ReadResult readBarcode(const LuminanceView& view, const ReaderOptions& options = {});

} // namespace CodeReader
