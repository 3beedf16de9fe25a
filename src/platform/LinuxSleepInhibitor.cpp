/*
 * Keeps the machine awake by running systemd-inhibit around cat for as long as the lock is wanted.
 * hold() starts the child and returns without waiting; the outcome arrives later as held(), once
 * the mark written to cat comes back, or as refused(), when the child cannot start or ends first.
 * m_pending is true between hold() and that outcome, while m_held tells whether the lock is in
 * force. release() ends the child and waits for it.
 */
#include "LinuxSleepInhibitor.h"

#include "PlatformLogging.h"

#include <csignal>
#include <sys/prctl.h>

namespace {
const QByteArray readyMark = QByteArrayLiteral("held\n");
}

LinuxSleepInhibitor::LinuxSleepInhibitor(QObject* parent)
    : SleepInhibitor(parent)
{
}

LinuxSleepInhibitor::~LinuxSleepInhibitor()
{
    release();
}

qint64 LinuxSleepInhibitor::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void LinuxSleepInhibitor::hold(Strength strength)
{
    release();
    m_output.clear();
    // Set before the start, because finishPending() ignores an outcome that arrives while nothing
    // is pending.
    m_pending = true;
    m_process = new QProcess(this);
    m_process->setProgram(QStringLiteral("systemd-inhibit"));
    // cat runs only once the lock is taken: it echoes the mark written to it, which tells that the
    // lock is held, and it ends when its input closes, at release or when the station dies.
    m_process->setArguments(
        { strength == Strength::Full ? QStringLiteral("--what=sleep") : QStringLiteral("--what=idle"),
            QStringLiteral("--who=NorvalyTillmoroPro"), QStringLiteral("--why=Cashier station is running"),
            QStringLiteral("--mode=block"), QStringLiteral("cat") });
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child before exec and survives it, so systemd-inhibit gets SIGTERM when its
    // parent dies.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    connect(m_process, &QProcess::readyReadStandardOutput, this, &LinuxSleepInhibitor::onReadyRead);
    connect(m_process, &QProcess::finished, this, &LinuxSleepInhibitor::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finishPending(false, QStringLiteral("systemd-inhibit could not be started"));
    });
    m_process->start(QIODevice::ReadWrite);
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->write(readyMark);
}

void LinuxSleepInhibitor::onReadyRead()
{
    if (!m_process)
        return;
    // Output may arrive in pieces, "he" and then "ld\n", so the mark is looked for in all that was
    // gathered since hold().
    m_output += m_process->readAllStandardOutput();
    if (m_pending && m_output.contains(readyMark)) {
        m_held = true;
        finishPending(true, QString());
    }
}

void LinuxSleepInhibitor::onFinished()
{
    if (!m_process)
        return;
    const int code = m_process->exitCode();
    m_held = false;
    finishPending(false, QStringLiteral("systemd-inhibit ended exitCode=%1").arg(code));
    if (m_process) {
        m_process->deleteLater();
        m_process = nullptr;
    }
}

// Reports one outcome for each hold(): the flag falls before the signal goes out, and later calls
// return early. A child that ends after held() therefore changes m_held without a signal.
void LinuxSleepInhibitor::finishPending(bool success, const QString& reason)
{
    if (!m_pending)
        return;
    m_pending = false;
    if (success) {
        emit held();
        return;
    }
    qCInfo(lcPlatform).noquote() << "sleep inhibitor refused reason=" + reason;
    emit refused(reason);
}

void LinuxSleepInhibitor::release()
{
    m_held = false;
    m_pending = false;
    if (!m_process)
        return;
    QProcess* process = m_process;
    m_process = nullptr;
    // The waits below can emit finished(); cut off here, it does not reach onFinished() and a
    // wanted release is not taken for a refusal.
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        // End of input ends cat, and with it the lock; a child that hangs on is stopped.
        process->closeWriteChannel();
        // Blocks the caller for up to three seconds: one after the input closes, one after SIGTERM
        // and one after SIGKILL.
        if (!process->waitForFinished(1000)) {
            process->terminate();
            if (!process->waitForFinished(1000)) {
                process->kill();
                process->waitForFinished(1000);
            }
        }
    }
    delete process;
}
