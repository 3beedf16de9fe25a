#pragma once

#include "settings/SpeechMode.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class NullSpeechService;
class RealVoiceSpeechService;
class SapiSpeechWorker;
class SettingsController;
class SpeechService;
class TonePlayer;
class WindowsBaoyiSpeechService;
class WindowsNvdaSpeechService;
class WindowsSapiSpeechService;
class WindowsSkyVoiceSpeechService;
class WindowsZdsrSpeechService;

// The engines and outside effects behind the feedback controller. Members left empty
// take the station's own: the process-wide engines, the platform's tone player, the
// system's default sound device and millisecond tick count.
struct FeedbackEngines {
    std::function<std::unique_ptr<RealVoiceSpeechService>()> makeRealVoice;
    std::function<std::unique_ptr<WindowsSapiSpeechService>()> makeSapi;
    std::function<std::unique_ptr<WindowsSkyVoiceSpeechService>()> makeSkyVoice;
    std::function<std::unique_ptr<WindowsBaoyiSpeechService>()> makeBaoyi;
    std::function<std::unique_ptr<WindowsZdsrSpeechService>()> makeZdsr;
    std::function<std::unique_ptr<WindowsNvdaSpeechService>()> makeNvda;
    std::function<QString()> skyVoiceVoicesJson;
    std::function<QString()> sapiVoicesJson;
    std::function<QString()> sapiAudioOutputsJson;
    // Whether the system has a sound device to speak on.
    std::function<bool()> hasAudioOutput;
    std::shared_ptr<TonePlayer> tonePlayer;
    // Speaks the status notices apart from the announcement queue.
    std::function<SapiSpeechWorker&()> statusSpeechWorker;
    // Milliseconds since system start; never goes back.
    std::function<qint64()> tickCount;
};

// Drops trailing decimal zeros of amounts said with 元 ("12.50 元" -> "12.5 元", "12.00元" -> "12元").
QString normalizeSpokenAmountText(const QString& text);

// The single front door of spoken feedback: picks the engine of the chosen speech
// mode, speaks payment, group-buy and status texts, plays the cue tones and the
// reminder sound, and tells listeners while the station is speaking.
class FeedbackController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool speechPlaybackActive READ speechPlaybackActive NOTIFY speechPlaybackActiveChanged)

public:
    static constexpr int kCueToneMinimumGapMs = 260;

    // The settings controller is not owned and must outlive this controller.
    explicit FeedbackController(SettingsController* settings, QObject* parent = nullptr);
    FeedbackController(SettingsController* settings, FeedbackEngines engines, QObject* parent = nullptr);
    ~FeedbackController() override;

    bool speechPlaybackActive() const { return m_playbackCount > 0; }

    // Starts the engine of the current speech mode ahead of the first announcement and
    // returns at once: the system voice readies on its worker thread, the recorded voice
    // loads its audio back end on a thread of its own (from a later turn of the event
    // loop) and makes its player when that is done. Start-up calls it once the window is shown.
    void warmUp();

    Q_INVOKABLE bool speak(const QString& message);
    Q_INVOKABLE bool speakGroupBuy(const QString& message);
    Q_INVOKABLE bool playReminderSound();
    Q_INVOKABLE bool speakSystem(const QString& message);
    Q_INVOKABLE bool testSpeech();
    Q_INVOKABLE bool testGroupBuySpeech();
    // A sound device to speak on: a station without one shows what it would only have said.
    Q_INVOKABLE bool hasAudioOutput() const;
    Q_INVOKABLE bool playScanSuccessCue();
    Q_INVOKABLE bool playVoiceWakeupCue(bool vibrationEnabled);
    Q_INVOKABLE bool playVoiceWakeupCue();
    Q_INVOKABLE bool playVoiceStopCue();
    Q_INVOKABLE bool playClickFeedback();
    Q_INVOKABLE QString availableSkyVoiceVoicesJson() const;
    Q_INVOKABLE QString availableSapiVoicesJson() const;
    Q_INVOKABLE QString availableAudioOutputsJson() const;

    // The push channel's "subscription unstable / restored" notices, spoken apart from
    // the SAPI queue when the group-buy voice is the system one.
    bool speakGroupBuyStatus(const QString& message);

signals:
    void speechPlaybackActiveChanged();

private:
    friend class tst_FeedbackController; // reports stray playback ends directly

    SpeechService& serviceForSpeechMode(SpeechMode mode);
    SpeechService& currentSpeechService();
    RealVoiceSpeechService& realVoiceService();
    WindowsSapiSpeechService& sapiService();
    bool speakWithRealVoiceFallback(SpeechService& service, const QString& text);
    bool speakRefusedRealVoiceText(const QString& text);
    void configurePlaybackTracking(SpeechService& service);
    void setSpeechPlaybackActive(bool active);
    bool playCue(std::atomic<qint64>& lastPlay, int firstHz, int secondHz);

    SettingsController* m_settings = nullptr;
    FeedbackEngines m_engines;
    std::unique_ptr<RealVoiceSpeechService> m_realVoice;
    std::unique_ptr<WindowsSapiSpeechService> m_sapi;
    std::unique_ptr<WindowsSkyVoiceSpeechService> m_skyVoice;
    std::unique_ptr<WindowsBaoyiSpeechService> m_baoyi;
    std::unique_ptr<WindowsZdsrSpeechService> m_zdsr;
    std::unique_ptr<WindowsNvdaSpeechService> m_nvda;
    std::unique_ptr<NullSpeechService> m_off;
    QSet<SpeechService*> m_configuredServices;
    int m_playbackCount = 0;
    std::shared_ptr<std::atomic_bool> m_alive;
};
