/*
 * Builds the application's network clients, repositories, printing, speech and push services from
 * a settings snapshot and keeps them in one owner. createBackendServices makes the clients and
 * token store first, because the repositories are given raw pointers to them, then moves the lot
 * into BackendServices and fills in the members its constructor does not take. Moving a unique_ptr
 * leaves the object at its address, so those pointers stay valid. Push and printing can later be
 * replaced in place from new settings, and a push service has to go before the client it points
 * to.
 */
#include "BackendServices.h"

#include "backend/AuthRepository.h"
#include "backend/AuthenticatedHttpClient.h"
#include "backend/QtHttpClient.h"
#include "backend/TransactionRepository.h"
#include "core/LogFileStore.h"
#include "core/LogRedaction.h"
#include "core/PersistentLog.h"
#include "groupbuy/GroupBuyRepository.h"
#include "printing/QueuedPrintService.h"
#include "printing/ReceiptPrintJobs.h"
#include "push/ExternalPushService.h"
#include "reminders/ComplaintRepository.h"
#include "settings/SettingsRecord.h"
#include "settings/TokenStore.h"
#include "speech/NullSpeechService.h"
#include "speech/QueuedSpeechService.h"
#include "speech/RealVoiceSpeechService.h"
#include "speech/WindowsBaoyiSpeechService.h"
#include "speech/WindowsNvdaSpeechService.h"
#include "speech/WindowsSapiSpeechService.h"
#include "speech/WindowsSkyVoiceSpeechService.h"
#include "speech/WindowsZdsrSpeechService.h"

#include <QDebug>

namespace {

// Serves both the System and the Sapi5 speech mode, so a change here affects the two alike.
std::unique_ptr<WindowsSapiSpeechService> configuredSapi(const SettingsRecord& settings)
{
    auto sapi = makeWindowsSapiSpeechService();
    sapi->setTtsVoiceName(settings.sapiVoiceName());
    sapi->setAudioOutputName(settings.speechAudioOutputName());
    sapi->setVolume(settings.sapiVolume());
    sapi->setSpeed(settings.sapiSpeed());
    sapi->setPitch(settings.sapiPitch());
    return sapi;
}

} // namespace

// The sink is used only when system printing is off. The queued service gets it as a raw pointer
// and does not own it, so the caller keeps the list alive as long as the service.
std::unique_ptr<PrintService> createPrintService(const SettingsRecord& settings, QStringList* sink)
{
    if (settings.systemPrintEnabled())
        return makeReceiptPrinter(settings.printerName(), settings.printPaperWidthMm());
    return std::make_unique<QueuedPrintService>(sink);
}

std::unique_ptr<SpeechService> createSpeechServiceForMode(const SettingsRecord& settings, QStringList* sink)
{
    switch (settings.speechMode()) {
    case SpeechMode::Real: {
        auto real = std::make_unique<RealVoiceSpeechService>();
        real->setVolume(settings.realVoiceVolume());
        real->setAudioOutputName(settings.speechAudioOutputName());
        return real;
    }
    case SpeechMode::System:
    case SpeechMode::Sapi5:
        return configuredSapi(settings);
    // Sky voice has a voice name of its own but shares volume, speed and pitch with the SAPI
    // settings, so changing those affects both engines.
    case SpeechMode::SkyVoice: {
        auto sky = std::make_unique<WindowsSkyVoiceSpeechService>();
        sky->setTtsVoiceName(settings.skyVoiceName());
        sky->setVolume(settings.sapiVolume());
        sky->setSpeed(settings.sapiSpeed());
        sky->setPitch(settings.sapiPitch());
        return sky;
    }
    case SpeechMode::Baoyi:
        return std::make_unique<WindowsBaoyiSpeechService>();
    case SpeechMode::Zdsr:
        return std::make_unique<WindowsZdsrSpeechService>();
    case SpeechMode::Nvda:
        return std::make_unique<WindowsNvdaSpeechService>();
    // Off still yields a service object, so the caller does not receive a null pointer for
    // silence.
    case SpeechMode::Off:
        return std::make_unique<NullSpeechService>();
    }
    // Reached only by a mode that has no case above. Leaving out a default label lets compilers
    // warn when a new SpeechMode is not handled.
    return std::make_unique<QueuedSpeechService>(sink);
}

BackendServices::BackendServices(std::unique_ptr<QtHttpClient> plainClient,
    std::unique_ptr<AuthenticatedHttpClient> authenticatedClient, std::unique_ptr<TokenStore> tokenStore,
    std::unique_ptr<AuthRepository> authRepository, std::unique_ptr<TransactionRepository> paymentRepository,
    std::unique_ptr<QtHttpClient> pushClient, std::unique_ptr<ExternalPushService> externalPushService,
    std::unique_ptr<QStringList> printSink, std::unique_ptr<PrintService> printService,
    std::unique_ptr<QStringList> speechSink, std::unique_ptr<SpeechService> speechService)
    : m_plainClient(std::move(plainClient))
    , m_authenticatedClient(std::move(authenticatedClient))
    , m_tokenStore(std::move(tokenStore))
    , m_authRepository(std::move(authRepository))
    , m_paymentRepository(std::move(paymentRepository))
    , m_pushClient(std::move(pushClient))
    , m_externalPushService(std::move(externalPushService))
    , m_printSink(std::move(printSink))
    , m_printService(std::move(printService))
    , m_speechSink(std::move(speechSink))
    , m_speechService(std::move(speechService))
{
    // The client is given the address of a member, so it must not use the clock after this object
    // is gone.
    if (m_plainClient)
        m_plainClient->setBackendClock(&m_backendClock);
    // A second repository on the same authenticated client, separate from m_paymentRepository. It
    // has to use the member: the parameter has been moved from and is null by now.
    m_orderRepository = std::make_unique<TransactionRepository>(m_authenticatedClient.get(), 0, false);
}

BackendServices::~BackendServices()
{
    // The push service holds a pointer to its client: it goes first.
    m_externalPushService.reset();
    // The members not reset here are destroyed after this body, in reverse order of their
    // declaration in the class.
    m_pushClient.reset();
}

void BackendServices::setSessionExpiredHandler(std::function<bool()> handler)
{
    m_authenticatedClient->setCredentialRecoveryHandler(std::move(handler));
}

// True while either the authenticated client or the group-buy repository still has writes under
// way. The repository is checked for null because createBackendServices sets it only after the
// constructor has run.
bool BackendServices::hasPendingWriteRequests() const
{
    return m_authenticatedClient->pendingWriteCount() > 0
        || (m_groupBuyRepository && m_groupBuyRepository->hasPendingZelWrites());
}

// Applies changed push settings at run time. Without a complete configuration, the old service is
// dropped and both pointers stay null.
void BackendServices::reconfigureExternalPush(const SettingsRecord& settings)
{
    const bool configured = settings.externalPushConfigured();
    const QByteArray secret = settings.pushSecret().toUtf8();
    // Unchanged settings keep the running service, so saving an unrelated setting does not restart
    // push. The service must exist as well: after push was switched off, the remembered endpoint
    // and secret may still match, yet a new service has to be built.
    if (configured && m_externalPushService && settings.pushEndpointUrl() == m_pushEndpoint && secret == m_pushSecret)
        return;

    // Service before client, as in the destructor, because the service points to the client.
    m_externalPushService.reset();
    m_pushClient.reset();
    m_pushEndpoint = settings.pushEndpointUrl();
    m_pushSecret = secret;

    if (configured) {
        // The log gets the endpoint through loggableUrl and only whether a secret is set. Keep the
        // secret itself out of these lines.
        qInfo().noquote() << "External push service reconfigured:"
                          << "endpoint=" << loggableUrl(settings.pushEndpointUrl())
                          << "hasSecret=" << !secret.isEmpty();
        m_pushClient = std::make_unique<QtHttpClient>(m_pushEndpoint);
        m_externalPushService = std::make_unique<ExternalPushService>(m_pushClient.get(), m_pushSecret);
    } else {
        qInfo().noquote() << "External push service cleared:"
                          << "enabledSetting=" << settings.pushEnabled()
                          << "endpoint=" << loggableUrl(settings.pushEndpointUrl())
                          << "hasSecret=" << !secret.isEmpty();
    }
}

void BackendServices::reconfigurePrintService(const SettingsRecord& settings)
{
    if (settings.systemPrintEnabled()) {
        const QString printer = settings.printerName().trimmed();
        qInfo().noquote() << "System print service reconfigured:"
                          << "printer=" << (printer.isEmpty() ? QStringLiteral("<default>") : printer)
                          << "paperWidthMm=" << settings.printPaperWidthMm();
    } else {
        qInfo().noquote() << "Queued print service reconfigured";
    }
    // The replacement is complete before the swap, so m_printService is never empty in between,
    // and an exception while building it leaves the old service in place. After the swap the local
    // holds the old service and destroys it on return. The queued service writes to the same sink
    // as before.
    std::unique_ptr<PrintService> replacement = createPrintService(settings, m_printSink.get());
    std::swap(m_printService, replacement);
}

std::unique_ptr<BackendServices> createBackendServices(const SettingsRecord& snapshot, QSettings* settings)
{
    auto plainClient = std::make_unique<QtHttpClient>(snapshot.apiBaseUrl());
    auto tokenStore = std::make_unique<TokenStore>(settings);
    // The repositories and this client take raw pointers, so the plain client and token store must
    // already exist here.
    auto authenticatedClient = std::make_unique<AuthenticatedHttpClient>(plainClient.get(), tokenStore.get());
    auto authRepository = std::make_unique<AuthRepository>(plainClient.get(), tokenStore.get());
    auto paymentRepository = std::make_unique<TransactionRepository>(authenticatedClient.get(), 0, false);

    // Both stay null when push is not configured, and the constructor accepts them that way.
    std::unique_ptr<QtHttpClient> pushClient;
    std::unique_ptr<ExternalPushService> pushService;
    const QString endpoint = loggableUrl(snapshot.pushEndpointUrl());
    const bool hasSecret = !snapshot.pushSecret().isEmpty();
    if (snapshot.externalPushConfigured()) {
        qInfo().noquote() << "External push service enabled:"
                          << "endpoint=" << endpoint << "hasSecret=" << hasSecret;
        pushClient = std::make_unique<QtHttpClient>(snapshot.pushEndpointUrl());
        pushService = std::make_unique<ExternalPushService>(pushClient.get(), snapshot.pushSecret().toUtf8());
    } else {
        qInfo().noquote() << "External push service disabled:"
                          << "enabledSetting=" << snapshot.pushEnabled() << "endpoint=" << endpoint
                          << "hasSecret=" << hasSecret;
    }

    // The sinks live on the heap, so the pointers given to the services stay valid when ownership
    // moves into BackendServices below.
    auto printSink = std::make_unique<QStringList>();
    auto printService = createPrintService(snapshot, printSink.get());
    auto speechSink = std::make_unique<QStringList>();
    auto speechService = createSpeechServiceForMode(snapshot, speechSink.get());

    // From here on the locals that were moved are null. The lines below must go through the
    // members of services instead.
    auto services = std::make_unique<BackendServices>(std::move(plainClient), std::move(authenticatedClient),
        std::move(tokenStore), std::move(authRepository), std::move(paymentRepository), std::move(pushClient),
        std::move(pushService), std::move(printSink), std::move(printService), std::move(speechSink),
        std::move(speechService));
    // A separate client for the same base address. The constructor connects only the plain client
    // to the clock, so this one has to be connected here.
    services->m_fixedQrClient = std::make_unique<QtHttpClient>(snapshot.apiBaseUrl());
    services->m_fixedQrClient->setBackendClock(&services->m_backendClock);
    // Records what the push service was built with. Without these two values, the first
    // reconfigureExternalPush with unchanged settings would see a difference and rebuild the
    // service.
    services->m_pushEndpoint = snapshot.pushEndpointUrl();
    services->m_pushSecret = snapshot.pushSecret().toUtf8();
    services->m_logFileStore = std::make_unique<LogFileStore>(defaultPersistentLogDirectory());
    services->m_groupBuyRepository
        = std::make_unique<GroupBuyRepository>(services->m_authenticatedClient.get(), settings);
    services->m_complaintRepository = std::make_unique<ComplaintRepository>(services->m_authenticatedClient.get());
    return services;
}
