// libFuzzer target for the WebSocket frame reader: the input is fed in slices whose sizes
// come from its own first bytes, and every frame must match a read of the whole buffer.
#include "push/WebSocketFrameReader.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

namespace {

// One frame reduced to the fields both reads must agree on. The defaulted equality compares them
// all, so a frame with the right payload but a different consumed length still counts as a
// mismatch.
struct Seen {
    FrameKind kind;
    QByteArray payload;
    qint64 consumed;
    bool fin;
    bool continuation;
    bool operator==(const Seen&) const = default;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Ranges from 1 to 64: a first byte of 0 gives 1, 63 gives 64, and 64 wraps round to 1.
    const int step = 1 + data[0] % 64; // slice size
    const QByteArrayView stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    QList<Seen> whole;
    for (qsizetype at = 0;;) {
        const WebSocketFrame f = WebSocketFrameReader::parse(stream.sliced(at));
        whole.append({ f.kind, f.payload, f.consumed, f.fin, f.continuation });
        // The frame that consumes nothing is appended before the loop ends, so this list closes
        // with its Incomplete or Invalid result.
        if (f.consumed == 0)
            break;
        at += f.consumed;
    }

    QList<Seen> sliced;
    WebSocketFrameReader reader;
    bool stopped = false;
    for (qsizetype at = 0; at < stream.size() && !stopped; at += step) {
        reader.append(stream.sliced(at, qMin<qsizetype>(step, stream.size() - at)));
        while (true) {
            const qsizetype before = reader.bufferedBytes();
            const WebSocketFrame f = reader.next();
            if (f.kind == FrameKind::Incomplete)
                break;
            if (f.consumed > before)
                std::abort();
            // Building from pointer and length copies the bytes, so the record does not depend on
            // the reader's buffer.
            sliced.append(
                { f.kind, QByteArray(f.payload.constData(), f.payload.size()), f.consumed, f.fin, f.continuation });
            if (f.kind == FrameKind::Invalid) {
                stopped = true;
                break;
            }
        }
    }
    // The inner loop drops Incomplete frames, so one is added here to match the end of the whole
    // read.
    if (!stopped)
        sliced.append({ FrameKind::Incomplete, {}, 0, true, false });
    if (sliced != whole)
        std::abort();
    return 0;
}
