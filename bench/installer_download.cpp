// An installer fetched from a local HTTP server into its verified file through the station's
// download path (partial file, stall watch, "MZ" and SHA-256 checks, rename), against curl
// piped through tee into the file and into `openssl dgst -sha256`, which hashes while it
// downloads, from the same server in the same run.
// Beside the rate, the longest the event loop went without running a 5 ms timer while a
// download ran: the UI must stay responsive.
#include "BenchTable.h"

#include "core/InstallerDownload.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// Fractional, so that dividing a byte count by it does not round down.
constexpr double MiB = 1024.0 * 1024.0;

// An installer-like file: "MZ" and then a pattern that does not compress to nothing.
QString writeInstaller(const QString& folder, qint64 size, QString* digest)
{
    const QString path = QDir(folder).filePath(QStringLiteral("NorvalyCashierPro-Setup.exe"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the installer");
    // The digest is gathered from the same chunks that go to the file, so the file need not be
    // read back.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(1 << 20, Qt::Uninitialized);
    // The xorshift steps below turn a zero state into zero again, so the seed must not be zero.
    // Being fixed, it gives the same file in each run.
    quint32 state = 2463534242u;
    for (char& c : block) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = char(state);
    }
    qint64 left = size;
    bool first = true;
    while (left > 0) {
        // The 1 MiB block is repeated until the size is reached, and the last chunk is cut to what
        // is left. A 4 MiB file takes four chunks.
        QByteArray chunk = block.left(int(std::min<qint64>(left, block.size())));
        if (first) {
            // A full-length chunk shares its data with block until this write detaches it, so the
            // mark lands in the first chunk and not in the later ones. The size must be at least 2
            // bytes.
            chunk[0] = 'M';
            chunk[1] = 'Z';
            first = false;
        }
        file.write(chunk);
        // Hashed after the two bytes are set, so the digest matches what was written.
        hash.addData(chunk);
        left -= chunk.size();
    }
    *digest = QString::fromLatin1(hash.result().toHex());
    return path;
}

// Port 0 lets the system choose a port. The probe closes on return, which frees the port for the
// python server to bind.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free port");
    return probe.serverPort();
}

// python3's http.server on 127.0.0.1, serving the folder; both sides fetch from it.
class LocalServer {
public:
    // Returns once the server accepts connections, so a caller may fetch straight away. A server
    // that fails to start, exits early or does not listen within 30 seconds ends the program.
    explicit LocalServer(const QString& folder)
    {
        m_port = freePort();
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments({ QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(m_port),
            QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), folder });
        // The python server writes a line for each request to its error output; sending both
        // outputs to the null device keeps them from piling up in QProcess.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted())
            qFatal("python3 http.server did not start");
        // A loaded machine can take seconds to start python; wait for the port, not a count.
        QElapsedTimer waited;
        waited.start();
        // Testing the process state ends the wait early if python has exited, for instance because
        // it could not bind the port.
        while (waited.elapsed() < 30000 && m_process.state() == QProcess::Running) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(100))
                return;
            // A refused connection fails at once, so the pause keeps the loop from spinning.
            QThread::msleep(20);
        }
        qFatal("python3 http.server did not listen");
    }
    // Asks the server to end, and kills it if it is still running after 3 seconds. The last wait
    // collects the killed process before the QProcess member is destroyed.
    ~LocalServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    QString url(const QString& name) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// The result of one station download. The stall is the time beyond the 5 ms a tick is due to take,
// not the whole gap between ticks.
struct Run {
    double seconds = 0;
    double longestStallMs = 0;
};

// Runs one download inside a local event loop, which the finished or failed signal ends. The timer
// ticks in that same loop, so whatever blocks the download's thread shows as a late tick.
Run downloadThroughStation(
    QNetworkAccessManager& network, const QString& url, const QString& digest, const QString& folder)
{
    InstallerDownload download(&network);
    InstallerDownloadRequest request;
    request.url = url;
    request.folder = folder;
    request.fileName = QStringLiteral("NorvalyCashierPro-Setup.exe");
    request.sha256 = digest;
    request.userAgent = "NorvalyCashier/1.5.4 (desktop; updater)";

    // A 5 ms timer: any gap much longer than that is time the event loop was held up.
    Run run;
    QElapsedTimer sinceTick;
    QTimer ticker;
    // With a coarser timer type, the timer's own slack could be counted as a stall.
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // A tick 30 ms after the previous one counts as a 25 ms stall. An early tick gives a
        // negative value, which max discards.
        run.longestStallMs = std::max(run.longestStallMs, sinceTick.nsecsElapsed() / 1e6 - 5);
        sinceTick.restart();
    });

    QEventLoop loop;
    bool ok = false;
    QObject::connect(&download, &InstallerDownload::finished, &loop, [&] {
        ok = true;
        loop.quit();
    });
    QObject::connect(
        &download, &InstallerDownload::failed, &loop, [&](InstallerDownload::Failure failure, const QString& detail) {
            qWarning("download failed: %d %s", int(failure), qPrintable(detail));
            loop.quit();
        });
    const double start = bench::nowSeconds();
    // Started before the download, so that time spent inside start() itself falls into the first
    // gap.
    sinceTick.start();
    ticker.start();
    download.start(request);
    loop.exec();
    // Covers the stretch from the last tick to the end of the loop; without it, a long block in
    // the final steps would be missed, because no tick follows it.
    run.longestStallMs = std::max(run.longestStallMs, sinceTick.nsecsElapsed() / 1e6 - 5);
    run.seconds = bench::nowSeconds() - start;
    ticker.stop();
    if (!ok)
        qFatal("the station's download did not finish");
    return run;
}

// curl | tee file | openssl dgst -sha256: the file is hashed while it downloads, in one pass.
double curlTeeOpenssl(const QString& url, const QString& digest, const QString& folder)
{
    const QString target = QDir(folder).filePath(QStringLiteral("peer-setup.exe"));
    // Without this, the file of an earlier round could satisfy the size check below.
    QFile::remove(target);
    const double start = bench::nowSeconds();
    QProcess curl;
    QProcess tee;
    QProcess openssl;
    // The pipes must be joined before any of the processes starts. Starting them is inside the
    // measured time.
    curl.setStandardOutputProcess(&tee);
    tee.setStandardOutputProcess(&openssl);
    // With -r the digest comes first in the output, which the startsWith check relies on.
    openssl.start(
        QStringLiteral("openssl"), { QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-r") });
    tee.start(QStringLiteral("tee"), { target });
    curl.start(QStringLiteral("curl"), { QStringLiteral("-s"), url });
    for (QProcess* process : { &curl, &tee, &openssl }) {
        if (!process->waitForFinished(600000) || process->exitStatus() != QProcess::NormalExit
            || process->exitCode() != 0)
            qFatal("the peer's pipeline failed");
    }
    const double seconds = bench::nowSeconds() - start;
    // Without its -f option curl exits with 0 even on an HTTP error page, so the digest is what
    // proves that the right file arrived. The output is lower-case hex, so digest must be lower
    // case here.
    if (!openssl.readAllStandardOutput().startsWith(digest.toLatin1()) || QFileInfo(target).size() == 0)
        qFatal("the peer's digest differs");
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    const qint64 size = options.quick ? 4 * 1024 * 1024 : 200 * 1024 * 1024;

    // Separate folders keep the served file, the station's copy and the peer's copy apart. The
    // served one is declared before the server, so it outlives the python process.
    QTemporaryDir served;
    QTemporaryDir ours;
    QTemporaryDir peer;
    if (!served.isValid() || !ours.isValid() || !peer.isValid())
        qFatal("no temporary folder");
    QString digest;
    writeInstaller(served.path(), size, &digest);
    LocalServer server(served.path());
    const QString url = server.url(QStringLiteral("NorvalyCashierPro-Setup.exe"));
    QNetworkAccessManager network;
    // Keeps a proxy set on the machine out of the local transfer.
    network.setProxy(QNetworkProxy::NoProxy);

    double longestStallMs = 0;
    const double mb = size / MiB;
    const auto [station, floor] = bench::measureInTurns(
        { QStringLiteral("InstallerDownload to verified file"), QStringLiteral("MB/s"), {}, true },
        [&] {
            // The digest goes in as upper-case hex here and as lower-case hex in the re-check
            // below, so both spellings have to be accepted.
            const Run run = downloadThroughStation(network, url, digest.toUpper(), ours.path());
            // Keeps the worst stall over the rounds, since a median would hide a single long
            // freeze.
            longestStallMs = std::max(longestStallMs, run.longestStallMs);
            return mb / run.seconds;
        },
        { QStringLiteral("curl | tee | openssl dgst -sha256"), QStringLiteral("MB/s"), {}, true },
        [&] { return mb / curlTeeOpenssl(url, digest, peer.path()); }, options.repetitions);
    bench::printTable(QStringLiteral("bench_installer_download: a %1 MB installer from a local HTTP server to the "
                                     "verified file")
                          .arg(mb, 0, 'f', 0),
        station, floor, QStringLiteral("<= 2x the peer's time, no event-loop stall over 250 ms"));

    // The check before the installer starts reads the whole file once more.
    const QString installer = QDir(ours.path()).filePath(QStringLiteral("NorvalyCashierPro-Setup.exe"));
    // Reads the file left by the station's last round, so it has to run after the downloads and
    // while that folder exists.
    const bench::Figure recheck
        = bench::measure(QStringLiteral("re-check"), QStringLiteral("ms"), false, options.repetitions, [&] {
              const double start = bench::nowSeconds();
              if (!InstallerDownload::verifyFileSha256(installer, digest))
                  qFatal("the downloaded installer does not verify");
              return (bench::nowSeconds() - start) * 1000;
          });
    // Both figures are rates, so the time against the peer is the inverse. At 400 MB/s against 500
    // the ratio is 0.8 and the time 1.25x; the goal of at most 2x is a ratio of at least 0.5.
    const double ratio = station.median() / floor.median();
    bench::printNote(
        QStringLiteral("longest event-loop stall during the station's downloads: %1 ms (goal <= 250 ms: %2)")
            .arg(longestStallMs, 0, 'f', 1)
            .arg(longestStallMs <= 250 ? QStringLiteral("met") : QStringLiteral("missed")));
    bench::printNote(QStringLiteral("time against the peer: %1x (goal <= 2x: %2)")
                         .arg(1 / ratio, 0, 'f', 2)
                         .arg(ratio >= 0.5 ? QStringLiteral("met") : QStringLiteral("missed")));
    bench::printNote(
        QStringLiteral("digest re-check before the installer starts: median %1 ms").arg(recheck.median(), 0, 'f', 1));
    return 0;
}
