/*
 * Runs a private PulseAudio daemon inside a temporary folder and gives clients the environment
 * that leads to it. The folder is laid out first, then the daemon is started with its modules,
 * polled through pactl until it replies, and given its default source. pactl, paplay and the
 * daemon take their variables from the same helper, so they agree on socket, cookie and
 * configuration. Callers must see start() succeed before playing or running pactl, and the error
 * pointers passed in must not be null.
 */
#include "PrivatePulseAudio.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {

// The variables every PulseAudio client reads, for one folder: socket in
// <folder>/runtime/pulse, cookie and client.conf in <folder>/config/pulse.
QProcessEnvironment pulseEnvironment(const QString& folder)
{
    // Starting from the inherited environment keeps PATH and the like, while the inserts replace
    // values that point at the user's own PulseAudio.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    environment.insert(
        QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + folder + QStringLiteral("/runtime/pulse/native"));
    environment.insert(QStringLiteral("PULSE_COOKIE"), folder + QStringLiteral("/config/pulse/cookie"));
    environment.insert(QStringLiteral("PULSE_CLIENTCONFIG"), folder + QStringLiteral("/client.conf"));
    return environment;
}

bool prepareFolder(const QString& folder)
{
    // mkpath also succeeds for a folder that already exists, so preparing the same folder twice
    // works.
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("runtime")) || !dir.mkpath(QStringLiteral("config/pulse"))
        || !dir.mkpath(QStringLiteral("home")))
        return false;
    // A client that finds no daemon must fail, not start the user's own.
    QFile clientConfig(folder + QStringLiteral("/client.conf"));
    if (!clientConfig.open(QIODevice::WriteOnly))
        return false;
    clientConfig.write("autospawn = no\n");
    // The XDG rules want the runtime folder open to its owner alone, mode 0700.
    QFile::setPermissions(folder + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

} // namespace

PrivatePulseAudio::PrivatePulseAudio() = default;

PrivatePulseAudio::~PrivatePulseAudio()
{
    // Players go before the daemon they are connected to, and both are ended before the member
    // destructors remove the temporary folder.
    for (auto& player : m_players) {
        player->kill();
        player->waitForFinished(5000);
    }
    kill();
}

bool PrivatePulseAudio::start(QString* error)
{
    if (!m_dir.isValid() || !prepareFolder(m_dir.path())) {
        *error = QStringLiteral("cannot prepare the PulseAudio folder");
        return false;
    }
    QProcessEnvironment environment = clientEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir.path() + QStringLiteral("/home"));
    // This variable tells clients where to connect; the daemon places its socket by
    // XDG_RUNTIME_DIR instead.
    environment.remove(QStringLiteral("PULSE_SERVER"));
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.setStandardOutputFile(QProcess::nullDevice());
    // If the test itself dies, the daemon (which never idles out) goes with it.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Without daemonizing, the child process is the daemon itself, so pid(), isRunning() and
    // kill() act on it. -n skips the default start-up script, leaving the modules listed here.
    // Their order matters: the remapped source needs vmic_sink.monitor, which exists once the null
    // sink is loaded.
    m_daemon.start(QStringLiteral("pulseaudio"),
        { QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
            QStringLiteral("--log-level=error"), QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix"),
            QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=vmic_sink"), QStringLiteral("-L"),
            QStringLiteral("module-remap-source master=vmic_sink.monitor source_name=vmic "
                           "source_properties=device.description=TestMicrophone") });
    if (!m_daemon.waitForStarted(10000)) {
        *error = QStringLiteral("pulseaudio did not start: ") + m_daemon.errorString();
        return false;
    }
    // Ready once the socket answers; the daemon creates it only after loading the modules.
    const QString socket = runtimeDir() + QStringLiteral("/pulse/native");
    QDeadlineTimer deadline(15000);
    QString lastError;
    while (true) {
        // Checked first in each round, so a daemon that quits early, say over a module, is
        // reported by its exit code without using up the 15 seconds.
        if (m_daemon.state() == QProcess::NotRunning) {
            *error = QStringLiteral("pulseaudio exited with code %1").arg(m_daemon.exitCode());
            return false;
        }
        if (QFileInfo::exists(socket) && runPactl({ QStringLiteral("info") }, &lastError))
            break;
        // The deadline is looked at between attempts: a pactl call begun at 14 s that hangs for
        // its full 10 s stretches the wait to about 24 s.
        if (deadline.hasExpired()) {
            *error = QStringLiteral("pulseaudio did not answer: ") + lastError;
            kill();
            return false;
        }
        QThread::msleep(20);
    }
    if (!runPactl({ QStringLiteral("set-default-source"), QStringLiteral("vmic") }, error)) {
        kill();
        return false;
    }
    return true;
}

bool PrivatePulseAudio::isRunning() const
{
    return m_daemon.state() != QProcess::NotRunning;
}

qint64 PrivatePulseAudio::pid() const
{
    return m_daemon.processId();
}

void PrivatePulseAudio::kill()
{
    // Makes a second call harmless, such as the destructor's after a test has already killed the
    // daemon.
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.kill();
    m_daemon.waitForFinished(10000);
}

QProcessEnvironment PrivatePulseAudio::clientEnvironment() const
{
    return pulseEnvironment(m_dir.path());
}

void PrivatePulseAudio::applyToThisProcess(const QProcessEnvironment& environment)
{
    // The same five names that pulseEnvironment() sets; a variable added there must be added here
    // too.
    for (const QString& key : { QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("XDG_CONFIG_HOME"),
             QStringLiteral("PULSE_SERVER"), QStringLiteral("PULSE_COOKIE"), QStringLiteral("PULSE_CLIENTCONFIG") })
        qputenv(key.toLocal8Bit().constData(), environment.value(key).toLocal8Bit());
}

QProcessEnvironment PrivatePulseAudio::environmentWithoutServer(const QString& folder)
{
    prepareFolder(folder);
    return pulseEnvironment(folder);
}

QProcess* PrivatePulseAudio::startPlaying(const QString& wavPath)
{
    auto player = std::make_unique<QProcess>();
    player->setProcessEnvironment(clientEnvironment());
    player->setProcessChannelMode(QProcess::ForwardedChannels);
    player->start(QStringLiteral("paplay"),
        { QStringLiteral("--device=vmic_sink"), QStringLiteral("--latency-msec=20"), wavPath });
    // The fixture keeps ownership, so callers must not delete the returned process. Its address
    // stays valid until the fixture is destroyed, even as the vector grows, because only the
    // unique_ptrs move.
    m_players.push_back(std::move(player));
    return m_players.back().get();
}

bool PrivatePulseAudio::runPactl(const QStringList& arguments, QString* error, QByteArray* output) const
{
    QProcess pactl;
    pactl.setProcessEnvironment(clientEnvironment());
    pactl.start(QStringLiteral("pactl"), arguments);
    // Also reached when pactl cannot be started at all, since the wait fails then too.
    if (!pactl.waitForFinished(10000)) {
        pactl.kill();
        pactl.waitForFinished(5000);
        *error = QStringLiteral("pactl %1 did not finish").arg(arguments.join(u' '));
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0) {
        *error = QStringLiteral("pactl %1: %2")
                     .arg(arguments.join(u' '), QString::fromLocal8Bit(pactl.readAllStandardError()).trimmed());
        return false;
    }
    if (output)
        *output = pactl.readAllStandardOutput();
    return true;
}
