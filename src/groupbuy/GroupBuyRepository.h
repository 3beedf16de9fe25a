#pragma once

#include "backend/ApiRequest.h"
#include "backend/ApiResult.h"
#include "backend/QtHttpClient.h"
#include "settings/ProtectedString.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class AuthenticatedHttpClient;
class Clock;
class HttpClient;
class QSettings;
class ZelRequestSigner;

// A local refusal: code -1, empty message, null data, the text in networkError, HTTP status 0.
ApiResult localErrorResult(const QString& text);
// A header "Idempotency-Key"/"X-Idempotency-Key", or a non-blank body "idempotencyKey"/"requestId".
bool hasIdempotencyKey(const ApiRequest& request);
bool isZelAuthError(const ApiResult& result);
bool isZelDeviceSignatureError(const ApiResult& result);
// 12 or 14 digits become "yyyy-MM-dd hh:mm:ss"; any other text is only trimmed.
QString compactDateTimeText(const QString& text);

// A retail lookup text sent as "barcode" rather than "keyword": 6 to 128 letters (Chinese included),
// digits, "-" and "_", at least one digit, and 8 or more characters when it holds a letter.
bool looksLikeZelRetailBarcode(const QString& text);

// A WeChat login status that signs in: "confirmed" (any letter case), or "success"/"logged_in"
// carrying a token and the user's account. Any other status is still waiting or has ended.
bool isZelWechatSignIn(const QJsonObject& data);
QString zelWechatStatus(const QJsonObject& data);
QString zelWechatAccount(const QJsonObject& data);

// What tests and benchmarks replace; the defaults are this machine's.
struct GroupBuyRepositoryOptions {
    ProtectionPlatform protection;
    std::function<QString()> hostName; // empty: QSysInfo::machineHostName
    const Clock* clock = nullptr; // back-off and signature time; null: the system clock
    QList<int> loginBackoffMs { 30000, 60000, 120000, 300000 }; // the last one repeats
    int zelOrdersBudgetMs = 60000; // one logical orders query, all its delivery modes together
};

// Every group-buy call: the payment platform's through the authenticated backend client, the
// store platform's through a client of its own that logs in, re-selects the store, registers
// the station as a device and signs each request by itself.
class GroupBuyRepository {
public:
    using Callback = std::function<void(ApiResult)>;

    using Options = GroupBuyRepositoryOptions;

    static constexpr int maxLoginWaiters = 128;

    GroupBuyRepository(AuthenticatedHttpClient* paymentClient, QSettings* settings, HttpClient* storeClient = nullptr,
        Options options = {});
    ~GroupBuyRepository();
    GroupBuyRepository(const GroupBuyRepository&) = delete;
    GroupBuyRepository& operator=(const GroupBuyRepository&) = delete;

    // Changes with every token change of the payment-platform session; 0 without a client.
    quint64 paymentSessionGeneration() const;

    // Payment-platform group-buy calls.
    ApiResult fetchInfo(quint64 shopId);
    void fetchInfoAsync(quint64 shopId, QObject* context, Callback callback);
    ApiResult fetchCouponDetail(quint64 shopId, const QString& code, int type);
    ApiResult fetchHistory(quint64 shopId, int timeType, const QString& stime, const QString& etime, const QString& id);
    void fetchHistoryAsync(quint64 shopId, int timeType, const QString& stime, const QString& etime, const QString& id,
        QObject* context, Callback callback, int timeoutMs);
    ApiResult fetchManageHistory(
        const QList<quint64>& shopIds, int timeType, const QString& stime, const QString& etime);
    ApiResult useCoupon(quint64 shopId, const QString& code, int type, int count, const QString& mobile);
    ApiResult refund(quint64 recordId, double amount, const QString& desc);
    ApiResult revoke(quint64 recordId);
    ApiResult revokeExternal(quint64 recordId);

    // Store-platform ticket calls (coupon type 3).
    ApiResult queryZelVerifyTicket(const QString& ticketCode, const QString& account, const QString& password);
    ApiResult confirmZelVerify(const QString& storeId, const QString& orderId, const QString& ticketCode, int quantity,
        const QString& account, const QString& password);

    // One store-platform order, the verify and revoke records of an order number, and revoking one
    // verify record. Blank ids and keywords are refused without a request.
    ApiResult fetchZelOrderDetail(const QString& orderId, const QString& account, const QString& password);
    ApiResult fetchZelVerifyRecords(const QString& keyword, const QString& account, const QString& password);
    ApiResult fetchZelVerifyRevokeRecords(const QString& keyword, const QString& account, const QString& password);
    ApiResult revokeZelVerifyRecord(
        const QString& recordId, int quantity, const QString& reason, const QString& account, const QString& password);

    // Store-platform push events of this station's client id: a batch of at most limit (1..100)
    // events, and the acknowledgement of one of them.
    ApiResult pollZelPushEvents(const QString& clientId, int limit, const QString& account, const QString& password);
    void pollZelPushEventsAsync(const QString& clientId, int limit, const QString& account, const QString& password,
        QObject* context, Callback callback);
    ApiResult ackZelPushEvent(
        const QString& eventId, const QString& clientId, const QString& account, const QString& password);

    // Store-platform orders: one logical query split by delivery mode, run one mode after the other
    // within one time budget and merged into one page (newest activity first). The first failed mode,
    // or the budget running out, is the result; no partial page is returned.
    ApiResult fetchZelOrders(const QString& stime, const QString& etime, const QString& keyword, const QString& storeId,
        const QString& account, const QString& password, const QJsonObject& filters, int page, int pageSize);
    // The same query without blocking. The callback runs at most once: with what fetchZelOrders would
    // return, or "Zelmart登录会话已变更" after a login or logout; never once the context is gone.
    void fetchZelOrdersAsync(const QString& stime, const QString& etime, const QString& keyword, const QString& storeId,
        const QString& account, const QString& password, const QJsonObject& filters, int page, int pageSize,
        QObject* context, Callback callback);

    // Offline retail and inventory. Blank store ids, texts and order ids are refused without a request;
    // the bodies of quote, pay, return, quick product and restock are the controller's.
    ApiResult lookupZelRetailProducts(
        const QString& storeId, const QString& text, const QString& account, const QString& password);
    ApiResult resolveZelRetailMemberCode(
        const QString& storeId, const QString& code, const QString& account, const QString& password);
    ApiResult resolveZelRetailRights(
        const QString& storeId, const QString& identity, bool isCode, const QString& account, const QString& password);
    ApiResult quoteZelRetailOrder(const QJsonObject& body, const QString& account, const QString& password);
    ApiResult payZelRetailOrder(const QJsonObject& body, const QString& account, const QString& password);
    ApiResult pollZelRetailPayment(const QString& orderId, const QString& account, const QString& password);
    ApiResult refundZelRetailOrder(
        const QString& orderId, const QJsonObject& body, const QString& account, const QString& password);
    ApiResult createZelRetailProduct(const QJsonObject& body, const QString& account, const QString& password);
    ApiResult fetchZelInventoryProducts(
        const QString& storeId, const QString& keyword, const QString& account, const QString& password);
    ApiResult purchaseZelInventory(const QJsonObject& body, const QString& account, const QString& password);

    // After-sales, appointments and store-platform order refunds. Ids travel as one encoded path
    // segment and a blank one is refused without a request; pages start at 1 and hold 1 to 200.
    ApiResult fetchZelAfterSales(const QString& storeId, const QString& keyword, const QString& type,
        const QString& status, int page, int pageSize, const QString& account, const QString& password);
    ApiResult fetchZelAfterSaleDetail(const QString& requestId, const QString& account, const QString& password);
    ApiResult updateZelAfterSale(
        const QString& requestId, const QJsonObject& body, const QString& account, const QString& password);
    ApiResult fetchZelAppointments(const QString& storeId, const QString& keyword, const QString& status,
        const QString& startFrom, const QString& startTo, int page, int pageSize, const QString& account,
        const QString& password);
    ApiResult fetchZelAppointmentDetail(const QString& appointmentId, const QString& account, const QString& password);
    ApiResult updateZelAppointment(
        const QString& appointmentId, const QJsonObject& body, const QString& account, const QString& password);
    ApiResult fetchZelRefundPreview(
        const QString& orderId, int quantity, const QString& account, const QString& password);
    ApiResult createZelRefundVerificationQr(const QString& orderId, const QString& account, const QString& password);
    ApiResult pollZelRefundVerification(
        const QString& orderId, const QString& challengeId, const QString& account, const QString& password);
    ApiResult createZelRefund(
        const QString& orderId, const QJsonObject& body, const QString& account, const QString& password);
    ApiResult fetchZelRefunds(const QString& storeId, const QString& keyword, const QString& status, int page,
        int pageSize, const QString& account, const QString& password);

    // The store-platform frame. An empty path asks only for a valid session of the account.
    void sendZelAuthenticatedAsync(
        ApiRequest request, const QString& account, const QString& password, QObject* context, Callback callback);
    ApiResult sendZelAuthenticated(const ApiRequest& request, const QString& account, const QString& password);
    bool hasPendingZelWrites() const { return *m_pendingZelWriteCount > 0; }
    // Ends every running and waiting call with "Zelmart登录会话已变更".
    void invalidateZelSession();
    void clearZelToken();
    bool hasZelToken() const { return !m_zelToken.isEmpty(); }
    QString zelTokenAccount() const { return m_zelTokenAccount; }
    QString zelStoreId() const { return m_zelStoreId; }
    void setZelStoreId(const QString& storeId) { m_zelStoreId = storeId; }

    // Store-platform session calls: password and WeChat login, logout, stores, admin address.
    ApiResult loginZel(const QString& account, const QString& password);
    ApiResult logoutZel();
    ApiResult zelAdminLoginUrl(const QString& redirect, const QString& account, const QString& password);
    ApiResult startZelWechatLogin();
    ApiResult pollZelWechatLogin(const QString& challengeId);
    ApiResult fetchZelStores(const QString& account, const QString& password);
    ApiResult switchZelStore(const QString& storeId, const QString& account, const QString& password);
    qint64 zelSessionGeneration() const { return m_zelSessionGeneration; }
    const ProtectionPlatform& protectionPlatform() const { return m_options.protection; }

    // Device registration and signing.
    QString zelPushClientId();
    void loadZelDevice();
    void storeZelDevice(const QString& account, const QString& deviceId, const QString& secret);
    void clearZelDevice();
    bool hasZelDeviceFor(const QString& account) const;
    void signZelRequest(ApiRequest& request) const;
    QString zelDeviceId() const { return m_zelDeviceId; }

private:
    struct CallState;
    using StatePtr = std::shared_ptr<CallState>;
    // Running queries by deadline (milliseconds of the steady clock), earliest first.
    using QueryDeadlines = std::multimap<qint64, std::weak_ptr<CallState>>;
    struct ZelOrdersAsyncState;
    void fetchNextZelOrdersMode(const std::shared_ptr<ZelOrdersAsyncState>& state);

    // The frame's steps, in the order a call passes them.
    void startAttempt(const StatePtr& state);
    void sendLogin(const StatePtr& state);
    void handleLoginAnswer(const StatePtr& state, const ApiResult& answer);
    void handleSwitchStoreAnswer(const StatePtr& state, const ApiResult& answer);
    void prepareDevice(const StatePtr& state);
    void handleRegistrationAnswer(const StatePtr& state, ApiResult answer);
    void performRequest(const StatePtr& state, bool signing);
    void handleRequestAnswer(const StatePtr& state, const QString& tokenUsed, const ApiResult& answer);
    void finishCall(const StatePtr& state, const ApiResult& result);
    void releaseLoginOwner(const StatePtr& state, const ApiResult& result);
    bool ensureCallActive(const StatePtr& state);
    void sendStoreRequest(const StatePtr& state, ApiRequest request, std::function<void(ApiResult)> onAnswer);
    int timeoutWithinDeadline(const StatePtr& state, int timeoutMs) const;
    void watchQueryDeadline(const StatePtr& state);
    void endOverdueQueries();
    void armQueryDeadlineTimer();
    QDateTime now() const;
    bool loginBackoffActive() const;

    AuthenticatedHttpClient* m_paymentClient = nullptr;
    QtHttpClient m_ownStoreClient;
    HttpClient* m_storeClient = nullptr;
    // Context of every store-platform answer.
    QObject m_callbackContext;
    // One timer for every running query: a timer per query would cost each request that the
    // network layer starts a walk over all of them.
    QueryDeadlines m_queryDeadlines;
    QTimer m_queryDeadlineTimer;
    qint64 m_queryDeadlineTimerDue = 0;
    qint64 m_zelSessionGeneration = 0;
    StatePtr m_zelLoginOwner;
    QList<StatePtr> m_zelLoginWaiters;
    QDateTime m_zelLoginRetryDeadline; // invalid: expired
    int m_zelLoginFailureCount = 0;
    std::shared_ptr<int> m_pendingZelWriteCount = std::make_shared<int>(0);
    QSettings* m_settings = nullptr;
    QString m_zelToken;
    QString m_zelTokenAccount;
    QString m_zelStoreId;
    QString m_cachedZelPushClientId;
    QString m_zelDeviceId;
    QString m_zelDeviceSecret;
    QString m_zelDeviceAccount;
    // The stored device's signer, made on its first request.
    mutable std::unique_ptr<ZelRequestSigner> m_zelSigner;
    Options m_options;
};
