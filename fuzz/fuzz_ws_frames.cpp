// Fuzz program over the WebSocket frame reader: the input is fed in slices whose sizes come from
// its own first bytes, and every frame must match a read of the whole buffer.
// libFuzzer: build-fuzz/bin/fuzz_ws_frames -max_total_time=60 fuzz/corpus/ws_frames
#include "FuzzHarness.h"
#include "push/WebSocketFrameReader.h"

#include <QByteArray>
#include <QList>

namespace {

struct Seen {
    FrameKind kind;
    QByteArray payload;
    qint64 consumed;
    bool fin;
    bool continuation;
    bool operator==(const Seen&) const = default;
};

} // namespace

// The text's code units as bytes: the seeded run reaches every byte value that way.
QString fuzzCheck(const QString& text)
{
    const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    if (bytes.isEmpty())
        return {};
    const int step = 1 + uchar(bytes.at(0)) % 64; // slice size
    const QByteArrayView stream = QByteArrayView(bytes).sliced(1);

    QList<Seen> whole;
    for (qsizetype at = 0;;) {
        const WebSocketFrame f = WebSocketFrameReader::parse(stream.sliced(at));
        whole.append({ f.kind, f.payload, f.consumed, f.fin, f.continuation });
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
                return QStringLiteral("a frame consumed %1 of %2 buffered bytes").arg(f.consumed).arg(before);
            sliced.append(
                { f.kind, QByteArray(f.payload.constData(), f.payload.size()), f.consumed, f.fin, f.continuation });
            if (f.kind == FrameKind::Invalid) {
                stopped = true;
                break;
            }
        }
    }
    if (!stopped)
        sliced.append({ FrameKind::Incomplete, {}, 0, true, false });
    if (sliced != whole)
        return QStringLiteral("read in slices of %1, the frames differ from a read of the whole").arg(step);
    return {};
}

const FuzzInputs::Vocabulary& fuzzVocabulary()
{
    // Frames as code units: a text frame "hi", a masked one, a ping and a close.
    static const FuzzInputs::Vocabulary vocabulary {
        { QString::fromLatin1(QByteArray::fromHex("0781026869")), QString::fromLatin1(QByteArray::fromHex("018182")),
            QString::fromLatin1(QByteArray::fromHex("08890003e8")) },
        { QString(QChar(0x7e7f)), QString(QChar(0x0088)), QString(QChar(0xff00)) },
        {},
    };
    return vocabulary;
}

CASHIER_FUZZ_ENTRY
