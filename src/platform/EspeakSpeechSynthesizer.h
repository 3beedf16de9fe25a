#pragma once

#include "SpeechSynthesizer.h"

#include <QByteArray>
#include <functional>

// The system synthesiser on Linux: espeak-ng renders the speech, Qt Multimedia plays it.
// Voice tokens are espeak-ng's voices (id = voice identifier such as "sit/cmn"), output
// tokens are Qt's audio outputs (id = device id).
class EspeakSpeechSynthesizer final : public SpeechSynthesizer {
public:
    // Plays 16-bit mono PCM synchronously on the device (empty id: default device); returns a result code.
    using PcmPlayer = std::function<qint32(const QByteArray& pcm, int sampleRate, const QByteArray& deviceId)>;

    struct Prosody {
        QString voiceId; // empty: the default voice
        int volume = 100;
        int rate = 0;
        int pitch = 0;
    };

    explicit EspeakSpeechSynthesizer(const QString& defaultVoiceId = QStringLiteral("cmn"), PcmPlayer player = {});

    qint32 initializeThread() override;
    void uninitializeThread() override;
    qint32 createVoice(std::unique_ptr<SpeechVoice>* voice) override;
    qint32 voiceTokens(QList<SpeechToken>* tokens) override;
    qint32 audioOutputTokens(QList<SpeechToken>* tokens) override;

    // Renders text (or markup) to PCM without playing it.
    qint32 synthesize(const QString& text, quint32 flags, const Prosody& prosody, QByteArray* pcm, int* sampleRate);
    qint32 play(const QByteArray& pcm, int sampleRate, const QByteArray& deviceId) const;
    QString defaultVoiceId() const { return m_defaultVoiceId; }

    // Qt Multimedia playback, used when no player is given.
    static qint32 playOnAudioOutput(const QByteArray& pcm, int sampleRate, const QByteArray& deviceId);

private:
    QString m_defaultVoiceId;
    PcmPlayer m_player;
};
