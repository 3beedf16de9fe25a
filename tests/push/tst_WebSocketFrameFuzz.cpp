/*
 * Compares two ways of taking in the same bytes, with WebSocketFrameReader::parse over the whole
 * buffer as the reference in both. One test feeds a reader slice by slice and compares the lists
 * of frames. The other lets FuzzPeer write the input straight after its handshake and compares the
 * signals of one reused SimpleWebSocketClient with what expectedOf works out. InputMaker supplies
 * both tests from a single generator, so the sequence of calls on it decides the inputs. The index
 * in a failure message therefore means something only with the same seed and the same order of
 * draws.
 */
#include "push/SimpleWebSocketClient.h"
#include "push/WebSocketFrameReader.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

// Random, truncated, oversized and mutated frames: first into the bare frame reader in
// random slices, then from a raw TCP peer into a connected client. Every input is
// checked against a straightforward reading of the same bytes. The seed comes from
// CASHIER_FUZZ_SEED (else a fixed one) and is printed, so a failure can be replayed.

namespace {

// Upper bound for one input through the client. An input normally ends earlier, when its closing
// signal quits the loop, so the full wait is spent only if that signal never comes.
constexpr int FuzzWaitMs = 5000;

quint32 fuzzSeed()
{
    bool ok = false;
    // toUInt reads decimal, so an unset variable, a negative number or a value like 0x10 leaves ok
    // false and the fixed seed is used. 0 is a valid seed, which is why ok is tested and not the
    // number.
    const quint32 seed = qEnvironmentVariable("CASHIER_FUZZ_SEED").toUInt(&ok);
    return ok ? seed : 20261213u;
}

// The variable overrides the count of both random tests at once; zero, a negative number or text
// that is no number leaves each test with its own fallback.
int inputCount(int fallback)
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("CASHIER_FUZZ_INPUTS", &ok);
    return ok && count > 0 ? count : fallback;
}

// Builds a frame header up to the end of the length field. With masked set only the mask bit is
// there, and the caller must append the four mask bytes itself. A length too big for the asked
// form moves on to the next longer one: 300 with form 0 gives 126, 0x01, 0x2C, and 70000 with form
// 1 gives 127 and eight bytes.
QByteArray header(quint8 firstByte, quint64 length, bool masked, int lengthForm)
{
    QByteArray bytes;
    bytes.append(char(firstByte));
    const char maskBit = masked ? char(0x80) : char(0);
    // lengthForm 0: the shortest form; 1: 16 bits; 2: 64 bits (longer forms are allowed).
    if (lengthForm == 0 && length <= 125) {
        bytes.append(char(maskBit | char(length)));
    } else if (lengthForm <= 1 && length <= 0xFFFF) {
        bytes.append(char(maskBit | 126)).append(char(length >> 8)).append(char(length & 0xFF));
    } else {
        bytes.append(char(maskBit | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes.append(char((length >> shift) & 0xFF));
    }
    return bytes;
}

// Makes inputs from one seeded generator. Adding, removing or reordering a draw changes every
// later input, so a recorded seed then replays something else.
class InputMaker {
public:
    explicit InputMaker(quint32 seed)
        : m_rng(seed)
    {
    }

    // Gives 0 to n - 1 and needs a positive n, so a caller that indexes into a stream must know
    // that it is not empty.
    int below(int n) { return int(m_rng.bounded(quint32(n))); }
    bool chance(int percent) { return below(100) < percent; }

    QByteArray payload()
    {
        // Lengths gather around the places where the header changes form: 70% are 0 to 125, 24%
        // are 126 to 2125 and 6% are 65536 to 65538. The payment notice below ignores the length,
        // but it is drawn all the same.
        int length = below(10) < 7 ? below(126) : below(10) < 8 ? 126 + below(2000) : 65536 + below(3);
        QByteArray bytes;
        switch (below(4)) {
        case 0: { // a payment notice
            bytes = R"({"_type":"orderNotify","orderNo":"N)" + QByteArray::number(below(1000000))
                + R"(","amount":"12.50","store":"小店"})";
            break;
        }
        case 1: // Chinese text, possibly cut inside a character
            // The four characters take 12 bytes in UTF-8, so 1 + length / 12 copies are always
            // enough to cut from. Length 13 takes two copies and ends after the first byte of the
            // fifth character.
            bytes = QStringLiteral("收款成功").repeated(1 + length / 12).toUtf8().left(length);
            break;
        case 2: // random bytes
            bytes.resize(length);
            for (char& c : bytes)
                c = char(below(256));
            break;
        default:
            bytes = QByteArray(length, char('a' + below(26)));
            break;
        }
        return bytes;
    }

    // Wraps a body in a frame that is masked in 20% of cases and uses a longer length form than
    // needed in up to 15%.
    QByteArray frame(quint8 firstByte, const QByteArray& body)
    {
        const bool masked = chance(20);
        const int form = chance(85) ? 0 : 1 + below(2);
        QByteArray bytes = header(firstByte, quint64(body.size()), masked, form);
        if (!masked)
            return bytes + body;
        char mask[4];
        for (char& c : mask)
            c = char(below(256));
        bytes.append(mask, 4);
        // Masking XORs the body with the four key bytes in turn, so byte 4 uses mask[0] again, and
        // the same operation undoes it.
        for (qsizetype i = 0; i < body.size(); ++i)
            bytes.append(char(body.at(i) ^ mask[i % 4]));
        return bytes;
    }

    // Joins one to eight frames. The last three ranges of pick also bring in frames a client must
    // refuse, and frames that follow a close or a refused one stay in the stream, so both sides
    // must agree on where reading stops.
    QByteArray wellFormed()
    {
        QByteArray stream;
        const int frames = 1 + below(8);
        for (int i = 0; i < frames; ++i) {
            const int pick = below(100);
            if (pick < 45) {
                stream += frame(0x81, payload());
            } else if (pick < 60) { // a fragmented message with a control frame inside
                // 0x01 starts a text without its final bit, 0x89 is a ping and 0x80 is the final
                // continuation. Both halves are cut at 100 bytes, which is 33 three-byte
                // characters and one stray byte, so the joined text is often invalid UTF-8.
                stream += frame(0x01, payload().left(100));
                stream += frame(0x89, payload().left(125));
                stream += frame(0x80, payload().left(100));
            } else if (pick < 75) {
                stream += frame(0x89, payload().left(125));
            } else if (pick < 82) {
                stream += frame(0x8A, payload().left(125));
            } else if (pick < 85) {
                // The body is the status code 1000, normal closure, in big-endian order.
                stream += frame(0x88, QByteArray("\x03\xe8", 2));
            } else if (pick < 90) {
                stream += frame(quint8(0x80 | below(16)), payload().left(200)); // any opcode
            } else if (pick < 95) {
                stream += frame(quint8(below(256)), payload().left(200)); // any first byte
            } else { // a length field past the limit, or with the top bit set
                // Form 2 gives ten bytes, two of header and eight of length. The loop below
                // overwrites bytes 2 to 9, and no payload follows.
                QByteArray h = header(0x81, 0, false, 2);
                const quint64 length = chance(50) ? quint64(WebSocketFrameReader::MaxPayloadBytes) + 1 + below(1000)
                                                  : m_rng.generate64();
                for (int k = 0; k < 8; ++k)
                    h[2 + k] = char((length >> (56 - 8 * k)) & 0xFF);
                stream += h;
            }
        }
        return stream;
    }

    // Half of the inputs stay as built. The others are replaced by noise, get a few bits flipped,
    // are cut short or have noise inserted. The result can be empty, since both resize and
    // truncate may draw 0.
    QByteArray input()
    {
        QByteArray stream = wellFormed();
        const int mutation = below(10);
        if (mutation == 0 || stream.isEmpty()) {
            stream.resize(below(64));
            for (char& c : stream)
                c = char(below(256));
        } else if (mutation <= 2) {
            for (int flips = 1 + below(4); flips > 0; --flips)
                stream[below(int(stream.size()))] ^= char(1 << below(8));
        } else if (mutation == 3) {
            stream.truncate(below(int(stream.size())));
        } else if (mutation == 4) {
            QByteArray noise(1 + below(8), Qt::Uninitialized);
            for (char& c : noise)
                c = char(below(256));
            // The + 1 allows the position after the last byte, so noise can also trail the stream.
            stream.insert(below(int(stream.size()) + 1), noise);
        }
        return stream;
    }

    // Returns rising end offsets, the last of them equal to size; an empty input gives no cuts.
    // Half of the steps are one to three bytes, so that headers are split too. Size 10 with steps
    // 3 and 2000 gives 3 and 10.
    QList<qsizetype> slices(qsizetype size)
    {
        QList<qsizetype> cuts;
        qsizetype at = 0;
        while (at < size) {
            const qsizetype step = chance(50) ? 1 + below(3) : 1 + below(4096);
            at = qMin(size, at + step);
            cuts.append(at);
        }
        return cuts;
    }

private:
    QRandomGenerator m_rng;
};

// What a client must make of a byte stream, read frame by frame from the whole buffer.
struct Expected {
    QStringList events; // "text:…", then "error:…" or "disconnected"; nothing when the stream just ends
};

// Works out the client's events without a socket. It stops at the first refused frame, close or
// incomplete frame and keeps the texts found before it. A 0x01 frame "ab", a ping and a 0x80 frame
// "c" give the one event "text:abc".
Expected expectedOf(const QByteArray& stream)
{
    Expected expected;
    qsizetype at = 0;
    QByteArray message;
    bool inProgress = false;
    while (true) {
        const WebSocketFrame frame = WebSocketFrameReader::parse(QByteArrayView(stream).sliced(at));
        if (frame.kind == FrameKind::Incomplete)
            return expected;
        if (frame.kind == FrameKind::Invalid) {
            expected.events << QStringLiteral("error:WebSocket 帧解析失败");
            return expected;
        }
        at += frame.consumed;
        switch (frame.kind) {
        case FrameKind::Data: {
            // Refuses a continuation with no message begun as well as a new message inside an
            // unfinished one. The size is checked on the joined message, since fragments that fit
            // one by one can pass the limit together.
            if (inProgress != frame.continuation
                || message.size() + frame.payload.size() > WebSocketFrameReader::MaxPayloadBytes) {
                expected.events << QStringLiteral("error:WebSocket 消息分片无效或过大");
                return expected;
            }
            message += frame.payload;
            inProgress = !frame.fin;
            if (inProgress)
                break;
            // Decoding waits for the whole message, because a character may be split between
            // fragments. Stateless makes a cut-off last character an error instead of keeping it
            // for a next call, and ConvertInitialBom keeps a leading byte order mark in the text.
            QStringDecoder decoder(
                QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            // decode() converts only when its result is turned into a QString, so the type must be
            // spelled out here and hasError() asked afterwards.
            const QString text = decoder.decode(message);
            if (decoder.hasError()) {
                expected.events << QStringLiteral("error:WebSocket 消息编码无效");
                return expected;
            }
            expected.events << QStringLiteral("text:") + text;
            message.clear();
            break;
        }
        // Neither kind touches message or inProgress, so a fragmented message goes on across them.
        case FrameKind::Ping:
        case FrameKind::Pong:
            break;
        case FrameKind::Close:
            expected.events << QStringLiteral("disconnected");
            return expected;
        default:
            expected.events << QStringLiteral("error:WebSocket 收到不支持的帧");
            return expected;
        }
    }
}

// The comparison covers consumed as well, so two readers must agree on frame lengths and not just
// on payloads.
struct ReadFrame {
    FrameKind kind;
    QByteArray payload;
    qint64 consumed;
    bool fin;
    bool continuation;
    bool operator==(const ReadFrame&) const = default;
};

// Frames in order up to the first that is not complete and valid.
QList<ReadFrame> framesOfWhole(const QByteArray& stream)
{
    QList<ReadFrame> frames;
    qsizetype at = 0;
    while (true) {
        const WebSocketFrame f = WebSocketFrameReader::parse(QByteArrayView(stream).sliced(at));
        // The frame that ends the walk is recorded too. The list is therefore never empty and its
        // last entry tells whether the bytes ran out or were refused.
        frames.append({ f.kind, f.payload, f.consumed, f.fin, f.continuation });
        // With nothing consumed the next round would parse the same bytes again without end.
        if (f.consumed == 0)
            return frames;
        at += f.consumed;
    }
}

// Reads the stream through one stateful reader and takes out every complete frame before the next
// slice goes in. After an invalid frame the remaining slices are not fed.
QList<ReadFrame> framesOfSlices(const QByteArray& stream, const QList<qsizetype>& cuts)
{
    QList<ReadFrame> frames;
    WebSocketFrameReader reader;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        reader.append(QByteArrayView(stream).sliced(from, cut - from));
        from = cut;
        while (true) {
            const qsizetype before = reader.bufferedBytes();
            const WebSocketFrame f = reader.next();
            if (f.kind == FrameKind::Incomplete)
                break;
            // qFatal is used because QFAIL returns without a value and cannot stand in a function
            // that returns a list.
            if (f.consumed > before || f.payload.size() > f.consumed)
                qFatal("reader handed out more than it held");
            // The payload is copied into bytes of its own, so the entry holds whatever the reader
            // does with its buffer later.
            frames.append(
                { f.kind, QByteArray(f.payload.constData(), f.payload.size()), f.consumed, f.fin, f.continuation });
            if (f.kind == FrameKind::Invalid)
                return frames;
        }
    }
    // Stands for the incomplete frame that ends framesOfWhole. Its fields must equal those parse()
    // gives for Incomplete, or every such comparison fails.
    frames.append({ FrameKind::Incomplete, {}, 0, true, false });
    return frames;
}

// A raw server that accepts the opening handshake and then writes one scripted input and hangs up.
class FuzzPeer : public QObject {
public:
    FuzzPeer()
    {
        // No port is given, so the system picks a free one and url() reads it back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            // A pending connection belongs to the server, so without this thousands of finished
            // sockets would stay until the peer is destroyed.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // The request may arrive in several reads and is gathered until the blank line.
                // The buffer is shared by all connections, which works because inputs run one at a
                // time and it is cleared before each answer.
                m_request += socket->readAll();
                const qsizetype end = m_request.indexOf("\r\n\r\n");
                if (end < 0 || m_request.isEmpty())
                    return;
                QByteArray key;
                for (const QByteArray& line : m_request.left(end).split('\n')) {
                    // The header name with its colon is 18 characters long, and trimmed() drops
                    // the space and the carriage return left by splitting at '\n'.
                    if (line.startsWith("Sec-WebSocket-Key:"))
                        key = line.mid(18).trimmed();
                }
                m_request.clear();
                const QByteArray accept
                    = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                          .toBase64();
                // Handshake and input go out in one write, so frame bytes may reach the client
                // together with the response. disconnectFromHost() closes only after the pending
                // bytes are written.
                socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Accept: "
                    + accept + "\r\n\r\n" + input);
                socket->disconnectFromHost();
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_server.serverPort())); }

    QByteArray input;

private:
    QTcpServer m_server;
    QByteArray m_request;
};

QString shown(const QByteArray& input)
{
    return QString::fromLatin1(input.left(256).toHex());
}

} // namespace

class tst_WebSocketFrameFuzz : public QObject {
    Q_OBJECT
private slots:
    // Runs before the other slots, so the seed is in the log even if an input later ends the
    // process through qFatal.
    void initTestCase() { qInfo("fuzz seed %u (replay with CASHIER_FUZZ_SEED=%u)", fuzzSeed(), fuzzSeed()); }

    // Edges of the length and mask fields that random inputs seldom hit.
    void reproducers_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("empty") << QByteArray();
        // Read as a signed 64-bit number this length is -1, which a plain "greater than the limit"
        // test would let through.
        QTest::newRow("64-bit length with every bit set") << QByteArray("\x81\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10);
        QTest::newRow("length at the limit, masked, no payload")
            << QByteArray("\x81\xFF\x00\x00\x00\x00\x01\x00\x00\x00\x01\x02\x03\x04", 14);
    }

    void reproducers()
    {
        QFETCH(QByteArray, input);
        // One cut at the full size feeds everything at once; for the empty row that is a single
        // empty slice.
        QCOMPARE(framesOfSlices(input, { input.size() }), framesOfWhole(input));
    }

    void sliceReadsMatchWholeReads()
    {
        InputMaker maker(fuzzSeed());
        const int count = inputCount(5000);
        for (int i = 0; i < count; ++i) {
            const QByteArray input = maker.input();
            const QList<qsizetype> cuts = maker.slices(input.size());
            const QList<ReadFrame> whole = framesOfWhole(input);
            // An empty input has no cuts, and the single cut 0 still sends an empty slice through
            // the reader.
            const QList<ReadFrame> sliced = framesOfSlices(input, cuts.isEmpty() ? QList<qsizetype> { 0 } : cuts);
            if (whole != sliced)
                QFAIL(qPrintable(QStringLiteral("input %1 differs: %2").arg(i).arg(shown(input))));
        }
    }

    // One client serves all inputs, so state left over from an earlier connection shows up as a
    // mismatch in a later one.
    void clientAgreesWithTheReader()
    {
        FuzzPeer peer;
        SimpleWebSocketClient client;
        QStringList events;
        // Ends the wait for one input at its last signal rather than on a polling interval.
        QEventLoop loop;
        const auto record = [&](const QString& event) {
            events << event;
            if (event.startsWith(u"error:") || event == u"disconnected")
                loop.quit();
        };
        connect(&client, &SimpleWebSocketClient::connected, this, [&] { record(QStringLiteral("connected")); });
        connect(&client, &SimpleWebSocketClient::disconnected, this, [&] { record(QStringLiteral("disconnected")); });
        connect(&client, &SimpleWebSocketClient::textMessageReceived, this,
            [&](const QString& m) { record(QStringLiteral("text:") + m); });
        connect(&client, &SimpleWebSocketClient::errorOccurred, this,
            [&](const QString& m) { record(QStringLiteral("error:") + m); });
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);

        // Gives this test a sequence different from the slice test's while one seed still replays
        // both.
        InputMaker maker(fuzzSeed() ^ 0x5a5a5a5au);
        const int count = inputCount(3000);
        for (int i = 0; i < count; ++i) {
            peer.input = maker.input();
            // "connected" is expected even for an empty input, so last() below always has an entry
            // to read.
            QStringList expected = QStringList { QStringLiteral("connected") } + expectedOf(peer.input).events;
            // A stream that just stops ends with the peer hanging up.
            const QString last = expected.last();
            if (!last.startsWith(u"error:") && last != u"disconnected")
                expected << QStringLiteral("error:服务器连接异常，请稍后重试");

            events.clear();
            // quit() does nothing before exec() runs, so a closing signal sent from inside this
            // call would leave only the timer to end the wait.
            client.openWebSocket(peer.url());
            bound.start(FuzzWaitMs);
            loop.exec();
            bound.stop();
            if (client.isOpen() || events != expected) {
                QFAIL(qPrintable(
                    QStringLiteral("input %1 of seed %2: got %3 expected %4 input %5")
                        .arg(i)
                        .arg(fuzzSeed())
                        .arg(events.join(u'|').left(300), expected.join(u'|').left(300), shown(peer.input))));
            }
        }
        qInfo("%d inputs through the client", count);
    }
};

// A core application without a GUI is enough for sockets and event loops, so no display is needed.
QTEST_GUILESS_MAIN(tst_WebSocketFrameFuzz)
#include "tst_WebSocketFrameFuzz.moc"
