#include "SimpleWebSocketClient.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRandomGenerator64>
#include <QSslSocket>
#include <QStringDecoder>
#include <QSysInfo>
#include <QTcpSocket>

#include <utility>

namespace {

constexpr quint8 OpContinuation = 0x0;
constexpr quint8 OpText = 0x1;
constexpr quint8 OpClose = 0x8;
constexpr quint8 OpPing = 0x9;
constexpr quint8 OpPong = 0xA;

// One random byte: the top 8 bits of a 32-bit draw from the process-wide generator.
quint8 randomByte()
{
    QRandomGenerator* generator = QRandomGenerator64::global();
    return static_cast<quint8>(generator->generate() >> 24);
}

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
    return m_open && m_socket;
}

void SimpleWebSocketClient::abortConnection()
{
    ++m_generation;
    QPointer<QAbstractSocket> socket = m_socket;
    m_socket.clear();
    m_handshakeBuffer.clear();
    m_frameBuffer.clear();
    m_messageBuffer.clear();
    m_handshakeKey.clear();
    m_fragmentInProgress = false;
    m_open = false;
    if (socket) {
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }
}

void SimpleWebSocketClient::openWebSocket(const QUrl& url)
{
    abortConnection();
    m_url = url;

    const QString scheme = url.scheme();
    const QString host = url.host(QUrl::FullyDecoded);
    if (!url.isValid() || host.isEmpty() || (scheme != u"ws" && scheme != u"wss")) {
        emit errorOccurred(QStringLiteral("WebSocket 地址无效"));
        return;
    }

    const quint64 generation = m_generation;
    const bool secure = scheme == u"wss";
    QAbstractSocket* socket = nullptr;
    if (secure) {
        auto* sslSocket = new QSslSocket(this);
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
    connect(socket, &QIODevice::readyRead, this, [this, generation] {
        if (generation == m_generation && m_socket)
            onReadyRead();
    });
    connect(socket, &QAbstractSocket::disconnected, this, [this, generation] {
        if (generation == m_generation)
            onSocketDisconnected();
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, generation](QAbstractSocket::SocketError error) {
        if (generation == m_generation)
            onSocketError(error);
    });
    m_socket = socket;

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
    const bool taken = m_socket->write(frame) == frame.size();
    // Out at once: the receiver of the next signal may hold the event loop (a speech engine starting).
    m_socket->flush();
    return taken;
}

QByteArray SimpleWebSocketClient::makeHandshakeKey()
{
    QByteArray bytes(16, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(randomByte());
    return bytes.toBase64();
}

QByteArray SimpleWebSocketClient::expectedAcceptKey(const QByteArray& handshakeKey)
{
    return QCryptographicHash::hash(handshakeKey + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
        .toBase64();
}

QByteArray SimpleWebSocketClient::handshakeRequest(const QUrl& url, const QByteArray& handshakeKey)
{
    QByteArray version = QCoreApplication::applicationVersion().toLatin1();
    version.replace('\r', QByteArray()).replace('\n', QByteArray());
    if (version.isEmpty())
        version = "unknown";

    // Internationalised names go out in their ASCII form.
    QString host = url.host(QUrl::EncodeUnicode);
    if (host.contains(u':'))
        host = u'[' + host + u']'; // an IPv6 literal needs its brackets in a Host header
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
    m_handshakeKey = makeHandshakeKey();
    m_socket->write(handshakeRequest(m_url, m_handshakeKey));
}

void SimpleWebSocketClient::onReadyRead()
{
    const quint64 generation = m_generation;
    emit activityReceived();
    if (generation != m_generation || !m_socket)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (!m_open) {
        m_handshakeBuffer += bytes;
        handleHandshakeResponse();
    } else {
        m_frameBuffer += bytes;
        processFrames();
    }
}

void SimpleWebSocketClient::handleHandshakeResponse()
{
    const qsizetype end = m_handshakeBuffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray headerBlock = m_handshakeBuffer.left(end);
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
    if (headerValue(lines, "Sec-WebSocket-Accept") != expectedAcceptKey(m_handshakeKey)) {
        failWith(QStringLiteral("WebSocket 握手校验失败"));
        return;
    }

    m_open = true;
    const quint64 generation = m_generation;
    emit connected();
    if (generation == m_generation && !remainder.isEmpty()) {
        m_frameBuffer += remainder;
        processFrames();
    }
}

WebSocketFrame SimpleWebSocketClient::parseFrame(const QByteArray& buffer)
{
    WebSocketFrame frame;
    if (buffer.size() < 2)
        return frame;
    const auto b0 = static_cast<quint8>(buffer.at(0));
    const auto b1 = static_cast<quint8>(buffer.at(1));
    const quint8 opcode = b0 & 0x0F;
    const bool fin = b0 & 0x80;
    const bool masked = b1 & 0x80;
    const quint8 lengthCode = b1 & 0x7F;

    if ((b0 & 0x70) != 0 || (!fin && opcode > OpText) || (opcode >= OpClose && lengthCode > 125)) {
        frame.kind = FrameKind::Invalid;
        return frame;
    }

    quint64 length = lengthCode;
    qint64 header = 2;
    if (lengthCode == 126) {
        if (buffer.size() < 4)
            return frame;
        length = (quint64(quint8(buffer.at(2))) << 8) | quint8(buffer.at(3));
        header = 4;
    } else if (lengthCode == 127) {
        if (buffer.size() < 10)
            return frame;
        length = 0;
        for (int i = 2; i < 10; ++i)
            length = (length << 8) | quint8(buffer.at(i));
        header = 10;
    }
    // Refused on the header alone, before any of the payload is buffered.
    if (length > quint64(MaxPayloadBytes)) {
        frame.kind = FrameKind::Invalid;
        return frame;
    }

    char mask[4] = {};
    if (masked) {
        if (buffer.size() < header + 4)
            return frame;
        for (int i = 0; i < 4; ++i)
            mask[i] = buffer.at(header + i);
        header += 4;
    }
    if (quint64(buffer.size() - header) < length)
        return frame;

    frame.payload = buffer.mid(header, qsizetype(length));
    if (masked) {
        char* data = frame.payload.data();
        for (qsizetype i = 0; i < frame.payload.size(); ++i)
            data[i] = char(data[i] ^ mask[i % 4]);
    }
    frame.consumed = header + qint64(length);
    frame.fin = fin;
    frame.continuation = opcode == OpContinuation;
    switch (opcode) {
    case OpContinuation:
    case OpText:
        frame.kind = FrameKind::Data;
        break;
    case OpPing:
        frame.kind = FrameKind::Ping;
        break;
    case OpPong:
        frame.kind = FrameKind::Pong;
        break;
    case OpClose:
        frame.kind = FrameKind::Close;
        break;
    default:
        frame.kind = FrameKind::Unsupported;
        break;
    }
    return frame;
}

QByteArray SimpleWebSocketClient::encodeFrame(quint8 opcode, const QByteArray& payload, bool masked)
{
    QByteArray frame;
    frame.reserve(payload.size() + 14);
    frame.append(char(0x80 | (opcode & 0x0F)));
    const quint8 maskBit = masked ? 0x80 : 0x00;
    const quint64 length = quint64(payload.size());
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
    frame.append(mask, 4);
    const qsizetype start = frame.size();
    frame.append(payload);
    char* data = frame.data() + start;
    for (qsizetype i = 0; i < payload.size(); ++i)
        data[i] = char(data[i] ^ mask[i % 4]);
    return frame;
}

void SimpleWebSocketClient::processFrames()
{
    const quint64 generation = m_generation;
    while (!m_frameBuffer.isEmpty()) {
        const WebSocketFrame frame = parseFrame(m_frameBuffer);
        if (frame.kind == FrameKind::Incomplete)
            return;
        if (frame.kind == FrameKind::Invalid) {
            failWith(QStringLiteral("WebSocket 帧解析失败"));
            return;
        }
        m_frameBuffer.remove(0, qsizetype(frame.consumed));

        switch (frame.kind) {
        case FrameKind::Data: {
            if (m_fragmentInProgress != frame.continuation
                || m_messageBuffer.size() + frame.payload.size() > MaxPayloadBytes) {
                failWith(QStringLiteral("WebSocket 消息分片无效或过大"));
                return;
            }
            m_messageBuffer += frame.payload;
            m_fragmentInProgress = !frame.fin;
            if (!frame.fin)
                break;
            const QByteArray message = std::exchange(m_messageBuffer, QByteArray());
            // Keep a leading byte-order mark: it is part of the message.
            QStringDecoder decoder(
                QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            const QString text = decoder.decode(message);
            if (decoder.hasError()) {
                failWith(QStringLiteral("WebSocket 消息编码无效"));
                return;
            }
            emit textMessageReceived(text);
            break;
        }
        case FrameKind::Ping:
            if (m_socket)
                m_socket->write(encodeFrame(OpPong, frame.payload, true));
            break;
        case FrameKind::Pong:
            break;
        case FrameKind::Close:
            abortConnection();
            emit disconnected();
            return;
        default:
            failWith(QStringLiteral("WebSocket 收到不支持的帧"));
            return;
        }
        if (generation != m_generation)
            return;
    }
}

void SimpleWebSocketClient::onSocketDisconnected()
{
    abortConnection();
    emit disconnected();
}

void SimpleWebSocketClient::onSocketError(QAbstractSocket::SocketError error)
{
    const QString errorString = m_socket ? m_socket->errorString() : QString();
    abortConnection();
    emit errorOccurred(socketErrorText(error, errorString, m_url.host()));
}

void SimpleWebSocketClient::failWith(const QString& message)
{
    abortConnection();
    emit errorOccurred(message);
}

QString SimpleWebSocketClient::socketErrorText(
    QAbstractSocket::SocketError error, const QString& errorString, const QString& host)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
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
        if (!errorString.trimmed().isEmpty())
            return errorString;
        return QStringLiteral("网络连接失败，请稍后重试");
    }
}
