#pragma once

#include "core/ReceiptOptions.h"
#include "orders/PaymentOrderList.h"
#include "orders/PaymentOrderRows.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <memory>
#include <optional>

struct ApiResult;
class PrintService;
class QThreadPool;
class RefundGrant;
class TransactionRepository;

// The payment orders of the merchant's terminals for every order screen: the loaded list with its
// paid count and net total, the selected order, the payer's earlier orders and refunds.
class OrderController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ordersJson READ ordersJson NOTIFY ordersJsonChanged)
    // The same list as records, read once from the answer. Every read makes the script its own copy of
    // every record: a screen takes orderRows() instead.
    Q_PROPERTY(QJsonArray orderRecords READ orderRecords NOTIFY ordersJsonChanged)
    Q_PROPERTY(QString openIdHistoryJson READ openIdHistoryJson NOTIFY openIdHistoryJsonChanged)
    Q_PROPERTY(QString selectedOrderJson READ selectedOrderJson NOTIFY selectedOrderJsonChanged)
    Q_PROPERTY(QString refundResultJson READ refundResultJson NOTIFY refundResultJsonChanged)
    Q_PROPERTY(int orderCount READ orderCount NOTIFY orderSummaryChanged)
    Q_PROPERTY(qint64 totalAmountCents READ totalAmountCents NOTIFY orderSummaryChanged)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY orderSummaryChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString lastExportPath READ lastExportPath NOTIFY lastExportPathChanged)
    Q_PROPERTY(bool ordersLoading READ ordersLoading NOTIFY ordersLoadingChanged)
    Q_PROPERTY(bool monthlyReceiptChecking READ monthlyReceiptChecking NOTIFY monthlyReceiptCheckingChanged)

public:
    // The parameters of one list load, kept while another load runs.
    struct OrdersLoadRequest {
        QList<qlonglong> terminalIds;
        int timeType = 3;
        QString stime;
        QString etime;
        QString orderId;
        QString payType;
    };

    // Neither pointer is owned; the repository outlives the controller.
    OrderController(TransactionRepository* repository, PrintService* printService, QObject* parent = nullptr);
    ~OrderController() override;

    QString ordersJson() const;
    QJsonArray orderRecords() const { return m_orderRecords; }
    QString openIdHistoryJson() const { return m_openIdHistoryJson; }
    QString selectedOrderJson() const { return m_selectedOrderJson; }
    QString refundResultJson() const { return m_refundResultJson; }
    int orderCount() const { return m_orderCount; }
    qint64 totalAmountCents() const { return m_totalAmountCents; }
    QString summaryText() const;
    QString errorMessage() const { return m_errorMessage; }
    QString lastExportPath() const { return m_lastExportPath; }
    bool ordersLoading() const { return m_ordersLoading; }
    bool monthlyReceiptChecking() const { return m_monthlyReceiptChecking; }

    // Start-up wiring; none of these is reachable from the UI.
    void setPrintService(PrintService* printService) { m_printService = printService; }
    PrintService* printService() const { return m_printService; }
    void setReceiptOptions(const ReceiptOptions& options) { m_receiptOptions = options; }
    const ReceiptOptions& receiptOptions() const { return m_receiptOptions; }
    // Refunds need a fresh verification of the current account; without a grant none is sent.
    void setRefundGrant(RefundGrant* grant) { m_refundGrant = grant; }
    // A long list is read in parts on this many threads, this one included (two unless set).
    void setListReadThreads(int threads) { m_listReadThreads = std::max(1, threads); }
    // An asynchronous load's records are read on this pool, off the GUI thread (longReadPool()
    // unless set).
    void setListReadPool(QThreadPool* pool) { m_listReadPool = pool; }
    void resetOrderState();

    // The order the last successful refund was checked against, as fetched then, and its id; the
    // refund receipt prints from it when the selected order is another one.
    QJsonObject refundCheckedOrder() const { return m_refundCheckedOrder; }
    qint64 refundCheckedOrderId() const { return m_refundCheckedOrderId; }

    Q_INVOKABLE bool loadOrders(qlonglong terminalId = 0);
    Q_INVOKABLE bool loadOrdersForTerminals(const QVariantList& terminalIds, int timeType = 3,
        const QString& stime = QString(), const QString& etime = QString(), const QString& orderId = QString(),
        const QString& payType = QString());
    Q_INVOKABLE bool loadOrdersForTerminalsAsync(const QVariantList& terminalIds, int timeType = 3,
        const QString& stime = QString(), const QString& etime = QString(), const QString& orderId = QString(),
        const QString& payType = QString());
    Q_INVOKABLE bool loadOpenIdHistory(const QString& orderId, int type);
    Q_INVOKABLE bool loadOrderDetail(qlonglong orderId);
    Q_INVOKABLE bool loadOrderDetail(const QString& orderId);
    Q_INVOKABLE bool updateOrder(qlonglong orderId);
    Q_INVOKABLE bool updateOrder(const QString& orderId);
    Q_INVOKABLE bool syncOrder(qlonglong orderId);
    Q_INVOKABLE bool syncOrder(const QString& orderId);
    Q_INVOKABLE bool refundOrder(qlonglong orderId, double amount, const QString& remark = QString());
    Q_INVOKABLE bool refundOrder(const QString& orderId, double amount, const QString& remark = QString());
    // What a refund of this order may still take and what a typed amount comes to, in whole cents,
    // by the rule refundOrder checks with, so a screen refuses exactly what the refund would.
    Q_INVOKABLE qlonglong refundableCents(const QVariantMap& order) const;
    Q_INVOKABLE qlonglong refundAmountCents(double amount) const;

    // The list's records as the page holds them: each becomes a script value only when read, beside
    // the rules' one reading of the list. A new object over the same records at every call.
    Q_INVOKABLE PaymentOrderRows* orderRows() const;

    // The payment list's rules for the order screens (PaymentOrderList), so the page keeps no copy.
    // What the screens cache of records the page holds for the payment kind's feature filter: row
    // indexes, summary and column facts, read once per list (the controller's own list answers
    // through orderRows()).
    Q_INVOKABLE QVariantMap paymentOrderRowsOf(const QJsonArray& records, bool discountOnly, bool refundOnly,
        double minCents, double maxCents, const QVariantList& averageExcludeCents) const;
    Q_INVOKABLE QVariantMap paymentOrderSummary(
        const QJsonArray& records, const QVariantList& averageExcludeCents) const;
    Q_INVOKABLE QVariantMap paymentOrderColumns(const QJsonArray& records) const;
    // One order: status (undefined without one), amount, coupon, fee, refund, net and receivable
    // in yuan, their cents, effective, closesAt (epoch milliseconds after which a pending order is
    // closed, null when it never closes so), methodToken, methodText, customerName.
    Q_INVOKABLE QVariantMap paymentOrderValues(const QJsonValue& order) const;
    // Epoch milliseconds of a time value, NaN for none; the sort keys of many (0 for none).
    Q_INVOKABLE double orderTimeMillis(const QJsonValue& value) const;
    Q_INVOKABLE QVariantList orderTimeSortKeys(const QJsonArray& values) const;
    // The amount filter ({ minCents, maxCents }, -1 for no bound) and the average-ticket exclusion.
    Q_INVOKABLE QVariantMap orderAmountFilterBounds(const QString& minText, const QString& maxText) const;
    Q_INVOKABLE double orderAmountFilterCents(const QString& text) const;
    Q_INVOKABLE bool orderAmountWithinBounds(double amountYuan, double minCents, double maxCents) const;
    Q_INVOKABLE QVariantList averageTicketExcludeCents(const QString& setting) const;
    Q_INVOKABLE bool amountExcludedFromAverageTicket(double amountYuan, const QVariantList& excludeCents) const;
    Q_INVOKABLE double averageTicketValue(double total, int count) const;
    Q_INVOKABLE double orderYuanToCents(double yuan) const;

    static QString verificationRequiredText();

    // Export, reprint and the monthly receipt reminder.
    Q_INVOKABLE bool exportLoadedOrders(
        const QString& destinationPath = QString(), const QString& recordsJson = QString());
    // The default export folder, made when missing so that a save dialog can open in it; empty when
    // it cannot be made.
    Q_INVOKABLE QString preparedExportFolder() const;
    Q_INVOKABLE bool reprintSelectedOrder();
    Q_INVOKABLE void checkMonthlyReceiptReminder(const QString& account, const QString& shopId, const QDate& today);
    Q_INVOKABLE void checkMonthlyReceiptReminder(const QString& account, const QString& shopId);

signals:
    void ordersJsonChanged();
    void openIdHistoryJsonChanged();
    void selectedOrderJsonChanged();
    void refundResultJsonChanged();
    void orderSummaryChanged();
    void errorMessageChanged();
    void lastExportPathChanged();
    void ordersLoadingChanged();
    void ordersLoadFinished(bool success);
    void monthlyReceiptCheckingChanged();
    void monthlyReceiptReminderReady(
        const QString& account, const QString& shopId, const QString& date, const QString& amount);

private:
    enum class DetailCall { Fetch, Sync, Update };

    void startOrdersLoad(const OrdersLoadRequest& request);
    void finishOrdersLoad(
        const OrdersLoadRequest& request, quint64 generation, quint64 sessionGeneration, const ApiResult& result);
    bool runDetailCall(DetailCall call, qlonglong orderId);
    bool runDetailCall(DetailCall call, const QString& orderId);
    bool failWith(const ApiResult& result, const QString& fallback);
    // False when the answer of that load is not to be shown: superseded, of another session (the
    // state reset), or followed by a waiting request (started now).
    bool takesOrdersAnswer(quint64 generation, quint64 sessionGeneration);
    void endOrdersLoad(quint64 generation, bool success);
    void publishRecords(const ApiResult& result, const QString& payType);

    // Where a list's records were read from: the answer's text, by its size and hash, and the pay
    // type they were filtered by.
    struct OrdersSource {
        qsizetype size = 0;
        size_t hash = 0;
        QString payType;
        bool operator==(const OrdersSource&) const = default;
    };
    // A list answer's records as the screens take them, with the rules' reading and the summary.
    struct OrdersRead {
        QJsonArray shown;
        std::shared_ptr<const PaymentOrderList> list;
        PaidOrderSummary summary;
        std::optional<OrdersSource> source;
    };
    // Touches nothing but its arguments: an asynchronous load runs it on a pool thread.
    static OrdersRead readOrders(const ApiResult& result, const QString& payType, int threads);
    void publishRead(const OrdersRead& read);
    // The records of a new list, the rules' reading of them when made already (publishRecords), its
    // text when it is not the records' own (a whole data object), and where they were read from.
    void setOrders(const QJsonArray& records, std::shared_ptr<const PaymentOrderList> read = nullptr,
        std::optional<QString> text = std::nullopt, std::optional<OrdersSource> source = std::nullopt);
    const std::shared_ptr<const PaymentOrderList>& paymentOrderList() const;
    void setOpenIdHistoryJson(const QString& text);
    void setSelectedOrderJson(const QString& text);
    void setRefundResultJson(const QString& text); // signals every time
    void setErrorMessage(const QString& text);
    void setLastExportPath(const QString& text);
    void setSummary(int count, qint64 netCents);

    // Monthly receipt reminder.
    void finishMonthlyReceiptCheck(const QString& account, const QString& shopId, const QString& date,
        quint64 generation, quint64 sessionGeneration, const ApiResult& result);

    TransactionRepository* m_repository = nullptr;
    PrintService* m_printService = nullptr;
    RefundGrant* m_refundGrant = nullptr;
    ReceiptOptions m_receiptOptions;
    int m_listReadThreads = 2;
    QThreadPool* m_listReadPool = nullptr;
    QJsonArray m_orderRecords;
    // The list's text, written from the records when first asked for: the screens take the records.
    // Before the first list it is the empty text, given rather than written.
    mutable std::optional<QString> m_ordersJson = QString();
    bool m_ordersTextGiven = true;
    // Where the shown records were read from, when from an answer: the same answer text filtered
    // the same way is the same list, known without comparing every record.
    std::optional<OrdersSource> m_ordersSource;
    // The records read by the payment list's rules; null until first asked for.
    mutable std::shared_ptr<const PaymentOrderList> m_paymentOrderList;
    QString m_openIdHistoryJson = QStringLiteral("[]");
    QString m_selectedOrderJson;
    QString m_refundResultJson;
    int m_orderCount = 0;
    qint64 m_totalAmountCents = 0;
    QString m_errorMessage;
    QString m_lastExportPath;
    bool m_ordersLoading = false;
    quint64 m_ordersLoadGeneration = 0;
    std::optional<OrdersLoadRequest> m_pendingOrdersLoad;
    bool m_monthlyReceiptChecking = false;
    quint64 m_monthlyReceiptCheckGeneration = 0;
    QJsonObject m_refundCheckedOrder;
    qint64 m_refundCheckedOrderId = 0;
};
