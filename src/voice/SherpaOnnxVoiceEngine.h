#pragma once

#include "voiceworker/VoiceWorkerSettings.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>

class KillOnCloseJob;

// The GUI program's side of offline listening: runs the voice worker as a child, turns its JSON
// lines into signals and status texts, restarts continuous listening after a growing delay when the
// worker is lost, and pauses it for one manual command at a time.
class SherpaOnnxVoiceEngine : public QObject {
    Q_OBJECT

public:
    enum class WorkerMode { None = 0, Continuous = 1, Manual = 2 };

    // Every wait of the engine; tests shorten them. The restart delays are the ones waited, the
    // announced seconds stay those of the real delays.
    struct Timing {
        std::array<int, 4> restartDelaysMs { 1000, 3000, 8000, 30000 };
        int startWaitMs = 3000;
        int killWaitMs = 1000;
        int launchStopWaitMs = 1200;
        int manualStopWaitMs = 1500; // also on destruction
        int cancelStopWaitMs = 1000;
        int stopWaitMs = 2000;
        // A worker that crashes sooner than this after reporting ready has not recovered: the
        // restart delay keeps growing.
        int settledAfterReadyMs = 60000;
    };

    // Longer than any line the worker writes (a command's audio: at most 10 s of 16-bit samples
    // in Base64, about 5 MB even at 192 kHz); the rest of a longer line is dropped.
    static constexpr qsizetype maxWorkerLineBytes = 16 * 1024 * 1024;

    explicit SherpaOnnxVoiceEngine(QObject* parent = nullptr);
    // The job may be null: the worker's own parent watch then ends it after the program.
    SherpaOnnxVoiceEngine(std::unique_ptr<KillOnCloseJob> job, QObject* parent = nullptr);
    ~SherpaOnnxVoiceEngine() override;

    bool start(const VoiceWorkerSettings& settings);
    void stop();
    bool listenOnce(const VoiceWorkerSettings& settings);
    bool cancelListenOnce();

    static QString offlineResourceProblem(
        const QString& applicationDir, bool requireKeywordSpotting, bool requireRecognizer, const QString& channel);
    static QString workerFilePath(const QString& applicationDir);
    static QString engineName();

    // The search path the worker gets: the library's folder in front, once, and only when the
    // library passes the ownership and permission check.
    static QString workerLibrarySearchPath(const QString& current, const QString& libraryPath);

    // Test and benchmark seams.
    void setTiming(const Timing& timing) { m_timing = timing; }
    void setApplicationDir(const QString& dir) { m_applicationDir = dir; }
    WorkerMode mode() const { return m_mode; }
    bool restartPending() const { return m_restartTimer.isActive(); }
    qint32 restartAttempts() const { return m_restartAttempts; }
    qsizetype bufferedOutputBytes() const { return m_outputBuffer.size(); }
    qint64 workerProcessId() const { return m_process.processId(); }
    QString statusMessage() const { return m_statusMessage; }
    // What arrived on the worker's standard output, handled as it would be from the process.
    void consumeWorkerOutput(const QByteArray& bytes);

signals:
    void statusMessageChanged(const QString& message);
    void transcriptReady(const QString& transcript);
    void commandAudioReady(const QString& wakeWord, const QByteArray& wavData, int sampleRate, int audioDurationMs);
    void runningChanged(bool running);

private:
    bool launchWorker(WorkerMode mode, QString* error);
    void terminateWorker(int waitMs);
    void handleWorkerOutput();
    void handleWorkerLine(const QByteArray& line);
    void handleWorkerFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void handleWorkerError(QProcess::ProcessError error);
    void scheduleRestart();
    void handleRestartTimeout();
    void setStatusMessage(const QString& text);

    QProcess m_process;
    QTimer m_restartTimer;
    QTimer m_settledTimer; // from the worker's ready report until it counts as recovered
    VoiceWorkerSettings m_settings;
    bool m_autoRestart = false;
    bool m_stopping = false;
    bool m_resumeAfterManual = false;
    qint32 m_restartAttempts = 0;
    WorkerMode m_mode = WorkerMode::None;
    QByteArray m_outputBuffer;
    qsizetype m_outputScanned = 0; // bytes at the buffer's start known to hold no line feed
    bool m_droppingLine = false; // the rest of an overlong line is skipped up to its line feed
    bool m_consumingOutput = false;
    quint64 m_workerGeneration = 0; // changes when a worker is ended or started: its remaining lines are dropped
    QString m_statusMessage;
    std::unique_ptr<KillOnCloseJob> m_workerJob;
    Timing m_timing;
    QString m_applicationDir;
};
