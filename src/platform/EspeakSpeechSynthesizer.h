#pragma once

#include "SpeechSynthesizer.h"

#include <QByteArray>
#include <functional>
#include <memory>

// Plays 16-bit mono PCM while it is still being rendered: chunks arrive in order as the
// synthesiser makes them, so sound starts with the first one.
class PcmStream {
public:
    virtual ~PcmStream() = default;
    // False when the device failed; rendering stops then.
    virtual bool write(const QByteArray& chunk) = 0;
    // No more chunks: plays out what is buffered and returns a result code.
    virtual qint32 finish() = 0;
};

// The system synthesiser on Linux: espeak-ng renders the speech, Qt Multimedia plays it.
// Voice tokens are espeak-ng's voices (id = voice identifier such as "sit/cmn"), output
// tokens are Qt's audio outputs (id = device id).
class EspeakSpeechSynthesizer final : public SpeechSynthesizer {
public:
    // Plays 16-bit mono PCM synchronously on the device (empty id: default device); returns a result code.
    using PcmPlayer = std::function<qint32(const QByteArray& pcm, int sampleRate, const QByteArray& deviceId)>;
    // Opens a stream on the device; null with *result set when there is none.
    using PcmStreamOpener
        = std::function<std::unique_ptr<PcmStream>(int sampleRate, const QByteArray& deviceId, qint32* result)>;
    // Takes each rendered chunk as soon as it exists; false stops rendering.
    using PcmChunkHandler = std::function<bool(const QByteArray& chunk)>;

    struct Prosody {
        QString voiceId; // empty: the default voice
        int volume = 100;
        int rate = 0;
        int pitch = 0;
    };

    // Mandarin by its voice file, as the voice tokens name it: a language name such as "cmn" makes
    // the library open and read every voice file it has to find the voice.
    static QString defaultMandarinVoice() { return QStringLiteral("sit/cmn"); }

    // Without a player the speech streams to Qt Multimedia; a player gets each text whole. Both list
    // Qt's audio outputs as output tokens.
    explicit EspeakSpeechSynthesizer(const QString& defaultVoiceId = defaultMandarinVoice(), PcmPlayer player = {});
    // Renders into the streams the opener gives (none: no audio output) and lists no outputs; this
    // one leaves Qt Multimedia out of the program.
    EspeakSpeechSynthesizer(const QString& defaultVoiceId, PcmStreamOpener opener);

    qint32 initializeThread() override;
    void uninitializeThread() override;
    qint32 createVoice(std::unique_ptr<SpeechVoice>* voice) override;
    qint32 voiceTokens(QList<SpeechToken>* tokens) override;
    qint32 audioOutputTokens(QList<SpeechToken>* tokens) override;

    // Renders text (or markup) to PCM without playing it.
    qint32 synthesize(const QString& text, quint32 flags, const Prosody& prosody, QByteArray* pcm, int* sampleRate);
    // Renders text (or markup), handing over each chunk as it is made.
    qint32 synthesize(const QString& text, quint32 flags, const Prosody& prosody, const PcmChunkHandler& onChunk);
    // Loads the library and the voice ahead of the first text.
    qint32 prepare(const QString& voiceId);
    // Renders and plays, the first chunk reaching the output before the rest is rendered.
    qint32 speak(const QString& text, quint32 flags, const Prosody& prosody, const QByteArray& deviceId);
    QString defaultVoiceId() const override { return m_defaultVoiceId; }
    // The library's output rate, 0 before it is loaded.
    static int sampleRate();

    // Qt Multimedia playback, used when no player is given.
    static qint32 playOnAudioOutput(const QByteArray& pcm, int sampleRate, const QByteArray& deviceId);
    static std::unique_ptr<PcmStream> openAudioOutput(int sampleRate, const QByteArray& deviceId, qint32* result);
    static qint32 listAudioOutputs(QList<SpeechToken>* tokens);

private:
    QString m_defaultVoiceId;
    PcmStreamOpener m_opener;
    std::function<qint32(QList<SpeechToken>*)> m_listOutputs;
};
