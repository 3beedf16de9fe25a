#include "SherpaOnnxVoiceEngine.h"

#include "OfflineVoiceReadiness.h"
#include "VoiceLogging.h"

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
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace {

// The delays the cashier is told about; tests may wait shorter ones.
constexpr std::array<int, 4> announcedRestartDelaysMs { 1000, 3000, 8000, 30000 };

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

// A whole JSON number that fits an int, else 0.
int wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (std::floor(number) != number || number < double(std::numeric_limits<int>::min())
        || number > double(std::numeric_limits<int>::max()))
        return 0;
    return int(number);
}

// Standard Base64 with every character outside the alphabet (padding included) skipped, as
// QByteArray::fromBase64 reads it, but straight from the JSON text and several times faster: a
// command's audio is over half a megabyte, decoded on the GUI thread.
template <typename Unit> QByteArray decodeBase64Skipping(const Unit* at, const Unit* const end)
{
    static constexpr auto values = [] {
        std::array<qint8, 256> table {}; // -1 outside the alphabet
        table.fill(-1);
        for (int i = 0; i < 26; ++i) {
            table[size_t('A' + i)] = qint8(i);
            table[size_t('a' + i)] = qint8(26 + i);
        }
        for (int i = 0; i < 10; ++i)
            table[size_t('0' + i)] = qint8(52 + i);
        table[size_t('+')] = 62;
        table[size_t('/')] = 63;
        return table;
    }();
    const auto valueOf = [](Unit unit) {
        const auto code = std::make_unsigned_t<Unit>(unit);
        if constexpr (sizeof(Unit) == 1)
            return int(values[code]);
        else
            return code < 256 ? int(values[code]) : -1;
    };
    QByteArray out((end - at) * 3 / 4 + 3, Qt::Uninitialized);
    char* next = out.data();
    quint32 buffer = 0;
    int bits = 0;
    while (at < end) {
        // Four characters of the alphabet make three bytes; anything else takes the slow step below.
        if (bits == 0) {
            while (end - at >= 4) {
                const int a = valueOf(at[0]);
                const int b = valueOf(at[1]);
                const int c = valueOf(at[2]);
                const int d = valueOf(at[3]);
                if ((a | b | c | d) < 0)
                    break;
                const quint32 quad = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
                next[0] = char(quad >> 16);
                next[1] = char(quad >> 8);
                next[2] = char(quad);
                next += 3;
                at += 4;
            }
            if (at == end)
                break;
        }
        const int value = valueOf(*at++);
        if (value < 0)
            continue;
        buffer = (buffer << 6) | quint32(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *next++ = char(buffer >> bits);
        }
    }
    out.truncate(next - out.constData());
    return out;
}

// The text of a string member straight from the line, when the key occurs there once, unescaped,
// and the text holds no escape; otherwise nothing, and the parsed value is used. Spares a command's
// half-megabyte text its conversion to UTF-16.
std::optional<QByteArrayView> plainStringMember(QByteArrayView line, QByteArrayView quotedKey)
{
    const qsizetype key = line.indexOf(quotedKey);
    if (key < 0 || line.indexOf(quotedKey, key + 1) >= 0)
        return {};
    qsizetype backslashes = 0;
    while (key - backslashes > 0 && line.at(key - backslashes - 1) == '\\')
        ++backslashes;
    if (backslashes % 2 != 0)
        return {};
    qsizetype at = key + quotedKey.size();
    const auto skipSpace = [&line, &at] {
        while (at < line.size() && (line.at(at) == ' ' || line.at(at) == '\t' || line.at(at) == '\r'))
            ++at;
    };
    skipSpace();
    if (at >= line.size() || line.at(at) != ':')
        return {};
    ++at;
    skipSpace();
    if (at >= line.size() || line.at(at) != '"')
        return {};
    const qsizetype begin = at + 1;
    const qsizetype close = line.indexOf('"', begin);
    if (close < 0)
        return {};
    const QByteArrayView text = line.sliced(begin, close - begin);
    if (text.contains('\\'))
        return {};
    return text;
}

// Printable ASCII only: cut out of its line, such a string leaves a document exactly as valid as
// the whole line was.
bool isPrintableAscii(QByteArrayView text)
{
    bool printable = true;
    for (const char c : text)
        printable &= c >= 0x20 && c < 0x7f;
    return printable;
}

// The line parsed without the text of its audio member, which is most of a command's line: the
// member stays, empty, and `audio` views the text in the line. Lines without such a plain member
// are parsed whole.
QJsonDocument parseWithoutAudio(const QByteArray& line, std::optional<QByteArrayView>& audio)
{
    audio = plainStringMember(line, "\"audioBase64\"");
    if (!audio || !isPrintableAscii(*audio)) {
        audio.reset();
        return QJsonDocument::fromJson(line);
    }
    const qsizetype begin = audio->data() - line.constData();
    const qsizetype end = begin + audio->size();
    QByteArray rest;
    rest.reserve(line.size() - audio->size());
    rest.append(line.constData(), begin).append(line.constData() + end, line.size() - end);
    return QJsonDocument::fromJson(rest);
}

QString trimmedText(const QJsonObject& message, QLatin1StringView key)
{
    return message.value(key).toString().trimmed();
}

} // namespace

SherpaOnnxVoiceEngine::SherpaOnnxVoiceEngine(QObject* parent)
    : SherpaOnnxVoiceEngine(PlatformFactory::createKillOnCloseJob(), parent)
{
}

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
    if (m_process.state() != QProcess::NotRunning)
        terminateWorker(m_timing.manualStopWaitMs);
    QString error;
    if (launchWorker(WorkerMode::Manual, &error)) {
        setStatusMessage(QStringLiteral("请说收款指令"));
        return true;
    }
    m_resumeAfterManual = false;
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
    if (resume) {
        m_autoRestart = true;
        scheduleRestart();
    }
    return true;
}

bool SherpaOnnxVoiceEngine::launchWorker(WorkerMode mode, QString* error)
{
    const QString problem
        = offlineResourceProblem(m_applicationDir, mode == WorkerMode::Continuous, true, m_settings.commandRecognition);
    if (!problem.isEmpty()) {
        *error = problem;
        return false;
    }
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
    if (!m_process.waitForStarted(m_timing.startWaitMs)) {
        *error = QStringLiteral("本地离线语音识别进程无法启动：%1").arg(m_process.errorString());
        m_mode = WorkerMode::None;
        return false;
    }
    const qint64 pid = m_process.processId();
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
    m_restartTimer.stop();
    m_settledTimer.stop();
    if (m_process.state() == QProcess::NotRunning) {
        m_mode = WorkerMode::None;
        return;
    }
    m_stopping = true;
    m_process.terminate();
    if (!m_process.waitForFinished(waitMs)) {
        m_process.kill();
        m_process.waitForFinished(m_timing.killWaitMs);
    }
    m_stopping = false;
    m_mode = WorkerMode::None;
    m_outputBuffer.clear();
    m_outputScanned = 0;
    m_droppingLine = false;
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
    const quint64 generation = m_workerGeneration;
    qsizetype begin = 0;
    qsizetype end;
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
    std::optional<QByteArrayView> plainAudio;
    const QJsonDocument document = parseWithoutAudio(line, plainAudio);
    if (!document.isObject())
        return;
    const QJsonObject message = document.object();
    const QString type = message.value(QLatin1StringView("type")).toString();
    const QLatin1StringView messageKey("message");
    if (type == QLatin1StringView("status")) {
        const QString text = trimmedText(message, messageKey);
        if (!text.isEmpty())
            setStatusMessage(text);
    } else if (type == QLatin1StringView("ready")) {
        const QString text = trimmedText(message, messageKey);
        if (!text.isEmpty())
            setStatusMessage(text);
        // Only a worker that keeps running a while after ready has recovered.
        m_settledTimer.start(m_timing.settledAfterReadyMs);
    } else if (type == QLatin1StringView("transcript")) {
        const QString text = trimmedText(message, QLatin1StringView("text"));
        if (!text.isEmpty())
            emit transcriptReady(text);
    } else if (type == QLatin1StringView("commandAudio")) {
        const QJsonValue audio = message.value(QLatin1StringView("audioBase64"));
        QByteArray wav;
        if (audio.isString()) {
            if (plainAudio) {
                wav = decodeBase64Skipping(plainAudio->data(), plainAudio->data() + plainAudio->size());
            } else {
                const QString text = audio.toString();
                wav = decodeBase64Skipping(text.utf16(), text.utf16() + text.size());
            }
        }
        if (wav.isEmpty()) {
            setStatusMessage(QStringLiteral("没有识别到语音指令"));
            return;
        }
        emit commandAudioReady(trimmedText(message, QLatin1StringView("wakeWord")), wav,
            wholeNumber(message.value(QLatin1StringView("sampleRate"))),
            wholeNumber(message.value(QLatin1StringView("audioDurationMs"))));
    } else if (type == QLatin1StringView("ignored")) {
        const QString text = trimmedText(message, messageKey);
        setStatusMessage(text.isEmpty() ? QStringLiteral("没有识别到语音指令") : text);
    } else if (type == QLatin1StringView("fatal")) {
        const QString text = trimmedText(message, messageKey);
        setStatusMessage(text.isEmpty() ? QStringLiteral("语音识别引擎异常") : text);
        qCWarning(lcVoice) << "voice worker reported a fatal error; killing it";
        m_process.kill();
    }
}

void SherpaOnnxVoiceEngine::handleWorkerFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    m_settledTimer.stop();
    const WorkerMode previous = m_mode;
    m_mode = WorkerMode::None;
    if (m_stopping)
        return;
    qCInfo(lcVoice).nospace() << "voice worker ended mode=" << modeWord(previous) << " exitCode=" << exitCode
                              << " crashed=" << (exitStatus == QProcess::CrashExit);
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
    if (launchWorker(WorkerMode::Continuous, &error))
        return;
    setStatusMessage(error);
    scheduleRestart();
}

void SherpaOnnxVoiceEngine::setStatusMessage(const QString& text)
{
    if (text == m_statusMessage)
        return;
    m_statusMessage = text;
    emit statusMessageChanged(text);
}
