#pragma once

#include "backend/ApiResult.h"
#include "core/Clock.h"
#include "core/ReceiptOptions.h"
#include "groupbuy/ZelRetailUnknownPayStore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <initializer_list>
#include <optional>

class GroupBuyRepository;
class MissingHistoryDeadline;
class PrintService;
class QSettings;
struct XlsxSheet;

// The controller behind every group-buy and store-platform screen. The coupon half looks up and
// verifies Meituan and Douyin coupons and store-platform tickets and loads the group-buy
// configuration and verification history; the store-platform half keeps the store-platform
// session. Both share one error text and the busy flags. Blocking calls wait in a local event
// loop, so every operation may be re-entered while another one waits.
class GroupBuyController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString couponJson READ couponJson NOTIFY couponJsonChanged)
    Q_PROPERTY(QString couponSummary READ couponSummary NOTIFY couponJsonChanged)
    Q_PROPERTY(int couponAvailableCount READ couponAvailableCount NOTIFY couponJsonChanged)
    Q_PROPERTY(QString useResultJson READ useResultJson NOTIFY useResultJsonChanged)
    Q_PROPERTY(QString infoJson READ infoJson NOTIFY infoJsonChanged)
    Q_PROPERTY(bool available READ available NOTIFY infoJsonChanged)
    Q_PROPERTY(QString actionResultJson READ actionResultJson NOTIFY actionResultJsonChanged)
    Q_PROPERTY(QString historyJson READ historyJson NOTIFY historyJsonChanged)
    Q_PROPERTY(QString manageHistoryJson READ manageHistoryJson NOTIFY manageHistoryJsonChanged)
    Q_PROPERTY(bool zelAuthenticated READ zelAuthenticated NOTIFY zelSessionChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString lastExportPath READ lastExportPath NOTIFY lastExportPathChanged)
    Q_PROPERTY(bool historyLoading READ historyLoading NOTIFY historyLoadingChanged)
    Q_PROPERTY(bool zelOrdersLoading READ zelOrdersLoading NOTIFY zelOrdersLoadingChanged)
    // Store-platform session, remembered login, WeChat login and stores.
    Q_PROPERTY(QString zelAccount READ zelAccount NOTIFY zelSessionChanged)
    Q_PROPERTY(QString zelPermissionsJson READ zelPermissionsJson NOTIFY zelSessionChanged)
    Q_PROPERTY(bool zelPasswordChangeRequired READ zelPasswordChangeRequired NOTIFY zelSessionChanged)
    Q_PROPERTY(
        bool zelRememberAccount READ zelRememberAccount WRITE setZelRememberAccount NOTIFY zelRememberOptionsChanged)
    Q_PROPERTY(
        bool zelRememberPassword READ zelRememberPassword WRITE setZelRememberPassword NOTIFY zelRememberOptionsChanged)
    Q_PROPERTY(QString zelRememberedAccount READ zelRememberedAccount NOTIFY zelRememberOptionsChanged)
    Q_PROPERTY(QString zelWechatLoginJson READ zelWechatLoginJson NOTIFY zelBusinessJsonChanged)
    Q_PROPERTY(QString zelStoreId READ zelStoreId NOTIFY zelStoresChanged)
    Q_PROPERTY(QString zelStoreName READ zelStoreName NOTIFY zelStoresChanged)
    Q_PROPERTY(QString zelStoresJson READ zelStoresJson NOTIFY zelStoresChanged)
    Q_PROPERTY(QString zelStoreScopesJson READ zelStoreScopesJson NOTIFY zelStoresChanged)

public:
    // The parameters of one history load, kept while another load runs.
    struct HistoryLoadRequest {
        QList<qlonglong> shopIds;
        int timeType = 3;
        QString stime;
        QString etime;
        QString id;
    };

    // One store-platform orders page load; its completion checks the store and the account.
    struct ZelOrdersLoadRequest {
        QString stime;
        QString etime;
        QString keyword;
        QJsonObject filters;
        int page = 1;
        bool append = false;
        QString storeId;
        QString account;
        QString password;
    };

    static constexpr int defaultZelOrdersPageSize = 100;

    // Neither is owned; both outlive the controller.
    GroupBuyController(GroupBuyRepository* repository, QSettings* settings, QObject* parent = nullptr);
    ~GroupBuyController() override;

    QString couponJson() const { return m_couponJson; }
    QString couponSummary() const { return m_couponSummary; }
    int couponAvailableCount() const { return m_couponAvailableCount; }
    QString useResultJson() const { return m_useResultJson; }
    QString infoJson() const { return m_infoJson; }
    bool available() const { return m_available; }
    QString actionResultJson() const { return m_actionResultJson; }
    QString historyJson() const { return m_historyJson; }
    QString manageHistoryJson() const { return m_manageHistoryJson; }
    bool zelAuthenticated() const { return m_zelAuthenticated; }
    QString errorMessage() const { return m_errorMessage; }
    QString lastExportPath() const { return m_lastExportPath; }
    bool historyLoading() const { return m_historyLoading; }
    bool zelOrdersLoading() const { return m_zelOrdersLoading; }

    Q_INVOKABLE bool fetchInfo(qlonglong shopId);
    Q_INVOKABLE bool fetchInfoAsync(qlonglong shopId, bool reuseLoaded = false);
    Q_INVOKABLE bool fetchDetail(const QString& code, qlonglong shopId, int type);
    Q_INVOKABLE void clearCoupon();
    Q_INVOKABLE bool useCoupon(const QString& code, int count, qlonglong shopId, int type,
        const QString& mobile = QString(), bool unattended = false);
    Q_INVOKABLE bool fetchHistory(qlonglong shopId, int timeType = 3, const QString& stime = QString(),
        const QString& etime = QString(), const QString& id = QString());
    Q_INVOKABLE bool fetchHistoryForShops(const QVariantList& shopIds, int timeType = 3,
        const QString& stime = QString(), const QString& etime = QString(), const QString& id = QString());
    Q_INVOKABLE bool fetchHistoryForShopsAsync(const QVariantList& shopIds, int timeType = 3,
        const QString& stime = QString(), const QString& etime = QString(), const QString& id = QString());
    Q_INVOKABLE bool fetchManageHistory(qlonglong shopId = 0);
    // Asks the shops' verification histories again, one shop after the other within timeoutMs
    // (at most a minute), for a record the page shows without its shop. Each shop's rows arrive as
    // missingHistoryStoreLoaded; missingHistoryStoreFinished ends a lookup that was not cancelled.
    Q_INVOKABLE bool fetchMissingHistoryStoreAsync(const QVariantList& shopIds, int timeType, const QString& stime,
        const QString& etime, const QString& id, int timeoutMs);
    Q_INVOKABLE void cancelMissingHistoryStoreLookup();

    // Refund, revoke and the outside-refund mark of one verification record (a row of historyJson).
    Q_INVOKABLE QString groupOrderStatusText(const QVariantMap& order) const;
    Q_INVOKABLE QString groupRefundUnavailableReason(const QVariantMap& order) const;
    Q_INVOKABLE double groupRefundableAmount(const QVariantMap& order) const;
    Q_INVOKABLE QString validateGroupRefund(const QVariantMap& order, const QString& amount, const QString& desc) const;
    Q_INVOKABLE bool refund(const QVariantMap& order, const QString& amount, const QString& desc);
    Q_INVOKABLE bool revoke(qlonglong useRecordId);
    Q_INVOKABLE bool revokeExternal(qlonglong useRecordId);
    // Reprints one verification record: exactly one copy, the merchant copy unless only customer
    // copies are enabled.
    Q_INVOKABLE bool printOrderReceipt(const QVariant& order);
    // Reprints one store-platform order (an object or its JSON text), one copy as above.
    Q_INVOKABLE bool printZelOrderReceipt(const QVariant& order);
    // The receipt of a store-platform retail payment, without printing: "" for copies 0 or less or
    // an order without number, the customer copy for 1, merchant and customer copy for 2 or more.
    QString zelRetailReceiptScript(const QJsonObject& payment, int copies) const;

    // The xlsx exports of the verification records (recordsJson, else historyJson) and of the
    // store-platform orders (recordsJson, else zelHistoryJson); lastExportPath changes only on success.
    Q_INVOKABLE bool exportLoadedOrders(
        const QString& destinationPath = QString(), const QString& recordsJson = QString());
    Q_INVOKABLE bool exportZelOrders(
        const QString& destinationPath = QString(), const QString& recordsJson = QString());

    // Store-platform push events of this station's client id, while signed in to the store platform.
    // Each event comes as zelPushEventReceived in the batch's order; an asynchronous poll ends with
    // one zelPushPollFinished. None of them touches errorMessage.
    Q_INVOKABLE bool pollZelPushEventsAsync(const QString& clientId, int limit = 100);
    Q_INVOKABLE bool pollZelPushEvents(const QString& clientId, int limit = 100);
    Q_INVOKABLE bool ackZelPushEvent(const QString& eventId, const QString& clientId);
    bool zelPushPollInFlight() const { return m_zelPushPollInFlight; }

    // The start-up code hands these in whenever the print settings are applied.
    void setPrintService(PrintService* printService) { m_printService = printService; }
    PrintService* printService() const { return m_printService; }
    void setReceiptOptions(const ReceiptOptions& options) { m_receiptOptions = options; }
    const ReceiptOptions& receiptOptions() const { return m_receiptOptions; }
    // Where the refund window and the missing-history budget read "now"; not owned. The system clock unless set.
    void setClock(const Clock* clock) { m_clock = clock ? clock : &SystemClock::instance(); }

    // Run when the signed-in identity changes or the user signs out.
    void resetGroupBuyState();

    // --- store-platform order lists (GroupBuyControllerZelOrders.cpp), order detail and verify-record
    // revocation (GroupBuyControllerZelDetail.cpp) ---
    Q_PROPERTY(QString zelHistoryJson READ zelHistoryJson NOTIFY zelHistoryJsonChanged)
    Q_PROPERTY(QString zelSummaryJson READ zelSummaryJson NOTIFY zelHistoryJsonChanged)
    Q_PROPERTY(int zelOrderPage READ zelOrderPage NOTIFY zelHistoryJsonChanged)
    Q_PROPERTY(int zelOrderTotal READ zelOrderTotal NOTIFY zelHistoryJsonChanged)
    Q_PROPERTY(bool zelOrderHasMore READ zelOrderHasMore NOTIFY zelHistoryJsonChanged)
    Q_PROPERTY(QString zelSelectedOrderJson READ zelSelectedOrderJson NOTIFY zelSelectedOrderJsonChanged)
public:
    QString zelHistoryJson() const { return m_zelHistoryJson; }
    QString zelSummaryJson() const { return m_zelSummaryJson; }
    int zelOrderPage() const { return m_zelOrderPage; }
    int zelOrderTotal() const { return m_zelOrderTotal; }
    bool zelOrderHasMore() const { return m_zelOrderHasMore; }
    QString zelSelectedOrderJson() const { return m_zelSelectedOrderJson; }

    // Page 1 of a new query replaces the list; load more appends the next page of the last query.
    // Three blank arguments after a loaded page repeat the last query, filters included. The
    // asynchronous forms end with one zelOrdersLoadFinished, or queue behind the running load.
    Q_INVOKABLE bool fetchZelOrders(
        const QString& stime = QString(), const QString& etime = QString(), const QString& keyword = QString());
    Q_INVOKABLE bool fetchZelOrdersAsync(
        const QString& stime = QString(), const QString& etime = QString(), const QString& keyword = QString());
    Q_INVOKABLE bool fetchZelOrdersFiltered(const QString& stime, const QString& etime, const QString& keyword,
        const QString& status, const QString& payStatus, const QString& verifyStatus, const QString& deliveryMode,
        const QString& deliveryStatus, const QString& shippingMethod, const QString& afterSaleStatus,
        const QString& phone);
    Q_INVOKABLE bool fetchZelOrdersFilteredAsync(const QString& stime, const QString& etime, const QString& keyword,
        const QString& status, const QString& payStatus, const QString& verifyStatus, const QString& deliveryMode,
        const QString& deliveryStatus, const QString& shippingMethod, const QString& afterSaleStatus,
        const QString& phone);
    Q_INVOKABLE bool fetchMoreZelOrders();
    Q_INVOKABLE bool fetchMoreZelOrdersAsync();
    // The whole order with its verify and revoke history into zelSelectedOrderJson.
    Q_INVOKABLE bool fetchZelOrderDetail(const QString& orderId);
    // Revokes quantity of one verify record; refused while another revocation waits for its answer.
    Q_INVOKABLE bool revokeZelVerifyRecord(const QString& recordId, int quantity, const QString& reason = QString());

private:
    static QJsonObject buildZelOrdersFilters(const QString& status, const QString& payStatus,
        const QString& verifyStatus, const QString& deliveryMode, const QString& deliveryStatus,
        const QString& shippingMethod, const QString& afterSaleStatus, const QString& phone);
    ZelOrdersLoadRequest zelOrdersRequest(const QString& stime, const QString& etime, const QString& keyword,
        const QJsonObject& filters, int page, bool append) const;
    ZelOrdersLoadRequest zelOrdersRerunOrNew(const QString& stime, const QString& etime, const QString& keyword) const;
    bool zelOrdersLoadRefused();
    bool loadZelOrders(const ZelOrdersLoadRequest& request);
    bool loadZelOrdersAsync(const ZelOrdersLoadRequest& request);
    void setZelHistoryJson(const QString& value);
    void setZelSummaryJson(const QString& value);
    void setZelSelectedOrderJson(const QString& value);

    QString m_zelSummaryJson;
    int m_zelOrderPage = 0;
    int m_zelOrderTotal = 0;
    bool m_zelOrderHasMore = false;
    // The query of the last page applied: the base of load more and of a blank re-run.
    QString m_zelLastStime;
    QString m_zelLastEtime;
    QString m_zelLastKeyword;
    QJsonObject m_zelLastFilters;
    QString m_zelSelectedOrderJson;
    bool m_zelRevokeBusy = false;
    // --- end of the store-platform order lists ---

    // --- offline retail checkout and inventory (GroupBuyControllerZelRetail.cpp) ---
    Q_PROPERTY(QString zelRetailProductsJson READ zelRetailProductsJson NOTIFY zelRetailProductsJsonChanged)
    Q_PROPERTY(QString zelRetailMemberJson READ zelRetailMemberJson NOTIFY zelRetailMemberJsonChanged)
    Q_PROPERTY(QString zelRetailRightsJson READ zelRetailRightsJson NOTIFY zelBusinessJsonChanged)
    Q_PROPERTY(QString zelRetailQuoteJson READ zelRetailQuoteJson NOTIFY zelRetailQuoteJsonChanged)
    Q_PROPERTY(QString zelRetailPaymentJson READ zelRetailPaymentJson NOTIFY zelRetailPaymentJsonChanged)
    Q_PROPERTY(QString zelInventoryProductsJson READ zelInventoryProductsJson NOTIFY zelInventoryProductsJsonChanged)
    Q_PROPERTY(QString zelInventoryActionJson READ zelInventoryActionJson NOTIFY zelInventoryActionJsonChanged)
    // A pay went out and its answer was lost: the customer may have been charged.
    Q_PROPERTY(bool zelRetailPaymentUnknown READ zelRetailPaymentUnknown NOTIFY zelRetailPaymentUnknownChanged)
    // "有一笔 X 元的商品收款结果未知" while it is, with the amount quoted for that sale; else empty.
    Q_PROPERTY(
        QString zelRetailUnknownPaymentText READ zelRetailUnknownPaymentText NOTIFY zelRetailPaymentUnknownChanged)
    // The order amount of the pay the platform last answered: the order's own when the answer names
    // one, else the amount quoted when it went out (kept on disk with an unknown pay); -1 when neither.
    Q_PROPERTY(qint64 zelRetailPaidAmountCents READ zelRetailPaidAmountCents NOTIFY zelRetailPaymentJsonChanged)
    // The unknown pay as the screen names it after a restart, when no cart is left to price it by:
    // the amount quoted for it (-1 when none was) and when it went out (invalid while none is unknown).
    Q_PROPERTY(
        qint64 zelRetailUnknownAmountCents READ zelRetailUnknownAmountCents NOTIFY zelRetailPaymentUnknownChanged)
    // When it went out on the backend's clock face, as the code payment's unknown outcome is told;
    // empty while none is kept or its time is not known.
    Q_PROPERTY(
        QString zelRetailUnknownStartedText READ zelRetailUnknownStartedText NOTIFY zelRetailPaymentUnknownChanged)
public:
    QString zelRetailProductsJson() const { return m_zelRetailProductsJson; }
    QString zelRetailMemberJson() const { return m_zelRetailMemberJson; }
    QString zelRetailRightsJson() const { return m_zelRetailRightsJson; }
    QString zelRetailQuoteJson() const { return m_zelRetailQuoteJson; }
    QString zelRetailPaymentJson() const { return m_zelRetailPaymentJson; }
    QString zelInventoryProductsJson() const { return m_zelInventoryProductsJson; }
    QString zelInventoryActionJson() const { return m_zelInventoryActionJson; }
    bool zelRetailPaymentUnknown() const { return !m_zelRetailUnknownPay.isEmpty(); }
    QString zelRetailUnknownPaymentText() const;
    qint64 zelRetailPaidAmountCents() const { return m_zelRetailPaidAmountCents; }
    qint64 zelRetailUnknownAmountCents() const
    {
        return zelRetailPaymentUnknown() ? m_zelRetailUnknownAmountCents : -1;
    }
    QDateTime zelRetailUnknownStartedAt() const
    {
        return zelRetailPaymentUnknown() ? m_zelRetailPayStartedAt : QDateTime();
    }
    QString zelRetailUnknownStartedText() const;
    // Where start-up set aside a damaged file of the unknown pay; empty when it found none.
    QString zelRetailDamagedUnknownPayCopy() const { return m_zelRetailDamagedStoreCopy; }

    // Each blocks until the platform answered; the store platform prices the items, the controller
    // sends no amount. A pay or poll answer also comes as zelRetailPaymentUpdated, pending or not.
    Q_INVOKABLE bool lookupZelRetailProducts(const QString& storeId, const QString& text);
    Q_INVOKABLE bool resolveZelRetailMemberCode(const QString& storeId, const QString& code);
    Q_INVOKABLE bool resolveZelRetailRights(const QString& storeId, const QString& identity, bool scannedCode = false);
    Q_INVOKABLE bool quoteZelRetailOrder(const QString& storeId, const QString& itemsJson,
        const QString& memberCode = QString(), bool useBalance = false, bool allowBarcodeDifference = false,
        const QString& memberTypeId = QString(), const QString& rightsIdentity = QString(),
        bool rightsScannedCode = false, const QString& rightsCardTypeId = QString());
    // Without an idempotency key each call is a new payment; a retry passes the first call's key.
    Q_INVOKABLE bool payZelRetailOrder(const QString& storeId, const QString& itemsJson,
        const QString& memberCode = QString(), bool useBalance = false, bool allowBarcodeDifference = false,
        const QString& paymentCode = QString(), const QString& idempotencyKey = QString(),
        const QString& rightsIdentity = QString(), bool rightsScannedCode = false,
        const QString& rightsCardTypeId = QString());
    Q_INVOKABLE bool pollZelRetailPayment(const QString& orderId);
    // While a pay's outcome is unknown no other pay is sent. The lookup sends that pay again, the same
    // body under the same key: the platform answers a key it knows with the order that key made and
    // charges nothing again. Only an answer that names the key's order (paid, awaited, closed) or a
    // refusal that charged nothing ends the unknown outcome; a lost, busy, rate-limited or in-progress
    // answer, or a lookup that never went out, leaves it. The cashier who has checked that the customer
    // was not charged may end it too. Clearing the retail state keeps it, and so does a restart: it is
    // on disk, without the customer's codes, from the moment the pay goes out.
    Q_INVOKABLE bool lookUpZelRetailPayment();
    Q_INVOKABLE void dismissZelRetailPaymentUnknown();
    Q_INVOKABLE void clearZelRetailState();
    // Without a requestId each call makes a new one, so a repeated call is a second product or restock.
    Q_INVOKABLE bool createZelRetailProduct(const QString& storeId, const QString& barcode, const QString& name,
        const QString& retailPrice, const QString& purchasePrice, const QString& stock,
        const QString& expiryDate = QString(), const QString& requestId = QString());
    Q_INVOKABLE bool fetchZelInventoryProducts(const QString& storeId, const QString& keyword = QString());
    Q_INVOKABLE bool purchaseZelInventory(const QString& storeId, const QString& productId, const QString& specId,
        const QString& quantity, const QString& retailPrice, const QString& purchasePrice,
        const QString& expiresOn = QString(), const QString& requestId = QString());

private:
    void setRetailJson(QString& member, const QString& value, void (GroupBuyController::*notify)());
    void setZelInventoryActionJson(const QString& value);
    bool retailCallRefused();
    bool retailCallFailed(const ApiResult& result, const QString& fallback);
    std::optional<QJsonArray> retailItemsOrRefuse(const QString& storeId, const QString& itemsJson);
    bool takeZelRetailPayAnswer(const ApiResult& result, const QJsonObject& body, bool resent, qint64 amountCents);
    void takeZelRetailPaymentData(const ApiResult& result, qint64 amountCents);
    void restoreZelRetailUnknownPay();
    void setZelRetailUnknownPay(const QJsonObject& body, qint64 amountCents = -1);
    qint64 quotedZelRetailAmountCents(const QJsonObject& payBody) const;
    // The words of an unknown pay, with the warning that a quit loses it when it could not be kept.
    QString zelRetailUnknownWords(const QString& words) const;

    QString m_zelRetailProductsJson;
    QString m_zelRetailMemberJson;
    QString m_zelRetailRightsJson;
    QString m_zelRetailQuoteJson;
    QString m_zelRetailPaymentJson;
    QString m_zelInventoryProductsJson;
    QString m_zelInventoryActionJson;
    // The body of the pay whose outcome is unknown, kept for the lookup to send again; it holds the
    // customer's payment code, so it is never logged and is dropped once the outcome is known. The
    // copy on disk holds none of the customer's codes: after a restart the lookup goes without them.
    QJsonObject m_zelRetailUnknownPay;
    ZelRetailUnknownPayStore m_zelRetailUnknownStore;
    bool m_zelRetailUnknownPayRestored = false; // the kept pay came from disk, without the codes
    bool m_zelRetailUnknownPayNotKept = false; // the store could not take the pay in doubt
    QDateTime m_zelRetailPayStartedAt; // when the last pay went out
    // The order amount of that pay as last quoted, -1 when no quote was for its cart.
    qint64 m_zelRetailUnknownAmountCents = -1;
    qint64 m_zelRetailPaidAmountCents = -1;
    QString m_zelRetailDamagedStoreCopy;
    // What the last quote that answered was asked for; empty when there is none.
    QJsonObject m_zelRetailQuotedBody;
    // --- end of offline retail ---

    // --- after-sales, appointments and store-platform order refunds (GroupBuyControllerZelBusiness.cpp) ---
    Q_PROPERTY(QString zelAfterSalesJson READ zelAfterSalesJson NOTIFY zelBusinessJsonChanged)
    Q_PROPERTY(QString zelSelectedAfterSaleJson READ zelSelectedAfterSaleJson NOTIFY zelBusinessJsonChanged)
    Q_PROPERTY(QString zelAppointmentsJson READ zelAppointmentsJson NOTIFY zelBusinessJsonChanged)
    Q_PROPERTY(QString zelSelectedAppointmentJson READ zelSelectedAppointmentJson NOTIFY zelBusinessJsonChanged)
    Q_PROPERTY(QString zelBusinessActionJson READ zelBusinessActionJson NOTIFY zelBusinessJsonChanged)
    Q_PROPERTY(QString zelRefundPreviewJson READ zelRefundPreviewJson NOTIFY zelBusinessJsonChanged)
    Q_PROPERTY(QString zelRefundVerificationJson READ zelRefundVerificationJson NOTIFY zelBusinessJsonChanged)
    Q_PROPERTY(QString zelRefundsJson READ zelRefundsJson NOTIFY zelBusinessJsonChanged)
    Q_PROPERTY(bool zelRefundInFlight READ zelRefundInFlight NOTIFY zelRefundInFlightChanged)
public:
    QString zelAfterSalesJson() const { return m_zelAfterSalesJson; }
    QString zelSelectedAfterSaleJson() const { return m_zelSelectedAfterSaleJson; }
    QString zelAppointmentsJson() const { return m_zelAppointmentsJson; }
    QString zelSelectedAppointmentJson() const { return m_zelSelectedAppointmentJson; }
    QString zelBusinessActionJson() const { return m_zelBusinessActionJson; }
    QString zelRefundPreviewJson() const { return m_zelRefundPreviewJson; }
    QString zelRefundVerificationJson() const { return m_zelRefundVerificationJson; }
    QString zelRefundsJson() const { return m_zelRefundsJson; }
    bool zelRefundInFlight() const { return m_zelRefundInFlight; }

    // Each blocks until the platform answered and publishes the answer's data unchanged; the lists
    // ask for the current store.
    Q_INVOKABLE bool fetchZelAfterSales(const QString& keyword = QString(), const QString& type = QString(),
        const QString& status = QString(), int page = 1, int pageSize = 100);
    Q_INVOKABLE bool fetchZelAfterSaleDetail(const QString& requestId);
    Q_INVOKABLE bool updateZelAfterSale(const QString& requestId, const QString& status, const QString& reply);
    Q_INVOKABLE bool fetchZelAppointments(const QString& keyword = QString(), const QString& status = QString(),
        const QString& startFrom = QString(), const QString& startTo = QString(), int page = 1, int pageSize = 100);
    Q_INVOKABLE bool fetchZelAppointmentDetail(const QString& appointmentId);
    Q_INVOKABLE bool updateZelAppointment(const QString& appointmentId, const QString& action,
        const QString& startAt = QString(), const QString& endAt = QString(), const QString& reason = QString());
    Q_INVOKABLE bool fetchZelRefundPreview(const QString& orderId, int quantity = 0);
    Q_INVOKABLE bool createZelRefundVerificationQr(const QString& orderId);
    Q_INVOKABLE bool pollZelRefundVerification(const QString& orderId, const QString& challengeId);
    // A refund or retail return is refused while another one waits for its answer: the nested wait
    // lets a second click through, and the platform would refund twice.
    Q_INVOKABLE bool createZelRefund(const QString& orderId, int quantity, const QString& amount, const QString& reason,
        bool confirmedDifference, const QString& verificationType, const QString& verificationValue);
    Q_INVOKABLE bool fetchZelRefunds(
        const QString& keyword = QString(), const QString& status = QString(), int page = 1, int pageSize = 100);
    Q_INVOKABLE bool refundZelRetailOrder(
        const QString& orderId, const QString& itemsJson, const QString& amountCents, const QString& reason);

private:
    bool publishZelBusinessAnswer(
        const ApiResult& result, const QString& fallback, std::initializer_list<QString*> targets);
    void setZelBusinessJson(QString& member, const QString& value);
    bool zelRefundRefused();
    void setZelRefundInFlight(bool value);

    QString m_zelAfterSalesJson;
    QString m_zelSelectedAfterSaleJson;
    QString m_zelAppointmentsJson;
    QString m_zelSelectedAppointmentJson;
    QString m_zelBusinessActionJson;
    QString m_zelRefundPreviewJson;
    QString m_zelRefundVerificationJson;
    QString m_zelRefundsJson;
    bool m_zelRefundInFlight = false;
    // --- end of after-sales, appointments and refunds ---

    // --- store-platform session (GroupBuyControllerZelSession.cpp) ---
public:
    QString zelAccount() const { return m_zelAccount; }
    QString zelPermissionsJson() const { return m_zelPermissionsJson; }
    bool zelPasswordChangeRequired() const { return m_zelPasswordChangeRequired; }
    bool zelRememberAccount() const { return m_zelRememberAccount; }
    bool zelRememberPassword() const { return m_zelRememberPassword; }
    void setZelRememberAccount(bool value);
    void setZelRememberPassword(bool value);
    QString zelRememberedAccount() const { return m_zelRememberedAccount; }
    QString zelWechatLoginJson() const { return m_zelWechatLoginJson; }
    QString zelStoreId() const { return m_zelStoreId; }
    QString zelStoreName() const;
    QString zelStoresJson() const { return m_zelStoresJson; }
    QString zelStoreScopesJson() const { return m_zelStoreScopesJson; }
    bool zelOperationBusy() const { return m_zelOperationBusy; }

    // Each blocks until the platform answered; false puts the user text in errorMessage.
    Q_INVOKABLE bool loginZel(const QString& account, const QString& password);
    Q_INVOKABLE bool autoLoginZel();
    Q_INVOKABLE void logoutZel();
    Q_INVOKABLE bool zelHasPermission(const QString& permission) const;
    // The one-time admin address holds the live token: hand it to the browser, never keep it.
    Q_INVOKABLE QString zelAdminLoginUrl(const QString& redirect = QString());
    Q_INVOKABLE bool startZelWechatLogin();
    Q_INVOKABLE bool pollZelWechatLogin(const QString& challengeId);
    Q_INVOKABLE bool refreshZelStores();
    Q_INVOKABLE bool switchZelStore(const QString& storeId);
    // The store platform's host name: the one host whose pictures the screens may load.
    Q_INVOKABLE QString zelStorePlatformHost() const;

private:
    // Clears zelOperationBusy on every way out of an account operation.
    class ZelOperationBusyGuard {
    public:
        explicit ZelOperationBusyGuard(bool& busy)
            : m_busy(busy)
        {
            m_busy = true;
        }
        ~ZelOperationBusyGuard() { m_busy = false; }
        ZelOperationBusyGuard(const ZelOperationBusyGuard&) = delete;
        ZelOperationBusyGuard& operator=(const ZelOperationBusyGuard&) = delete;

    private:
        bool& m_busy;
    };

    void setZelSession(bool authenticated, const QString& account, const QString& password);
    void applyZelSession(const QJsonObject& data);
    void clearZelBusinessState();
    void setZelWechatLoginJson(const QString& value);
    bool zelAccountOperationBlocked() const;
    void resetZelOrderList();
    void rememberZelLogin(const QString& account, const QString& password);
    void saveZelRememberedLogin();

    bool m_zelPasswordChangeRequired = false;
    bool m_zelRememberAccount = false;
    bool m_zelRememberPassword = false;
    QString m_zelRememberedAccount;
    QString m_zelRememberedPassword; // memory only
    QString m_zelWechatLoginJson;
    QString m_zelStoresJson;
    QString m_zelStoreScopesJson;
    // --- end of the store-platform session ---

signals:
    void missingHistoryStoreLoaded(QString records);
    void missingHistoryStoreFinished();
    void couponJsonChanged();
    void useResultJsonChanged();
    void infoJsonChanged();
    void actionResultJsonChanged();
    void historyJsonChanged();
    void manageHistoryJsonChanged();
    void zelSessionChanged();
    void zelStoresChanged();
    void zelStoreChanged();
    void zelRememberOptionsChanged();
    void zelHistoryJsonChanged();
    void zelSelectedOrderJsonChanged();
    void zelRetailProductsJsonChanged();
    void zelRetailMemberJsonChanged();
    void zelRetailQuoteJsonChanged();
    void zelRetailPaymentJsonChanged();
    void zelInventoryProductsJsonChanged();
    void zelInventoryActionJsonChanged();
    void zelRetailPaymentUnknownChanged();
    void zelBusinessJsonChanged();
    void zelRefundInFlightChanged();
    void errorMessageChanged();
    void lastExportPathChanged();
    void historyLoadingChanged();
    void historyLoadFinished(bool success);
    void zelOrdersLoadingChanged();
    void zelOrdersLoadFinished(bool success);
    void zelPushPollFinished(bool success);
    void couponUsed(QString code, int count, qlonglong useRecordId, bool unattended);
    void couponUseFailed(QString code, QString message);
    void zelPushEventReceived(QString eventId, QString type, QJsonObject payload);
    void zelRetailPaymentUpdated(QJsonObject result);

private:
    // Removes its in-flight coupon key on every way out of useCoupon.
    class CouponInFlightGuard {
    public:
        CouponInFlightGuard(GroupBuyController& controller, QString key);
        ~CouponInFlightGuard();
        CouponInFlightGuard(const CouponInFlightGuard&) = delete;
        CouponInFlightGuard& operator=(const CouponInFlightGuard&) = delete;

    private:
        GroupBuyController& m_controller;
        QString m_key;
    };

    // Clears refundBusy on every way out of refund.
    class RefundBusyGuard {
    public:
        explicit RefundBusyGuard(bool& busy)
            : m_busy(busy)
        {
            m_busy = true;
        }
        ~RefundBusyGuard() { m_busy = false; }
        RefundBusyGuard(const RefundBusyGuard&) = delete;
        RefundBusyGuard& operator=(const RefundBusyGuard&) = delete;

    private:
        bool& m_busy;
    };

    friend class GroupBuyControllerTestAccess;

    void setCouponJson(const QString& value);
    void setCouponSummary(const QString& value);
    void setCouponAvailableCount(int value);
    void setUseResultJson(const QString& value);
    void setInfoJson(const QString& value);
    void setAvailable(bool value);
    void setActionResultJson(const QString& value);
    void setHistoryJson(const QString& value);
    void setManageHistoryJson(const QString& value);
    void setErrorMessage(const QString& value);
    void setLastExportPath(const QString& value);
    // One workbook of records (recordsJson, else the loaded list): the texts, file and sheet of its kind.
    struct OrdersWorkbook {
        QString emptyText;
        QString failedText;
        QString (*path)(const QString& destinationPath);
        XlsxSheet (*build)(const QJsonArray& records);
    };
    bool exportOrders(const OrdersWorkbook& workbook, const QString& destinationPath, const QString& recordsJson);

    void clearGroupBuyInfo();
    quint64 sessionGeneration() const;
    bool failLookup(const QString& message);
    bool fetchZelTicket(const QString& ticketCode, qlonglong shopId, quint64 lookup);
    bool failUse(const QString& code, const QString& message);
    bool useZelTicket(const QString& code, const QString& ticketCode, int count, bool unattended);
    bool finishRevoke(const ApiResult& result, const QString& lostText, const QString& fallback);

    void startInfoLoad(qlonglong shopId);
    void handleInfoAnswer(qint64 generation, qlonglong shopId, quint64 sessionStamp, const ApiResult& result);
    void startHistoryLoad(const HistoryLoadRequest& request);
    void fetchNextHistoryShop();
    void handleHistoryAnswer(qint64 generation, quint64 sessionStamp, const ApiResult& result);
    void finishHistoryLoad(bool success, const ApiResult& result);
    void fetchMissingHistoryStoreNext(const HistoryLoadRequest& request, int index,
        const MissingHistoryDeadline& deadline, const QPointer<QObject>& token);

    // The store-platform half.
    void loadZelRememberedLogin();
    void startZelOrdersLoad(const ZelOrdersLoadRequest& request);
    void completeZelOrdersLoad(const ZelOrdersLoadRequest& request, const ApiResult& result);
    bool applyZelOrdersPage(const ApiResult& result, const ZelOrdersLoadRequest& request);

    // Store-platform push events.
    bool applyZelPushEvents(const ApiResult& result);
    bool m_zelPushPollInFlight = false;

    GroupBuyRepository* m_repository = nullptr;
    QSettings* m_settings = nullptr;
    PrintService* m_printService = nullptr;
    ReceiptOptions m_receiptOptions;
    const Clock* m_clock = &SystemClock::instance();

    QString m_couponJson;
    QString m_couponSummary;
    int m_couponAvailableCount = 0;
    QString m_useResultJson;
    QString m_currentCouponCode;
    qint64 m_currentCouponShopId = 0;
    int m_currentCouponType = 0;
    QString m_zelCouponOrderId;
    QSet<QString> m_inFlightCouponKeys;
    // Every lookup takes a new number; an answer whose lookup was overtaken changes nothing.
    quint64 m_couponLookupGeneration = 0;

    QString m_infoJson;
    bool m_available = false;
    qlonglong m_infoLoadingShopId = 0;
    qlonglong m_infoQueuedShopId = 0;
    qlonglong m_infoLoadedShopId = 0;
    qint64 m_infoLoadGeneration = 0;
    std::optional<quint64> m_infoSessionStamp;

    QString m_historyJson;
    QString m_manageHistoryJson;
    bool m_historyLoading = false;
    qint64 m_historyLoadGeneration = 0;
    HistoryLoadRequest m_activeHistoryRequest;
    std::optional<HistoryLoadRequest> m_queuedHistoryRequest;
    int m_historyShopIndex = 0;
    QJsonArray m_historyRecords;
    QPointer<QObject> m_missingHistoryLookupToken;

    QString m_actionResultJson;
    QString m_errorMessage;
    QString m_lastExportPath;
    bool m_refundBusy = false;
    bool m_zelOperationBusy = false;

    // The store-platform session. The password lives only here, for the store-platform calls.
    bool m_zelAuthenticated = false;
    QString m_zelAccount;
    QString m_zelPassword;
    QString m_zelStoreId;
    QString m_zelPermissionsJson = QStringLiteral("[]");
    QString m_zelHistoryJson;
    int m_zelOrdersPageSize = defaultZelOrdersPageSize;
    bool m_zelOrdersLoading = false;
    std::optional<ZelOrdersLoadRequest> m_queuedZelOrdersRequest;
};

// The history records whose own id, order or code members contain the trimmed text, ignoring case
// (numbers rounded and written as integers); every record when the text is blank.
QJsonArray filterHistoryRecords(const QJsonArray& records, const QString& text);
bool historyRecordMatches(const QJsonObject& record, const QString& text);
