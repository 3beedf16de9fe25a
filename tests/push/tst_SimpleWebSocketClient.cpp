/*
 * Tests a WebSocket client in two ways: its static building blocks are called directly, and whole
 * connections are run over loopback. Live tests use a complete WebSocket server where ordinary
 * traffic is enough, and a plain TCP peer where exact bytes, splits or hang-ups matter. Frames for
 * that peer are built by helpers that do not use the client's encoder, so a shared mistake cannot
 * cancel out. Client signals are gathered into one ordered list, which lets a test check order and
 * absence as well as arrival. A live test attaches the recorder before opening the client, then
 * lets the event loop run until the expected list appears.
 */
#include "push/SimpleWebSocketClient.h"

#include "FakeBackend.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

namespace {

// Upper limit in milliseconds for the polling waits and the external process. The waits return as
// soon as their condition holds, so a passing test rarely spends this long.
constexpr int WaitMs = 5000;
// These texts are compared character for character with what the client reports, so a change of
// wording there has to be repeated here. Each stands for one class of failure: frame header,
// fragment order or total size, UTF-8, and frame types the client does not handle.
const QString BadFrame = QStringLiteral("WebSocket 帧解析失败");
const QString BadFragment = QStringLiteral("WebSocket 消息分片无效或过大");
const QString BadEncoding = QStringLiteral("WebSocket 消息编码无效");
const QString Unsupported = QStringLiteral("WebSocket 收到不支持的帧");
// Shared by several causes: a refused connection and a peer that hangs up, during or after the
// handshake, both end in this text.
const QString ServerTrouble = QStringLiteral("服务器连接异常，请稍后重试");

// A frame as a server writes it, built here independently of the client's encoder.
QByteArray rawFrame(quint8 firstByte, const QByteArray& payload, bool masked = false)
{
    // firstByte holds FIN, the three reserved bits and the opcode together, and nothing is checked
    // here, so illegal mixtures can be built too. For example 0xC1 is FIN, the first reserved bit
    // and opcode 1.
    QByteArray frame;
    frame.append(char(firstByte));
    const char maskBit = masked ? char(0x80) : char(0);
    const quint64 n = quint64(payload.size());
    // The smallest length form that fits is used: 125 goes into the second byte itself, 300
    // becomes code 126 plus two bytes, and 70000 becomes code 127 plus eight bytes.
    if (n <= 125) {
        // The mask flag is the top bit of the same byte as the length, which is why a length
        // stored here must stay below 126.
        frame.append(char(maskBit | char(n)));
    } else if (n <= 0xFFFF) {
        frame.append(char(maskBit | 126));
        // High byte first, as the protocol requires: 300 is written as 0x01 0x2C.
        frame.append(char(n >> 8)).append(char(n & 0xFF));
    } else {
        frame.append(char(maskBit | 127));
        // Writes all eight bytes from the highest down, zeros included, since the 64-bit form has
        // a fixed width.
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((n >> shift) & 0xFF));
    }
    if (!masked)
        return frame + payload;
    // A fixed mask keeps the test bytes the same on every run. It goes between the length and the
    // payload.
    const QByteArray mask("\x11\x22\x33\x44", 4);
    frame += mask;
    // XOR with the mask byte at i modulo 4. The same operation undoes it, so 'a' (0x61) is sent as
    // 0x70 and comes back as 0x61.
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame.append(char(payload.at(i) ^ mask.at(i % 4)));
    return frame;
}

// 0x81 is a complete text message. With fin false the byte is 0x01, which opens a message that
// continuation frames have to finish.
QByteArray text(const QByteArray& payload, bool fin = true)
{
    return rawFrame(fin ? 0x81 : 0x01, payload);
}

// Opcode 0 carries on the message opened by an earlier text frame; 0x80 ends it and 0x00 leaves it
// open.
QByteArray continuation(const QByteArray& payload, bool fin = true)
{
    return rawFrame(fin ? 0x80 : 0x00, payload);
}

// Records every signal of a client as one readable event list.
struct Recorder {
    // Kept in order of emission, so comparing the whole list also proves that nothing extra was
    // reported and that nothing was reported twice.
    QStringList events;
    // Counted apart from the events because the number depends on how TCP cuts the stream into
    // reads, which a test cannot predict exactly.
    int activity = 0;
    // Full text of each message, needed where the event list holds only a length.
    QStringList messages;

    // Attach before openWebSocket, because an invalid URL is reported inside that call. Attach
    // before a test connects its own handlers as well: slots run in connection order, so an event
    // is recorded before a handler aborts or reopens the client. The lambdas keep a pointer to
    // this recorder, so it must not be moved or copied away after attaching.
    void attach(SimpleWebSocketClient& client)
    {
        QObject::connect(&client, &SimpleWebSocketClient::connected, &client, [this] { events << "connected"; });
        QObject::connect(&client, &SimpleWebSocketClient::disconnected, &client, [this] { events << "disconnected"; });
        QObject::connect(&client, &SimpleWebSocketClient::activityReceived, &client, [this] { ++activity; });
        QObject::connect(&client, &SimpleWebSocketClient::textMessageReceived, &client, [this](const QString& m) {
            messages << m;
            // Messages over 64 UTF-16 units are noted by size only, which keeps a failed
            // comparison readable: 300 characters become "text:<300 chars>".
            events << (m.size() > 64 ? QStringLiteral("text:<%1 chars>").arg(m.size()) : QStringLiteral("text:") + m);
        });
        QObject::connect(&client, &SimpleWebSocketClient::errorOccurred, &client,
            [this](const QString& m) { events << QStringLiteral("error:") + m; });
    }
};

// A bare TCP peer that plays the server by hand: it records the opening request,
// answers it (or not), and writes whatever bytes a test scripts, good or bad.
class RawPeer {
public:
    // Listening without a port number lets the system pick a free one, so tests do not collide.
    // Each new connection becomes the current socket and clears what was recorded for the one
    // before it.
    RawPeer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            socket = m_server.nextPendingConnection();
            ++connections;
            // Without this reset the header of a second request would be appended to the first,
            // and key() would return the old key.
            request.clear();
            received.clear();
            requestDone = false;
            peerClosed = false;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { onRead(); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { peerClosed = true; });
        });
    }

    // The port is known only once the server listens, so the address has to be built from
    // serverPort() at call time.
    QUrl url(const QString& pathAndQuery = QStringLiteral("/ws/main")) const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery));
    }
    quint16 port() const { return m_server.serverPort(); }

    // Empty until the header line has arrived. Tests that write their own answer therefore wait
    // for requestDone before they use acceptValue().
    QByteArray key() const
    {
        for (const QByteArray& line : request.split('\n')) {
            // 18 is the length of the header name with its colon. trimmed() then removes the blank
            // after it and the carriage return that splitting at '\n' leaves at the end.
            if (line.startsWith("Sec-WebSocket-Key:"))
                return line.mid(18).trimmed();
        }
        return {};
    }
    // SHA-1 over the client's key and the protocol's fixed GUID, in base64. It is worked out here
    // rather than with the client's expectedAcceptKey, so an error in that function makes the
    // handshake fail instead of matching itself.
    QByteArray acceptValue() const
    {
        return QCryptographicHash::hash(key() + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
            .toBase64();
    }
    // A complete valid answer, blank line included. Whatever is appended to it is already
    // WebSocket data.
    QByteArray acceptResponse() const
    {
        return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Accept: "
            + acceptValue() + "\r\n\r\n";
    }
    // Needs a connected socket, so a test must first see the client connect. The flush hands the
    // bytes to the system at once instead of on a later turn of the event loop.
    void write(const QByteArray& bytes)
    {
        socket->write(bytes);
        socket->flush();
    }

    // Set to false before the client's request arrives when a test wants to answer by hand, late
    // or not at all.
    bool autoAccept = true;
    QByteArray trailing; // written in the same write as the automatic answer
    // Ends with the blank line once requestDone is set, so it can be compared byte for byte with
    // handshakeRequest().
    QByteArray request;
    QByteArray received; // bytes after the opening request
    // Marks the point from which key() is complete and later bytes count as frames.
    bool requestDone = false;
    // Set when the current connection ends. Tests use it to see that the client really dropped the
    // TCP link and did not just report itself closed.
    bool peerClosed = false;
    int connections = 0;
    // Turns null if the socket object is destroyed, instead of leaving a dangling pointer.
    QPointer<QTcpSocket> socket;

private:
    // Splits the incoming stream at the first blank line: the part up to it is the request,
    // everything later is what the client sent as frames.
    void onRead()
    {
        const QByteArray bytes = socket->readAll();
        if (requestDone) {
            received += bytes;
            return;
        }
        request += bytes;
        // The request may arrive in several reads, so the search runs over everything collected so
        // far. Until the blank line is there the method just waits for the next read.
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Bytes behind the blank line must be copied out before request is cut, or they would be
        // lost.
        received = request.mid(end + 4);
        request.truncate(end + 4);
        requestDone = true;
        // Answer and trailing frames go out in one write, so the client can find frames already
        // waiting in the read that completes its handshake.
        if (autoAccept)
            write(acceptResponse() + trailing);
    }

    // As the last member it is destroyed first, while the fields its lambdas write to still exist.
    QTcpServer m_server;
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills a table, and
// the slot of the same name without that ending then runs once per row, so the two must keep
// matching names and column names. A failed check returns from the slot at once, which is why
// clean-up after it cannot be relied on.
class tst_SimpleWebSocketClient : public QObject {
    Q_OBJECT
private slots:
    // Building blocks.
    void parseFrame_data();
    void parseFrame();
    void encodeFrameRoundTrips_data();
    void encodeFrameRoundTrips();
    void acceptKeyOfRfcSample();
    void handshakeKeysAreFreshBase64();
    void handshakeRequest_data();
    void handshakeRequest();
    void userAgentVersion_data();
    void userAgentVersion();
    void socketErrorText_data();
    void socketErrorText();

    // Against the fake backend's QWebSocketServer.
    void connectsReceivesAndSends();
    void largeAndFragmentedMessagesFromServer();
    void largeMessageToServer();
    void serverCloseEmitsDisconnected();
    void reconnectsFromDisconnectedHandler();
    void abortIsSilentAndClosesSocket();
    void reopenReplacesOpenConnection();
    void pingIsAnsweredWithPong();
    void connectionRefused();
    void invalidUrls_data();
    void invalidUrls();

    // Against a raw TCP peer.
    void handshakeRequestOnTheWire();
    void handshakeFailures_data();
    void handshakeFailures();
    void acceptHeaderInAnyCase_data();
    void acceptHeaderInAnyCase();
    void responseSplitAcrossReads();
    void frameInSameReadAsHandshake();
    void frameSplitAcrossReads();
    void badFrames_data();
    void badFrames();
    void oversizedFrameRefusedOnHeader();
    void payloadAtLimitDelivered();
    void reassemblyOverLimitRefused();
    void pingBetweenFragments();
    void maskedServerFramesAccepted();
    void closeFrameNotAnswered();
    void sendBeforeHandshakeWritesNothing();
    void sentFramesAreMaskedText();
    void receiverAbortDropsBufferedFrames();
    void receiverMayReopenOnError();
    void abruptCloseAfterHandshake();
    void abruptCloseDuringHandshake();
    void handshakeAnswerSize_data();
    void handshakeAnswerSize();
    void pingFloodKeepsTheEventLoopTurning();
    void framesBeforeServerCloseAreDelivered();
    void tlsCertificateFailure();
};

// ---------------------------------------------------------------------------

void tst_SimpleWebSocketClient::parseFrame_data()
{
    // Rows with consumed 0 carry filler values for payload, fin and continuation, because
    // parseFrame() compares those only when a frame was taken from the buffer.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<FrameKind>("kind");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<qint64>("consumed");
    QTest::addColumn<bool>("fin");
    QTest::addColumn<bool>("continuation");

    // More than 125 bytes, so the length no longer fits in the second byte.
    const QByteArray big(300, 'b');
    QTest::newRow("empty") << QByteArray() << FrameKind::Incomplete << QByteArray() << qint64(0) << true << false;
    QTest::newRow("one byte") << QByteArray("\x81") << FrameKind::Incomplete << QByteArray() << qint64(0) << true
                              << false;
    QTest::newRow("text") << text("hi") << FrameKind::Data << QByteArray("hi") << qint64(4) << true << false;
    // Consumed is 4, two header bytes and two of payload. The extra 0x81 belongs to the next frame
    // and must stay unread.
    QTest::newRow("text with trailing bytes")
        << text("hi") + "\x81" << FrameKind::Data << QByteArray("hi") << qint64(4) << true << false;
    // The full frame has 7 bytes; with 5 the header is complete but only 3 of the 5 payload bytes
    // are there.
    QTest::newRow("payload incomplete") << text("hello").left(5) << FrameKind::Incomplete << QByteArray() << qint64(0)
                                        << true << false;
    // 12 bytes are consumed: 2 of header, 4 of mask and 6 of payload. The payload must come back
    // unmasked.
    QTest::newRow("masked text") << rawFrame(0x81, "abcdef", true) << FrameKind::Data << QByteArray("abcdef")
                                 << qint64(12) << true << false;
    // Cut in the middle of the mask, after two of its four bytes.
    QTest::newRow("mask incomplete") << rawFrame(0x81, "abc", true).left(4) << FrameKind::Incomplete << QByteArray()
                                     << qint64(0) << true << false;
    // 2 header bytes, 2 length bytes and 300 of payload make 304.
    QTest::newRow("16-bit length") << text(big) << FrameKind::Data << big << qint64(304) << true << false;
    // The length code 126 is readable, but only one of the two length bytes has arrived.
    QTest::newRow("16-bit length header incomplete")
        << text(big).left(3) << FrameKind::Incomplete << QByteArray() << qint64(0) << true << false;
    // One byte short of the 10-byte header, so the length must not be evaluated yet.
    QTest::newRow("64-bit length header incomplete")
        << text(QByteArray(70000, 'c')).left(9) << FrameKind::Incomplete << QByteArray() << qint64(0) << true << false;
    // The first fragment has fin false and continuation false; the last one, in the next row, has
    // both true. Together the two flags tell where a frame stands in its message.
    QTest::newRow("first fragment") << text("a", false) << FrameKind::Data << QByteArray("a") << qint64(3) << false
                                    << false;
    QTest::newRow("continuation") << continuation("b") << FrameKind::Data << QByteArray("b") << qint64(3) << true
                                  << true;
    QTest::newRow("ping") << rawFrame(0x89, "p") << FrameKind::Ping << QByteArray("p") << qint64(3) << true << false;
    QTest::newRow("pong") << rawFrame(0x8A, "") << FrameKind::Pong << QByteArray() << qint64(2) << true << false;
    // A close frame's payload starts with a two-byte status code, high byte first; 0x03E8 is 1000,
    // the normal closure.
    QTest::newRow("close") << rawFrame(0x88, "\x03\xe8") << FrameKind::Close << QByteArray("\x03\xe8") << qint64(4)
                           << true << false;
    // Unsupported frames are well formed, so they still report their payload and size. Invalid
    // frames consume nothing.
    QTest::newRow("binary") << rawFrame(0x82, "b") << FrameKind::Unsupported << QByteArray("b") << qint64(3) << true
                            << false;
    QTest::newRow("reserved 3") << rawFrame(0x83, "") << FrameKind::Unsupported << QByteArray() << qint64(2) << true
                                << false;
    QTest::newRow("reserved 11") << rawFrame(0x8B, "") << FrameKind::Unsupported << QByteArray() << qint64(2) << true
                                 << false;
    // 0xC1 is 0x80 + 0x40 + 1 and 0x91 in the next row is 0x80 + 0x10 + 1: a reserved bit makes an
    // otherwise good text frame invalid.
    QTest::newRow("rsv1") << rawFrame(0xC1, "x") << FrameKind::Invalid << QByteArray() << qint64(0) << true << false;
    QTest::newRow("rsv3") << rawFrame(0x91, "x") << FrameKind::Invalid << QByteArray() << qint64(0) << true << false;
    // With FIN set, a binary frame is Unsupported; with FIN clear it is already Invalid.
    QTest::newRow("fragmented binary") << rawFrame(0x02, "x") << FrameKind::Invalid << QByteArray() << qint64(0) << true
                                       << false;
    // Control frames may not be fragmented, so a ping without FIN breaks the protocol.
    QTest::newRow("fragmented ping") << rawFrame(0x09, "x") << FrameKind::Invalid << QByteArray() << qint64(0) << true
                                     << false;
    // Control frames may carry at most 125 bytes, so the length code 126 alone decides the case.
    // The explicit size 4 is needed because the literal contains a zero byte, at which the plain
    // constructor would stop.
    QTest::newRow("ping length code 126")
        << QByteArray("\x89\x7E\x00\x7E", 4) << FrameKind::Invalid << QByteArray() << qint64(0) << true << false;
    // The length is 0x01000001, or 16777217, one more than 16 MiB. No payload follows, so the
    // verdict has to come from the header.
    QTest::newRow("length above limit") << QByteArray("\x81\x7F\x00\x00\x00\x00\x01\x00\x00\x01", 10)
                                        << FrameKind::Invalid << QByteArray() << qint64(0) << true << false;
    // Taken as a signed 64-bit number this length would be negative and would pass a simple
    // upper-limit test.
    QTest::newRow("length with top bit") << QByteArray("\x81\x7F\x80\x00\x00\x00\x00\x00\x00\x05", 10)
                                         << FrameKind::Invalid << QByteArray() << qint64(0) << true << false;
    // Exactly 16 MiB is still allowed, so the parser asks for more data instead of refusing.
    QTest::newRow("length at limit waits") << QByteArray("\x81\x7F\x00\x00\x00\x00\x01\x00\x00\x00", 10)
                                           << FrameKind::Incomplete << QByteArray() << qint64(0) << true << false;
}

void tst_SimpleWebSocketClient::parseFrame()
{
    QFETCH(QByteArray, bytes);
    QFETCH(FrameKind, kind);
    QFETCH(QByteArray, payload);
    QFETCH(qint64, consumed);
    QFETCH(bool, fin);
    QFETCH(bool, continuation);
    const WebSocketFrame frame = SimpleWebSocketClient::parseFrame(bytes);
    QCOMPARE(frame.kind, kind);
    QCOMPARE(frame.consumed, consumed);
    // When no frame was taken, only kind and consumed have a meaning to check.
    if (consumed > 0) {
        QCOMPARE(frame.payload, payload);
        QCOMPARE(frame.fin, fin);
        QCOMPARE(frame.continuation, continuation);
    }
}

void tst_SimpleWebSocketClient::encodeFrameRoundTrips_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("masked");
    QTest::addColumn<int>("headerBytes");
    // The lengths sit on both sides of each change of form: 125 and 126, 65535 and 65536. The
    // header takes 2, 4 or 10 bytes, and a mask adds 4, so a masked frame of 65536 bytes has a
    // header of 14.
    for (bool masked : { false, true }) {
        const int mask = masked ? 4 : 0;
        const char* m = masked ? "masked" : "plain";
        QTest::addRow("%s 0", m) << 0 << masked << 2 + mask;
        QTest::addRow("%s 125", m) << 125 << masked << 2 + mask;
        QTest::addRow("%s 126", m) << 126 << masked << 4 + mask;
        QTest::addRow("%s 65535", m) << 65535 << masked << 4 + mask;
        QTest::addRow("%s 65536", m) << 65536 << masked << 10 + mask;
    }
}

void tst_SimpleWebSocketClient::encodeFrameRoundTrips()
{
    QFETCH(int, length);
    QFETCH(bool, masked);
    QFETCH(int, headerBytes);
    QByteArray payload(length, Qt::Uninitialized);
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so a lost
    // byte or a mask applied at the wrong offset shows up.
    for (int i = 0; i < length; ++i)
        payload[i] = char(i * 7);
    const QByteArray frame = SimpleWebSocketClient::encodeFrame(0x1, payload, masked);
    // Checks the header size indirectly, which also proves that the shortest length form was
    // chosen.
    QCOMPARE(frame.size(), headerBytes + length);
    QCOMPARE(quint8(frame.at(0)), quint8(0x81));
    QCOMPARE(bool(quint8(frame.at(1)) & 0x80), masked);
    // The length test leaves out the empty payload, which is the same masked and unmasked.
    if (masked && length >= 8)
        QVERIFY(frame.mid(headerBytes) != payload); // the payload really is masked on the wire
    // Parsing has to undo the mask and consume the whole frame, with nothing left over.
    const WebSocketFrame parsed = SimpleWebSocketClient::parseFrame(frame);
    QCOMPARE(parsed.kind, FrameKind::Data);
    QCOMPARE(parsed.consumed, qint64(frame.size()));
    QCOMPARE(parsed.payload, payload);
}

void tst_SimpleWebSocketClient::acceptKeyOfRfcSample()
{
    // The known key and answer from the WebSocket standard tie the calculation to a value from
    // outside this code.
    QCOMPARE(SimpleWebSocketClient::expectedAcceptKey("dGhlIHNhbXBsZSBub25jZQ=="),
        QByteArray("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
}

void tst_SimpleWebSocketClient::handshakeKeysAreFreshBase64()
{
    // 16 bytes in base64 take 24 characters, two of them padding.
    const QByteArray first = SimpleWebSocketClient::makeHandshakeKey();
    const QByteArray second = SimpleWebSocketClient::makeHandshakeKey();
    QCOMPARE(first.size(), 24);
    QCOMPARE(QByteArray::fromBase64(first).size(), 16);
    // fromBase64 skips characters outside the alphabet by default, so decoding alone would not
    // notice them. Encoding again and comparing does.
    QCOMPARE(QByteArray::fromBase64(first).toBase64(), first);
    QVERIFY(first != second);
}

void tst_SimpleWebSocketClient::handshakeRequest_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<QByteArray>("hostLine");

    // An empty path has to be sent as "/", and a port that the URL does not name is left out of
    // the Host line.
    QTest::newRow("no path, no port") << QUrl("ws://push.example") << QByteArray("GET / HTTP/1.1")
                                      << QByteArray("Host: push.example");
    // An explicit port is part of the Host line, and the query stays attached to the path.
    QTest::newRow("wss with port, path and query")
        << QUrl("wss://push.example:8443/ws/main?a=1") << QByteArray("GET /ws/main?a=1 HTTP/1.1")
        << QByteArray("Host: push.example:8443");
    QTest::newRow("wss without port") << QUrl("wss://push.example/ws/main") << QByteArray("GET /ws/main HTTP/1.1")
                                      << QByteArray("Host: push.example");
    // Decoding would change the meaning: %26 would become '&' and start a new parameter.
    QTest::newRow("encoded query kept") << QUrl("ws://h:81/p?token=a%20b&x=%26")
                                        << QByteArray("GET /p?token=a%20b&x=%26 HTTP/1.1") << QByteArray("Host: h:81");
    QTest::newRow("space in path stays encoded")
        << QUrl("ws://h/a%20b") << QByteArray("GET /a%20b HTTP/1.1") << QByteArray("Host: h");
    // Decoded, %0D%0A would end the request line and turn the rest of the path into a header of
    // its own.
    QTest::newRow("line break in path stays encoded")
        << QUrl("ws://h/x%0D%0AX-Injected:%201") << QByteArray("GET /x%0D%0AX-Injected:%201 HTTP/1.1")
        << QByteArray("Host: h");
    // Characters outside ASCII go out as percent-encoded UTF-8, here three bytes for each of the
    // two characters.
    QTest::newRow("non-ASCII path") << QUrl(QStringLiteral("ws://h/推送"))
                                    << QByteArray("GET /%E6%8E%A8%E9%80%81 HTTP/1.1") << QByteArray("Host: h");
    // The brackets must be kept, or the port could not be told apart from the address.
    QTest::newRow("IPv6 literal") << QUrl("ws://[::1]:9000/") << QByteArray("GET / HTTP/1.1")
                                  << QByteArray("Host: [::1]:9000");
    // Host names are sent in their ASCII form, unlike paths, which are percent-encoded.
    QTest::newRow("international host") << QUrl(QStringLiteral("ws://推送.example/")) << QByteArray("GET / HTTP/1.1")
                                        << QByteArray("Host: xn--jzu200h.example");
}

void tst_SimpleWebSocketClient::handshakeRequest()
{
    QFETCH(QUrl, url);
    QFETCH(QByteArray, requestLine);
    QFETCH(QByteArray, hostLine);
    // The key is passed in, so the request depends only on its arguments and the application
    // version, and the lines can be compared exactly.
    const QByteArray request = SimpleWebSocketClient::handshakeRequest(url, "a2V5a2V5a2V5a2V5a2V5MQ==");
    QVERIFY(request.endsWith("\r\n\r\n"));
    // Removing the last two bytes takes away the blank line. The text still ends in '\n', so the
    // split yields one empty item at the end, which is taken off before the seven lines are
    // counted.
    QList<QByteArray> lines = request.chopped(2).split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.size(), 7);
    // Splitting at '\n' would accept a bare line feed; this makes sure that each line ended in
    // "\r\n".
    for (const QByteArray& line : lines)
        QVERIFY2(line.endsWith('\r'), line.constData());
    QCOMPARE(lines.at(0).chopped(1), requestLine);
    QCOMPARE(lines.at(1).chopped(1), hostLine);
    // Only the start is checked here, since the rest depends on the application version and is
    // covered by userAgentVersion().
    QVERIFY(lines.at(2).startsWith("User-Agent: NorvalyCashier/"));
    QCOMPARE(lines.at(3).chopped(1), QByteArray("Upgrade: websocket"));
    QCOMPARE(lines.at(4).chopped(1), QByteArray("Connection: Upgrade"));
    QCOMPARE(lines.at(5).chopped(1), QByteArray("Sec-WebSocket-Key: a2V5a2V5a2V5a2V5a2V5MQ=="));
    QCOMPARE(lines.at(6).chopped(1), QByteArray("Sec-WebSocket-Version: 13"));
}

void tst_SimpleWebSocketClient::userAgentVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("plain") << "1.5.4" << QByteArray("1.5.4");
    QTest::newRow("line breaks removed") << "1.5\r\n.4\n" << QByteArray("1.5.4");
    QTest::newRow("empty") << "" << QByteArray("unknown");
    // Line breaks have to be removed before the test for an empty version: "\r\n" shrinks to
    // nothing and must then become "unknown".
    QTest::newRow("only line breaks") << "\r\n" << QByteArray("unknown");
}

void tst_SimpleWebSocketClient::userAgentVersion()
{
    QFETCH(QString, version);
    QFETCH(QByteArray, sent);
    // The version belongs to the whole process. It is put back before the check below, because a
    // failed check leaves the function and other tests would then see the changed value.
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(version);
    const QByteArray request = SimpleWebSocketClient::handshakeRequest(QUrl("ws://h/"), "k");
    QCoreApplication::setApplicationVersion(saved);
    // The leading and trailing line breaks make this match a whole header line. The Qt version is
    // a literal, so it has to change together with the text the client sends.
    const QByteArray expected
        = "\r\nUser-Agent: NorvalyCashier/" + sent + " (" + QSysInfo::kernelType().toLatin1() + "; Qt/6.11.0)\r\n";
    QVERIFY2(request.contains(expected), request.constData());
}

void tst_SimpleWebSocketClient::socketErrorText_data()
{
    QTest::addColumn<QAbstractSocket::SocketError>("error");
    QTest::addColumn<QString>("errorString");
    QTest::addColumn<QString>("text");
    // The "x" rows show that the system's own error text is ignored for errors that have a message
    // of their own.
    QTest::newRow("refused") << QAbstractSocket::ConnectionRefusedError << "x" << ServerTrouble;
    QTest::newRow("remote closed") << QAbstractSocket::RemoteHostClosedError << "x" << ServerTrouble;
    // The only row whose text contains the host name passed as the third argument.
    QTest::newRow("host not found") << QAbstractSocket::HostNotFoundError << "x"
                                    << QStringLiteral("服务器连接异常，无法连接 push.example。请检查网络后重试");
    QTest::newRow("network") << QAbstractSocket::NetworkError << "x"
                             << QStringLiteral("网络连接异常，请检查网络后重试");
    QTest::newRow("temporary") << QAbstractSocket::TemporaryError << "x"
                               << QStringLiteral("网络连接异常，请检查网络后重试");
    QTest::newRow("tls") << QAbstractSocket::SslHandshakeFailedError << "x"
                         << QStringLiteral("安全连接失败，请检查系统时间和网络后重试");
    // Errors without a message of their own pass the system text through, and the next row shows
    // that a text of blanks counts as none and gets a general message.
    QTest::newRow("timeout with text") << QAbstractSocket::SocketTimeoutError << "Socket operation timed out"
                                       << "Socket operation timed out";
    QTest::newRow("proxy blank text") << QAbstractSocket::ProxyConnectionRefusedError << "  "
                                      << QStringLiteral("网络连接失败，请稍后重试");
}

void tst_SimpleWebSocketClient::socketErrorText()
{
    QFETCH(QAbstractSocket::SocketError, error);
    QFETCH(QString, errorString);
    QFETCH(QString, text);
    QCOMPARE(SimpleWebSocketClient::socketErrorText(error, errorString, QStringLiteral("push.example")), text);
}

// ---------------------------------------------------------------------------

void tst_SimpleWebSocketClient::connectsReceivesAndSends()
{
    FakeBackend backend;
    QVERIFY(backend.start());
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);

    QUrl url = backend.webSocketUrl();
    url.setPath(QStringLiteral("/ws/main"));
    url.setQuery(QStringLiteral("shop=7"));
    // Opening only starts the connection. The handshake needs the event loop, so isOpen() is still
    // false right after the call.
    client.openWebSocket(url);
    QVERIFY(!client.isOpen());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList { "connected" }, WaitMs);
    QVERIFY(client.isOpen());
    QCOMPARE(backend.webSocketClientCount(), 1);
    // value(0) yields a default URL if the list is empty, so a missing request fails the
    // comparison instead of reading outside the list.
    QCOMPARE(backend.webSocketRequestUrls().value(0).path(), QStringLiteral("/ws/main"));
    QCOMPARE(backend.webSocketRequestUrls().value(0).query(), QStringLiteral("shop=7"));

    QCOMPARE(backend.pushText(QStringLiteral(R"({"_type":"orderNotify","amount":"12.50","note":"成功收款"})")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.messages.size(), 1, WaitMs);
    QCOMPARE(recorder.messages.at(0), QStringLiteral(R"({"_type":"orderNotify","amount":"12.50","note":"成功收款"})"));
    QVERIFY(recorder.activity >= 2); // the handshake answer and the message

    QVERIFY(client.sendTextMessage(QStringLiteral(R"({"_type":"heartbeat","备注":"好"})")));
    // A null string is a valid message: it goes out as a frame without payload and has to arrive
    // as a second, empty message.
    QVERIFY(client.sendTextMessage(QString()));
    QTRY_COMPARE_WITH_TIMEOUT(backend.receivedWebSocketMessages().size(), 2, WaitMs);
    QCOMPARE(backend.receivedWebSocketMessages().at(0), QStringLiteral(R"({"_type":"heartbeat","备注":"好"})"));
    QCOMPARE(backend.receivedWebSocketMessages().at(1), QString());
    QCOMPARE(recorder.events.first(), QStringLiteral("connected"));
    QVERIFY(!recorder.events.join(u'|').contains(u"error"));
}

void tst_SimpleWebSocketClient::largeAndFragmentedMessagesFromServer()
{
    FakeBackend backend;
    QVERIFY(backend.start());
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(backend.webSocketUrl());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    // 200 KiB uses the 64-bit length; 1.5 MiB exceeds QWebSocket's outgoing frame size and arrives fragmented.
    const QString medium(200 * 1024, QChar(u'm'));
    // Numbered pieces make a lost, repeated or swapped fragment visible, which a run of one letter
    // would hide. The character before each number takes three bytes in UTF-8, so a fragment
    // border may fall inside a character.
    QString large;
    for (int i = 0; large.size() < 1536 * 1024; ++i)
        large += QStringLiteral("段%1;").arg(i);
    // Both are sent without waiting between them, so the client also has to keep the two messages
    // apart and in order.
    backend.pushText(medium);
    backend.pushText(large);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.messages.size(), 2, WaitMs);
    QCOMPARE(recorder.messages.at(0), medium);
    QCOMPARE(recorder.messages.at(1), large);
    QVERIFY(client.isOpen());
}

void tst_SimpleWebSocketClient::largeMessageToServer()
{
    FakeBackend backend;
    QVERIFY(backend.start());
    SimpleWebSocketClient client;
    client.openWebSocket(backend.webSocketUrl());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    // 70000 single-byte characters and one of three bytes make 70003, beyond the 16-bit length
    // form. The last character shows whether the end of the payload survived.
    const QString body = QString(70000, QChar(u'x')) + QStringLiteral("尾");
    QVERIFY(client.sendTextMessage(body));
    QTRY_COMPARE_WITH_TIMEOUT(backend.receivedWebSocketMessages().size(), 1, WaitMs);
    QCOMPARE(backend.receivedWebSocketMessages().at(0), body);
}

void tst_SimpleWebSocketClient::serverCloseEmitsDisconnected()
{
    FakeBackend backend;
    QVERIFY(backend.start());
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(backend.webSocketUrl());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    // An orderly close by the server is reported as disconnected, not as an error;
    // abruptCloseAfterHandshake() shows the other outcome.
    backend.closeWebSocketClients();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, (QStringList { "connected", "disconnected" }), WaitMs);
    QVERIFY(!client.isOpen());
    QVERIFY(!client.sendTextMessage(QStringLiteral("late")));
}

void tst_SimpleWebSocketClient::reconnectsFromDisconnectedHandler()
{
    FakeBackend backend;
    QVERIFY(backend.start());
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    // The owner may reopen from within the signal: the client is already closed then.
    bool closedWhenReported = false;
    // Connected after the recorder, so "disconnected" is already in the list when this handler
    // opens the new connection.
    connect(&client, &SimpleWebSocketClient::disconnected, this, [&] {
        closedWhenReported = !client.isOpen();
        // The client must be finished with its old socket before it emits, and must not touch the
        // new one when this slot returns to it.
        client.openWebSocket(backend.webSocketUrl());
    });
    client.openWebSocket(backend.webSocketUrl());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    backend.closeWebSocketClients();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, (QStringList { "connected", "disconnected", "connected" }), WaitMs);
    QVERIFY(closedWhenReported);
    QTRY_COMPARE_WITH_TIMEOUT(backend.webSocketRequestUrls().size(), 2, WaitMs);

    // Proves that the second connection delivers messages, and delivers them once.
    backend.pushText(QStringLiteral("after reconnect"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.messages, QStringList { "after reconnect" }, WaitMs);
}

void tst_SimpleWebSocketClient::abortIsSilentAndClosesSocket()
{
    FakeBackend backend;
    QVERIFY(backend.start());
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(backend.webSocketUrl());
    // Client and backend learn of the open connection at different moments, so both sides are
    // awaited before the abort.
    QTRY_COMPARE_WITH_TIMEOUT(backend.webSocketClientCount(), 1, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    client.abortConnection();
    QVERIFY(!client.isOpen());
    // The client is closed at once, but the backend notices only when its own socket reports it.
    QTRY_COMPARE_WITH_TIMEOUT(backend.webSocketClientCount(), 0, WaitMs);
    backend.pushText(QStringLiteral("nobody listens"));
    // That something does not happen cannot be polled for, so the loop runs for a fixed time
    // before the list is compared.
    QTest::qWait(50);
    QCOMPARE(recorder.events, QStringList { "connected" });
    QVERIFY(!client.sendTextMessage(QStringLiteral("x")));
    client.abortConnection(); // harmless when already closed
}

void tst_SimpleWebSocketClient::reopenReplacesOpenConnection()
{
    FakeBackend backend;
    QVERIFY(backend.start());
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(backend.webSocketUrl());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    // Opening again drops the current connection without a "disconnected" event, as the list two
    // lines further down shows.
    client.openWebSocket(backend.webSocketUrl());
    QVERIFY(!client.isOpen());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, (QStringList { "connected", "connected" }), WaitMs);
    // The backend may count both connections for a moment, until it sees the first one end.
    QTRY_COMPARE_WITH_TIMEOUT(backend.webSocketClientCount(), 1, WaitMs);
    // One receiver and one recorded message show that the old link no longer feeds the client.
    QCOMPARE(backend.pushText(QStringLiteral("once")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.messages, QStringList { "once" }, WaitMs);
}

void tst_SimpleWebSocketClient::pingIsAnsweredWithPong()
{
    QWebSocketServer server(QStringLiteral("ping-test"), QWebSocketServer::NonSecureMode);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // The server's end is the caller's to delete.
    std::unique_ptr<QWebSocket> peer;
    // The peer appears when the server accepts the connection, which may be before or after the
    // client sees the answer. The wait below therefore asks for both.
    connect(&server, &QWebSocketServer::newConnection, this, [&] { peer.reset(server.nextPendingConnection()); });

    SimpleWebSocketClient client;
    client.openWebSocket(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort())));
    QTRY_VERIFY_WITH_TIMEOUT(peer && client.isOpen(), WaitMs);

    // The spy has to exist before the ping is sent. The signal's first argument is the elapsed
    // time and its second the payload, hence index 1 below.
    QSignalSpy pong(peer.get(), &QWebSocket::pong);
    peer->ping("are-you-there");
    QVERIFY(pong.wait(WaitMs));
    QCOMPARE(pong.at(0).at(1).toByteArray(), QByteArray("are-you-there"));
    QVERIFY(client.isOpen());
}

void tst_SimpleWebSocketClient::connectionRefused()
{
    quint16 port = 0;
    {
        // The probe obtains a free port from the system and gives it up at the end of this block,
        // so nothing listens there when the client tries it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    // The exact list also shows that a connection that never opened produces no "disconnected"
    // after the error.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList { "error:" + ServerTrouble }, WaitMs);
    QVERIFY(!client.isOpen());
}

void tst_SimpleWebSocketClient::invalidUrls_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::newRow("http") << QUrl("http://127.0.0.1:1/ws");
    QTest::newRow("https") << QUrl("https://push.example/ws");
    QTest::newRow("ftp") << QUrl("ftp://push.example/");
    QTest::newRow("empty host") << QUrl("ws:///ws/main");
    QTest::newRow("empty") << QUrl();
    // Both the blank in the host and a port above 65535 make QUrl reject this address.
    QTest::newRow("invalid") << QUrl("ws://exa mple:99999/");
}

void tst_SimpleWebSocketClient::invalidUrls()
{
    QFETCH(QUrl, url);
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(url);
    // Reported at once, and no socket was ever made.
    QCOMPARE(recorder.events, QStringList { QStringLiteral("error:WebSocket 地址无效") });
    QVERIFY(client.findChildren<QAbstractSocket*>().isEmpty());
    QVERIFY(!client.isOpen());
}

// ---------------------------------------------------------------------------

void tst_SimpleWebSocketClient::handshakeRequestOnTheWire()
{
    RawPeer peer;
    SimpleWebSocketClient client;
    client.openWebSocket(peer.url(QStringLiteral("/ws/main?a=1")));
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    const QByteArray key = peer.key();
    // The key is read from the recorded request and decoded, to check that a live connection sends
    // a full 16-byte key.
    QCOMPARE(QByteArray::fromBase64(key).size(), 16);
    // The key differs for each connection, so it is taken from the request and put back into
    // handshakeRequest(). All other bytes must then agree.
    QCOMPARE(peer.request, SimpleWebSocketClient::handshakeRequest(peer.url(QStringLiteral("/ws/main?a=1")), key));
    QVERIFY(peer.request.startsWith(
        "GET /ws/main?a=1 HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(peer.port()) + "\r\n"));
    QVERIFY(!peer.request.contains("Origin"));
    QVERIFY(!peer.request.contains("Sec-WebSocket-Protocol"));
    // Without an offered extension the server may not set reserved bits, which fits parseFrame()
    // treating them as invalid.
    QVERIFY(!peer.request.contains("Sec-WebSocket-Extensions"));
}

void tst_SimpleWebSocketClient::handshakeFailures_data()
{
    QTest::addColumn<QByteArray>("response"); // "ACCEPT" is replaced by the right accept value
    QTest::addColumn<QString>("error");
    const QString status = QStringLiteral("WebSocket 握手失败，HTTP 状态：%1");
    const QString check = QStringLiteral("WebSocket 握手校验失败");
    QTest::newRow("200") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n") << status.arg("200");
    QTest::newRow("403") << QByteArray("HTTP/1.1 403 Forbidden\r\n\r\n") << status.arg("403");
    // The line has no second word, so the status in the message is empty.
    QTest::newRow("single token") << QByteArray("garbage\r\n\r\n") << status.arg(QString());
    // The accept value is correct here, so the refusal can only come from the first word not being
    // HTTP.
    QTest::newRow("not HTTP") << QByteArray("ICY 101 OK\r\nSec-WebSocket-Accept: ACCEPT\r\n\r\n") << status.arg("101");
    // The message shows the first three characters, 101, yet the four-digit status must not count
    // as success.
    QTest::newRow("long status") << QByteArray("HTTP/1.1 1010 Odd\r\n\r\n") << status.arg("101");
    // Status 101 alone is not enough; the answer must also prove that the server knew the key.
    QTest::newRow("missing accept") << QByteArray("HTTP/1.1 101 Switching Protocols\r\n\r\n") << check;
    // A well-formed value that belongs to a different key.
    QTest::newRow("wrong accept") << QByteArray(
        "HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n")
                                  << check;
    // The value must match as a whole. Comparing only its beginning would let this row pass.
    QTest::newRow("accept with extra byte")
        << QByteArray("HTTP/1.1 101 OK\r\nSec-WebSocket-Accept: ACCEPTx\r\n\r\n") << check;
}

void tst_SimpleWebSocketClient::handshakeFailures()
{
    QFETCH(QByteArray, response);
    QFETCH(QString, error);
    RawPeer peer;
    peer.autoAccept = false;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(peer.requestDone, WaitMs);

    // The search is case-sensitive, so the header name "Accept" stays as it is. The frame behind
    // the answer must not be delivered, which the exact event list confirms.
    peer.write(response.replace("ACCEPT", peer.acceptValue()) + text("never read"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList { "error:" + error }, WaitMs);
    QVERIFY(!client.isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(peer.peerClosed, WaitMs);
}

void tst_SimpleWebSocketClient::acceptHeaderInAnyCase_data()
{
    QTest::addColumn<QByteArray>("headerLine");
    QTest::newRow("lower case") << QByteArray("sec-websocket-accept: {KEY}");
    // The marker is {KEY} in this table. The word ACCEPT, used in handshakeFailures_data(), also
    // occurs in this header name and would be replaced there as well.
    QTest::newRow("upper case, no blank") << QByteArray("SEC-WEBSOCKET-ACCEPT:{KEY}");
    // Blanks around the value are not part of it and have to be removed before the comparison.
    QTest::newRow("padded") << QByteArray("Sec-WebSocket-Accept:   {KEY}  ");
}

void tst_SimpleWebSocketClient::acceptHeaderInAnyCase()
{
    QFETCH(QByteArray, headerLine);
    RawPeer peer;
    peer.autoAccept = false;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(peer.requestDone, WaitMs);
    peer.write("HTTP/1.1 101 Switching Protocols\r\nX-Other: 1\r\n" + headerLine.replace("{KEY}", peer.acceptValue())
        + "\r\n\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList { "connected" }, WaitMs);
}

void tst_SimpleWebSocketClient::responseSplitAcrossReads()
{
    RawPeer peer;
    peer.autoAccept = false;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(peer.requestDone, WaitMs);

    const QByteArray response = peer.acceptResponse();
    // Three cuts: "HTTP/1.1 1" ends inside the status code, the second piece stops just before the
    // final "\r\n", and the third brings those two bytes together with a first frame.
    const QList<QByteArray> pieces { response.left(10), response.mid(10, response.size() - 12),
        response.right(2) + text("hi") };
    // Each piece waits until the client has seen the one before it; otherwise TCP could join them
    // into a single read.
    for (const QByteArray& piece : pieces) {
        const int before = recorder.activity;
        peer.write(piece);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.activity > before, WaitMs);
        // Compares addresses to recognise the last piece. Until then the blank line is missing, so
        // no event may have been reported.
        if (&piece != &pieces.last())
            QCOMPARE(recorder.events, QStringList());
    }
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, (QStringList { "connected", "text:hi" }), WaitMs);
}

void tst_SimpleWebSocketClient::frameInSameReadAsHandshake()
{
    RawPeer peer;
    // Has to be set before the client connects, since the automatic answer is sent as soon as the
    // request is complete. "connected" must still come before both messages.
    peer.trailing = text("first") + text("second");
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, (QStringList { "connected", "text:first", "text:second" }), WaitMs);
}

void tst_SimpleWebSocketClient::frameSplitAcrossReads()
{
    RawPeer peer;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    const QByteArray frame = text(QByteArray(300, 's')); // 16-bit length: split inside the header too
    // The pieces hold 1, 2, 100 and 201 of the 304 bytes. The second ends between the two length
    // bytes, and the third brings the low length byte and 99 bytes of payload.
    for (const QByteArray& piece : { frame.left(1), frame.mid(1, 2), frame.mid(3, 100), frame.mid(103) }) {
        const int before = recorder.activity;
        peer.write(piece);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.activity > before, WaitMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(recorder.messages.size(), 1, WaitMs);
    QCOMPARE(recorder.messages.at(0), QString(300, QChar(u's')));
    // "connected" and one message: the partial frames caused no further event.
    QCOMPARE(recorder.events.size(), 2);
}

void tst_SimpleWebSocketClient::badFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("binary") << rawFrame(0x82, "bin") << Unsupported;
    QTest::newRow("reserved opcode") << rawFrame(0x83, "") << Unsupported;
    QTest::newRow("ping with FIN clear") << rawFrame(0x09, "p") << BadFrame;
    // The whole payload is supplied, so the refusal is due to the length form and not to missing
    // data.
    QTest::newRow("ping length code 126") << QByteArray("\x89\x7E\x00\x7E", 4) + QByteArray(126, 'p') << BadFrame;
    // 0xA1 is FIN, the second reserved bit and opcode 1.
    QTest::newRow("rsv bit") << rawFrame(0xA1, "x") << BadFrame;
    QTest::newRow("continuation without message") << continuation("x") << BadFragment;
    // A new text frame may not start while an earlier message still waits for its last fragment.
    QTest::newRow("new text while fragmented") << text("a", false) + text("b") << BadFragment;
    QTest::newRow("byte 0xFF") << text("\xFF") << BadEncoding;
    // 0xE4 announces three bytes, but the message ends after two.
    QTest::newRow("truncated sequence") << text("\xE4\xBD") << BadEncoding;
    // '/' written in two bytes instead of one. UTF-8 allows only the shortest form.
    QTest::newRow("overlong slash") << text("\xC0\xAF") << BadEncoding;
    // These bytes would decode to U+D800, half of a surrogate pair, which is not a character in
    // UTF-8.
    QTest::newRow("surrogate half") << text("\xED\xA0\x80") << BadEncoding;
    // 0xE4 at the end of the first fragment needs two more bytes, and the "x" that follows is not
    // one of them.
    QTest::newRow("invalid across fragments") << text("ok\xE4", false) + continuation("x") << BadEncoding;
}

void tst_SimpleWebSocketClient::badFrames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    RawPeer peer;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    // The bad frame stands between two good ones in a single write: the first must still be
    // delivered, and the last must be dropped although it may already be in the buffer.
    peer.write(text("good") + bytes + text("after"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, (QStringList { "connected", "text:good", "error:" + error }), WaitMs);
    QVERIFY(!client.isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(peer.peerClosed, WaitMs);
    QCOMPARE(peer.received, QByteArray()); // no close frame, nothing else written
}

void tst_SimpleWebSocketClient::oversizedFrameRefusedOnHeader()
{
    RawPeer peer;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    // Only the header of a 16 MiB + 1 frame: refused without waiting for any payload.
    peer.write(QByteArray("\x81\x7F\x00\x00\x00\x00\x01\x00\x00\x01", 10));
    // No more bytes are sent, so a client that waited for the payload would let this check run out
    // of time.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, (QStringList { "connected", "error:" + BadFrame }), WaitMs);
}

void tst_SimpleWebSocketClient::payloadAtLimitDelivered()
{
    RawPeer peer;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    // The limit applies to the payload alone, so the frame as a whole is ten bytes longer than the
    // limit.
    peer.write(text(QByteArray(SimpleWebSocketClient::MaxPayloadBytes, 'L')));
    // 16 MiB take many reads, hence a longer limit than WaitMs.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.messages.size(), 1, 20000);
    QCOMPARE(recorder.messages.at(0).size(), SimpleWebSocketClient::MaxPayloadBytes);
    QVERIFY(client.isOpen());
}

void tst_SimpleWebSocketClient::reassemblyOverLimitRefused()
{
    RawPeer peer;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    // Each frame is within the limit, but together they hold one byte more: (limit - 1) + 2. The
    // error is therefore the one for fragments, not the one for frames.
    peer.write(text(QByteArray(SimpleWebSocketClient::MaxPayloadBytes - 1, 'L'), false) + continuation("ab"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, (QStringList { "connected", "error:" + BadFragment }), 20000);
}

void tst_SimpleWebSocketClient::pingBetweenFragments()
{
    RawPeer peer;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    // Control frames may arrive between fragments and must not disturb the message being
    // assembled. The pong nobody asked for has to be ignored.
    peer.write(text("Hel", false) + rawFrame(0x89, "p1") + rawFrame(0x8A, "unsolicited") + continuation("l", false)
        + continuation("o"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, (QStringList { "connected", "text:Hello" }), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!peer.received.isEmpty(), WaitMs);
    QCOMPARE(quint8(peer.received.at(0)), quint8(0x8A));
    QVERIFY(quint8(peer.received.at(1)) & 0x80); // masked
    const WebSocketFrame pong = SimpleWebSocketClient::parseFrame(peer.received);
    QCOMPARE(pong.kind, FrameKind::Pong);
    QCOMPARE(pong.payload, QByteArray("p1"));
    // The pong accounts for every byte received, so nothing was sent in reply to the unsolicited
    // one.
    QCOMPARE(pong.consumed, qint64(peer.received.size()));
}

void tst_SimpleWebSocketClient::maskedServerFramesAccepted()
{
    RawPeer peer;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);
    // The standard has servers send unmasked frames. This pins down that a masked one is decoded
    // rather than refused.
    peer.write(rawFrame(0x81, "masked by server", true));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.messages, QStringList { "masked by server" }, WaitMs);
}

void tst_SimpleWebSocketClient::closeFrameNotAnswered()
{
    RawPeer peer;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    // Text behind the close frame must be dropped even when it arrives in the same read.
    peer.write(rawFrame(0x88, QByteArray("\x03\xe8", 2)) + text("after close"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, (QStringList { "connected", "disconnected" }), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(peer.peerClosed, WaitMs);
    QCOMPARE(peer.received, QByteArray());
}

void tst_SimpleWebSocketClient::sendBeforeHandshakeWritesNothing()
{
    RawPeer peer;
    peer.autoAccept = false;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QVERIFY(!client.sendTextMessage(QStringLiteral("too early"))); // still connecting
    QTRY_VERIFY_WITH_TIMEOUT(peer.requestDone, WaitMs);
    QVERIFY(!client.sendTextMessage(QStringLiteral("too early"))); // handshake not answered yet

    // The answer is sent only after both early attempts, so anything the client had stored from
    // them would now go out.
    peer.write(peer.acceptResponse());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);
    QVERIFY(client.sendTextMessage(QStringLiteral("now")));
    QTRY_VERIFY_WITH_TIMEOUT(!peer.received.isEmpty(), WaitMs);
    // The first frame on the wire is "now", so the two refused messages were not queued.
    const WebSocketFrame first = SimpleWebSocketClient::parseFrame(peer.received);
    QCOMPARE(first.payload, QByteArray("now"));
}

void tst_SimpleWebSocketClient::sentFramesAreMaskedText()
{
    RawPeer peer;
    SimpleWebSocketClient client;
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    const QString message = QStringLiteral("成功收款 12.50 元");
    QVERIFY(client.sendTextMessage(message));
    const QByteArray utf8 = message.toUtf8();
    // The text takes 22 bytes in UTF-8, so the frame has 28: two of header, four of mask and the
    // payload.
    QTRY_COMPARE_WITH_TIMEOUT(peer.received.size(), 2 + 4 + utf8.size(), WaitMs);
    QCOMPARE(quint8(peer.received.at(0)), quint8(0x81)); // FIN, text
    // This form, and the fixed offsets below, hold only while the text stays within 125 bytes.
    // Here the byte is 0x80 | 22, or 0x96.
    QCOMPARE(quint8(peer.received.at(1)), quint8(0x80 | utf8.size()));
    // The mask is read from the frame and undone by hand, so the check does not depend on
    // parseFrame().
    const QByteArray mask = peer.received.mid(2, 4);
    QByteArray unmasked = peer.received.mid(6);
    for (qsizetype i = 0; i < unmasked.size(); ++i)
        unmasked[i] = char(unmasked.at(i) ^ mask.at(i % 4));
    QCOMPARE(unmasked, utf8);
}

void tst_SimpleWebSocketClient::receiverAbortDropsBufferedFrames()
{
    RawPeer peer;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    // Runs after the recorder's slot, so "text:one" is noted before the connection is dropped.
    connect(&client, &SimpleWebSocketClient::textMessageReceived, &client, &SimpleWebSocketClient::abortConnection);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    // One write, so the frames behind the first may already be in the client's buffer when the
    // slot aborts.
    peer.write(text("one") + text("two") + rawFrame(0x89, "ping"));
    QTRY_VERIFY_WITH_TIMEOUT(peer.peerClosed, WaitMs);
    QCOMPARE(recorder.events, (QStringList { "connected", "text:one" }));
    QCOMPARE(peer.received, QByteArray()); // the ping after the abort was never answered
}

void tst_SimpleWebSocketClient::receiverMayReopenOnError()
{
    RawPeer bad;
    FakeBackend backend;
    QVERIFY(backend.start());
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    bool closedWhenReported = false;
    // Reopens from inside the error signal. The client then has to stop working through the old
    // buffer, because its state already belongs to the new connection.
    connect(&client, &SimpleWebSocketClient::errorOccurred, this, [&] {
        closedWhenReported = !client.isOpen();
        client.openWebSocket(backend.webSocketUrl());
    });
    client.openWebSocket(bad.url());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    // "dropped" follows the bad frame and must not appear as a message of the new connection.
    bad.write(rawFrame(0x82, "binary") + text("dropped"));
    QTRY_COMPARE_WITH_TIMEOUT(
        recorder.events, (QStringList { "connected", "error:" + Unsupported, "connected" }), WaitMs);
    QVERIFY(closedWhenReported);
    QTRY_COMPARE_WITH_TIMEOUT(backend.webSocketClientCount(), 1, WaitMs);
    // Shows that sending uses the new socket and not the one that was given up.
    QVERIFY(client.sendTextMessage(QStringLiteral("on the new link")));
    QTRY_COMPARE_WITH_TIMEOUT(backend.receivedWebSocketMessages(), QStringList { "on the new link" }, WaitMs);
}

void tst_SimpleWebSocketClient::abruptCloseAfterHandshake()
{
    RawPeer peer;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    // The server goes away without a close frame: a socket error, reported once.
    peer.write(text("last words"));
    // Pending data is still sent before the connection closes, so the last message can reach the
    // client.
    peer.socket->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events.size(), 3, WaitMs);
    QCOMPARE(recorder.events, (QStringList { "connected", "text:last words", "error:" + ServerTrouble }));
    QVERIFY(!client.isOpen());
    // When the peer hangs up, a Qt socket signals an error and then a disconnect. The extra wait
    // leaves time for a second report to show itself.
    QTest::qWait(50);
    QCOMPARE(recorder.events.size(), 3);
}

void tst_SimpleWebSocketClient::abruptCloseDuringHandshake()
{
    RawPeer peer;
    peer.autoAccept = false;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(peer.requestDone, WaitMs);
    peer.write("HTTP/1.1 101 Switching");
    // Ends the connection in the middle of the status line. The client must report a lost
    // connection instead of judging the partial answer.
    peer.socket->abort();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList { "error:" + ServerTrouble }, WaitMs);
    QVERIFY(!client.isOpen());
}

void tst_SimpleWebSocketClient::handshakeAnswerSize_data()
{
    QTest::addColumn<qint64>("headerBytes"); // the whole answer, blank line included; -1: never ends
    QTest::addColumn<QString>("event");
    QTest::newRow("endless header stream") << qint64(-1) << "error:WebSocket 握手响应过长";
    // This row and the next differ by one byte, which fixes the limit as inclusive.
    QTest::newRow("one byte over the limit")
        << SimpleWebSocketClient::MaxHandshakeBytes + 1 << "error:WebSocket 握手响应过长";
    QTest::newRow("at the limit") << SimpleWebSocketClient::MaxHandshakeBytes << "connected";
}

void tst_SimpleWebSocketClient::handshakeAnswerSize()
{
    QFETCH(qint64, headerBytes);
    QFETCH(QString, event);
    RawPeer peer;
    peer.autoAccept = false;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(peer.requestDone, WaitMs);

    // One filler line is 10 + 90 + 2 = 102 bytes long.
    const QByteArray line = "X-Filler: " + QByteArray(90, 'f') + "\r\n";
    // Status and accept value are correct, so size is the only thing that can make the client
    // refuse.
    QByteArray head = "HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: " + peer.acceptValue() + "\r\n";
    if (headerBytes < 0) {
        // Header lines for as long as the client listens, with a safety stop far above the limit.
        qint64 written = 0;
        peer.write(head);
        while (!peer.peerClosed && written < 64 * 1024 * 1024) {
            const QByteArray chunk = line.repeated(256);
            peer.socket->write(chunk);
            written += chunk.size();
            // Lets the event loop run, so that the client can read and this peer can notice that
            // it was cut off.
            QTest::qWait(1);
        }
        // Allows far more than the limit, because data already in socket buffers is counted as
        // written although the client did not read it.
        QVERIFY2(written < 8 * 1024 * 1024, qPrintable(QString::number(written)));
    } else {
        // Adds whole lines while at least 32 bytes stay free for the final one.
        while (head.size() + line.size() + 32 <= headerBytes)
            head += line;
        // "X-Pad: " has 7 bytes and the two line ends 4, together 11. The x's fill the rest, so
        // the head comes out at exactly headerBytes.
        head += "X-Pad: " + QByteArray(headerBytes - head.size() - 11, 'x') + "\r\n\r\n";
        QCOMPARE(head.size(), headerBytes);
        // The frame behind the blank line does not count towards the limit: at the limit, the
        // client connects and still delivers "after".
        peer.write(head + text("after"));
    }
    // value(0) is an empty string while no event has arrived, so polling can start at once.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events.value(0), event, WaitMs);
    if (event == u"connected")
        QTRY_COMPARE_WITH_TIMEOUT(recorder.messages, QStringList { "after" }, WaitMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(peer.peerClosed, WaitMs);
}

void tst_SimpleWebSocketClient::pingFloodKeepsTheEventLoopTurning()
{
    RawPeer peer;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    // Counts event-loop turns from the first read of the flood until the message behind it.
    QTimer turns;
    // An interval of 0 fires once on each pass of the event loop, which turns the counter into a
    // measure of passes.
    turns.setInterval(0);
    int ticks = 0;
    int ticksAtFirstRead = -1;
    int ticksAtDone = -1;
    connect(&turns, &QTimer::timeout, this, [&] { ++ticks; });
    // Only the first read after the reset below is noted; later reads leave the value alone.
    connect(&client, &SimpleWebSocketClient::activityReceived, this, [&] {
        if (ticksAtFirstRead < 0)
            ticksAtFirstRead = ticks;
    });
    connect(&client, &SimpleWebSocketClient::textMessageReceived, this, [&](const QString& m) {
        if (m == u"done")
            ticksAtDone = ticks;
    });

    constexpr int Pings = 20000;
    QByteArray flood;
    // Each ping carries its own number in base 36, padded to four characters, so a frame has 6
    // bytes and the flood about 120 KB. The last payload is "0ffj", for 19999.
    for (quint32 i = 0; i < Pings; ++i)
        flood += rawFrame(0x89, QByteArray::number(i, 36).rightJustified(4, '0'));
    flood += text("done");
    const QByteArray lastPayload = QByteArray::number(Pings - 1, 36).rightJustified(4, '0');

    // The handshake counted as activity too, so both values are cleared before the flood.
    recorder.activity = 0;
    ticksAtFirstRead = -1;
    // The whole flood sits in the kernel before the client's loop runs again, so one read can see all of it.
    peer.socket->write(flood);
    // Waiting on the socket directly does not run the event loop, so the client cannot read in
    // between.
    while (peer.socket->bytesToWrite() > 0 && peer.socket->waitForBytesWritten(2000)) { }
    turns.start();
    QTRY_VERIFY_WITH_TIMEOUT(ticksAtDone >= 0, 20000);
    QVERIFY(client.isOpen());
    // If the client handled everything in one call, the two counts would be equal. The difference
    // shows that it returned to the loop between batches.
    QVERIFY2(ticksAtDone - ticksAtFirstRead >= 20,
        qPrintable(QStringLiteral("turns=%1 reads=%2").arg(ticksAtDone - ticksAtFirstRead).arg(recorder.activity)));

    // Few pongs, and the last one answers the last ping.
    QTRY_VERIFY_WITH_TIMEOUT(peer.received.size() >= 2, WaitMs);
    // Gives pongs that are still under way time to arrive before they are counted.
    QTest::qWait(20);
    int pongs = 0;
    QByteArray lastPong;
    // Steps from frame to frame by the size consumed. The check on kind leaves the function for an
    // incomplete frame, whose size of 0 would otherwise repeat the loop without end.
    for (qsizetype at = 0; at < peer.received.size();) {
        const WebSocketFrame pong = SimpleWebSocketClient::parseFrame(peer.received.mid(at));
        QCOMPARE(pong.kind, FrameKind::Pong);
        ++pongs;
        lastPong = pong.payload;
        at += pong.consumed;
    }
    // At most 200 pongs for 20000 pings. The standard lets an endpoint answer only the latest
    // ping, so the last payload matters and the number does not.
    QVERIFY2(pongs <= Pings / 100, qPrintable(QString::number(pongs)));
    QCOMPARE(lastPong, lastPayload);
}

void tst_SimpleWebSocketClient::framesBeforeServerCloseAreDelivered()
{
    RawPeer peer;
    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(peer.url());
    QTRY_VERIFY_WITH_TIMEOUT(client.isOpen(), WaitMs);

    // More frames than one batch, then the server hangs up: none of them is lost.
    const int count = SimpleWebSocketClient::FramesPerTurn * 3 + 7;
    // The count makes three full batches and a partial one of 7. Each message holds its own
    // number, so the last one shows that the end was reached.
    QByteArray frames;
    for (int i = 0; i < count; ++i)
        frames += text(QByteArray::number(i));
    peer.socket->write(frames);
    // Written without running the event loop, so data and hang-up can both be waiting when the
    // client first gets to read.
    while (peer.socket->bytesToWrite() > 0 && peer.socket->waitForBytesWritten(2000)) { }
    peer.socket->disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(!client.isOpen(), WaitMs);
    // Checked as soon as the client is closed, so all messages must have been delivered before it
    // gave up the connection.
    QCOMPARE(recorder.messages.size(), count);
    QCOMPARE(recorder.messages.last(), QString::number(count - 1));
    // No close frame was sent, so the end counts as an error, and it has to come after the
    // messages.
    QCOMPARE(recorder.events.last(), "error:" + ServerTrouble);
}

void tst_SimpleWebSocketClient::tlsCertificateFailure()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    // Creates a self-signed certificate for the loopback address. The name matches, but no known
    // authority signed it, so verification has to fail. The key is stored without a passphrase
    // because it is loaded below without one.
    openssl.start(QStringLiteral("openssl"),
        { "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", keyPath,
            "-out", certPath, "-days", "1", "-subj", "/CN=127.0.0.1" });
    // A missing tool skips the test; a tool that starts but fails makes the test fail.
    if (!openssl.waitForStarted(WaitMs))
        QSKIP("openssl is not installed");
    QVERIFY(openssl.waitForFinished(WaitMs));
    QCOMPARE(openssl.exitCode(), 0);

    QFile keyFile(keyPath);
    QFile certFile(certPath);
    QVERIFY(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The type given here must match the "ec" key requested above, or the key would not load.
    configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    configuration.setLocalCertificate(QSslCertificate(certFile.readAll()));
    QSslServer server;
    server.setSslConfiguration(configuration);
    QVERIFY(server.listen(QHostAddress::LocalHost));

    SimpleWebSocketClient client;
    Recorder recorder;
    recorder.attach(client);
    client.openWebSocket(QUrl(QStringLiteral("wss://127.0.0.1:%1/ws/main").arg(server.serverPort())));
    // One error and no "connected": the WebSocket handshake must not go ahead over a link whose
    // certificate was refused.
    QTRY_COMPARE_WITH_TIMEOUT(
        recorder.events, QStringList { QStringLiteral("error:安全连接失败，请检查系统时间和网络后重试") }, WaitMs);
    QVERIFY(!client.isOpen());
}

// Creates a QCoreApplication, which gives sockets and timers their event loop without needing a
// display. The include after it brings in the moc output, needed here because the class with
// Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_SimpleWebSocketClient)
#include "tst_SimpleWebSocketClient.moc"
