#pragma once

#include "platform/SpeechSynthesizer.h"

#include <QList>
#include <condition_variable>
#include <mutex>
#include <thread>

// Scripted system synthesiser: lists the tokens it is given, answers each call with
// the next scripted result (success once the script runs out), records every speak
// call, and can hold speaking until released. Safe to use from the worker thread.
class FakeSpeechSynthesizer final : public SpeechSynthesizer {
public:
    struct SpeakCall {
        int voiceSerial = 0; // which voice object spoke (1 = the first created)
        QString voiceId; // token set with setVoice, empty for the default voice
        QString outputId; // token set with setOutput, empty for the default device
        int volume = -1;
        int rate = -99;
        QString text;
        quint32 flags = 0;
        std::thread::id thread;
    };

    qint32 initializeThread() override;
    void uninitializeThread() override;
    qint32 createVoice(std::unique_ptr<SpeechVoice>* voice) override;
    qint32 voiceTokens(QList<SpeechToken>* tokens) override;
    qint32 audioOutputTokens(QList<SpeechToken>* tokens) override;
    QString defaultVoiceId() const override { return m_defaultVoiceId; }

    // Scripts; set them before the calls they answer.
    void setDefaultVoiceId(const QString& id) { m_defaultVoiceId = id; }
    void setVoices(const QList<SpeechToken>& tokens);
    void setAudioOutputs(const QList<SpeechToken>& tokens);
    void scriptInitialize(QList<qint32> results);
    void scriptCreateVoice(QList<qint32> results);
    void scriptSpeak(QList<qint32> results);
    void setListResults(qint32 voices, qint32 outputs);
    // Every markup speak call fails as unreadable markup.
    void setRefuseMarkup(bool refuse);

    // Speak calls wait while held.
    void holdSpeaking();
    void releaseSpeaking();

    QList<SpeakCall> speakCalls() const;
    QStringList spokenTexts() const;
    int voicesCreated() const;
    int initializeCalls() const;
    int uninitializeCalls() const;
    // Calls that have started speaking, including one that is held.
    int speakingStarted() const;

private:
    friend class FakeSpeechVoice;
    qint32 speakOn(SpeakCall call);
    static qint32 take(QList<qint32>& script);

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    QList<SpeechToken> m_voices;
    QList<SpeechToken> m_outputs;
    QString m_defaultVoiceId;
    QList<qint32> m_initScript;
    QList<qint32> m_createScript;
    QList<qint32> m_speakScript;
    qint32 m_voiceListResult = SpeechResult::Ok;
    qint32 m_outputListResult = SpeechResult::Ok;
    bool m_refuseMarkup = false;
    bool m_held = false;
    QList<SpeakCall> m_calls;
    int m_started = 0;
    int m_voicesCreated = 0;
    int m_initializeCalls = 0;
    int m_uninitializeCalls = 0;
};
