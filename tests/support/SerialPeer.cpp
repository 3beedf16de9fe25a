#include "SerialPeer.h"

#include "payment/SerialScannerService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

PtyPair::~PtyPair()
{
    unplug();
}

namespace {

bool startSocatPair(QProcess& socat, QStringList* paths)
{
    socat.setProcessChannelMode(QProcess::SeparateChannels);
    socat.start(QStringLiteral("socat"),
        { QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0"),
            QStringLiteral("pty,raw,echo=0") });
    if (!socat.waitForStarted(5000))
        return false;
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

// A pty number is handed out again as soon as its pair ends, while a test program elsewhere on
// the machine may still hold the old device open with its serial lock file: the station could
// not lock such a number. Qt names the lock after the device and keeps the owner's pid in it.
bool lockedByAnotherProcess(const QString& devicePath)
{
    QString name = devicePath.startsWith(QLatin1String("/dev/")) ? devicePath.mid(5) : devicePath;
    const QString file = QStringLiteral("LCK..") + name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char* dir : { "/var/lock", "/run/lock", "/tmp" }) {
        QFile lock(QLatin1String(dir) + QLatin1Char('/') + file);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        const qint64 pid = lock.readLine().trimmed().toLongLong();
        if (pid > 0 && pid != QCoreApplication::applicationPid() && ::kill(pid_t(pid), 0) == 0)
            return true;
    }
    return false;
}

} // namespace

bool PtyPair::start()
{
    // Pairs whose numbers are locked elsewhere stay open until a free pair is found, so the
    // same numbers are not handed out again.
    std::vector<std::unique_ptr<QProcess>> lockedPairs;
    for (int attempt = 0; attempt < 8 && stationPath.isEmpty(); ++attempt) {
        auto socat = std::make_unique<QProcess>();
        QStringList paths;
        if (!startSocatPair(*socat, &paths))
            break;
        if (lockedByAnotherProcess(paths.at(0)) || lockedByAnotherProcess(paths.at(1))) {
            lockedPairs.push_back(std::move(socat));
            continue;
        }
        m_socat = std::move(socat);
        stationPath = paths.at(0);
        boxPath = paths.at(1);
    }
    for (const auto& pair : lockedPairs) {
        pair->kill();
        pair->waitForFinished(5000);
    }
    return !stationPath.isEmpty();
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
    while (m_fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0)
            done += n;
        else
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
