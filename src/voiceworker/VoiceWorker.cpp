/*
 * Runs the worker's listening cycle on the Qt event loop. startWorker settles the configuration,
 * loads the runtime and opens the microphone; after that each timer tick drains the microphone and
 * m_capturing decides whether the audio goes to the keyword spotter or onto the current command.
 * finishCommand stops the source and sends the command as audio or as recognised text, then
 * resumeWakeListening reopens the microphone or, in manual mode, asks the program to quit. m_busy
 * and m_stoppingSource keep ticks and capture errors from interfering during that hand-over.
 */
#include "VoiceWorker.h"

#include "MicrophoneCapture.h"
#include "MicrophoneInput.h"
#include "VoiceWorkerLogging.h"
#include "VoiceWorkerMessage.h"
#include "platform/PlatformFactory.h"
#include "platform/TonePlayer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

const QString waitingText = QStringLiteral("AI语音收款正在等待唤醒");
const QString nothingRecognisedText = QStringLiteral("没有识别到语音指令");

constexpr int tickIntervalMs = 30;
constexpr int beepFrequencyHz = 1046;
constexpr int beepDurationMs = 85;
// Wake words closer together than this share one beep: after a beep at tick 10000, one at 10500
// stays silent and one at 10700 sounds.
constexpr quint64 beepSpacingMs = 700;

// The last wake beep of this process, shared by every worker as the system tick is.
quint64 lastBeepTickMs = 0;

// The machine's microphone through Qt Multimedia.
class SystemMicrophone final : public MicrophoneInput {
public:
    // The failure text is dropped here, because the worker reports a fixed message of its own.
    // With m_capture as context the connection ends together with the object that the lambda
    // reaches through this.
    explicit SystemMicrophone(const QString& microphoneName)
        : m_capture(microphoneName)
    {
        QObject::connect(&m_capture, &MicrophoneCapture::captureFailed, &m_capture,
            [this](const QString&) { reportCaptureError(); });
    }
    bool open(QString* error) override { return m_capture.openMicrophone(error); }
    QString deviceDescription() const override { return m_capture.deviceDescription(); }
    QAudioFormat format() const override { return m_capture.captureFormat(); }
    QByteArray takeAudio() override { return m_capture.takeBufferedAudio(); }
    void stop() override { m_capture.stopSource(); }

private:
    MicrophoneCapture m_capture;
};

bool isBlank(QChar c)
{
    // Unicode separators and the control characters QChar::isSpace knows (tab … CR, NEL).
    return c.isSpace();
}

bool isStrippedPunctuation(QChar c)
{
    // Full-width and ASCII marks are both listed, so either style of punctuation compares equal.
    // The ASCII full stop is not among them, so "12.5" keeps its decimal point.
    static constexpr std::array<char16_t, 17> marks { u'\uFF0C', u'\u3002', u'\uFF01', u'\uFF1F', u',', u'!', u'?',
        u'\u3001', u'\uFF1A', u':', u'\uFF1B', u';', u'\u201C', u'\u201D', u'"', u'\'', u'`' };
    return std::find(marks.begin(), marks.end(), c.unicode()) != marks.end();
}

} // namespace

// m_detector is built from m_config, so m_config must stay declared before it; startWorker
// replaces both contents later. The default quit request goes through the event loop 50 ms later,
// so its caller returns first.
VoiceWorker::VoiceWorker(bool continuousMode, VoiceWorkerSettings settings, QObject* parent)
    : QObject(parent)
    , m_continuousMode(continuousMode)
    , m_settings(std::move(settings))
    , m_config(defaultSherpaConfig())
    , m_detector(m_config)
    , m_applicationDir(QCoreApplication::applicationDirPath())
    , m_tick([] { return quint64(QDeadlineTimer::current(Qt::PreciseTimer).deadline()); })
    , m_send([](const QJsonObject& message) { VoiceWorkerMessage::writeJsonLine(message); })
    , m_requestQuit([] { QTimer::singleShot(50, QCoreApplication::instance(), &QCoreApplication::quit); })
{
    m_tickTimer.setInterval(tickIntervalMs);
    connect(&m_tickTimer, &QTimer::timeout, this, &VoiceWorker::processAudioTick);
}

VoiceWorker::~VoiceWorker()
{
    m_wakeWord.clear();
    m_commandSamples.clear();
    m_tickTimer.stop();
    // Set before the microphone goes, so an error raised while it closes is ignored by
    // onCaptureError instead of being sent as fatal.
    m_stoppingSource = true;
    m_microphone.reset();
    // The runtime, configuration and settings go with the members, in that order.
}

// Takes ownership and destroys any earlier microphone. Passing null is allowed: startWorker then
// creates the system one.
void VoiceWorker::setMicrophone(std::unique_ptr<MicrophoneInput> microphone)
{
    m_microphone = std::move(microphone);
    if (m_microphone)
        m_microphone->setCaptureErrorHandler([this] { onCaptureError(); });
}

bool VoiceWorker::startWorker()
{
    m_config = loadSherpaConfig(m_applicationDir);
    // A known word in the settings overrides the loaded configuration, for example " Sherpa "
    // selects "local". Any other word leaves the configuration's own choice. This has to happen
    // before the runtime and the detector receive m_config.
    const QString wanted = m_settings.commandRecognition.trimmed().toLower();
    if (wanted == QLatin1String("local") || wanted == QLatin1String("offline") || wanted == QLatin1String("sherpa")
        || wanted == QLatin1String("sherpa-onnx"))
        m_config.commandRecognition = QStringLiteral("local");
    else if (wanted == QLatin1String("cloud"))
        m_config.commandRecognition = QStringLiteral("cloud");
    const bool cloud = isCloudRecognition();
    m_runtime.setConfig(m_config);
    m_detector = CommandEndpointDetector(m_config);

    // What is needed depends on the mode: keyword spotting serves continuous mode, offline
    // recognition serves everything but the cloud. An empty answer means nothing is missing.
    const QString missing = checkSherpaResources(m_config, m_continuousMode, !cloud);
    if (!missing.isEmpty()) {
        // The runtime is loaded even so: its version tells the parent (and support) that
        // the runtime is in place and only models are missing.
        QString loadError;
        if (QFileInfo(m_config.library).isFile() && m_runtime.loadSherpaLibrary(m_config.library, &loadError))
            sendStatus(m_runtime.versionText().isEmpty()
                    ? QStringLiteral("sherpa-onnx运行库已加载")
                    : QStringLiteral("sherpa-onnx %1 运行库已加载").arg(m_runtime.versionText()));
        else if (!loadError.isEmpty())
            qCWarning(lcVoiceWorker).noquote()
                << QStringLiteral("voice worker library load failed error=\"%1\"").arg(loadError);
        sendFatal(missing);
        return false;
    }
    if (!m_microphone)
        setMicrophone(std::make_unique<SystemMicrophone>(m_settings.microphoneName));
    QString error;
    // The chain stops at the first failing step, and the microphone comes last so that it opens
    // only once the models are ready. Manual mode with cloud recognition creates neither model.
    const bool started = m_runtime.loadSherpaLibrary(m_config.library, &error)
        && (!m_continuousMode || m_runtime.createKeywordSpotter(&error))
        && (cloud || m_runtime.createOfflineRecognizer(&error)) && openMicrophone(&error);
    if (!started) {
        qCWarning(lcVoiceWorker).noquote() << QStringLiteral("voice worker start failed error=\"%1\"").arg(error);
        sendFatal(error);
        return false;
    }

    // Manual mode has no wake word to wait for, so its first tick already collects the command.
    m_capturing = !m_continuousMode;
    m_commandSamples.clear();
    m_wakeWord.clear();
    m_detector.reset();
    m_tickTimer.start();
    qCInfo(lcVoiceWorker).noquote() << QStringLiteral("voice worker started mode=%1 recognition=%2 rate=%3")
                                           .arg(
                                               m_continuousMode ? QLatin1String("continuous") : QLatin1String("manual"),
                                               m_config.commandRecognition)
                                           .arg(m_captureFormat.sampleRate());
    m_send(VoiceWorkerMessage::ready(m_runtime.versionText(), m_continuousMode));
    return true;
}

bool VoiceWorker::openMicrophone(QString* error)
{
    if (!m_microphone->open(error))
        return false;
    // Read again at every open, since the ticks convert the raw bytes by this format.
    m_captureFormat = m_microphone->format();
    // Room for the longest command up front: growing on the tick would copy the
    // whole command again and again while it is being collected.
    const int rate = std::max(0, m_captureFormat.sampleRate());
    // The limit is checked after a whole chunk has been appended, so a command can run past it;
    // the extra second takes that up. A limit of 480000 samples at 48000 Hz reserves 528000.
    // Clearing the vector later keeps this memory.
    m_commandSamples.reserve(
        size_t(m_detector.durationLimitSamples(rate, m_continuousMode, m_settings)) + size_t(rate));
    sendStatus(QStringLiteral("麦克风已打开：%1").arg(m_microphone->deviceDescription()));
    return true;
}

void VoiceWorker::processAudioTick()
{
    if (!m_microphone || m_busy)
        return;
    const QByteArray bytes = m_microphone->takeAudio();
    if (bytes.isEmpty())
        return;
    const int rate = m_captureFormat.sampleRate();

    if (m_capturing) {
        // Converted straight onto the end of the command: no second copy of the chunk.
        const size_t start = m_commandSamples.size();
        if (appendMonoFloat(bytes, m_captureFormat, m_commandSamples) == 0)
            return;
        // Built after the append, which may have moved the buffer; that is why start is an index
        // and not a pointer. The span is void once finishCommand clears the samples.
        const std::span<const float> chunk(m_commandSamples.data() + start, m_commandSamples.size() - start);
        if (m_detector.judgeChunk(chunk, rate)) {
            finishCommand();
            return;
        }
        // Speech without a detected end stops here, at the first chunk that reaches the limit.
        if (qsizetype(m_commandSamples.size()) >= m_detector.durationLimitSamples(rate, m_continuousMode, m_settings))
            finishCommand();
        return;
    }

    // appendMonoFloat adds to the end, so without this the spotter would hear earlier chunks
    // again.
    m_chunk.clear();
    if (appendMonoFloat(bytes, m_captureFormat, m_chunk) == 0)
        return;
    const QString keyword = m_runtime.spotKeyword(m_chunk.data(), int(m_chunk.size()), rate);
    if (!keyword.isEmpty())
        handleKeyword(keyword);
}

void VoiceWorker::beepForWakeWord()
{
    const quint64 now = m_tick();
    // A suppressed beep leaves lastBeepTickMs alone, so the spacing counts from the last beep that
    // sounded. A clock reading behind that beep counts as due.
    if (now >= lastBeepTickMs && now - lastBeepTickMs < beepSpacingMs)
        return;
    lastBeepTickMs = now;
    if (!m_tonePlayer)
        m_tonePlayer = PlatformFactory::createTonePlayer();
    m_tonePlayer->playTones({ Tone { beepFrequencyHz, beepDurationMs } }, 0);
}

void VoiceWorker::handleKeyword(const QString& keyword)
{
    beepForWakeWord();
    // What arrived while the keyword was decoded belongs to the wake word, not the command.
    m_microphone->takeAudio();
    // A coupon keyword is a whole command by itself: it goes out as a transcript and the worker
    // stays with the spotter, the microphone still open.
    if (isCouponKeyword(keyword)) {
        qCInfo(lcVoiceWorker) << "voice worker coupon keyword spotted";
        m_send(VoiceWorkerMessage::transcript(keyword));
        sendStatus(waitingText);
        return;
    }
    qCInfo(lcVoiceWorker) << "voice worker wake word spotted";
    // Kept until resumeWakeListening, because finishCommand sends it with the audio or puts it
    // before the text.
    m_wakeWord = keyword;
    m_commandSamples.clear();
    m_detector.reset();
    m_capturing = true;
    sendStatus(QStringLiteral("已唤醒，请说收款金额"));
}

void VoiceWorker::finishCommand()
{
    // Set before the source is stopped, so ticks and capture errors are ignored from here on. In
    // continuous mode resumeWakeListening clears it; in manual mode it stays set until the program
    // ends.
    m_busy = true;
    m_stoppingSource = true;
    m_tickTimer.stop();
    if (m_microphone)
        m_microphone->stop();
    m_stoppingSource = false;

    const int rate = m_captureFormat.sampleRate();
    // 24000 samples at 48000 Hz give 500 ms. The 64-bit product keeps long commands from
    // overflowing, and a rate below 1 counts as no audio instead of dividing by zero.
    const qint64 lengthMs = rate < 1 ? 0 : qint64(m_commandSamples.size()) * 1000 / rate;
    qCInfo(lcVoiceWorker).noquote() << QStringLiteral("voice worker command finished ms=%1 endpointed=%2")
                                           .arg(lengthMs)
                                           .arg(m_detector.endpointed() ? QLatin1String("true")
                                                                        : QLatin1String("false"));
    // Too short to hold a command, so neither the cloud nor the local recogniser is given it.
    if (lengthMs < m_config.minCommandDurationMs) {
        m_send(VoiceWorkerMessage::ignored(nothingRecognisedText));
        resumeWakeListening();
        return;
    }
    // Sent first because local recognition holds this thread until the text is there.
    sendStatus(QStringLiteral("正在识别语音指令"));

    if (isCloudRecognition()) {
        m_send(VoiceWorkerMessage::commandAudio(m_wakeWord, m_commandSamples, rate, m_detector.endpointed(),
            m_detector.speechMs(), m_detector.silenceMs()));
        m_commandSamples.clear();
        resumeWakeListening();
        return;
    }

    QString error;
    const QString text = m_runtime.recognizeOffline(m_commandSamples, rate, &error).trimmed();
    m_commandSamples.clear();
    // An empty result is "ignored" even when the recogniser gave an error, so one bad command does
    // not end continuous listening.
    if (text.isEmpty())
        m_send(VoiceWorkerMessage::ignored(error.isEmpty() ? nothingRecognisedText : error));
    else
        m_send(VoiceWorkerMessage::transcript(withWakeWordPrefix(text)));
    resumeWakeListening();
}

// Must run after the command's message is built, since it clears the wake word. It is the common
// end of every path through finishCommand.
void VoiceWorker::resumeWakeListening()
{
    m_wakeWord.clear();
    if (!m_continuousMode) {
        m_requestQuit();
        return;
    }
    m_capturing = false;
    // From here a capture error is a real failure again.
    m_busy = false;
    QString error;
    if (openMicrophone(&error)) {
        m_tickTimer.start();
        if (!isCloudRecognition())
            sendStatus(waitingText);
        return;
    }
    // The tick timer is still stopped and nothing retries, so the program ends. startWorker, by
    // contrast, returns false and leaves the exit to its caller.
    sendFatal(error);
    m_requestQuit();
}

void VoiceWorker::onCaptureError()
{
    // The worker's own stop at the end of a command is no failure.
    if (m_busy || m_stoppingSource)
        return;
    qCWarning(lcVoiceWorker) << "voice worker capture stopped with an error";
    sendFatal(QStringLiteral("麦克风录音异常，等待主程序恢复"));
    m_requestQuit();
}

bool VoiceWorker::isCloudRecognition() const
{
    return m_config.commandRecognition == QLatin1String("cloud");
}

// Both sides are normalised and a partial match is enough, so "小铃 团购核销！" matches the word
// "小铃团购核销".
bool VoiceWorker::isCouponKeyword(const QString& keyword) const
{
    const QString spotted = normalizeTranscript(keyword);
    const auto contains = [&spotted](const QString& word) {
        const QString normalized = normalizeTranscript(word);
        // Every string contains the empty one, so without this check a blank setting would turn
        // each wake word into a coupon keyword.
        return !normalized.isEmpty() && spotted.contains(normalized);
    };
    if (std::any_of(m_settings.couponWakeWords.begin(), m_settings.couponWakeWords.end(), contains))
        return true;
    if (contains(m_settings.couponWakeWord))
        return true;
    // These words count as coupon keywords whatever the settings say.
    for (const char16_t* fixed : { u"团购", u"核销", u"验券", u"券码" }) {
        if (spotted.contains(QString::fromUtf16(fixed)))
            return true;
    }
    return false;
}

// Matching uses the normalised text, but the text returned keeps its own punctuation. With the
// wake word "你好小铃", "十二元" becomes "你好小铃十二元", while "收款十二元" stays as it is.
QString VoiceWorker::withWakeWordPrefix(const QString& text) const
{
    if (m_wakeWord.isEmpty())
        return text;
    const QString normalized = normalizeTranscript(text);
    for (const QString& word : m_settings.paymentWakeWords) {
        const QString wake = normalizeTranscript(word);
        if (!wake.isEmpty() && normalized.contains(wake))
            return text;
    }
    // Unlike the wake words above, these count at the start only: "十二元收款" still gets the prefix.
    for (const char16_t* payment : { u"收款", u"付款", u"支付", u"收钱" }) {
        if (normalized.startsWith(QString::fromUtf16(payment)))
            return text;
    }
    return m_wakeWord + text;
}

// "你好， 小铃。" becomes "你好小铃". Blanks inside the text go too, not just those at its ends.
QString VoiceWorker::normalizeTranscript(const QString& text)
{
    const QString trimmed = text.trimmed();
    QString kept;
    kept.reserve(trimmed.size());
    for (QChar c : trimmed) {
        if (!isBlank(c) && !isStrippedPunctuation(c))
            kept.append(c);
    }
    return kept;
}

// Goes through m_send and not the function of the same name in VoiceWorkerMessage, so a replaced
// sink receives it.
void VoiceWorker::sendStatus(const QString& text)
{
    m_send(VoiceWorkerMessage::status(text));
}

void VoiceWorker::sendFatal(const QString& text)
{
    m_send(VoiceWorkerMessage::fatal(text));
}
