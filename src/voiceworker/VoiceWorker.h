#pragma once

#include "CommandEndpointDetector.h"
#include "SherpaOnnxConfig.h"
#include "SherpaRuntime.h"
#include "VoiceWorkerSettings.h"

#include <QAudioFormat>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class MicrophoneInput;
class TonePlayer;

// The worker program's one working object: binds the speech runtime, opens the
// microphone and, on a 30 ms tick, either feeds the keyword spotter or collects
// one spoken command, which it recognises itself or hands back as WAV audio.
class VoiceWorker : public QObject {
public:
    VoiceWorker(bool continuousMode, VoiceWorkerSettings settings, QObject* parent = nullptr);
    ~VoiceWorker() override;

    // Seams for tests and benchmarks; each has a working default.
    void setApplicationDir(const QString& dir) { m_applicationDir = dir; }
    void setMicrophone(std::unique_ptr<MicrophoneInput> microphone);
    void setTonePlayer(std::shared_ptr<TonePlayer> player) { m_tonePlayer = std::move(player); }
    // Milliseconds of a monotonic clock, as the system tick count.
    void setTickSource(std::function<quint64()> tick) { m_tick = std::move(tick); }
    void setMessageSink(std::function<void(const QJsonObject&)> sink) { m_send = std::move(sink); }
    // Asked to end the program (after a manual command or a fatal error while running).
    void setQuitRequest(std::function<void()> quit) { m_requestQuit = std::move(quit); }

    // Loads everything and starts listening; on failure one "fatal" is sent.
    bool startWorker();
    void processAudioTick();
    void finishCommand();
    void resumeWakeListening();

    bool isCloudRecognition() const;
    bool isCouponKeyword(const QString& keyword) const;
    // The recognised text as sent: the wake word in front unless it already names a payment.
    QString withWakeWordPrefix(const QString& text) const;
    static QString normalizeTranscript(const QString& text);

    bool isCapturing() const { return m_capturing; }
    const SherpaOnnxConfig& config() const { return m_config; }

private:
    bool openMicrophone(QString* error);
    void handleKeyword(const QString& keyword);
    void beepForWakeWord();
    void onCaptureError();
    void sendStatus(const QString& text);
    void sendFatal(const QString& text);

    bool m_continuousMode;
    VoiceWorkerSettings m_settings;
    SherpaOnnxConfig m_config;
    SherpaRuntime m_runtime;
    bool m_capturing = false;
    QAudioFormat m_captureFormat;
    std::unique_ptr<MicrophoneInput> m_microphone;
    QTimer m_tickTimer;
    std::vector<float> m_commandSamples;
    std::vector<float> m_chunk; // this tick's mono samples, kept to reuse its memory
    QString m_wakeWord;
    bool m_busy = false;
    bool m_stoppingSource = false;
    CommandEndpointDetector m_detector;

    QString m_applicationDir;
    std::shared_ptr<TonePlayer> m_tonePlayer;
    std::function<quint64()> m_tick;
    std::function<void(const QJsonObject&)> m_send;
    std::function<void()> m_requestQuit;
};
