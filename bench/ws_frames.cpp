// Text frames per second read by SimpleWebSocketClient against QWebSocket, both fed the
// same frames by a raw local server after their handshakes: payment notices of 300-600
// bytes, some of 64 KiB, some messages in three fragments. Timed from the end of each handshake.
#include "BenchTable.h"

#include "push/SimpleWebSocketClient.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <ctime>
#include <functional>

namespace {

QByteArray frame(quint8 firstByte, const QByteArray& payload)
{
    QByteArray bytes;
    bytes.append(char(firstByte));
    const quint64 n = quint64(payload.size());
    if (n <= 125) {
        bytes.append(char(n));
    } else if (n <= 0xFFFF) {
        bytes.append(char(126)).append(char(n >> 8)).append(char(n & 0xFF));
    } else {
        bytes.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes.append(char((n >> shift) & 0xFF));
    }
    return bytes + payload;
}

QByteArray notice(QRandomGenerator& rng)
{
    QByteArray json = R"({"_type":"orderNotify","data":{"orderNo":"NV)" + QByteArray::number(rng.bounded(100000000))
        + R"(","amountCents":)" + QByteArray::number(rng.bounded(1000000))
        + R"(,"payType":"wechat","storeName":"诺瓦利小店","cashier":"收银员一号","remark":")";
    const int target = 300 + int(rng.bounded(301));
    json += QByteArray(qMax(0, target - int(json.size()) - 4), 'r');
    json += R"("}})";
    return json;
}

struct Stream {
    QByteArray bytes;
    int frames = 0; // text and continuation frames
    int messages = 0;
};

Stream makeStream(int messages)
{
    QRandomGenerator rng(42);
    Stream stream;
    for (int i = 0; i < messages; ++i) {
        if (i % 500 == 499) { // a 64 KiB message
            stream.bytes += frame(0x81, QByteArray(64 * 1024, 'k'));
            ++stream.frames;
        } else if (i % 50 == 49) { // three fragments
            const QByteArray body = notice(rng);
            // Cut between characters: QWebSocket drops a connection whose fragment ends inside one.
            const auto cutAt = [&body](qsizetype at) {
                while (at < body.size() && (quint8(body.at(at)) & 0xC0) == 0x80)
                    ++at;
                return at;
            };
            const qsizetype first = cutAt(body.size() / 3);
            const qsizetype second = cutAt(2 * body.size() / 3);
            stream.bytes += frame(0x01, body.left(first));
            stream.bytes += frame(0x00, body.mid(first, second - first));
            stream.bytes += frame(0x80, body.mid(second));
            stream.frames += 3;
        } else {
            stream.bytes += frame(0x81, notice(rng));
            ++stream.frames;
        }
        ++stream.messages;
    }
    return stream;
}

// Answers one opening handshake and writes the frames, in its own thread.
class StreamServer : public QObject {
public:
    explicit StreamServer(const QByteArray& frames)
        : m_frames(frames)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            auto* request = new QByteArray;
            connect(socket, &QObject::destroyed, [request] { delete request; });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                *request += socket->readAll();
                const qsizetype end = request->indexOf("\r\n\r\n");
                if (end < 0 || request->isEmpty())
                    return;
                QByteArray key;
                for (const QByteArray& line : request->left(end).split('\n')) {
                    if (line.toLower().startsWith("sec-websocket-key:"))
                        key = line.mid(18).trimmed();
                }
                request->clear();
                socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Accept: "
                    + QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                          .toBase64()
                    + "\r\n\r\n");
                socket->write(m_frames);
            });
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QByteArray m_frames;
};

// Serves the stream from its own thread, so writing it costs the measured client nothing.
class ServerThread : public QThread {
public:
    explicit ServerThread(const QByteArray& frames)
        : m_frames(frames)
    {
    }
    quint16 waitForPort()
    {
        m_ready.acquire();
        return m_port;
    }

protected:
    void run() override
    {
        StreamServer server(m_frames);
        m_port = server.port();
        m_ready.release();
        exec();
    }

private:
    QByteArray m_frames;
    QSemaphore m_ready;
    quint16 m_port = 0;
};

// The client calls started() once its handshake is done and finished() after the last message.
struct Clock {
    std::function<void()> started;
    std::function<void()> finished;
};
using Client = std::function<void(const QUrl&, int, const Clock&)>;

// CPU time of the calling thread: the client's own work, without the server thread's writing or
// another program's turn on the same cores.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Run {
    double framesPerSecond = 0;
    double cpuMicrosecondsPerFrame = 0;
};

// Runs one client against a fresh server thread, timed from the end of the handshake:
// connecting and upgrading are not what is compared.
Run run(const Stream& stream, const Client& client)
{
    ServerThread thread(stream.bytes);
    thread.start();
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws").arg(thread.waitForPort()));

    double start = 0;
    double seconds = 0;
    double cpuStart = 0;
    double cpuSeconds = 0;
    client(url, stream.messages,
        Clock { [&] {
                   start = bench::nowSeconds();
                   cpuStart = threadCpuSeconds();
               },
            [&] {
                seconds = bench::nowSeconds() - start;
                cpuSeconds = threadCpuSeconds() - cpuStart;
            } });
    thread.quit();
    thread.wait();
    if (seconds <= 0)
        return {};
    return { stream.frames / seconds, cpuSeconds * 1e6 / stream.frames };
}

// Waits for the last message, but never for ever: a stalled client gets reported.
void runBounded(QEventLoop& loop, const int& received, int messages)
{
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, [&] {
        qWarning("stalled after %d of %d messages", received, messages);
        loop.quit();
    });
    bound.start(60000);
    loop.exec();
}

void ours(const QUrl& url, int messages, const Clock& clock)
{
    SimpleWebSocketClient client;
    int received = 0;
    QEventLoop loop;
    QObject::connect(&client, &SimpleWebSocketClient::connected, &loop, clock.started);
    QObject::connect(&client, &SimpleWebSocketClient::textMessageReceived, &loop, [&](const QString&) {
        if (++received == messages) {
            clock.finished();
            loop.quit();
        }
    });
    QObject::connect(&client, &SimpleWebSocketClient::errorOccurred, &loop, [&](const QString& error) {
        qWarning("ours: %s", qPrintable(error));
        loop.quit();
    });
    client.openWebSocket(url);
    runBounded(loop, received, messages);
}

void peer(const QUrl& url, int messages, const Clock& clock)
{
    QWebSocket client;
    int received = 0;
    QEventLoop loop;
    QObject::connect(&client, &QWebSocket::connected, &loop, clock.started);
    QObject::connect(&client, &QWebSocket::textMessageReceived, &loop, [&](const QString&) {
        if (++received == messages) {
            clock.finished();
            loop.quit();
        }
    });
    // Qt 6.4 names this signal error().
    QObject::connect(&client, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), &loop, [&] {
        qWarning("QWebSocket: %s", qPrintable(client.errorString()));
        loop.quit();
    });
    QObject::connect(&client, &QWebSocket::disconnected, &loop, [&] {
        qWarning("QWebSocket: closed, %s", qPrintable(client.closeReason()));
        loop.quit();
    });
    client.open(url);
    runBounded(loop, received, messages);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    const Stream stream = makeStream(options.quick ? 20000 : 100000);

    bench::Figure project { QStringLiteral("SimpleWebSocketClient"), QStringLiteral("frames/s"), {}, true };
    bench::Figure reference { QStringLiteral("QWebSocket"), QStringLiteral("frames/s"), {}, true };
    // One uncounted run each warms caches and the allocator alike; then the two take turns, so a
    // busy spell on a shared machine falls on both rather than on whichever ran during it.
    run(stream, ours);
    run(stream, peer);
    bench::Figure projectCpu { QStringLiteral("SimpleWebSocketClient"), QStringLiteral("us/frame"), {}, false };
    bench::Figure referenceCpu { QStringLiteral("QWebSocket"), QStringLiteral("us/frame"), {}, false };
    for (int i = 0; i < options.repetitions; ++i) {
        const Run ourRun = run(stream, ours);
        const Run peerRun = run(stream, peer);
        project.samples.append(ourRun.framesPerSecond);
        reference.samples.append(peerRun.framesPerSecond);
        projectCpu.samples.append(ourRun.cpuMicrosecondsPerFrame);
        referenceCpu.samples.append(peerRun.cpuMicrosecondsPerFrame);
    }
    bench::printTable(QStringLiteral("WebSocket text frames read from one local stream"), project, reference,
        QStringLiteral(">= 1.5x QWebSocket"));
    // The rate above also holds the server thread's writing, which both share; on a busy machine it
    // narrows the ratio. The client thread's own CPU time per frame shows the readers alone.
    bench::printNote(QStringLiteral("client thread CPU per frame (median): %1 us against QWebSocket's %2 us: %3x less")
                         .arg(projectCpu.median(), 0, 'f', 3)
                         .arg(referenceCpu.median(), 0, 'f', 3)
                         .arg(referenceCpu.median() / projectCpu.median(), 0, 'f', 2));
    bench::printNote(QStringLiteral("%1 frames, %2 messages, %3 MiB per run")
                         .arg(stream.frames)
                         .arg(stream.messages)
                         .arg(double(stream.bytes.size()) / (1024 * 1024), 0, 'f', 1));
    return 0;
}
