#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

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

// A small RFC 6455 client for text messages over a TCP or TLS socket: it writes
// the opening handshake, checks the answer, reassembles fragmented text, answers
// pings and sends masked text frames. It never retries and keeps no timers;
// whoever owns it decides when to open, abort and reopen. Every failure closes
// the connection before it is reported, so a receiver may reopen at once.
class SimpleWebSocketClient : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 MaxPayloadBytes = 16 * 1024 * 1024;

    explicit SimpleWebSocketClient(QObject* parent = nullptr);
    ~SimpleWebSocketClient() override;

    // Aborts any current connection and connects to a "ws" or "wss" URL; the outcome arrives by signal.
    void openWebSocket(const QUrl& url);
    // One masked text frame; true only when open and the socket took every byte.
    bool sendTextMessage(const QString& text);
    bool isOpen() const;
    // Ends the connection at once, without a close frame and without a signal.
    void abortConnection();

    // Building blocks, public for the tests.
    static WebSocketFrame parseFrame(const QByteArray& buffer);
    static QByteArray encodeFrame(quint8 opcode, const QByteArray& payload, bool masked);
    static QByteArray makeHandshakeKey();
    static QByteArray expectedAcceptKey(const QByteArray& handshakeKey);
    static QByteArray handshakeRequest(const QUrl& url, const QByteArray& handshakeKey);
    static QString socketErrorText(QAbstractSocket::SocketError error, const QString& errorString, const QString& host);

signals:
    void connected();
    void disconnected();
    void activityReceived();
    void textMessageReceived(const QString& message);
    void errorOccurred(const QString& message);

private:
    void sendHandshake();
    void onReadyRead();
    void handleHandshakeResponse();
    void processFrames();
    void onSocketDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    void failWith(const QString& message);

    QPointer<QAbstractSocket> m_socket;
    QUrl m_url;
    QByteArray m_handshakeBuffer;
    QByteArray m_frameBuffer;
    QByteArray m_messageBuffer;
    bool m_fragmentInProgress = false;
    QByteArray m_handshakeKey;
    quint64 m_generation = 0;
    bool m_open = false;
};
