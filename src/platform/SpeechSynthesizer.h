#pragma once

#include <QList>
#include <QString>
#include <memory>

// Result codes in the COM convention the station's speech code was written against:
// zero or positive is success, negative is failure.
namespace SpeechResult {
constexpr qint32 Ok = 0;
constexpr qint32 False = 1;
// The thread was already set up in another mode; usable, but not ours to tear down.
constexpr qint32 ChangedMode = qint32(0x80010106);
constexpr qint32 Failed = qint32(0x80004005);
// Markup the synthesiser cannot read.
constexpr qint32 InvalidMarkup = qint32(0x80070057);
constexpr qint32 NoAudioOutput = qint32(0x80045003);
constexpr qint32 NoSuchToken = qint32(0x8004503a);

inline QString hex(qint32 result)
{
    return QStringLiteral("0x%1").arg(quint32(result), 8, 16, QLatin1Char('0'));
}
}

// One installed voice or audio output as the synthesiser lists it.
struct SpeechToken {
    QString id; // the token id
    QString nameValue; // the "Name" value stored on the token
    QString description; // the token's description
};

// One voice object of the system synthesiser: a chosen voice and output, speaking synchronously.
class SpeechVoice {
public:
    enum SpeakFlag : quint32 { PurgeBeforeSpeak = 2, IsXml = 8 };

    virtual ~SpeechVoice() = default;

    virtual qint32 setVoice(const SpeechToken& voice) = 0;
    // Format changes allowed.
    virtual qint32 setOutput(const SpeechToken& output) = 0;
    // 0..100.
    virtual qint32 setVolume(int volume) = 0;
    // -10..10, 0 the voice's normal rate.
    virtual qint32 setRate(int rate) = 0;
    // Speaks to the end before returning. With IsXml the text is the synthesiser's markup,
    // where a pitch element's absmiddle attribute (-10..10) sets the pitch.
    virtual qint32 speak(const QString& text, quint32 flags) = 0;
    // Loads what speaking with the chosen voice needs, so the first text starts at once.
    virtual qint32 prepare() { return SpeechResult::Ok; }
};

// The system speech synthesiser (SAPI 5 on Windows). Safe to use from several threads.
class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;

    // Readies the calling thread; Ok or False must be balanced by uninitializeThread().
    virtual qint32 initializeThread() = 0;
    virtual void uninitializeThread() = 0;
    virtual qint32 createVoice(std::unique_ptr<SpeechVoice>* voice) = 0;
    virtual qint32 voiceTokens(QList<SpeechToken>* tokens) = 0;
    virtual qint32 audioOutputTokens(QList<SpeechToken>* tokens) = 0;
    // The id of the voice that speaks when none is chosen; empty when the system decides.
    virtual QString defaultVoiceId() const { return {}; }
};
