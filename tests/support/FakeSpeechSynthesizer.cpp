/*
 * Plays a system synthesiser whose voices remember their settings and pass them, with each text,
 * to the synthesiser that made them. There speakOn() counts the call, waits while speaking is
 * held, records it and picks the result. Scripts, records and the hold flag are guarded by one
 * mutex, so a test can change or read them while a worker thread speaks.
 */
#include "FakeSpeechSynthesizer.h"

#include <QStringList>

// Keeps a reference to its synthesiser, which must outlive it.
class FakeSpeechVoice final : public SpeechVoice {
public:
    FakeSpeechVoice(FakeSpeechSynthesizer& owner, int serial)
        : m_owner(owner)
        , m_serial(serial)
    {
    }

    qint32 setVoice(const SpeechToken& voice) override
    {
        m_voiceId = voice.id;
        return SpeechResult::Ok;
    }
    qint32 setOutput(const SpeechToken& output) override
    {
        m_outputId = output.id;
        return SpeechResult::Ok;
    }
    qint32 setVolume(int volume) override
    {
        m_volume = volume;
        return SpeechResult::Ok;
    }
    qint32 setRate(int rate) override
    {
        m_rate = rate;
        return SpeechResult::Ok;
    }
    qint32 speak(const QString& text, quint32 flags) override
    {
        // Copies the settings as they are now, so later changes do not alter recorded calls. The
        // thread id is that of the caller.
        return m_owner.speakOn(
            { m_serial, m_voiceId, m_outputId, m_volume, m_rate, text, flags, std::this_thread::get_id() });
    }

private:
    FakeSpeechSynthesizer& m_owner;
    int m_serial;
    QString m_voiceId;
    QString m_outputId;
    // This and the rate below start at values that show in a recorded call that the setter was
    // never used.
    int m_volume = -1;
    int m_rate = -99;
};

// Uses up one result per call: a script of one failure fails the first call, and later ones get
// Ok. Callers hold m_mutex, since the list is changed here.
qint32 FakeSpeechSynthesizer::take(QList<qint32>& script)
{
    return script.isEmpty() ? SpeechResult::Ok : script.takeFirst();
}

qint32 FakeSpeechSynthesizer::initializeThread()
{
    std::lock_guard lock(m_mutex);
    ++m_initializeCalls;
    return take(m_initScript);
}

void FakeSpeechSynthesizer::uninitializeThread()
{
    std::lock_guard lock(m_mutex);
    ++m_uninitializeCalls;
}

qint32 FakeSpeechSynthesizer::createVoice(std::unique_ptr<SpeechVoice>* voice)
{
    std::lock_guard lock(m_mutex);
    const qint32 result = take(m_createScript);
    // A negative result leaves the caller's pointer untouched and uses up no serial number, so the
    // first voice really created is still 1.
    if (result < 0)
        return result;
    *voice = std::make_unique<FakeSpeechVoice>(*this, ++m_voicesCreated);
    return result;
}

qint32 FakeSpeechSynthesizer::voiceTokens(QList<SpeechToken>* tokens)
{
    // A scripted failure empties the caller's list instead of leaving old tokens in it.
    std::lock_guard lock(m_mutex);
    *tokens = m_voiceListResult < 0 ? QList<SpeechToken>() : m_voices;
    return m_voiceListResult;
}

qint32 FakeSpeechSynthesizer::audioOutputTokens(QList<SpeechToken>* tokens)
{
    std::lock_guard lock(m_mutex);
    *tokens = m_outputListResult < 0 ? QList<SpeechToken>() : m_outputs;
    return m_outputListResult;
}

qint32 FakeSpeechSynthesizer::speakOn(SpeakCall call)
{
    std::unique_lock lock(m_mutex);
    // Counted before the wait and recorded after it, so a held call shows in speakingStarted() but
    // not yet in speakCalls().
    ++m_started;
    // Waiting gives up the mutex, so releaseSpeaking() and the readers can run meanwhile; the
    // condition guards against spurious wake-ups.
    m_released.wait(lock, [this] { return !m_held; });
    m_calls.append(call);
    // Refused markup returns before the script is consulted, so the next scripted result is kept
    // for a later call.
    if (m_refuseMarkup && (call.flags & SpeechVoice::IsXml))
        return SpeechResult::InvalidMarkup;
    return take(m_speakScript);
}

void FakeSpeechSynthesizer::setVoices(const QList<SpeechToken>& tokens)
{
    std::lock_guard lock(m_mutex);
    m_voices = tokens;
}

void FakeSpeechSynthesizer::setAudioOutputs(const QList<SpeechToken>& tokens)
{
    std::lock_guard lock(m_mutex);
    m_outputs = tokens;
}

void FakeSpeechSynthesizer::scriptInitialize(QList<qint32> results)
{
    std::lock_guard lock(m_mutex);
    m_initScript = std::move(results);
}

void FakeSpeechSynthesizer::scriptCreateVoice(QList<qint32> results)
{
    std::lock_guard lock(m_mutex);
    m_createScript = std::move(results);
}

void FakeSpeechSynthesizer::scriptSpeak(QList<qint32> results)
{
    std::lock_guard lock(m_mutex);
    m_speakScript = std::move(results);
}

void FakeSpeechSynthesizer::setListResults(qint32 voices, qint32 outputs)
{
    std::lock_guard lock(m_mutex);
    m_voiceListResult = voices;
    m_outputListResult = outputs;
}

void FakeSpeechSynthesizer::setRefuseMarkup(bool refuse)
{
    std::lock_guard lock(m_mutex);
    m_refuseMarkup = refuse;
}

void FakeSpeechSynthesizer::holdSpeaking()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void FakeSpeechSynthesizer::releaseSpeaking()
{
    {
        std::lock_guard lock(m_mutex);
        // Changed under the mutex so that a speaker about to wait cannot miss the release.
        m_held = false;
    }
    // Wakes every held speaker, after the lock is gone so they need not wait for this thread to
    // give it up.
    m_released.notify_all();
}

QList<FakeSpeechSynthesizer::SpeakCall> FakeSpeechSynthesizer::speakCalls() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the test can go through it while further calls are recorded.
    return m_calls;
}

QStringList FakeSpeechSynthesizer::spokenTexts() const
{
    std::lock_guard lock(m_mutex);
    QStringList texts;
    for (const SpeakCall& call : m_calls)
        texts << call.text;
    return texts;
}

int FakeSpeechSynthesizer::voicesCreated() const
{
    std::lock_guard lock(m_mutex);
    return m_voicesCreated;
}

int FakeSpeechSynthesizer::initializeCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_initializeCalls;
}

int FakeSpeechSynthesizer::uninitializeCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_uninitializeCalls;
}

int FakeSpeechSynthesizer::speakingStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}
