#pragma once

#include "backend/BackendClock.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class AuthRepository;
class AuthenticatedHttpClient;
class ComplaintRepository;
class ExternalPushService;
class GroupBuyRepository;
class HttpClient;
class LogFileStore;
class PrintService;
class QSettings;
class QtHttpClient;
class SettingsRecord;
class SpeechService;
class TokenStore;
class TransactionRepository;

// The backend side of the program, built once at start-up and owning the shared
// HTTP clients, the token store, the API modules, the external push service and
// a speech service. Controllers get plain pointers and never own any of it, so
// it must outlive every controller.
class BackendServices {
public:
    BackendServices(std::unique_ptr<QtHttpClient> plainClient,
        std::unique_ptr<AuthenticatedHttpClient> authenticatedClient, std::unique_ptr<TokenStore> tokenStore,
        std::unique_ptr<AuthRepository> authRepository, std::unique_ptr<TransactionRepository> paymentRepository,
        std::unique_ptr<QtHttpClient> pushClient, std::unique_ptr<ExternalPushService> externalPushService,
        std::unique_ptr<QStringList> printSink, std::unique_ptr<PrintService> printService,
        std::unique_ptr<QStringList> speechSink, std::unique_ptr<SpeechService> speechService);
    ~BackendServices();
    BackendServices(const BackendServices&) = delete;
    BackendServices& operator=(const BackendServices&) = delete;

    AuthRepository* authRepository() const { return m_authRepository.get(); }
    TokenStore* tokenStore() const { return m_tokenStore.get(); }
    TransactionRepository* paymentRepository() const { return m_paymentRepository.get(); }
    // The order screens' own repository: no terminal choice and no share flag of the payment side.
    TransactionRepository* orderRepository() const { return m_orderRepository.get(); }
    // Null while external push is not configured; fetch it anew for every push.
    ExternalPushService* externalPushService() const { return m_externalPushService.get(); }
    SpeechService* speechServiceForTests() const { return m_speechService.get(); }
    GroupBuyRepository* groupBuyRepository() const { return m_groupBuyRepository.get(); }
    ComplaintRepository* complaintRepository() const { return m_complaintRepository.get(); }
    // Valid until the next reconfigurePrintService().
    PrintService* printService() const { return m_printService.get(); }
    // On the persistent log folder; never null once built by createBackendServices.
    LogFileStore* logFileStore() const { return m_logFileStore.get(); }
    const QStringList& printSink() const { return *m_printSink; }

    void setSessionExpiredHandler(std::function<bool()> handler);
    // A write (non-GET) request in flight makes an account switch unsafe.
    bool hasPendingWriteRequests() const;
    void reconfigureExternalPush(const SettingsRecord& settings);
    // Always replaces the print service; the new one is installed before the old one goes.
    void reconfigurePrintService(const SettingsRecord& settings);

    QtHttpClient* plainClient() const { return m_plainClient.get(); }
    // The station's one notion of the backend's time, set from the plain client's answers (the login,
    // the token refresh and every API call go through it).
    const BackendClock& backendClock() const { return m_backendClock; }
    // The fixed QR codes' calls go on a client of their own, so that they never wait for a payment's
    // blocking call; its answers tell the backend's time like the plain client's.
    QtHttpClient* fixedQrClient() const { return m_fixedQrClient.get(); }
    AuthenticatedHttpClient* authenticatedClient() const { return m_authenticatedClient.get(); }
    QUrl pushEndpoint() const { return m_pushEndpoint; }
    QByteArray pushSecret() const { return m_pushSecret; }

private:
    friend std::unique_ptr<BackendServices> createBackendServices(const SettingsRecord&, QSettings*);

    // Destroyed in reverse declaration order, consumers before what they use.
    BackendClock m_backendClock;
    std::unique_ptr<QtHttpClient> m_plainClient;
    std::unique_ptr<QtHttpClient> m_fixedQrClient;
    std::unique_ptr<AuthenticatedHttpClient> m_authenticatedClient;
    std::unique_ptr<TokenStore> m_tokenStore;
    std::unique_ptr<AuthRepository> m_authRepository;
    std::unique_ptr<TransactionRepository> m_paymentRepository;
    std::unique_ptr<TransactionRepository> m_orderRepository;
    std::unique_ptr<QtHttpClient> m_pushClient;
    std::unique_ptr<ExternalPushService> m_externalPushService;
    QUrl m_pushEndpoint;
    QByteArray m_pushSecret;
    std::unique_ptr<LogFileStore> m_logFileStore;
    std::unique_ptr<QStringList> m_printSink;
    std::unique_ptr<PrintService> m_printService;
    std::unique_ptr<QStringList> m_speechSink;
    std::unique_ptr<SpeechService> m_speechService;
    // Last, so they go first: they use the authenticated client.
    std::unique_ptr<ComplaintRepository> m_complaintRepository;
    std::unique_ptr<GroupBuyRepository> m_groupBuyRepository;
};

std::unique_ptr<BackendServices> createBackendServices(const SettingsRecord& snapshot, QSettings* settings);

// A system print service when system printing is on, else a queue that only collects scripts.
std::unique_ptr<PrintService> createPrintService(const SettingsRecord& settings, QStringList* sink);

// The speech engine a speech mode selects, configured from the record.
std::unique_ptr<SpeechService> createSpeechServiceForMode(const SettingsRecord& settings, QStringList* sink);
