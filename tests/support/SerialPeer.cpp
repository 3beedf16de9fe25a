#include "SerialPeer.h"

#include "payment/SerialScannerService.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyPair::~PtyPair()
{
    unplug();
}

namespace {

bool startSocatPair(QProcess& socat, const QString& stationLink, QStringList* paths)
{
    socat.setProcessChannelMode(QProcess::SeparateChannels);
    socat.start(QStringLiteral("socat"),
        { QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0,link=") + stationLink,
            QStringLiteral("pty,raw,echo=0") });
    if (!socat.waitForStarted(5000))
        return false;
    // socat reports on stderr: the waits below must wake on that channel, not on the silent stdout.
    socat.setReadChannel(QProcess::StandardError);
    QByteArray log;
    const QDeadlineTimer deadline(5000);
    while (!log.contains("starting data transfer loop") && !deadline.hasExpired()) {
        if (!socat.waitForReadyRead(100) && socat.state() != QProcess::Running)
            return false;
        log += socat.readAllStandardError();
    }
    static const QRegularExpression ptyLine(QStringLiteral("PTY is (\\S+)"));
    auto it = ptyLine.globalMatch(QString::fromLocal8Bit(log));
    while (it.hasNext())
        paths->append(it.next().captured(1));
    return paths->size() == 2;
}

} // namespace

bool PtyPair::start()
{
    // The station gets a link of its own instead of the pty number: numbers are handed out again
    // as soon as a pair ends, and a scanner service of another test program that still reconnects
    // to its old number would then hold (and lock) this pair's device.
    if (!m_dir.isValid())
        return false;
    auto socat = std::make_unique<QProcess>();
    QStringList paths;
    const QString link = m_dir.filePath(QStringLiteral("station"));
    if (!startSocatPair(*socat, link, &paths) || !QFileInfo::exists(link))
        return false;
    m_socat = std::move(socat);
    stationPath = link;
    boxPath = paths.at(1);
    return true;
}

void PtyPair::unplug()
{
    if (m_socat && m_socat->state() != QProcess::NotRunning) {
        m_socat->kill();
        m_socat->waitForFinished(5000);
    }
}

FakeScannerBox::FakeScannerBox(const QString& path, bool answerTriggers)
    : m_answer(answerTriggers)
{
    m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        return;
    termios tio {};
    if (::tcgetattr(m_fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    m_thread = std::thread([this] { run(); });
}

FakeScannerBox::~FakeScannerBox()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

void FakeScannerBox::send(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (m_fd >= 0 && done < bytes.size() && !m_stop) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // Only a full queue is worth waiting out. Once the pair has ended (an unplugged box) every
        // write fails at once with EIO, and waiting on it kept the box's thread, and the test that
        // joins it, forever.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        QThread::msleep(1);
    }
}

QByteArray FakeScannerBox::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

QList<QByteArray> FakeScannerBox::frames() const
{
    const QByteArray all = received();
    QList<QByteArray> result;
    for (qsizetype at = 0; at < all.size(); at += 9)
        result << all.mid(at, 9);
    return result;
}

void FakeScannerBox::clearReceived()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
    m_scannedUpTo = 0;
}

void FakeScannerBox::run()
{
    const QByteArray trigger = SerialScannerService::triggerFrame();
    const QByteArray ack = SerialScannerService::acknowledgement();
    char buffer[512];
    while (!m_stop) {
        pollfd pfd { m_fd, POLLIN, 0 };
        if (::poll(&pfd, 1, 10) <= 0)
            continue;
        if (!(pfd.revents & POLLIN)) {
            QThread::msleep(10); // hung up: the pair is gone
            continue;
        }
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        int answers = 0;
        {
            std::lock_guard lock(m_mutex);
            m_received.append(buffer, n);
            for (qsizetype at = m_received.indexOf(trigger, m_scannedUpTo); at >= 0;
                 at = m_received.indexOf(trigger, m_scannedUpTo)) {
                m_scannedUpTo = at + trigger.size();
                ++answers;
            }
        }
        for (int i = 0; i < answers && m_answer; ++i)
            send(ack);
    }
}
