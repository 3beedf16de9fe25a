#pragma once

#include "WebSocketFrameReader.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

// A small RFC 6455 client for text messages over a TCP or TLS socket: it writes
// the opening handshake, checks the answer, reassembles fragmented text, answers
// the latest ping and sends masked text frames. It never retries and keeps no
// timers; whoever owns it decides when to open, abort and reopen. Every failure
// closes the connection before it is reported, so a receiver may reopen at once.
// Frames are handled in batches with event-loop turns between them.
class SimpleWebSocketClient : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 MaxPayloadBytes = WebSocketFrameReader::MaxPayloadBytes;
    // The server's handshake answer, headers included; a longer one fails the handshake.
    static constexpr qint64 MaxHandshakeBytes = 64 * 1024;
    // Frames handled before control goes back to the event loop, so a flood cannot stall it.
    static constexpr int FramesPerTurn = 256;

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
    void continueLater();
    void answerLatestPing();
    void drainBeforeClose();
    void onSocketDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    void failWith(const QString& message);

    QPointer<QAbstractSocket> m_socket;
    QUrl m_url;
    QByteArray m_handshakeBuffer;
    WebSocketFrameReader m_frames;
    QByteArray m_messageBuffer;
    QByteArray m_pongPayload;
    bool m_pongPending = false; // only the latest ping is answered
    bool m_continueScheduled = false;
    bool m_drainAll = false;
    bool m_fragmentInProgress = false;
    QByteArray m_handshakeKey;
    quint64 m_generation = 0;
    bool m_open = false;
};
