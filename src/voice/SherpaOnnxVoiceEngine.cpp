/*
 * Runs the voice worker as a child process and turns the lines of its standard output into status
 * texts and signals. start, listenOnce and the restart timer all go through launchWorker, which
 * ends the previous worker before it starts the next. An unexpected end reaches
 * handleWorkerFinished, which schedules a restart while m_autoRestart is set; ends brought about
 * by terminateWorker are masked by m_stopping. listenOnce remembers in m_resumeAfterManual that
 * continuous listening has to return. Launching and ending a worker block the calling thread for
 * up to the waits in m_timing.
 */
#include "SherpaOnnxVoiceEngine.h"

#include "OfflineVoiceReadiness.h"
#include "VoiceLogging.h"
#include "VoiceWorkerLine.h"

#include "platform/KillOnCloseJob.h"
#include "platform/PlatformFactory.h"
#include "voiceworker/NativeLibraryTrust.h"
#include "voiceworker/SherpaOnnxConfig.h"
#include "voiceworker/WorkerArguments.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <array>
#include <optional>

namespace {

// The delays the cashier is told about; tests may wait shorter ones.
constexpr std::array<int, 4> announcedRestartDelaysMs { 1000, 3000, 8000, 30000 };

// Maps the count of lost workers to a slot of the four delays: 0 and 1 give slot 0 (1 s), 2 gives
// slot 1 (3 s), 3 gives slot 2 (8 s), and 4 or more stay at slot 3 (30 s). The count is 0 when
// listening resumes after a manual command with no earlier loss.
int restartDelayIndex(qint32 attempts)
{
    if (attempts <= 1)
        return 0;
    return attempts >= 4 ? 3 : attempts - 1;
}

QString modeWord(SherpaOnnxVoiceEngine::WorkerMode mode)
{
    switch (mode) {
    case SherpaOnnxVoiceEngine::WorkerMode::Continuous:
        return QStringLiteral("continuous");
    case SherpaOnnxVoiceEngine::WorkerMode::Manual:
        return QStringLiteral("manual");
    default:
        return QStringLiteral("none");
    }
}

} // namespace

SherpaOnnxVoiceEngine::SherpaOnnxVoiceEngine(QObject* parent)
    : SherpaOnnxVoiceEngine(PlatformFactory::createKillOnCloseJob(), parent)
{
}

// The QCoreApplication must exist by now, because its folder is read here as the place where the
// worker and its resources are looked for.
SherpaOnnxVoiceEngine::SherpaOnnxVoiceEngine(std::unique_ptr<KillOnCloseJob> job, QObject* parent)
    : QObject(parent)
    , m_workerJob(std::move(job))
    , m_applicationDir(QCoreApplication::applicationDirPath())
{
    if (m_workerJob)
        m_workerJob->prepare(m_process);
    else
        qCWarning(lcVoice) << "Voice worker process job is unavailable; parent monitoring remains active";
    // The worker's early failures go to our standard error; only its standard output is read.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &SherpaOnnxVoiceEngine::handleWorkerOutput);
    connect(&m_process, &QProcess::finished, this, &SherpaOnnxVoiceEngine::handleWorkerFinished);
    connect(&m_process, &QProcess::errorOccurred, this, &SherpaOnnxVoiceEngine::handleWorkerError);
    m_restartTimer.setSingleShot(true);
    connect(&m_restartTimer, &QTimer::timeout, this, &SherpaOnnxVoiceEngine::handleRestartTimeout);
    m_settledTimer.setSingleShot(true);
    connect(&m_settledTimer, &QTimer::timeout, this, [this] { m_restartAttempts = 0; });
}

SherpaOnnxVoiceEngine::~SherpaOnnxVoiceEngine()
{
    m_autoRestart = false;
    m_restartTimer.stop();
    m_settledTimer.stop();
    // Output still read while the worker ends would reach owners that may be half gone already.
    m_process.disconnect(this);
    terminateWorker(m_timing.manualStopWaitMs);
    m_workerJob.reset();
}

QString SherpaOnnxVoiceEngine::offlineResourceProblem(
    const QString& applicationDir, bool requireKeywordSpotting, bool requireRecognizer, const QString& channel)
{
    return OfflineVoiceReadiness::offlineVoiceProblem(
        applicationDir, requireKeywordSpotting, requireRecognizer, channel);
}

QString SherpaOnnxVoiceEngine::workerFilePath(const QString& applicationDir)
{
    return OfflineVoiceReadiness::workerFilePath(applicationDir);
}

QString SherpaOnnxVoiceEngine::engineName()
{
    return QStringLiteral("电脑本机语音识别");
}

QString SherpaOnnxVoiceEngine::workerLibrarySearchPath(const QString& current, const QString& libraryPath)
{
    if (libraryPath.isEmpty() || !QFileInfo(libraryPath).isFile())
        return current;
    // The folder's libraries are loaded as code by the worker: a folder others can write to must not
    // lead its search path.
    const QString problem = nativeLibraryTrustProblem(libraryPath);
    if (!problem.isEmpty()) {
        qCWarning(lcVoice).noquote() << "Voice worker library folder not put on its search path:" << problem;
        return current;
    }
    const QString folder = QFileInfo(libraryPath).absolutePath();
    // A folder already listed anywhere leaves the path as it is, so it is not added twice;
    // cleanPath lets "/opt/x/" match "/opt/x".
    const QStringList parts = current.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (QDir::cleanPath(part) == folder)
            return current;
    }
    // An empty entry would mean the working folder, so none is left at the end.
    return current.isEmpty() ? folder : folder + QLatin1Char(':') + current;
}

bool SherpaOnnxVoiceEngine::start(const VoiceWorkerSettings& settings)
{
    m_autoRestart = true;
    m_resumeAfterManual = false;
    m_settings = settings;
    m_restartTimer.stop();
    QString error;
    if (launchWorker(WorkerMode::Continuous, &error)) {
        emit runningChanged(true);
        return true;
    }
    m_autoRestart = false;
    emit runningChanged(false);
    setStatusMessage(error);
    return false;
}

void SherpaOnnxVoiceEngine::stop()
{
    // The flags are cleared before the worker is ended, so an end seen during the wait schedules
    // no restart.
    m_autoRestart = false;
    m_resumeAfterManual = false;
    m_restartTimer.stop();
    terminateWorker(m_timing.stopWaitMs);
    emit runningChanged(false);
    setStatusMessage(QStringLiteral("AI语音收款已停止"));
}

bool SherpaOnnxVoiceEngine::listenOnce(const VoiceWorkerSettings& settings)
{
    // Continuous listening resumes after the command whenever it is wanted, also when it was
    // between two workers: the launch below cancels a pending restart.
    m_resumeAfterManual = m_autoRestart;
    const bool resume = m_resumeAfterManual;
    m_settings = settings;
    // Ended here first, so that a running worker gets the longer manual wait (1500 ms by default)
    // and not the 1200 ms launchWorker would give it.
    if (m_process.state() != QProcess::NotRunning)
        terminateWorker(m_timing.manualStopWaitMs);
    QString error;
    if (launchWorker(WorkerMode::Manual, &error)) {
        setStatusMessage(QStringLiteral("请说收款指令"));
        return true;
    }
    m_resumeAfterManual = false;
    // Any continuous worker was ended above, so it has to be scheduled again; the error is set
    // after the countdown text and is the message that stays.
    if (resume) {
        m_autoRestart = true;
        scheduleRestart();
    }
    setStatusMessage(error);
    return false;
}

bool SherpaOnnxVoiceEngine::cancelListenOnce()
{
    if (m_mode != WorkerMode::Manual)
        return false;
    const bool resume = m_resumeAfterManual;
    m_resumeAfterManual = false;
    terminateWorker(m_timing.cancelStopWaitMs);
    setStatusMessage(QStringLiteral("语音助手已关闭"));
    // terminateWorker stops the restart timer, so the restart can be scheduled only after it; it
    // comes with the usual delay, not at once.
    if (resume) {
        m_autoRestart = true;
        scheduleRestart();
    }
    return true;
}

bool SherpaOnnxVoiceEngine::launchWorker(WorkerMode mode, QString* error)
{
    // The keyword-spotting resources are needed only in Continuous mode, which waits for the wake
    // word; a manual command needs just the recogniser.
    const QString problem
        = offlineResourceProblem(m_applicationDir, mode == WorkerMode::Continuous, true, m_settings.commandRecognition);
    if (!problem.isEmpty()) {
        *error = problem;
        return false;
    }
    // The old process has to be gone before the state below is reset, or its last bytes could land
    // in the new worker's buffer; QProcess also refuses a second start while one is running.
    terminateWorker(m_timing.launchStopWaitMs);
    m_outputBuffer.clear();
    m_outputScanned = 0;
    m_droppingLine = false;
    m_stopping = false;
    m_mode = mode;
    ++m_workerGeneration;

    const QStringList arguments { QStringLiteral("--mode"), modeWord(mode), QStringLiteral("--settings"),
        encodeWorkerSettingsArgument(m_settings.toJson()), QStringLiteral("--parent-pid"),
        QString::number(QCoreApplication::applicationPid()) };

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString searchVariable = QStringLiteral("LD_LIBRARY_PATH");
    const QString current = environment.value(searchVariable);
    const QString searchPath = workerLibrarySearchPath(current, loadSherpaConfig(m_applicationDir).library);
    if (searchPath != current)
        environment.insert(searchVariable, searchPath);
    m_process.setProcessEnvironment(environment);

    const QString program = workerFilePath(m_applicationDir);
    m_process.start(program, arguments, QIODevice::ReadWrite);
    // Blocks until the process runs or startWaitMs (3 s by default) is over; on failure the mode
    // falls back to None so that no worker is reported.
    if (!m_process.waitForStarted(m_timing.startWaitMs)) {
        *error = QStringLiteral("本地离线语音识别进程无法启动：%1").arg(m_process.errorString());
        m_mode = WorkerMode::None;
        return false;
    }
    const qint64 pid = m_process.processId();
    // A process id exists only after the start, so the job can take the worker in only now; a
    // refusal is logged and the launch still counts as successful.
    if (m_workerJob && !m_workerJob->assign(pid)) {
        qCWarning(lcVoice).nospace()
            << "Voice worker could not join the kill-on-close job; parent monitoring remains active: pid=" << pid
            << " winError=" << errno;
    }
    qCInfo(lcVoice).nospace() << "voice worker started mode=" << modeWord(mode) << " pid=" << pid;
    setStatusMessage(
        mode == WorkerMode::Continuous ? QStringLiteral("AI语音收款正在等待唤醒") : QStringLiteral("请说收款指令"));
    return true;
}

void SherpaOnnxVoiceEngine::terminateWorker(int waitMs)
{
    // Both timers stop even when no worker runs, or a pending restart would fire into whatever the
    // caller does next.
    m_restartTimer.stop();
    m_settledTimer.stop();
    if (m_process.state() == QProcess::NotRunning) {
        m_mode = WorkerMode::None;
        return;
    }
    // waitForFinished delivers the finished signal while it waits; this flag makes
    // handleWorkerFinished return early and not schedule a restart for an end that was asked for.
    m_stopping = true;
    m_process.terminate();
    // terminate is a request the worker may ignore, so kill follows after waitMs. With the
    // defaults stop can block for up to 2000 + 1000 ms.
    if (!m_process.waitForFinished(waitMs)) {
        m_process.kill();
        m_process.waitForFinished(m_timing.killWaitMs);
    }
    m_stopping = false;
    m_mode = WorkerMode::None;
    m_outputBuffer.clear();
    m_outputScanned = 0;
    m_droppingLine = false;
    // Tells a consumeWorkerOutput call still running further up the stack that the buffer it walks
    // through has been cleared.
    ++m_workerGeneration;
}

void SherpaOnnxVoiceEngine::handleWorkerOutput()
{
    consumeWorkerOutput(m_process.readAllStandardOutput());
}

void SherpaOnnxVoiceEngine::consumeWorkerOutput(const QByteArray& bytes)
{
    QByteArrayView incoming(bytes);
    if (m_droppingLine) {
        const qsizetype feed = incoming.indexOf('\n');
        if (feed < 0)
            return;
        m_droppingLine = false;
        incoming = incoming.sliced(feed + 1);
    }
    // Bytes are kept until their line is complete, so a character split across two reads is
    // decoded whole. The buffer keeps its capacity from line to line and only new bytes are searched:
    // a command's audio line is over half a megabyte, arriving a few KiB at a time.
    m_outputBuffer += incoming;
    // A handler that runs the event loop may bring the next read in: the running call takes it.
    if (m_consumingOutput)
        return;
    m_consumingOutput = true;
    // A line's handler emits signals, and a slot may call stop or start; comparing this number
    // afterwards shows whether the buffer was replaced meanwhile.
    const quint64 generation = m_workerGeneration;
    qsizetype begin = 0;
    qsizetype end;
    // With "ab" held and already scanned and "c\nd" arriving, the search starts at 2, finds the
    // line feed at 3, hands on "abc" and leaves begin at 4, so "d" remains for the next read.
    while ((end = m_outputBuffer.indexOf('\n', std::max(begin, m_outputScanned))) >= 0) {
        const qsizetype length = end - begin;
        const QByteArrayView line = QByteArrayView(m_outputBuffer).sliced(begin, length).trimmed();
        begin = end + 1;
        if (length > maxWorkerLineBytes)
            qCWarning(lcVoice) << "voice worker output line over" << maxWorkerLineBytes << "bytes dropped";
        else if (!line.isEmpty())
            handleWorkerLine(QByteArray::fromRawData(line.data(), line.size()));
        if (generation != m_workerGeneration) { // the worker was ended or replaced: its buffer is gone
            m_consumingOutput = false;
            return;
        }
    }
    m_outputBuffer.remove(0, begin);
    m_outputScanned = m_outputBuffer.size();
    if (m_outputBuffer.size() > maxWorkerLineBytes) {
        // No line of the worker is this long: what is held goes, and so does the rest up to the next line feed.
        qCWarning(lcVoice) << "voice worker output line over" << maxWorkerLineBytes << "bytes dropped";
        m_outputBuffer = QByteArray();
        m_outputScanned = 0;
        m_droppingLine = true;
    }
    m_consumingOutput = false;
}

void SherpaOnnxVoiceEngine::handleWorkerLine(const QByteArray& line)
{
    const VoiceWorkerLine message = readVoiceWorkerLine(line);
    switch (message.type) {
    case VoiceWorkerLine::Type::Status:
        if (!message.text.isEmpty())
            setStatusMessage(message.text);
        break;
    case VoiceWorkerLine::Type::Ready:
        if (!message.text.isEmpty())
            setStatusMessage(message.text);
        // Only a worker that keeps running a while after ready has recovered.
        m_settledTimer.start(m_timing.settledAfterReadyMs);
        break;
    case VoiceWorkerLine::Type::Transcript:
        if (!message.text.isEmpty())
            emit transcriptReady(message.text);
        break;
    case VoiceWorkerLine::Type::CommandAudio:
        if (message.wav.isEmpty()) {
            setStatusMessage(QStringLiteral("没有识别到语音指令"));
            return;
        }
        emit commandAudioReady(message.wakeWord, message.wav, message.sampleRate, message.audioDurationMs);
        break;
    case VoiceWorkerLine::Type::Ignored:
        setStatusMessage(message.text.isEmpty() ? QStringLiteral("没有识别到语音指令") : message.text);
        break;
    case VoiceWorkerLine::Type::Fatal:
        setStatusMessage(message.text.isEmpty() ? QStringLiteral("语音识别引擎异常") : message.text);
        qCWarning(lcVoice) << "voice worker reported a fatal error; killing it";
        // m_stopping stays false, so the end that follows is treated as a loss: continuous
        // listening is restarted after the delay.
        m_process.kill();
        break;
    case VoiceWorkerLine::Type::Unknown:
        break;
    }
}

void SherpaOnnxVoiceEngine::handleWorkerFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // A worker that ended before the settling time must not have its loss count reset afterwards.
    m_settledTimer.stop();
    const WorkerMode previous = m_mode;
    m_mode = WorkerMode::None;
    if (m_stopping)
        return;
    qCInfo(lcVoice).nospace() << "voice worker ended mode=" << modeWord(previous) << " exitCode=" << exitCode
                              << " crashed=" << (exitStatus == QProcess::CrashExit);
    // The end of a manual worker, even by a crash, is not counted as a loss; continuous listening
    // is scheduled again if it was wanted before the command.
    if (previous == WorkerMode::Manual) {
        if (m_resumeAfterManual) {
            m_resumeAfterManual = false;
            m_autoRestart = true;
            scheduleRestart();
        }
        return;
    }
    if (!m_autoRestart) {
        emit runningChanged(false);
        return;
    }
    ++m_restartAttempts;
    // Still reported as running: the worker is gone, but its restart is on the way.
    emit runningChanged(true);
    setStatusMessage(exitStatus == QProcess::CrashExit ? QStringLiteral("语音识别进程异常退出，正在准备恢复")
                                                       : QStringLiteral("语音识别进程已退出，正在准备恢复"));
    scheduleRestart();
}

void SherpaOnnxVoiceEngine::handleWorkerError(QProcess::ProcessError error)
{
    if (m_stopping)
        return;
    qCWarning(lcVoice) << "voice worker process error=" << error;
    setStatusMessage(QStringLiteral("本地离线语音识别进程启动失败：%1").arg(m_process.errorString()));
}

void SherpaOnnxVoiceEngine::scheduleRestart()
{
    if (!m_autoRestart)
        return;
    const int index = restartDelayIndex(m_restartAttempts);
    const int seconds = std::max(1, announcedRestartDelaysMs[size_t(index)] / 1000);
    setStatusMessage(QStringLiteral("语音识别将在%1秒后自动恢复").arg(seconds));
    m_restartTimer.start(m_timing.restartDelaysMs[size_t(index)]);
}

void SherpaOnnxVoiceEngine::handleRestartTimeout()
{
    if (!m_autoRestart)
        return;
    QString error;
    // A failed launch brings no finished signal, so the next try must be scheduled here; the loss
    // count is unchanged and the same delay is waited again.
    if (launchWorker(WorkerMode::Continuous, &error))
        return;
    setStatusMessage(error);
    scheduleRestart();
}

void SherpaOnnxVoiceEngine::setStatusMessage(const QString& text)
{
    // An equal text emits nothing. A new one is stored before the signal, so a slot that reads
    // statusMessage() gets the new text.
    if (text == m_statusMessage)
        return;
    m_statusMessage = text;
    emit statusMessageChanged(text);
}
