/*
 * Speaks queued requests one at a time on a worker thread that the first enqueue starts. Requests
 * cross to that thread through m_queue under m_mutex; run takes them in order, has ensureVoice
 * supply a matching voice and speakOnVoice say the text, and retries once with a new voice. The
 * voice, its remembered names and the COM flags belong to the worker thread and are used without
 * the lock. shutdown closes the queue, lets run drain it and joins the thread, so it has to finish
 * before the worker's members go away.
 */
#include "SapiSpeechWorker.h"

#include "SapiSpeech.h"
#include "SpeechLogging.h"
#include "platform/SpeechSynthesizer.h"

#include <QCoreApplication>
#include <QThread>

namespace {

QString orDefault(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("default") : name;
}

// The process's two workers meet the same machine.
std::shared_ptr<NoAudioOutputSpell> processSpell()
{
    // Each worker holds its own shared pointer, so the spell outlives whichever worker is
    // destroyed first.
    static const auto spell = std::make_shared<NoAudioOutputSpell>();
    return spell;
}

} // namespace

SapiSpeechWorker::SapiSpeechWorker(SpeechSynthesizer& synthesizer, std::shared_ptr<NoAudioOutputSpell> spell)
    : m_synthesizer(synthesizer)
    , m_noOutput(spell ? std::move(spell) : std::make_shared<NoAudioOutputSpell>())
{
}

SapiSpeechWorker::~SapiSpeechWorker()
{
    // The thread runs a lambda that captured this, so it must have ended before the members are
    // destroyed.
    shutdown();
}

SapiSpeechWorker& SapiSpeechWorker::instance()
{
    static SapiSpeechWorker worker(sharedSpeechSynthesizer(), processSpell());
    // Drain while the application (and its audio back end) still exists.
    static const bool drainHooked = [] {
        // This is decided once, on the first call: with no application object by then, no exit
        // routine is registered and the queue is drained only when the static worker is destroyed.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { SapiSpeechWorker::instance().shutdown(); });
        return true;
    }();
    Q_UNUSED(drainHooked)
    return worker;
}

SapiSpeechWorker& SapiSpeechWorker::isolatedInstance()
{
    // This worker has its own queue and thread but uses the same synthesiser object as instance(),
    // so calls into the synthesiser can come from two threads at once.
    static SapiSpeechWorker worker(sharedSpeechSynthesizer(), processSpell());
    static const bool drainHooked = [] {
        if (QCoreApplication::instance())
            qAddPostRoutine([] { SapiSpeechWorker::isolatedInstance().shutdown(); });
        return true;
    }();
    Q_UNUSED(drainHooked)
    return worker;
}

bool SapiSpeechWorker::enqueue(SapiSpeechRequest request)
{
    {
        std::lock_guard lock(m_mutex);
        // Checked under the same lock as the push below, so no request can slip in after run has
        // found the queue empty and left.
        if (m_stop)
            return false;
        // Created once and kept. The new thread takes m_mutex first in run, so it cannot look at
        // the queue until this block has pushed the request.
        if (!m_thread) {
            m_thread.reset(QThread::create([this] { run(); }));
            m_thread->setObjectName(QStringLiteral("SAPI5 speech"));
            m_thread->start();
        }
        // Called before the push so that true reaches the handler ahead of the false from run. The
        // mutex is held here and is not recursive: a handler must not call enqueue or shutdown on
        // this worker.
        if (request.finishedHandler)
            request.finishedHandler(true);
        m_queue.push_back(std::move(request));
    }
    m_condition.notify_one();
    return true;
}

void SapiSpeechWorker::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        // Never reset, so a worker that was shut down cannot be started again.
        m_stop = true;
    }
    m_condition.notify_all();
    // Read without the lock because enqueue no longer assigns m_thread once m_stop is set. A
    // thread cannot wait for itself, hence the check; a second call finds the thread finished and
    // returns at once.
    if (m_thread && QThread::currentThread() != m_thread.get())
        m_thread->wait();
}

void SapiSpeechWorker::run()
{
    for (;;) {
        std::unique_lock lock(m_mutex);
        // The predicate covers spurious wake-ups and requests pushed before this thread began to
        // wait.
        m_condition.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // An empty queue here means m_stop is set, so stopping takes effect only after the
        // backlog: with three requests queued at shutdown, three passes speak them and the fourth
        // leaves.
        if (m_queue.empty()) {
            lock.unlock();
            // The voice must be released while COM is still initialised on this thread, so this
            // comes before uninitializeThread.
            releaseVoice();
            m_voiceName.clear();
            m_audioOutputName.clear();
            if (m_mustUninitialize)
                m_synthesizer.uninitializeThread();
            m_threadInitialized = m_mustUninitialize = false;
            return;
        }
        SapiSpeechRequest request = std::move(m_queue.front());
        m_queue.pop_front();
        // Speaking can take seconds; holding the lock through it would block callers of enqueue.
        lock.unlock();

        if (!m_threadInitialized) {
            const qint32 result = m_synthesizer.initializeThread();
            // Ok and False both count as a successful initialisation and need a matching
            // uninitialise. ChangedMode means the thread already has COM in another mode: usable,
            // but not ours to undo. After any other result the flag stays false, so the next
            // request tries again.
            if (result == SpeechResult::Ok || result == SpeechResult::False) {
                m_threadInitialized = m_mustUninitialize = true;
            } else if (result == SpeechResult::ChangedMode) {
                m_threadInitialized = true;
            } else {
                qCWarning(lcSpeech).noquote() << "SAPI5 COM initialize failed:" << SpeechResult::hex(result);
                qCWarning(lcSpeech).noquote() << "SAPI5 COM unavailable, speech skipped:" << request.text;
            }
        }
        if (m_threadInitialized && request.prepareOnly) {
            if (ensureVoice(request)) {
                const qint32 result = m_voice->prepare();
                if (result < 0)
                    qCWarning(lcSpeech).noquote() << "SAPI5 voice warm-up failed:" << SpeechResult::hex(result);
            }
        } else if (m_threadInitialized) {
            bool spoken = false;
            bool noOutput = false;
            // A failed ensureVoice uses up an attempt just as a failed speak does. A missing
            // output device ends the loop at once and keeps the voice for the next request.
            for (int attempt = 1; attempt <= 2 && !spoken && !noOutput; ++attempt) {
                if (ensureVoice(request)) {
                    const qint32 result = speakOnVoice(request);
                    if (result >= 0) {
                        spoken = true;
                        break;
                    }
                    // No sound device is a state of the station, not a fault of the voice: a new
                    // voice would fail alike.
                    noOutput = result == SpeechResult::NoAudioOutput;
                    if (!noOutput)
                        qCWarning(lcSpeech).noquote()
                            << "SAPI5 speak failed, resetting voice and retrying: attempt=" + QString::number(attempt)
                            << "error=" + SpeechResult::hex(result);
                }
                if (!noOutput) {
                    // Also reached after the second failure, so the next request starts with a
                    // fresh voice.
                    releaseVoice();
                    m_voiceName.clear();
                    m_audioOutputName.clear();
                }
            }
            if (spoken) {
                if (m_noOutput->end())
                    qCInfo(lcSpeech).noquote() << "SAPI5 speech heard again, audio output device back";
            } else if (noOutput) {
                // Every later speech fails alike until one is heard: the first says it.
                if (m_noOutput->begin())
                    qCWarning(lcSpeech).noquote() << "SAPI5 speech not heard, no audio output device:" << request.text;
            } else {
                qCWarning(lcSpeech).noquote() << "SAPI5 speak failed after retry:" << request.text;
            }
        }
        // Runs for every request taken, including skipped, failed and prepare-only ones, so each
        // true from enqueue gets its false. This call comes on the worker thread without the lock.
        if (request.finishedHandler)
            request.finishedHandler(false);
    }
}

// Reuses the current voice while both trimmed names are unchanged, otherwise builds a new one.
// Returns false only when no voice could be created; a name that cannot be selected leaves the
// default in place.
bool SapiSpeechWorker::ensureVoice(const SapiSpeechRequest& request)
{
    const QString voiceName = request.voiceName.trimmed();
    const QString outputName = request.audioOutputName.trimmed();
    if (m_voice && m_voiceName == voiceName && m_audioOutputName == outputName)
        return true;
    releaseVoice();
    m_voiceName.clear();
    m_audioOutputName.clear();

    const qint32 created = m_synthesizer.createVoice(&m_voice);
    // A success code without a voice is treated as a failure too and logged as Failed.
    if (created < 0 || !m_voice) {
        m_voice.reset();
        qCWarning(lcSpeech).noquote() << "SAPI5 voice create failed:"
                                      << SpeechResult::hex(created < 0 ? created : SpeechResult::Failed);
        return false;
    }
    if (!voiceName.isEmpty() && !selectVoice(voiceName))
        qCWarning(lcSpeech).noquote() << "SAPI5 voice select failed, using default voice:" << voiceName;
    if (!outputName.isEmpty() && !selectAudioOutput(outputName))
        qCWarning(lcSpeech).noquote() << "SAPI5 audio output select failed, using default device:" << outputName;
    // Remembered even after a failed selection, so the same names do not search again.
    m_voiceName = voiceName;
    m_audioOutputName = outputName;
    qCInfo(lcSpeech).noquote() << "SAPI5 worker voice ready:" << orDefault(voiceName)
                               << "audioOutput=" + orDefault(outputName);
    return true;
}

bool SapiSpeechWorker::selectVoice(const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return false;
    QList<SpeechToken> tokens;
    if (m_synthesizer.voiceTokens(&tokens) < 0)
        return false;
    // The first matching token decides: if setting it fails, later matches are not tried and the
    // caller keeps the default voice.
    for (const SpeechToken& token : std::as_const(tokens)) {
        if (!voiceTokenMatches(token, wanted))
            continue;
        if (m_voice->setVoice(token) < 0)
            return false;
        qCInfo(lcSpeech).noquote() << "SAPI5 voice selected:" << sapiTokenDisplayName(token);
        return true;
    }
    return false;
}

bool SapiSpeechWorker::selectAudioOutput(const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return false;
    QList<SpeechToken> tokens;
    if (m_synthesizer.audioOutputTokens(&tokens) < 0)
        return false;
    for (const SpeechToken& token : std::as_const(tokens)) {
        if (audioOutputTokenMatches(token, wanted))
            return m_voice->setOutput(token) >= 0;
    }
    return false;
}

// Volume and rate are set on the voice for each request, while pitch travels in the markup. By the
// scale of sapiScaleValue, speed 30 gives rate (30-10)/4 = 5 and pitch 5 gives -5.
qint32 SapiSpeechWorker::speakOnVoice(const SapiSpeechRequest& request)
{
    m_voice->setVolume(sapiVolumeValue(request.volume));
    m_voice->setRate(sapiScaleValue(request.speed));
    const QString markup = sapiPitchMarkup(request.text, sapiScaleValue(request.pitch));
    qint32 result = m_voice->speak(markup, SpeechVoice::IsXml | SpeechVoice::PurgeBeforeSpeak);
    // If the marked-up text is refused, the plain text is tried without its pitch. The caller sees
    // only the second result.
    if (result < 0)
        result = m_voice->speak(request.text, SpeechVoice::PurgeBeforeSpeak);
    return result;
}

void SapiSpeechWorker::releaseVoice()
{
    m_voice.reset();
}
