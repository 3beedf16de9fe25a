/*
 * Turns feedback requests into speech or tones. A text is first stripped of needless zeros, then
 * the stored speech mode selects an engine, which is made on first use, given the current settings
 * and kept until the controller goes. When the recorded voice refuses or fails a text, the system
 * voice says it instead. Engines report playback through a handler that moves to the application's
 * thread and feeds one counter, from which speechPlaybackActive follows. Status notices in the
 * system voice take a separate worker, and cue tones bypass the engines altogether.
 */
#include "FeedbackController.h"

#include "NullSpeechService.h"
#include "RealVoiceSpeechService.h"
#include "SapiSpeech.h"
#include "SapiSpeechWorker.h"
#include "SkyVoiceEngine.h"
#include "SpeechLogging.h"
#include "WindowsBaoyiSpeechService.h"
#include "WindowsNvdaSpeechService.h"
#include "WindowsSapiSpeechService.h"
#include "WindowsSkyVoiceSpeechService.h"
#include "WindowsZdsrSpeechService.h"

#include "core/LogLine.h"
#include "platform/PlatformFactory.h"
#include "platform/TonePlayer.h"
#include "settings/SettingsController.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>

namespace {

const QString kTestSpeechText = QStringLiteral("收款就用Tillmoro");
const QString kTestGroupBuySpeechText = QStringLiteral("团购券核销成功，核销数量1张");
// The reminder goes to the recorded voice under this name, not as a sentence to be read out.
const QString kReminderSnippet = QStringLiteral("Reminder");

// The wakeup cue rises from low to high and the stop cue falls from high to low. Tones and gap add
// up to 90 + 35 + 130 = 255 ms, just under the 260 ms minimum between two cues of one kind.
constexpr int kLowToneHz = 784;
constexpr int kHighToneHz = 1046;
constexpr int kFirstToneMs = 90;
constexpr int kToneGapMs = 35;
constexpr int kSecondToneMs = 130;

// One pair per process, shared by every controller, as the system beeps are.
std::atomic<qint64>& lastWakeupCueTick()
{
    static std::atomic<qint64> tick { 0 };
    return tick;
}

// Kept apart from the wakeup tick, so a stop cue right after a wakeup cue is not held back.
std::atomic<qint64>& lastStopCueTick()
{
    static std::atomic<qint64> tick { 0 };
    return tick;
}

// The steady clock does not jump when the wall clock is set, which the gap check in playCue
// depends on.
qint64 systemTickCount()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Fills just the members left empty, so a caller can replace some engines and keep the rest. The
// controller later calls these functions without testing them, so a new function member needs its
// default here.
FeedbackEngines withDefaults(FeedbackEngines engines)
{
    if (!engines.makeRealVoice)
        engines.makeRealVoice = [] { return std::make_unique<RealVoiceSpeechService>(); };
    if (!engines.makeSapi)
        engines.makeSapi = [] { return makeWindowsSapiSpeechService(); };
    if (!engines.makeSkyVoice)
        engines.makeSkyVoice = [] { return std::make_unique<WindowsSkyVoiceSpeechService>(); };
    if (!engines.makeBaoyi)
        engines.makeBaoyi = [] { return std::make_unique<WindowsBaoyiSpeechService>(); };
    if (!engines.makeZdsr)
        engines.makeZdsr = [] { return std::make_unique<WindowsZdsrSpeechService>(); };
    if (!engines.makeNvda)
        engines.makeNvda = [] { return std::make_unique<WindowsNvdaSpeechService>(); };
    if (!engines.skyVoiceVoicesJson)
        engines.skyVoiceVoicesJson = [] { return skyVoiceVoicesJson(); };
    if (!engines.sapiVoicesJson)
        engines.sapiVoicesJson = [] { return listSapiVoicesJson(); };
    if (!engines.sapiAudioOutputsJson)
        engines.sapiAudioOutputsJson = [] { return listSapiAudioOutputsJson(); };
    if (!engines.hasAudioOutput)
        engines.hasAudioOutput = [] { return !QMediaDevices::defaultAudioOutput().isNull(); };
    // Created right here during construction, while the speech engines above are only given
    // factories that run on first use.
    if (!engines.tonePlayer)
        engines.tonePlayer = PlatformFactory::createTonePlayer();
    if (!engines.statusSpeechWorker)
        engines.statusSpeechWorker = []() -> SapiSpeechWorker& { return SapiSpeechWorker::isolatedInstance(); };
    if (!engines.tickCount)
        engines.tickCount = systemTickCount;
    return engines;
}

// Whether a zero stands before a "元", spaces apart: only then has an amount zeros to drop. Every
// announcement passes here, nearly all of them without such a zero.
bool zeroBeforeYuan(const QString& text)
{
    // Looks at each 元 in turn, since a text can name several amounts and the zero may stand before
    // a later one.
    for (qsizetype at = text.indexOf(u'元'); at >= 0; at = text.indexOf(u'元', at + 1)) {
        if (at == 0)
            continue;
        qsizetype before = at - 1;
        // Stopping at index 0 keeps the lookup below in range even when nothing but spaces comes
        // before the 元.
        while (before > 0 && text.at(before).isSpace())
            --before;
        if (text.at(before) == u'0')
            return true;
    }
    return false;
}

} // namespace

QString normalizeSpokenAmountText(const QString& text)
{
    // A cheap test that spares most texts the two regular expressions. It may let through texts
    // with nothing to drop, such as "100元", which the patterns then leave alone.
    if (!zeroBeforeYuan(text))
        return text.trimmed();
    // Keeps the decimals up to the last digit that is not zero: "1.050元" becomes "1.05元", with the
    // inner zero intact. The lookahead leaves the 元 and the spaces before it in place, and numbers
    // without a 元 behind them stay as they are.
    static const QRegularExpression trailingZeros(QStringLiteral("([+-]?\\d+\\.\\d*?[1-9])0+(?=\\s*元)"));
    // Handles fractions made of zeros alone, which the first pattern cannot match because it wants
    // a digit from 1 to 9. The point is required, so the zeros of "100元" survive.
    static const QRegularExpression zeroFraction(QStringLiteral("([+-]?\\d+)\\.0+(?=\\s*元)"));
    QString out = text.trimmed();
    out.replace(trailingZeros, QStringLiteral("\\1"));
    out.replace(zeroFraction, QStringLiteral("\\1"));
    return out;
}

FeedbackController::FeedbackController(SettingsController* settings, QObject* parent)
    : FeedbackController(settings, FeedbackEngines(), parent)
{
}

// No engine is made here. The alive flag is shared with the playback handlers, which may still be
// called after the controller is gone.
FeedbackController::FeedbackController(SettingsController* settings, FeedbackEngines engines, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_engines(withDefaults(std::move(engines)))
    , m_alive(std::make_shared<std::atomic_bool>(true))
{
}

FeedbackController::~FeedbackController()
{
    // Late playback reports from the SAPI worker must find the controller gone.
    m_alive->store(false);
    // This drops just the controller's own reference; the handlers hold copies and go on reading
    // false from the flag.
    m_alive.reset();
    // The set holds plain pointers to the services, so it is emptied before they are destroyed.
    m_configuredServices.clear();
    m_off.reset();
    m_nvda.reset();
    m_zdsr.reset();
    m_baoyi.reset();
    m_skyVoice.reset();
    m_sapi.reset();
    m_realVoice.reset();
}

// True means that an engine took the text, not that it has been spoken to the end. Empty or blank
// text is refused before an engine is chosen.
bool FeedbackController::speak(const QString& message)
{
    const QString text = normalizeSpokenAmountText(message);
    if (text.isEmpty())
        return false;
    const bool accepted = speakWithRealVoiceFallback(currentSpeechService(), text);
    // Written for every announcement: put together without the debug stream.
    qCInfoLine(lcSpeech) << "Feedback speech requested: mode=" + (m_settings ? m_settings->speechMode() : QString())
                         << "accepted=" + boolText(accepted) << "message=" + text;
    return accepted;
}

bool FeedbackController::speakGroupBuy(const QString& message)
{
    const QString text = normalizeSpokenAmountText(message);
    const bool enabled = m_settings && m_settings->groupBuySpeechEnabled();
    // An enabled flag implies that m_settings is set, which is why the code below uses it without
    // another test.
    if (text.isEmpty() || !enabled) {
        qCInfo(lcSpeech).noquote() << "Group buy speech skipped: enabled=" + boolText(enabled) << "message=" + text;
        return false;
    }
    // Group-buy speech has a mode of its own, independent of the one for payments, and passes
    // System as the default where speak passes Real.
    const SpeechMode mode = normalizeSpeechMode(m_settings->groupBuySpeechMode(), SpeechMode::System);
    const bool accepted = speakWithRealVoiceFallback(serviceForSpeechMode(mode), text);
    // The group-buy system voice name only goes to the log; it selects no voice.
    qCInfo(lcSpeech).noquote() << "Group buy speech requested: mode=" + m_settings->groupBuySpeechMode()
                               << "accepted=" + boolText(accepted)
                               << "systemVoice=" + m_settings->groupBuySystemTtsVoiceName() << "message=" + text;
    return accepted;
}

bool FeedbackController::speakGroupBuyStatus(const QString& message)
{
    const QString text = normalizeSpokenAmountText(message);
    if (text.isEmpty() || !m_settings || !m_settings->groupBuySpeechEnabled())
        return false;
    const SpeechMode mode = normalizeSpeechMode(m_settings->groupBuySpeechMode(), SpeechMode::System);
    // The other modes have no separate worker here, so their status notices join the normal
    // group-buy path, with its log line and its fallback.
    if (mode != SpeechMode::System && mode != SpeechMode::Sapi5)
        return speakGroupBuy(text);

    // Its own worker, so that a status notice never waits behind queued announcements;
    // nothing reports its playback, as with a separate process.
    const QString voice = m_settings->sapiVoiceName();
    // Voice, output, volume, speed and pitch are read afresh for each notice, because this path
    // bypasses serviceForSpeechMode. It also leaves the playback counter untouched, so
    // speechPlaybackActive does not change for these notices.
    SapiSpeechRequest request { text, voice, m_settings->speechAudioOutputName(), m_settings->sapiVolume(),
        m_settings->sapiSpeed(), m_settings->sapiPitch(), {} };
    const bool started = m_engines.statusSpeechWorker().enqueue(std::move(request));
    qCInfo(lcSpeech).noquote() << "Isolated group-buy status speech requested: mode=" + m_settings->groupBuySpeechMode()
                               << "voice=" + voice << "started=" + boolText(started) << "message=" + text;
    return started;
}

void FeedbackController::warmUp()
{
    const QString stored = m_settings ? m_settings->speechMode() : QString();
    const SpeechMode mode = normalizeSpeechMode(stored, SpeechMode::Real);
    qCInfo(lcSpeech).noquote() << "Feedback speech warm-up requested: mode=" + stored;
    if (mode == SpeechMode::System || mode == SpeechMode::Sapi5) {
        // The cast holds because serviceForSpeechMode returns the SAPI service for both of these
        // modes; a change to that mapping must be followed here.
        auto& sapi = static_cast<WindowsSapiSpeechService&>(serviceForSpeechMode(mode));
        sapi.warmUp();
        return;
    }
    // The remaining modes get no warm-up; their engines are made when first asked to speak.
    if (mode != SpeechMode::Real)
        return;
    // The player is a GUI-thread object; making it on a later turn lets the caller's
    // own work (showing the window) finish first.
    QTimer::singleShot(0, this, [this] {
        auto& realVoice = static_cast<RealVoiceSpeechService&>(serviceForSpeechMode(SpeechMode::Real));
        realVoice.warmUp();
    });
}

// Uses the system voice whatever mode is chosen, even Off. A refusal is final, with no second
// engine to try.
bool FeedbackController::speakSystem(const QString& message)
{
    const QString text = normalizeSpokenAmountText(message);
    if (text.isEmpty())
        return false;
    const bool accepted = serviceForSpeechMode(SpeechMode::System).speak(text);
    qCInfo(lcSpeech).noquote() << "System fallback speech requested: accepted=" + boolText(accepted)
                               << "message=" + text;
    return accepted;
}

bool FeedbackController::playReminderSound()
{
    // Goes straight to the recorded voice, so the reminder sounds in any speech mode, Off
    // included. That is why tracking, volume and output are set here as well as in
    // serviceForSpeechMode. A refusal does not pass to the system voice, which would read the name
    // aloud.
    RealVoiceSpeechService& service = realVoiceService();
    configurePlaybackTracking(service);
    if (m_settings) {
        service.setVolume(m_settings->realVoiceVolume());
        service.setAudioOutputName(m_settings->speechAudioOutputName());
    }
    const bool accepted = service.speak(kReminderSnippet);
    qCInfo(lcSpeech).noquote() << "Customer reminder sound requested: file=Reminder.mp3"
                               << "accepted=" + boolText(accepted);
    return accepted;
}

bool FeedbackController::testSpeech()
{
    // Takes the same path as a real announcement, so the test covers the chosen mode and the
    // fallback too.
    return speak(kTestSpeechText);
}

bool FeedbackController::testGroupBuySpeech()
{
    // Returns false without a sound when group-buy speech is switched off.
    return speakGroupBuy(kTestGroupBuySpeechText);
}

bool FeedbackController::hasAudioOutput() const
{
    return m_engines.hasAudioOutput();
}

bool FeedbackController::playScanSuccessCue()
{
    qCInfo(lcSpeech) << "Scan success cue skipped, unsupported platform";
    return false;
}

bool FeedbackController::playVoiceWakeupCue(bool vibrationEnabled)
{
    // The desktop plays the same tone for either value.
    Q_UNUSED(vibrationEnabled)
    return playVoiceWakeupCue();
}

bool FeedbackController::playVoiceWakeupCue()
{
    const bool accepted = playCue(lastWakeupCueTick(), kLowToneHz, kHighToneHz);
    qCInfo(lcSpeech).noquote() << "Voice wakeup cue requested: desktop wakeup tone accepted=" + boolText(accepted);
    return accepted;
}

bool FeedbackController::playVoiceStopCue()
{
    const bool accepted = playCue(lastStopCueTick(), kHighToneHz, kLowToneHz);
    qCInfo(lcSpeech).noquote() << "Voice stop cue requested: desktop stop tone accepted=" + boolText(accepted);
    return accepted;
}

bool FeedbackController::playClickFeedback()
{
    return false;
}

QString FeedbackController::availableSkyVoiceVoicesJson() const
{
    return m_engines.skyVoiceVoicesJson();
}

QString FeedbackController::availableSapiVoicesJson() const
{
    return m_engines.sapiVoicesJson();
}

QString FeedbackController::availableAudioOutputsJson() const
{
    return m_engines.sapiAudioOutputsJson();
}

// Plays two tones unless the last cue of the same kind is less than 260 ms old: after a cue at
// tick 1000, one at 1259 is refused and one at 1260 plays. The tick is claimed before playing, so
// a cue the player then refuses still uses up the gap.
bool FeedbackController::playCue(std::atomic<qint64>& lastPlay, int firstHz, int secondHz)
{
    const qint64 now = m_engines.tickCount();
    qint64 last = lastPlay.load();
    do {
        // A stored tick later than now means that another caller got in between, so this one gives
        // way. When the exchange fails, it reloads last and the gap is tested again, so two
        // simultaneous callers cannot both play.
        if (now < last || now - last < kCueToneMinimumGapMs)
            return false;
    } while (!lastPlay.compare_exchange_weak(last, now));
    return m_engines.tonePlayer->playTones({ { firstHz, kFirstToneMs }, { secondHz, kSecondToneMs } }, kToneGapMs);
}

// Settings are pushed on each call, so a change takes effect with the next text and needs no
// signal. The returned service stays owned by the controller.
SpeechService& FeedbackController::serviceForSpeechMode(SpeechMode mode)
{
    SpeechService* service = nullptr;
    switch (mode) {
    case SpeechMode::Real: {
        RealVoiceSpeechService& realVoice = realVoiceService();
        if (m_settings) {
            realVoice.setVolume(m_settings->realVoiceVolume());
            realVoice.setAudioOutputName(m_settings->speechAudioOutputName());
        }
        service = &realVoice;
        break;
    }
    // Both modes share one service and thus one voice, unlike the status worker, which stands
    // apart.
    case SpeechMode::System:
    case SpeechMode::Sapi5: {
        WindowsSapiSpeechService& sapi = sapiService();
        if (m_settings) {
            sapi.setTtsVoiceName(m_settings->sapiVoiceName());
            sapi.setAudioOutputName(m_settings->speechAudioOutputName());
            sapi.setVolume(m_settings->sapiVolume());
            sapi.setSpeed(m_settings->sapiSpeed());
            sapi.setPitch(m_settings->sapiPitch());
        }
        service = &sapi;
        break;
    }
    case SpeechMode::SkyVoice:
        if (!m_skyVoice)
            m_skyVoice = m_engines.makeSkyVoice();
        if (m_settings) {
            // SkyVoice shares the SAPI volume, speed and pitch settings.
            m_skyVoice->setTtsVoiceName(m_settings->skyVoiceName());
            m_skyVoice->setVolume(m_settings->sapiVolume());
            m_skyVoice->setSpeed(m_settings->sapiSpeed());
            m_skyVoice->setPitch(m_settings->sapiPitch());
        }
        service = m_skyVoice.get();
        break;
    // This engine and the two below it get no voice, volume or output settings from here.
    case SpeechMode::Baoyi:
        if (!m_baoyi)
            m_baoyi = m_engines.makeBaoyi();
        service = m_baoyi.get();
        break;
    case SpeechMode::Zdsr:
        if (!m_zdsr)
            m_zdsr = m_engines.makeZdsr();
        service = m_zdsr.get();
        break;
    case SpeechMode::Nvda:
        if (!m_nvda)
            m_nvda = m_engines.makeNvda();
        service = m_nvda.get();
        break;
    // A mode without a case of its own ends up here too, so callers always get a service and need
    // no null check.
    case SpeechMode::Off:
    default:
        if (!m_off)
            m_off = std::make_unique<NullSpeechService>();
        service = m_off.get();
        break;
    }
    // Done before the service is handed out, so that its very first playback is already counted.
    configurePlaybackTracking(*service);
    return *service;
}

SpeechService& FeedbackController::currentSpeechService()
{
    const QString stored = m_settings ? m_settings->speechMode() : QString();
    return serviceForSpeechMode(normalizeSpeechMode(stored, SpeechMode::Real));
}

RealVoiceSpeechService& FeedbackController::realVoiceService()
{
    // Made once and kept, which lets speakWithRealVoiceFallback recognise the recorded voice by
    // its address.
    if (!m_realVoice)
        m_realVoice = m_engines.makeRealVoice();
    return *m_realVoice;
}

WindowsSapiSpeechService& FeedbackController::sapiService()
{
    if (!m_sapi)
        m_sapi = m_engines.makeSapi();
    return *m_sapi;
}

bool FeedbackController::speakWithRealVoiceFallback(SpeechService& service, const QString& text)
{
    // Only the recorded voice has a fallback; a refusal by another engine goes back to the caller.
    // While no recorded voice has been made, its pointer is null and equals no service.
    if (&service != static_cast<SpeechService*>(m_realVoice.get()))
        return service.speak(text);
    // A text the player later fails to sound is a failed announcement too: it is said
    // by the system voice then.
    if (m_realVoice->speakWithFallback(text, [this, text] { speakRefusedRealVoiceText(text); }))
        return true;
    // An immediate refusal is handled within the call, so the caller learns whether the system
    // voice took the text. After a later failure that result can no longer reach the caller.
    return speakRefusedRealVoiceText(text);
}

// Asks for the system service anew, so a fallback long after the request uses the settings of that
// moment.
bool FeedbackController::speakRefusedRealVoiceText(const QString& text)
{
    SpeechService& system = serviceForSpeechMode(SpeechMode::System);
    // Keeps a refused text from being handed back to the voice that refused it.
    if (&system == static_cast<SpeechService*>(m_realVoice.get())) {
        qCWarning(lcSpeech).noquote() << "Real voice TTS fallback unavailable: message=" + text;
        return false;
    }
    const bool fallbackAccepted = system.speak(text);
    qCInfo(lcSpeech).noquote() << "Real voice TTS fallback requested: accepted=" + boolText(fallbackAccepted)
                               << "message=" + text;
    return fallbackAccepted;
}

void FeedbackController::configurePlaybackTracking(SpeechService& service)
{
    // Services pass here each time they are requested, but the handler is installed once per
    // service.
    if (m_configuredServices.contains(&service))
        return;
    m_configuredServices.insert(&service);
    QCoreApplication* app = QCoreApplication::instance();
    // The handler keeps its own copy of the shared flag, because it has to test the flag before
    // touching this. The call is posted to the application object rather than to the controller,
    // which may already be gone when a worker thread reports.
    std::shared_ptr<std::atomic_bool> alive = m_alive;
    service.setPlaybackActiveHandler([this, alive, app](bool active) {
        if (!alive->load() || !app)
            return;
        // Reports from the SAPI worker thread are marshalled to the GUI thread; the
        // controller may be gone by the time the queued call runs.
        QMetaObject::invokeMethod(
            app,
            [this, alive, active] {
                if (alive->load())
                    setSpeechPlaybackActive(active);
            },
            Qt::AutoConnection);
    });
}

// Counts overlapping playbacks: if two engines start and one ends, the count goes 2, then 1, and
// the station still counts as speaking. The counter is a plain int, as the handlers bring their
// reports to the application's thread.
void FeedbackController::setSpeechPlaybackActive(bool active)
{
    const bool before = m_playbackCount > 0;
    if (active)
        ++m_playbackCount;
    else
        m_playbackCount = qMax(0, m_playbackCount - 1);
    const bool after = m_playbackCount > 0;
    // Listeners hear just the changes between silent and speaking, not each start and end in
    // between.
    if (after == before)
        return;
    qCInfo(lcSpeech).noquote() << "Application speech playback active:" << boolText(after);
    emit speechPlaybackActiveChanged();
}
