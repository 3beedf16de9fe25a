#include "WebSocketFrameReader.h"

#include <QIODevice>

#include <cstring>

namespace {

constexpr quint8 OpContinuation = 0x0;
constexpr quint8 OpText = 0x1;
constexpr quint8 OpClose = 0x8;
constexpr quint8 OpPing = 0x9;
constexpr quint8 OpPong = 0xA;

struct Header {
    FrameKind kind = FrameKind::Incomplete;
    qint64 headerBytes = 0; // mask included
    qint64 length = 0;
    bool fin = true;
    bool masked = false;
    quint8 opcode = 0;
};

// The header's size (mask included) once its first two bytes are there, and the payload's
// announced length once the bytes that state it are there too (`known`).
struct FrameSize {
    qint64 headerBytes = 0;
    quint64 length = 0;
    bool known = false;
};

FrameSize frameSizeOf(const uchar* data, qint64 size)
{
    FrameSize frame;
    if (size < 2)
        return frame;
    const quint8 lengthCode = data[1] & 0x7F;
    const qint64 lengthEnd = 2 + (lengthCode == 126 ? 2 : lengthCode == 127 ? 8 : 0);
    frame.headerBytes = lengthEnd + ((data[1] & 0x80) ? 4 : 0);
    if (size < lengthEnd)
        return frame;
    frame.length = lengthCode;
    if (lengthCode >= 126) {
        frame.length = 0;
        for (qint64 i = 2; i < lengthEnd; ++i)
            frame.length = (frame.length << 8) | data[i];
    }
    frame.known = true;
    return frame;
}

// Reads only the header: a frame that announces too much is refused before its payload arrives.
Header readHeader(const uchar* data, qint64 size)
{
    Header header;
    if (size < 2)
        return header;
    const quint8 b0 = data[0];
    const quint8 b1 = data[1];
    header.opcode = b0 & 0x0F;
    header.fin = b0 & 0x80;
    header.masked = b1 & 0x80;
    const quint8 lengthCode = b1 & 0x7F;

    // Only text may be fragmented, and control frames are short.
    if ((b0 & 0x70) != 0 || (!header.fin && header.opcode > OpText) || (header.opcode >= OpClose && lengthCode > 125)) {
        header.kind = FrameKind::Invalid;
        return header;
    }

    const FrameSize frameSize = frameSizeOf(data, size);
    if (!frameSize.known)
        return header;
    const quint64 length = frameSize.length;
    const qint64 bytes = frameSize.headerBytes;
    if (length > quint64(WebSocketFrameReader::MaxPayloadBytes)) {
        header.kind = FrameKind::Invalid;
        return header;
    }
    // Compared without an addition that could overflow.
    if (size < bytes || quint64(size - bytes) < length)
        return header;

    header.headerBytes = bytes;
    header.length = qint64(length);
    switch (header.opcode) {
    case OpContinuation:
    case OpText:
        header.kind = FrameKind::Data;
        break;
    case OpPing:
        header.kind = FrameKind::Ping;
        break;
    case OpPong:
        header.kind = FrameKind::Pong;
        break;
    case OpClose:
        header.kind = FrameKind::Close;
        break;
    default:
        header.kind = FrameKind::Unsupported;
        break;
    }
    return header;
}

void unmask(char* payload, qint64 length, const uchar* mask)
{
    quint32 word;
    std::memcpy(&word, mask, 4);
    qint64 i = 0;
    // Four bytes at a time; the key repeats every four bytes whatever the alignment.
    for (; i + 4 <= length; i += 4) {
        quint32 chunk;
        std::memcpy(&chunk, payload + i, 4);
        chunk ^= word;
        std::memcpy(payload + i, &chunk, 4);
    }
    for (; i < length; ++i)
        payload[i] = char(payload[i] ^ mask[i % 4]);
}

WebSocketFrame frameOf(const Header& header, QByteArray payload)
{
    WebSocketFrame frame;
    frame.kind = header.kind;
    frame.payload = std::move(payload);
    frame.consumed = header.headerBytes + header.length;
    frame.fin = header.fin;
    frame.continuation = header.opcode == OpContinuation;
    return frame;
}

} // namespace

void WebSocketFrameReader::append(QByteArrayView bytes)
{
    takeBlock(QByteArray(bytes.data(), bytes.size()));
}

void WebSocketFrameReader::readFrom(QIODevice& device, qint64 maxBytes)
{
    qint64 available = device.bytesAvailable();
    if (maxBytes >= 0)
        available = qMin(available, maxBytes);
    if (available <= 0)
        return;
    // Reading exactly what the device holds lets a socket hand over its block without a copy.
    takeBlock(device.read(available));
}

void WebSocketFrameReader::takeBlock(QByteArray block)
{
    if (m_carryHandedOut) {
        m_carry.truncate(0); // keeps its room for the next straddling frame
        m_carryHandedOut = false;
    }
    const qsizetype left = m_block.size() - m_offset;
    if (left > 0) {
        const auto* rest = reinterpret_cast<const uchar*>(m_block.constData()) + m_offset;
        if (m_carry.isEmpty() && readHeader(rest, left).kind == FrameKind::Incomplete) {
            // The usual case: the old block ends inside one frame, whose start is carried.
            m_carry.append(m_block.constData() + m_offset, left);
        } else {
            // Whole frames still unread (bytes added before the reader was drained): one block of all.
            QByteArray joined;
            joined.reserve(m_carry.size() + left + block.size());
            joined.append(m_carry).append(m_block.constData() + m_offset, left).append(block);
            m_carry.truncate(0);
            block = std::move(joined);
        }
    }
    m_block = std::move(block);
    m_offset = 0;
}

void WebSocketFrameReader::topUpCarry()
{
    // Moves over only what the carried frame still lacks, so the rest of the block stays in place.
    const auto takeUpTo = [this](qint64 size) {
        const qint64 wanted = qMin<qint64>(size - m_carry.size(), m_block.size() - m_offset);
        if (wanted > 0) {
            m_carry.append(m_block.constData() + m_offset, qsizetype(wanted));
            m_offset += qsizetype(wanted);
        }
        return m_carry.size() >= size;
    };
    if (!takeUpTo(2))
        return;
    const auto carried
        = [this] { return frameSizeOf(reinterpret_cast<const uchar*>(m_carry.constData()), m_carry.size()); };
    if (!takeUpTo(carried().headerBytes))
        return;
    const FrameSize frameSize = carried();
    // A frame that announces too much is refused from its header alone.
    if (frameSize.length <= quint64(MaxPayloadBytes))
        takeUpTo(frameSize.headerBytes + qint64(frameSize.length));
}

void WebSocketFrameReader::clear()
{
    m_block.clear();
    m_offset = 0;
    m_carry.clear();
    m_carryHandedOut = false;
}

namespace {

// Unmasks the complete frame at frameStart in place and hands its payload out without a copy.
WebSocketFrame cutFrame(const Header& header, char* frameStart)
{
    char* payload = frameStart + header.headerBytes;
    if (header.masked)
        unmask(payload, header.length, reinterpret_cast<const uchar*>(payload - 4));
    return frameOf(header, QByteArray::fromRawData(payload, qsizetype(header.length)));
}

} // namespace

WebSocketFrame WebSocketFrameReader::next()
{
    if (carriedBytes() > 0) {
        topUpCarry();
        const Header header = readHeader(reinterpret_cast<const uchar*>(m_carry.constData()), m_carry.size());
        if (header.kind == FrameKind::Incomplete || header.kind == FrameKind::Invalid) {
            WebSocketFrame frame;
            frame.kind = header.kind;
            return frame;
        }
        m_carryHandedOut = true;
        return cutFrame(header, m_carry.data());
    }
    const auto* data = reinterpret_cast<const uchar*>(m_block.constData()) + m_offset;
    const Header header = readHeader(data, m_block.size() - m_offset);
    if (header.kind == FrameKind::Incomplete || header.kind == FrameKind::Invalid) {
        WebSocketFrame frame;
        frame.kind = header.kind;
        return frame;
    }
    // Everything from here on goes through the writable pointer.
    char* frameStart = m_block.data() + m_offset;
    m_offset += qsizetype(header.headerBytes + header.length);
    return cutFrame(header, frameStart);
}

WebSocketFrame WebSocketFrameReader::parse(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    const Header header = readHeader(data, bytes.size());
    if (header.kind == FrameKind::Incomplete || header.kind == FrameKind::Invalid) {
        WebSocketFrame frame;
        frame.kind = header.kind;
        return frame;
    }
    QByteArray payload(bytes.data() + header.headerBytes, qsizetype(header.length));
    if (header.masked)
        unmask(payload.data(), header.length, data + header.headerBytes - 4);
    return frameOf(header, std::move(payload));
}
