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
// copy, and consumed bytes are dropped once per refill rather than once per frame.
class WebSocketFrameReader {
public:
    static constexpr qint64 MaxPayloadBytes = 16 * 1024 * 1024;

    void append(QByteArrayView bytes);
    // Moves up to maxBytes (all when negative) of what the device has ready into the buffer.
    void readFrom(QIODevice& device, qint64 maxBytes = -1);

    // Takes the frame at the front out of the buffer when it is complete and valid; an
    // Incomplete or Invalid answer leaves the buffer alone. The payload refers to the
    // buffer: it stays valid only until the next append, readFrom or clear.
    WebSocketFrame next();

    qsizetype bufferedBytes() const { return m_buffer.size() - m_offset; }
    void clear();

    // Parses the front of bytes on its own, with a payload of its own.
    static WebSocketFrame parse(QByteArrayView bytes);

private:
    void compact();

    QByteArray m_buffer;
    qsizetype m_offset = 0; // bytes at the front already handed out
};
