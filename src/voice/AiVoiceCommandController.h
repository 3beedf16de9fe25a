#pragma once

#include "VoiceSettingsSnapshot.h"

#include "voiceworker/VoiceWorkerSettings.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class AudioInputProvider;
class CommandCue;
class QAudioSource;
class QBuffer;
class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class PrivacyConsentController;
class SettingsController;
class SherpaOnnxVoiceEngine;
class SystemSettingsPages;
class SystemSpeechRecognizer;
class WindowsSpeechRecognizer;

// Voice payment: keeps a snapshot of the voice settings, says whether voice commands
// work on this computer, and turns each recognised transcript into one command signal
// for the cashier page.
class AiVoiceCommandController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool available READ available NOTIFY availabilityChanged)
    Q_PROPERTY(bool recordAudioPermissionGranted READ recordAudioPermissionGranted NOTIFY recordAudioPermissionChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(QString engineName READ engineName NOTIFY availabilityChanged)
    Q_PROPERTY(QString lastTranscript READ lastTranscript NOTIFY lastTranscriptChanged)
    Q_PROPERTY(
        QStringList availableMicrophoneNames READ availableMicrophoneNames NOTIFY availableMicrophoneNamesChanged)

public:
    // Lengths and delays of listening and of the cloud sentence recognition; tests shorten them.
    struct Timings {
        int restartDelayMs = 250; // settings changes within it lead to one restart check
        int settingsPageRefreshMs = 1500;
        int cloudWakeRestartAfterCancelMs = 150;
        int captureMs = 3600;
        int farFieldCaptureMs = 5200;
        int failureRestoreMs = 1000;
        int sentenceRestoreMs = 150;
        int workerAudioIgnoreMs = 6500;
    };
    using Clock = std::function<qint64()>; // ms since the epoch
    using VoiceEngineFactory = std::function<std::unique_ptr<SherpaOnnxVoiceEngine>()>;
    // Called on the recogniser thread at the start of each run of the "windows" channel.
    using SystemRecognizerFactory = std::function<std::unique_ptr<SystemSpeechRecognizer>()>;

    using AssistantCommandHandler = std::function<bool(const QString& transcript)>;

    // Neither controller is owned; either may be null.
    AiVoiceCommandController(
        SettingsController* settings, PrivacyConsentController* privacyConsent, QObject* parent = nullptr);
    ~AiVoiceCommandController() override;

    bool running() const { return m_running; }
    bool available() const { return m_available; }
    bool recordAudioPermissionGranted() const { return m_recordAudioPermissionGranted; }
    QString statusMessage() const { return m_statusMessage; }
    QString engineName() const;
    QString lastTranscript() const { return m_lastTranscript; }
    QStringList availableMicrophoneNames() const { return m_availableMicrophoneNames; }

    // Test seams: the audio inputs, the acknowledgement cue and the program's folder.
    void setAudioInputProvider(std::shared_ptr<AudioInputProvider> provider);
    void setCommandCue(std::shared_ptr<CommandCue> cue);
    void setApplicationDir(const QString& dir) { m_applicationDir = dir; }

    void setTimings(const Timings& timings);
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // The engine made on first use; the default runs the worker beside the program's folder.
    void setVoiceEngineFactory(VoiceEngineFactory factory) { m_engineFactory = std::move(factory); }
    SherpaOnnxVoiceEngine* voiceEngine() const { return m_voiceEngine.get(); }
    void setSystemSettingsPages(std::unique_ptr<SystemSettingsPages> pages);
    void setSystemRecognizerFactory(SystemRecognizerFactory factory) { m_recognizerFactory = std::move(factory); }
    WindowsSpeechRecognizer* windowsRecognizer() const { return m_windowsRecognizer.get(); }

    // Installed once by start-up; an empty handler removes it.
    void setAssistantCommandHandler(AssistantCommandHandler handler) { m_assistantHandler = std::move(handler); }
    bool callAssistantCommandHandler(const QString& transcript) const;

    void reloadVoiceSettings();
    const VoiceSettingsSnapshot& voiceSettings() const { return m_snapshot; }
    bool cloudRecognitionConfigured() const;
    bool cloudChannelActive() const;
    bool isSherpaChannel() const;
    bool usesWindowsRecognizer() const;
    QString gatewayUrl(const QString& path) const;
    VoiceWorkerSettings buildWorkerSettings() const;
    QString offlineVoiceProblem(bool needWakeModels, bool needCommandModel, const QString& commandRecognition) const;

    // Every recognition channel's transcript ends here.
    void processTranscript(const QString& transcript);

    // Continuous listening for the wake words; start() replaces a running back end.
    Q_INVOKABLE bool start();
    Q_INVOKABLE void stop();
    // One spoken command taken by hand; false when none is being taken.
    Q_INVOKABLE bool listenOnce();
    Q_INVOKABLE void cancelListenOnce();
    Q_INVOKABLE bool requestRecordAudioPermission();
    Q_INVOKABLE bool openMicrophoneSettings();
    Q_INVOKABLE bool openSpeechRecognitionSettings();

    // Listening pauses while the station itself speaks, and resumes afterwards when it ran before.
    void setApplicationSpeechActive(bool active);
    // A settings change: one restart check after the last of several quick ones.
    void scheduleRestart();
    bool restartPending() const { return m_restartTimer.isActive(); }
    QString settingsSignature() const;

    // Cloud sentence recognition: a recording of our own or the worker's command audio.
    bool captureCommandAudio();
    void finishCommandCapture(bool submit);
    void handleWorkerCommandAudio(
        const QString& wakeWord, const QByteArray& wavData, int sampleRate, int audioDurationMs);
    void requestCloudSentence(const QByteArray& wavData, int audioDurationMs, int sampleRate, int listenGeneration);
    bool cloudListening() const { return m_cloudListen; }

    // Writes the offline spotter's keyword files from the preset and custom wake words, then has
    // listening restarted so the worker loads them; false with the reason as status.
    Q_INVOKABLE bool generateSherpaWakeKeywords();

    Q_INVOKABLE void refreshAvailability();
    Q_INVOKABLE bool offlineVoiceResourcesAvailable() const;
    Q_INVOKABLE void submitTranscriptForTest(const QString& transcript) { processTranscript(transcript); }
    // The cents of a spoken amount, 0 when it holds none.
    Q_INVOKABLE qint64 parseAmountCentsForTest(const QString& text) const;

signals:
    void runningChanged();
    void availabilityChanged();
    void recordAudioPermissionChanged();
    void statusMessageChanged();
    void lastTranscriptChanged();
    void availableMicrophoneNamesChanged();
    void paymentAmountRequested(qint64 amountCents, const QString& transcript);
    void paymentCancelRequested(const QString& transcript);
    void couponScanRequested(const QString& transcript);
    void couponCountRequested(int count, bool all, const QString& transcript);
    void assistantCommandHandled(const QString& transcript);
    void transcriptIgnored(const QString& transcript, const QString& reason);

private:
    // Its thread's status texts arrive as queued calls of the setter.
    friend class WindowsSpeechRecognizer;

    void setRunning(bool value);
    void setAvailable(bool value);
    void setRecordAudioPermissionGranted(bool value);
    void setStatusMessage(const QString& value);
    void setLastTranscript(const QString& value);
    void setAvailableMicrophoneNames(const QStringList& value);
    void playCommandCue();
    bool pausedForSpeech();
    void restartIfSettingsChanged();
    void ensureVoiceEngine();
    void ensureWindowsRecognizer();
    void refreshAvailabilityLater();
    void drainCommandCapture();
    void handleCloudSentenceReply(QNetworkReply* reply, int listenGeneration);
    void cloudRecognitionFailed(const QString& reason, int restoreDelayMs);
    void restoreWakeListening(int delayMs);
    void scheduleCloudWakeMonitorRestart(int delayMs);
    void restartCloudWakeMonitor();
    qint64 nowMs() const { return m_clock(); }

    SettingsController* m_settings = nullptr;
    PrivacyConsentController* m_privacyConsent = nullptr;
    std::shared_ptr<AudioInputProvider> m_audioInputs;
    std::shared_ptr<CommandCue> m_cue;
    QString m_applicationDir;
    AssistantCommandHandler m_assistantHandler;
    VoiceSettingsSnapshot m_snapshot;
    bool m_running = false;
    bool m_available = false;
    bool m_recordAudioPermissionGranted = false;
    QString m_statusMessage;
    QString m_lastTranscript;
    QStringList m_availableMicrophoneNames;

    Timings m_timings;
    Clock m_clock;
    QTimer m_restartTimer;
    bool m_applicationSpeechActive = false;
    bool m_resumePending = false;
    QString m_startedSignature;
    VoiceEngineFactory m_engineFactory;
    std::unique_ptr<SherpaOnnxVoiceEngine> m_voiceEngine;
    SystemRecognizerFactory m_recognizerFactory;
    std::unique_ptr<WindowsSpeechRecognizer> m_windowsRecognizer;
    std::unique_ptr<SystemSettingsPages> m_settingsPages;
    QNetworkAccessManager* m_network = nullptr;
    QAudioFormat m_commandCaptureFormat;
    QByteArray m_captureBuffer;
    QBuffer* m_captureDevice = nullptr;
    QAudioSource* m_audioSource = nullptr;
    QIODevice* m_captureInput = nullptr;
    QTimer m_commandCaptureTimer;
    bool m_cloudListen = false;
    int m_cloudGenerationCounter = 0;
    int m_cloudGeneration = 0;
    int m_cancelledGeneration = 0;
    QString m_cloudWakePrefix;
    qint64 m_commandAudioIgnoreUntilMs = 0;
};
