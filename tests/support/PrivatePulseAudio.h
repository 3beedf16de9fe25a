#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// A PulseAudio daemon of the test's own, standing in for a microphone: a null
// sink whose monitor is remapped into the default source "TestMicrophone", so
// a WAV played into the sink is what the microphone hears. Socket, cookie and
// configuration live in a temporary folder, so parallel tests never share one.
// The daemon is killed by its pid when the fixture goes, or earlier by kill().
class PrivatePulseAudio {
public:
    static QString microphoneDescription() { return QStringLiteral("TestMicrophone"); }
    static QString sinkName() { return QStringLiteral("vmic_sink"); }

    PrivatePulseAudio();
    ~PrivatePulseAudio();
    PrivatePulseAudio(const PrivatePulseAudio&) = delete;
    PrivatePulseAudio& operator=(const PrivatePulseAudio&) = delete;

    // Starts the daemon, waits until it answers and makes "vmic" the default source.
    bool start(QString* error);
    bool isRunning() const;
    qint64 pid() const;
    // Kills the daemon by its pid, as a crash would; a running capture loses its device.
    void kill();

    // What a PulseAudio client (pactl, paplay, Qt Multimedia) needs to reach this daemon.
    QProcessEnvironment clientEnvironment() const;
    // Puts a client environment into the test process itself; call before Qt Multimedia is first used.
    static void applyToThisProcess(const QProcessEnvironment& environment);
    // The same variables for a folder with no daemon behind it: clients find no server
    // and, with autospawn off, start none.
    static QProcessEnvironment environmentWithoutServer(const QString& folder);

    // Plays a WAV into the sink without waiting; the process ends when the file has played.
    QProcess* startPlaying(const QString& wavPath);

    // Runs pactl with the arguments against this daemon and waits for it; output gets what it printed.
    bool runPactl(const QStringList& arguments, QString* error, QByteArray* output = nullptr) const;

private:
    QString runtimeDir() const { return m_dir.path() + QStringLiteral("/runtime"); }

    QTemporaryDir m_dir;
    QProcess m_daemon;
    std::vector<std::unique_ptr<QProcess>> m_players;
};
