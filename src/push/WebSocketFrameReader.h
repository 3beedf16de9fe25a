#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

class QIODevice;

enum class FrameKind {
    Incomplete, // more bytes are needed
    Data, // text or continuation
    Ping,
    Pong,
    Close,
    Unsupported, // binary and reserved opcodes
    Invalid, // protocol error
};

// The front of the receive buffer, parsed.
struct WebSocketFrame {
    FrameKind kind = FrameKind::Incomplete;
    QByteArray payload; // unmasked
    qint64 consumed = 0; // header, mask and payload bytes; 0 unless complete and valid
    bool fin = true;
    bool continuation = false;
};

// Cuts RFC 6455 frames out of a byte stream without a socket: bytes go in at the back,
// frames come out at the front. Payloads are unmasked in place and handed out without a
// copy. A block read from a device is used as it came (a socket hands over its own block
// without a copy when the whole of it is read); only a frame that begins in one block and
// ends in the next is copied, into a carry buffer, and only its own bytes.
class WebSocketFrameReader {
public:
    static constexpr qint64 MaxPayloadBytes = 16 * 1024 * 1024;

    void append(QByteArrayView bytes);
    // Moves up to maxBytes (all when negative) of what the device has ready into the reader.
    void readFrom(QIODevice& device, qint64 maxBytes = -1);

    // Takes the frame at the front out of the reader when it is complete and valid; an
    // Incomplete or Invalid answer leaves what is buffered alone. The payload refers to the
    // reader's memory: it stays valid only until the next append, readFrom or clear.
    WebSocketFrame next();

    qsizetype bufferedBytes() const { return carriedBytes() + (m_block.size() - m_offset); }
    void clear();

    // Parses the front of bytes on its own, with a payload of its own.
    static WebSocketFrame parse(QByteArrayView bytes);

private:
    qsizetype carriedBytes() const { return m_carryHandedOut ? 0 : m_carry.size(); }
    void takeBlock(QByteArray block);
    void topUpCarry();

    QByteArray m_block; // the latest block; frames are cut from it in place
    qsizetype m_offset = 0; // bytes at the front of the block already handed out
    QByteArray m_carry; // one frame begun in an earlier block, completed from the latest
    bool m_carryHandedOut = false; // the carried frame went out; its bytes stay until the next block
};
