/*
 * Runs a WebSocket client over a TCP or TLS socket. openWebSocket connects, the upgrade request
 * goes out once the transport is ready, and after the answer is verified the incoming bytes pass
 * through the frame reader and leave as text signals. Frames are handled in limited batches so
 * that a busy peer cannot hold the event loop. Every teardown goes through abortConnection, which
 * raises m_generation; code that emits a signal or runs later compares its saved generation before
 * touching the state again, because a slot may have closed or reopened the connection meanwhile.
 */
#include "SimpleWebSocketClient.h"

#include "StrictUtf8.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRandomGenerator64>
#include <QSslSocket>
#include <QSysInfo>
#include <QTcpSocket>

#include <utility>

namespace {

// Opcodes from RFC 6455; encodeFrame adds the final-fragment bit, so a text frame starts with 0x81
// and a pong with 0x8A.
constexpr quint8 OpText = 0x1;
constexpr quint8 OpPong = 0xA;

// The socket buffers at most this much before the kernel holds the rest back.
constexpr qint64 SocketReadBufferBytes = 1024 * 1024;
// A peer that does not read its pongs gets no more until these have gone out.
constexpr qint64 MaxPongBacklogBytes = 64 * 1024;

// One random byte: the top 8 bits of a 32-bit draw from the process-wide generator.
quint8 randomByte()
{
    QRandomGenerator* generator = QRandomGenerator64::global();
    return static_cast<quint8>(generator->generate() >> 24);
}

// Returns the value of the first line with that name, compared without regard to case, and an
// empty array when there is none. Trimming also removes the carriage return left by splitting the
// block at line feeds.
QByteArray headerValue(const QList<QByteArray>& lines, const QByteArray& name)
{
    const QByteArray prefix = name.toLower() + ':';
    for (const QByteArray& line : lines) {
        if (line.toLower().startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return {};
}

} // namespace

SimpleWebSocketClient::SimpleWebSocketClient(QObject* parent)
    : QObject(parent)
{
}

SimpleWebSocketClient::~SimpleWebSocketClient()
{
    // The socket's own teardown must not call back into a half-destroyed client.
    abortConnection();
}

bool SimpleWebSocketClient::isOpen() const
{
    // A connected socket is not enough: m_open turns true only when the handshake answer has been
    // accepted.
    return m_open && m_socket;
}

void SimpleWebSocketClient::abortConnection()
{
    // Raised before anything else, so handlers and queued calls that captured the old number turn
    // into no-ops.
    ++m_generation;
    QPointer<QAbstractSocket> socket = m_socket;
    // The member is cleared before the socket is aborted, so nothing reached from the abort can
    // find the old socket through it.
    m_socket.clear();
    m_handshakeBuffer.clear();
    m_frames.clear();
    m_messageBuffer.clear();
    m_pongPayload.clear();
    m_pongPending = false;
    m_continueScheduled = false;
    m_handshakeKey.clear();
    m_fragmentInProgress = false;
    m_open = false;
    if (socket) {
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        // Deleted later because this often runs inside a signal of that very socket, which must
        // outlive its own emission.
        socket->deleteLater();
    }
}

void SimpleWebSocketClient::openWebSocket(const QUrl& url)
{
    // Opening replaces whatever connection exists, without a disconnected signal for the old one.
    // It also happens for an invalid address, which then reports its error before this call
    // returns.
    abortConnection();
    m_url = url;

    const QString scheme = url.scheme();
    const QString host = url.host(QUrl::FullyDecoded);
    if (!url.isValid() || host.isEmpty() || (scheme != u"ws" && scheme != u"wss")) {
        emit errorOccurred(QStringLiteral("WebSocket 地址无效"));
        return;
    }

    // Taken after abortConnection has raised the counter, so it names this connection; the
    // handlers below capture it.
    const quint64 generation = m_generation;
    const bool secure = scheme == u"wss";
    QAbstractSocket* socket = nullptr;
    if (secure) {
        auto* sslSocket = new QSslSocket(this);
        // For TLS the request waits for encrypted rather than connected; sent on connected, it
        // would go out before the secure channel exists.
        connect(sslSocket, &QSslSocket::encrypted, this, [this, generation] {
            if (generation == m_generation)
                sendHandshake();
        });
        socket = sslSocket;
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QAbstractSocket::connected, this, [this, generation] {
            if (generation == m_generation)
                sendHandshake();
        });
    }
    // Small frames (acknowledgements, heartbeats) go out at once instead of waiting for the
    // peer's delayed ACK of the previous one.
    connect(socket, &QAbstractSocket::connected, socket,
        [socket] { socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    connect(socket, &QIODevice::readyRead, this, [this, generation] {
        if (generation == m_generation && m_socket)
            onReadyRead();
    });
    // Retries a pong that was held back while too much output was queued.
    connect(socket, &QIODevice::bytesWritten, this, [this, generation] {
        if (generation == m_generation)
            answerLatestPing();
    });
    connect(socket, &QAbstractSocket::disconnected, this, [this, generation] {
        if (generation == m_generation)
            onSocketDisconnected();
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, generation](QAbstractSocket::SocketError error) {
        if (generation == m_generation)
            onSocketError(error);
    });
    socket->setReadBufferSize(SocketReadBufferBytes);
    // Set before connecting, so that the handlers find the socket whenever its first signal comes.
    m_socket = socket;

    // The port in the URL wins; 443 or 80 applies only when it names none.
    const quint16 port = static_cast<quint16>(url.port(secure ? 443 : 80));
    if (secure)
        static_cast<QSslSocket*>(socket)->connectToHostEncrypted(
            host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    else
        socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

bool SimpleWebSocketClient::sendTextMessage(const QString& text)
{
    if (!isOpen())
        return false;
    const QByteArray frame = encodeFrame(OpText, text.toUtf8(), true);
    // True means the socket took the whole frame into its buffer, not that the peer received it.
    const bool taken = m_socket->write(frame) == frame.size();
    // Out at once: the receiver of the next signal may hold the event loop (a speech engine starting).
    m_socket->flush();
    return taken;
}

QByteArray SimpleWebSocketClient::makeHandshakeKey()
{
    // RFC 6455 asks for 16 random bytes, which Base64 turns into 24 characters. A new key for each
    // handshake ties the answer to this request.
    QByteArray bytes(16, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(randomByte());
    return bytes.toBase64();
}

QByteArray SimpleWebSocketClient::expectedAcceptKey(const QByteArray& handshakeKey)
{
    // The fixed text is set by RFC 6455 and must match to the letter, or no server's answer would
    // verify. The 20-byte SHA-1 digest becomes 28 Base64 characters.
    return QCryptographicHash::hash(handshakeKey + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
        .toBase64();
}

QByteArray SimpleWebSocketClient::handshakeRequest(const QUrl& url, const QByteArray& handshakeKey)
{
    QByteArray version = QCoreApplication::applicationVersion().toLatin1();
    // A line break in the version would end the header early and start another one.
    version.replace('\r', QByteArray()).replace('\n', QByteArray());
    if (version.isEmpty())
        version = "unknown";

    // Internationalised names go out in their ASCII form.
    QString host = url.host(QUrl::EncodeUnicode);
    if (host.contains(u':'))
        host = u'[' + host + u']'; // an IPv6 literal needs its brackets in a Host header
    // QUrl gives -1 when the address names no port, so the Host header carries only an explicit
    // one, as in "host:8443".
    if (url.port() >= 1)
        host = QStringLiteral("%1:%2").arg(host).arg(url.port());

    // Percent-encoded, so a path can never break the request line or add a header.
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();

    QByteArray request;
    request += "GET " + target + " HTTP/1.1\r\n";
    request += "Host: " + host.toLatin1() + "\r\n";
    request += "User-Agent: NorvalyCashier/" + version + " (" + QSysInfo::kernelType().toLatin1() + "; Qt/6.11.0)\r\n";
    request += "Upgrade: websocket\r\n";
    request += "Connection: Upgrade\r\n";
    request += "Sec-WebSocket-Key: " + handshakeKey + "\r\n";
    request += "Sec-WebSocket-Version: 13\r\n";
    request += "\r\n";
    return request;
}

void SimpleWebSocketClient::sendHandshake()
{
    if (!m_socket)
        return;
    // Kept until the answer arrives, because the accept value is checked against it.
    m_handshakeKey = makeHandshakeKey();
    m_socket->write(handshakeRequest(m_url, m_handshakeKey));
}

void SimpleWebSocketClient::onReadyRead()
{
    const quint64 generation = m_generation;
    emit activityReceived();
    // A slot on activityReceived may have closed or reopened the connection; the bytes then belong
    // to a socket that is gone.
    if (generation != m_generation || !m_socket)
        return;
    if (!m_open) {
        handleHandshakeResponse();
    } else if (!m_continueScheduled) {
        // With a batch pending, the bytes wait in the socket: it reads them when its turn comes.
        processFrames();
    }
}

void SimpleWebSocketClient::handleHandshakeResponse()
{
    // Never more than one byte past the limit: what follows the answer stays in the socket for the frame reader.
    const qsizetype before = m_handshakeBuffer.size();
    m_handshakeBuffer += m_socket->read(MaxHandshakeBytes + 1 - before);
    // The search restarts three bytes before the new data, since the four-byte terminator can be
    // split between reads. With 100 bytes held and the last three being "\r\n\r", it starts at 97
    // and finds the end as soon as "\n" arrives.
    const qsizetype end = m_handshakeBuffer.indexOf("\r\n\r\n", qMax<qsizetype>(0, before - 3));
    // The limit covers the headers with their terminator: exactly MaxHandshakeBytes passes.
    // Without a terminator, holding one byte more is enough to know that the answer is too long.
    if (end < 0 ? m_handshakeBuffer.size() > MaxHandshakeBytes : end + 4 > MaxHandshakeBytes) {
        failWith(QStringLiteral("WebSocket 握手响应过长"));
        return;
    }
    if (end < 0)
        return;
    const QByteArray headerBlock = m_handshakeBuffer.left(end);
    // Bytes read along with the headers are already the start of the frame stream and must not be
    // lost.
    const QByteArray remainder = m_handshakeBuffer.mid(end + 4);
    m_handshakeBuffer.clear();

    const QList<QByteArray> lines = headerBlock.split('\n');
    const QList<QByteArray> status = lines.value(0).simplified().split(' ');
    const bool switching = status.size() >= 2 && status.at(0).startsWith("HTTP/") && status.at(1) == "101";
    if (!switching) {
        const QString code = status.size() >= 2 ? QString::fromLatin1(status.at(1).left(3)) : QString();
        failWith(QStringLiteral("WebSocket 握手失败，HTTP 状态：%1").arg(code));
        return;
    }
    // A missing header yields an empty value, which can never equal the 28-character key, so it
    // fails here too.
    if (headerValue(lines, "Sec-WebSocket-Accept") != expectedAcceptKey(m_handshakeKey)) {
        failWith(QStringLiteral("WebSocket 握手校验失败"));
        return;
    }

    // Set before the signal, so a slot on connected can send its first message straight away.
    m_open = true;
    const quint64 generation = m_generation;
    emit connected();
    if (generation == m_generation) {
        // These bytes precede whatever still waits in the socket, so they go into the frame reader
        // before it reads on.
        m_frames.append(remainder);
        processFrames();
    }
}

WebSocketFrame SimpleWebSocketClient::parseFrame(const QByteArray& buffer)
{
    return WebSocketFrameReader::parse(buffer);
}

QByteArray SimpleWebSocketClient::encodeFrame(quint8 opcode, const QByteArray& payload, bool masked)
{
    QByteArray frame;
    // 14 is the largest header: 2 fixed bytes, 8 of extended length and 4 of mask.
    frame.reserve(payload.size() + 14);
    frame.append(char(0x80 | (opcode & 0x0F)));
    const quint8 maskBit = masked ? 0x80 : 0x00;
    const quint64 length = quint64(payload.size());
    // The length takes the shortest of three forms, in network byte order. 125 fits in the second
    // byte; 300 (0x012C) is written as 126, 0x01, 0x2C; from 65536 on, 127 is followed by eight
    // bytes.
    if (length <= 125) {
        frame.append(char(maskBit | length));
    } else if (length <= 0xFFFF) {
        frame.append(char(maskBit | 126));
        frame.append(char((length >> 8) & 0xFF));
        frame.append(char(length & 0xFF));
    } else {
        frame.append(char(maskBit | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((length >> shift) & 0xFF));
    }
    if (!masked)
        return frame + payload;

    char mask[4];
    for (char& byte : mask)
        byte = char(randomByte());
    // The mask travels in clear ahead of the payload, and the receiver undoes it with the same
    // XOR. RFC 6455 requires client frames to be masked, each with a fresh mask.
    frame.append(mask, 4);
    const qsizetype start = frame.size();
    frame.append(payload);
    char* data = frame.data() + start;
    for (qsizetype i = 0; i < payload.size(); ++i)
        data[i] = char(data[i] ^ mask[i % 4]);
    return frame;
}

// Handles up to FramesPerTurn frames, or all that can be read while m_drainAll is set. It stops
// early when no whole frame is left, or when the connection ends or is replaced. Refills from the
// socket do not count towards the limit.
void SimpleWebSocketClient::processFrames()
{
    const quint64 generation = m_generation;
    int handled = 0;
    while (m_drainAll || handled < FramesPerTurn) {
        const WebSocketFrame frame = m_frames.next();
        if (frame.kind == FrameKind::Incomplete) {
            // Refilled only when no whole frame is left, so the buffer never runs ahead of the handling.
            if (m_socket && m_socket->bytesAvailable() > 0) {
                m_frames.readFrom(*m_socket);
                continue;
            }
            answerLatestPing();
            return;
        }
        if (frame.kind == FrameKind::Invalid) {
            failWith(QStringLiteral("WebSocket 帧解析失败"));
            return;
        }
        ++handled;

        switch (frame.kind) {
        case FrameKind::Data: {
            // The two flags must agree: a continuation needs an open message, and a new message
            // may not start inside one. The size limit applies to the joined message, so many
            // small fragments cannot get past it.
            if (m_fragmentInProgress != frame.continuation
                || m_messageBuffer.size() + frame.payload.size() > MaxPayloadBytes) {
                failWith(QStringLiteral("WebSocket 消息分片无效或过大"));
                return;
            }
            m_fragmentInProgress = !frame.fin;
            if (!frame.fin || !m_messageBuffer.isEmpty()) {
                // Passing pointer and size forces a copy; appending the array itself to an empty
                // buffer could merely share the payload, which may lie in the read buffer.
                m_messageBuffer.append(frame.payload.constData(), frame.payload.size());
                if (!frame.fin)
                    break;
            }
            // An unfragmented message is decoded straight from the read buffer.
            const QByteArray message
                = m_messageBuffer.isEmpty() ? frame.payload : std::exchange(m_messageBuffer, QByteArray());
            // A leading byte-order mark is kept: it is part of the message.
            const std::optional<QString> text = decodeStrictUtf8(message);
            if (!text) {
                failWith(QStringLiteral("WebSocket 消息编码无效"));
                return;
            }
            emit textMessageReceived(*text);
            break;
        }
        // Control frames may arrive between the fragments of a message, so this case leaves
        // m_messageBuffer and m_fragmentInProgress alone.
        case FrameKind::Ping:
            // A flood of pings earns one pong, for the latest, once this batch is done.
            m_pongPayload = QByteArray(frame.payload.constData(), frame.payload.size());
            m_pongPending = true;
            break;
        case FrameKind::Pong:
            break;
        case FrameKind::Close:
            // Torn down before the signal, so a slot on disconnected sees a closed client and may
            // reopen at once.
            abortConnection();
            emit disconnected();
            return;
        default:
            failWith(QStringLiteral("WebSocket 收到不支持的帧"));
            return;
        }
        // A slot on textMessageReceived may have closed or reopened the connection; the remaining
        // frames then no longer concern this loop.
        if (generation != m_generation)
            return;
    }
    answerLatestPing();
    continueLater();
}

void SimpleWebSocketClient::continueLater()
{
    // While this is set, onReadyRead leaves new bytes alone, so arriving data cannot start extra
    // batches ahead of the queued one.
    m_continueScheduled = true;
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            // Checked before the flag is cleared: a stale call must not reset the flag of a newer
            // connection that has its own batch pending.
            if (generation != m_generation)
                return;
            m_continueScheduled = false;
            processFrames();
        },
        Qt::QueuedConnection);
}

void SimpleWebSocketClient::answerLatestPing()
{
    // Above the backlog limit the pong stays pending, and a newer ping replaces its payload. The
    // bytesWritten handler calls this again as output drains.
    if (!m_pongPending || !m_socket || m_socket->bytesToWrite() > MaxPongBacklogBytes)
        return;
    // Cleared before the write, so a nested call from bytesWritten finds nothing left to send.
    m_pongPending = false;
    m_socket->write(encodeFrame(OpPong, std::exchange(m_pongPayload, QByteArray()), true));
}

void SimpleWebSocketClient::drainBeforeClose()
{
    // What the server sent before it went away is still delivered, whatever the batching held back.
    if (!m_open)
        return;
    // Lifts the batch limit for this one call, because the socket's remaining bytes are lost once
    // the caller aborts the connection.
    m_drainAll = true;
    processFrames();
    m_drainAll = false;
}

void SimpleWebSocketClient::onSocketDisconnected()
{
    const quint64 generation = m_generation;
    drainBeforeClose();
    // Draining may have met a close frame, failed on a bad one, or let a slot reopen. Whoever
    // changed the generation has dealt with the old connection, so a second signal here would be
    // wrong.
    if (generation != m_generation)
        return;
    abortConnection();
    emit disconnected();
}

void SimpleWebSocketClient::onSocketError(QAbstractSocket::SocketError error)
{
    const quint64 generation = m_generation;
    drainBeforeClose();
    if (generation != m_generation)
        return;
    // Read before abortConnection clears m_socket, or the system's own error text would be lost.
    const QString errorString = m_socket ? m_socket->errorString() : QString();
    abortConnection();
    emit errorOccurred(socketErrorText(error, errorString, m_url.host()));
}

void SimpleWebSocketClient::failWith(const QString& message)
{
    // Tears down first, so a slot on errorOccurred can call openWebSocket without its new
    // connection being aborted afterwards.
    abortConnection();
    emit errorOccurred(message);
}

QString SimpleWebSocketClient::socketErrorText(
    QAbstractSocket::SocketError error, const QString& errorString, const QString& host)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    // Qt reports a close by the peer as this error ahead of the disconnected signal, so the owner
    // then hears errorOccurred and not disconnected.
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("服务器连接异常，请稍后重试");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("服务器连接异常，无法连接 %1。请检查网络后重试").arg(host);
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::TemporaryError:
        return QStringLiteral("网络连接异常，请检查网络后重试");
    case QAbstractSocket::SslHandshakeFailedError:
        return QStringLiteral("安全连接失败，请检查系统时间和网络后重试");
    default:
        // For the remaining errors the socket's own text is more exact than a general sentence,
        // which is used only when that text is blank.
        if (!errorString.trimmed().isEmpty())
            return errorString;
        return QStringLiteral("网络连接失败，请稍后重试");
    }
}
