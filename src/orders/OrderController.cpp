/*
 * Queries orders, refunds them, and holds the results as state that listeners follow through
 * change signals. List loads by shop all pass through readOrders and publishRead, either in one
 * blocking call or asynchronously with one request running and at most one waiting. Each
 * asynchronous load carries a load generation and the client's session generation, and both are
 * checked before its answer is used and again after the records were read on the pool. A refund
 * reads the order afresh, checks the amount against it and spends a verification grant just before
 * it is sent.
 */
#include "OrderController.h"

#include "OrderRecords.h"
#include "OrdersLogging.h"
#include "backend/ApiResultJson.h"
#include "backend/RefundGrant.h"
#include "backend/TransactionRepository.h"
#include "core/JsonRead.h"
#include "core/Money.h"
#include "core/PooledWork.h"

#include <QDateTime>
#include <QJsonDocument>

#include <cmath>

namespace {

const QString listFallback = QStringLiteral("订单查询失败");
const QString invalidOrderIdText = QStringLiteral("订单号无效");

// No value for text that is not an integer, for 0 and for negative numbers, so the callers can
// refuse before any request is sent.
std::optional<qint64> positiveOrderId(const QString& text)
{
    const std::optional<qint64> id = JsonRead::parseInt64Text(text);
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

// Half away from zero on the decimal digits, as every other amount of the station.
qint64 requestedCents(double amount)
{
    return Money::yuanToCents(amount);
}

qint64 refundableCentsOf(const QJsonObject& order)
{
    // 5000 paid with 1200 refunded leaves 3800. More refunded than paid gives 0, which refundOrder
    // reports as nothing left to refund.
    return std::max<qint64>(0, orderFieldAmountCents(order) - orderFieldRefundCents(order));
}

} // namespace

OrderController::OrderController(TransactionRepository* repository, PrintService* printService, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_printService(printService)
{
}

OrderController::~OrderController() = default;

QString OrderController::verificationRequiredText()
{
    return QStringLiteral("请验证身份");
}

QString OrderController::summaryText() const
{
    // The count decides, not the sum: orders that net to 0 still get their text.
    if (m_orderCount <= 0)
        return QString();
    return QStringLiteral("订单 %1 笔，合计 %2 元").arg(m_orderCount).arg(Money::centsToYuanText(m_totalAmountCents));
}

void OrderController::resetOrderState()
{
    ++m_monthlyReceiptCheckGeneration;
    m_monthlyReceiptChecking = false;
    emit monthlyReceiptCheckingChanged();

    // Raising the generation disowns a load under way: its answer fails the first test in
    // takesOrdersAnswer. That answer will then never end the loading state, so the flag is cleared
    // here, and the waiting request is dropped so that nothing starts after the reset.
    ++m_ordersLoadGeneration;
    m_pendingOrdersLoad.reset();
    m_ordersLoading = false;

    setOrders(QJsonArray());
    setOpenIdHistoryJson(QStringLiteral("[]"));
    setSelectedOrderJson(QString());
    setRefundResultJson(QString());
    setSummary(0, 0);
    setErrorMessage(QString());
    // Sent only after the lists, the summary and the error are cleared, so a listener that reacts
    // to the end of loading finds no old orders. ordersLoadFinished is not emitted for the
    // disowned load.
    emit ordersLoadingChanged();
    m_refundCheckedOrder = QJsonObject();
    m_refundCheckedOrderId = 0;
    qCInfo(lcOrders) << "orders reset generation=" << m_ordersLoadGeneration;
}

// --- order lists -------------------------------------------------------------

bool OrderController::loadOrders(qlonglong terminalId)
{
    setErrorMessage(QString());
    setLastExportPath(QString());
    const ApiResult result = m_repository->listTransactionsForTerminal(terminalId);
    // On failure the list and summary shown before stay; only the error message and the export
    // path have changed.
    if (!result.isSuccess())
        return failWith(result, listFallback);
    const QJsonArray records = recordsArray(result.data());
    // The answer's own data is kept as the JSON text instead of being rebuilt from the records. No
    // list is passed along, so paymentOrderList builds one when it is first asked for.
    setOrders(records, nullptr, apiResultDataJson(result));
    const PaidOrderSummary summary = summarizePaidOrders(records);
    setSummary(summary.count, summary.netCents);
    return true;
}

bool OrderController::loadOrdersForTerminals(const QVariantList& terminalIds, int timeType, const QString& stime,
    const QString& etime, const QString& orderId, const QString& payType)
{
    setErrorMessage(QString());
    setLastExportPath(QString());
    const ApiResult result
        = m_repository->listTransactions(uniqueShopIds(terminalIds), timeType, stime, etime, orderId);
    if (!result.isSuccess())
        return failWith(result, listFallback);
    publishRecords(result, payType);
    return true;
}

bool OrderController::loadOrdersForTerminalsAsync(const QVariantList& terminalIds, int timeType, const QString& stime,
    const QString& etime, const QString& orderId, const QString& payType)
{
    setErrorMessage(QString());
    setLastExportPath(QString());
    OrdersLoadRequest request { uniqueShopIds(terminalIds), timeType, stime, etime, orderId, payType };
    // With calls A, B and C in quick succession A runs, B waits and C replaces B. When A's answer
    // arrives it is dropped and C starts, so B is never sent.
    if (!m_ordersLoading)
        startOrdersLoad(request);
    else
        m_pendingOrdersLoad = std::move(request); // only the newest waiting request matters
    // True means only that the request was taken; the outcome comes with ordersLoadFinished.
    return true;
}

void OrderController::startOrdersLoad(const OrdersLoadRequest& request)
{
    const quint64 generation = ++m_ordersLoadGeneration;
    const quint64 sessionGeneration = m_repository->client()->sessionGeneration();
    // A waiting request starts while the flag is still set, so listeners see one unbroken loading
    // phase instead of a flicker between two loads.
    if (!m_ordersLoading) {
        m_ordersLoading = true;
        emit ordersLoadingChanged();
    }
    qCInfo(lcOrders) << "orders list-load start generation=" << generation << "terminals=" << request.terminalIds.size()
                     << "timeType=" << request.timeType;
    // The request is captured by value because the caller's object may be a local that is gone
    // before the answer comes, as in takesOrdersAnswer.
    m_repository->listTransactionsAsync(request.terminalIds, request.timeType, request.stime, request.etime,
        request.orderId, this, [this, request, generation, sessionGeneration](const ApiResult& result) {
            finishOrdersLoad(request, generation, sessionGeneration, result);
        });
}

// True only when the caller may go on with the answer; otherwise the follow-up has already been
// done here. The order of the tests matters. An outdated answer must leave before it can reset
// anything or start the waiting request, and a changed session must be noticed before that
// request, made under the earlier login, is sent.
bool OrderController::takesOrdersAnswer(quint64 generation, quint64 sessionGeneration)
{
    if (generation != m_ordersLoadGeneration) {
        qCInfo(lcOrders) << "orders list-load dropped reason=superseded generation=" << generation;
        return false;
    }
    if (m_repository->client()->sessionGeneration() != sessionGeneration) {
        // The answer belongs to the previous login: nothing of it may show.
        qCInfo(lcOrders) << "orders list-load dropped reason=session-changed generation=" << generation;
        resetOrderState();
        return false;
    }
    if (m_pendingOrdersLoad) {
        // Copied out and cleared before the start: startOrdersLoad takes a reference, and a
        // request left in place would be started again at the next answer.
        const OrdersLoadRequest next = *m_pendingOrdersLoad;
        m_pendingOrdersLoad.reset();
        startOrdersLoad(next);
        return false;
    }
    return true;
}

void OrderController::finishOrdersLoad(
    const OrdersLoadRequest& request, quint64 generation, quint64 sessionGeneration, const ApiResult& result)
{
    // Asked before success is looked at, so the error of a superseded load is not shown.
    if (!takesOrdersAnswer(generation, sessionGeneration))
        return;
    if (!result.isSuccess()) {
        setErrorMessage(apiErrorText(result, listFallback));
        endOrdersLoad(generation, false);
        return;
    }
    // A month of orders takes the GUI thread a second to read: the records are made on the pool
    // and taken over here in one move, if the load is still the current one then.
    QThreadPool* pool = m_listReadPool ? m_listReadPool : longReadPool();
    // The task gets copies and no pointer to the controller, so it touches none of its state while
    // the GUI thread goes on. readOrders must stay static for that.
    runPooled<OrdersRead>(
        pool, this,
        [result, payType = request.payType, threads = m_listReadThreads] {
            return readOrders(result, payType, threads);
        },
        [this, generation, sessionGeneration](const OrdersRead& read) {
            // Asked a second time because a reset, a new login or a newer request may have come
            // while the records were being read.
            if (!takesOrdersAnswer(generation, sessionGeneration))
                return;
            publishRead(read);
            endOrdersLoad(generation, true);
        });
}

void OrderController::endOrdersLoad(quint64 generation, bool success)
{
    qCInfo(lcOrders) << "orders list-load finished generation=" << generation << "success=" << success;
    // Cleared before the signals: a handler that asks for another load then starts it at once
    // instead of leaving it waiting for an answer that is not coming.
    m_ordersLoading = false;
    emit ordersLoadingChanged();
    emit ordersLoadFinished(success);
}

OrderController::OrdersRead OrderController::readOrders(const ApiResult& result, const QString& payType, int threads)
{
    OrdersRead read;
    // The filter comes first, so rows and summary cover only the chosen pay type and agree with
    // each other.
    read.shown = filterOrdersByPayType(recordsArray(result.data()), payType);
    // One read of the rows gives the page its rows and the summary its figures; a long list is
    // read in parts on `threads` threads (a short one on one: PaymentOrderList decides).
    read.list = std::make_shared<const PaymentOrderList>(PaymentOrderList::fromRecords(read.shown, threads));
    read.summary = read.list->paidSummary();
    // Size and hash of the raw answer let setOrders recognise a repeated answer without comparing
    // its records. The pay type belongs to it because the same answer filtered differently shows
    // other rows. Without raw bytes the source stays empty and the records themselves are
    // compared.
    if (const QByteArray& answer = result.answer(); !answer.isEmpty())
        read.source = OrdersSource { answer.size(), qHash(QByteArrayView(answer)), payType };
    return read;
}

void OrderController::publishRecords(const ApiResult& result, const QString& payType)
{
    // The blocking path reads on the calling thread but shares both steps with the asynchronous
    // one, so the same answer gives the same rows and figures either way.
    publishRead(readOrders(result, payType, m_listReadThreads));
}

void OrderController::publishRead(const OrdersRead& read)
{
    // All is ready before any signal, whatever the list's length.
    setOrders(read.shown, read.list, std::nullopt, read.source);
    setSummary(read.summary.count, read.summary.netCents);
}

// --- one order -----------------------------------------------------------------

bool OrderController::loadOrderDetail(qlonglong orderId)
{
    return runDetailCall(DetailCall::Fetch, orderId);
}

bool OrderController::loadOrderDetail(const QString& orderId)
{
    return runDetailCall(DetailCall::Fetch, orderId);
}

bool OrderController::syncOrder(qlonglong orderId)
{
    return runDetailCall(DetailCall::Sync, orderId);
}

bool OrderController::syncOrder(const QString& orderId)
{
    return runDetailCall(DetailCall::Sync, orderId);
}

bool OrderController::updateOrder(qlonglong orderId)
{
    return runDetailCall(DetailCall::Update, orderId);
}

bool OrderController::updateOrder(const QString& orderId)
{
    return runDetailCall(DetailCall::Update, orderId);
}

// Turns the text into a number first; bad text sets the error and sends nothing.
bool OrderController::runDetailCall(DetailCall call, const QString& orderId)
{
    const std::optional<qint64> id = positiveOrderId(orderId);
    if (!id) {
        setErrorMessage(invalidOrderIdText);
        return false;
    }
    return runDetailCall(call, *id);
}

// The three calls differ only in the request and the fallback text; each puts its answer in place
// as the selected order.
bool OrderController::runDetailCall(DetailCall call, qlonglong orderId)
{
    setErrorMessage(QString());
    ApiResult result;
    QString fallback;
    switch (call) {
    case DetailCall::Fetch:
        result = m_repository->fetchTransaction(orderId);
        fallback = QStringLiteral("订单详情查询失败");
        break;
    case DetailCall::Sync:
        result = m_repository->syncTransaction(orderId);
        fallback = QStringLiteral("订单同步失败");
        break;
    case DetailCall::Update:
        result = m_repository->updateTransaction(orderId);
        fallback = QStringLiteral("订单更新失败");
        break;
    }
    // A failed call leaves the previously selected order as it was.
    if (!result.isSuccess())
        return failWith(result, fallback);
    setSelectedOrderJson(apiResultDataJson(result));
    return true;
}

bool OrderController::loadOpenIdHistory(const QString& orderId, int type)
{
    setErrorMessage(QString());
    // Emptied before the checks, so a refused or failed query does not leave the history of an
    // earlier order on display.
    setOpenIdHistoryJson(QStringLiteral("[]"));
    const std::optional<qint64> id = positiveOrderId(orderId);
    if (!id) {
        setErrorMessage(invalidOrderIdText);
        return false;
    }
    if (type != 1 && type != 2) {
        setErrorMessage(QStringLiteral("历史订单查询类型无效"));
        return false;
    }
    const ApiResult result = m_repository->listTransactionsByOpenId(*id, type);
    if (!result.isSuccess())
        return failWith(result, QStringLiteral("历史订单查询失败"));
    setOpenIdHistoryJson(compactJsonArrayText(recordsArray(result.data())));
    return true;
}

// --- refund ----------------------------------------------------------------------

bool OrderController::refundOrder(const QString& orderId, double amount, const QString& remark)
{
    const std::optional<qint64> id = positiveOrderId(orderId);
    if (!id) {
        setErrorMessage(invalidOrderIdText);
        return false;
    }
    return refundOrder(*id, amount, remark);
}

// Runs from the cheapest check to the irreversible step: arguments, grant, fresh order, amount,
// spending the grant, sending. A refusal before the grant is spent leaves it usable for a
// corrected attempt; a refund that fails after that needs a new verification.
bool OrderController::refundOrder(qlonglong orderId, double amount, const QString& remark)
{
    setErrorMessage(QString());
    setRefundResultJson(QString());
    if (orderId <= 0) {
        setErrorMessage(invalidOrderIdText);
        return false;
    }
    // NaN is not caught by "amount <= 0", since every comparison with it is false; hence the test
    // for a finite number.
    if (!std::isfinite(amount) || amount <= 0) {
        setErrorMessage(QStringLiteral("退款金额无效"));
        return false;
    }
    // Money leaves only after the cashier proved, moments ago and in this session, who they are.
    if (!m_refundGrant || !m_refundGrant->isValid()) {
        qCInfo(lcOrders) << "orders refund refused reason=no-verification orderId=" << orderId;
        setErrorMessage(verificationRequiredText());
        return false;
    }

    // The limit comes from the order as the server has it now. The list on screen may be older
    // than a refund made elsewhere.
    const ApiResult detail = m_repository->fetchTransaction(orderId);
    if (!detail.isSuccess())
        return failWith(detail, QStringLiteral("无法确认订单可退金额，请刷新后重试"));
    const QJsonObject order = orderRecordFromResult(detail);
    const qint64 refundableCents = refundableCentsOf(order);
    if (refundableCents == 0) {
        setErrorMessage(QStringLiteral("当前订单暂无可退金额"));
        return false;
    }
    const qint64 cents = requestedCents(amount);
    // Compared in whole cents, so binary fractions cannot tip the result: 12.5 is 1250 and passes
    // against 1250, but not against 1249.
    if (cents > refundableCents) {
        setErrorMessage(QStringLiteral("退款金额不能超过可退金额 %1 元").arg(Money::centsToYuanText(refundableCents)));
        return false;
    }
    // The grant is spent by the refund itself, not by a check that stopped before sending.
    if (!m_refundGrant->consume()) {
        setErrorMessage(verificationRequiredText());
        return false;
    }

    const QString trimmedRemark = remark.trimmed();
    qCInfo(lcOrders) << "orders refund sent orderId=" << orderId << "amountCents=" << cents;
    // The repository gets the amount in yuan as it was passed in; the cents serve the check, the
    // log and the result record.
    const ApiResult result = m_repository->refundTransaction(orderId, amount, trimmedRemark);
    if (!result.isSuccess()) {
        qCInfo(lcOrders) << "orders refund failed orderId=" << orderId
                         << "outcomeUnknown=" << (result.writeOutcome() == ApiResult::WriteOutcome::Unknown);
        // After a timeout the money may already have gone back, so the message for an unknown
        // outcome asks the cashier to look at the order before trying again.
        setErrorMessage(writeErrorText(result,
            QStringLiteral("网络中断或超时，退款结果未知：请先刷新订单核实是否已退款，再决定是否重新退款"),
            QStringLiteral("退款失败")));
        return false;
    }

    // An answer that is not a JSON object parses to an empty one, so an accepted refund still
    // yields a record with the requested amount and time.
    QJsonObject record = QJsonDocument::fromJson(apiResultDataJson(result).toUtf8()).object();
    record.insert(QStringLiteral("_requestedRefundAmount"), amount);
    record.insert(QStringLiteral("_requestedRefundAmountCents"), cents);
    record.insert(QStringLiteral("_requestedRefundTime"),
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // A remark in the answer wins, in either spelling; the one typed in only fills the gap.
    if (!trimmedRemark.isEmpty() && !record.contains(QStringLiteral("remark"))
        && !record.contains(QStringLiteral("Remark")))
        record.insert(QStringLiteral("remark"), trimmedRemark);
    // This is the order as read before the refund, so its refundable amount does not yet reflect
    // the money just returned. It is stored before the result is set, so listeners of that signal
    // find the order and its id already in place.
    m_refundCheckedOrder = order;
    m_refundCheckedOrderId = orderId;
    qCInfo(lcOrders) << "orders refund accepted orderId=" << orderId << "amountCents=" << cents;
    setRefundResultJson(QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
    return true;
}

qlonglong OrderController::refundableCents(const QVariantMap& order) const
{
    return refundableCentsOf(QJsonObject::fromVariantMap(order));
}

qlonglong OrderController::refundAmountCents(double amount) const
{
    // The same rounding as in refundOrder, so the cents a caller shows are the cents that get
    // checked. Infinity and NaN give 0.
    return std::isfinite(amount) ? requestedCents(amount) : 0;
}

// --- state -----------------------------------------------------------------------

bool OrderController::failWith(const ApiResult& result, const QString& fallback)
{
    // Always ends in false, so callers can report the error and leave in one statement.
    setErrorMessage(apiErrorText(result, fallback));
    return false;
}

void OrderController::setOrders(const QJsonArray& records, std::shared_ptr<const PaymentOrderList> read,
    std::optional<QString> text, std::optional<OrdersSource> source)
{
    // An equal source settles the question cheaply; otherwise the records are compared in full.
    const bool sameRecords = (source && source == m_ordersSource) || records == m_orderRecords;
    // m_ordersTextGiven tells a text handed in from one that ordersJson built later, which must
    // not count as a change. When it and the new text are both there, m_ordersJson holds a value
    // and may be dereferenced.
    if (sameRecords && text.has_value() == m_ordersTextGiven && (!text || *text == *m_ordersJson))
        return;
    // All of it is replaced together, before the signal. A null list or missing text also clears
    // the cached one, which would otherwise go on describing the earlier records.
    m_ordersSource = std::move(source);
    m_orderRecords = records;
    m_ordersTextGiven = text.has_value();
    m_ordersJson = std::move(text);
    m_paymentOrderList = std::move(read);
    emit ordersJsonChanged();
}

QString OrderController::ordersJson() const
{
    // Built at the first request and kept until setOrders replaces it, so a long list costs no
    // JSON text unless somebody asks for it.
    if (!m_ordersJson)
        m_ordersJson = compactJsonArrayText(m_orderRecords);
    return *m_ordersJson;
}

const std::shared_ptr<const PaymentOrderList>& OrderController::paymentOrderList() const
{
    // Needed after loads that came without a list, such as loadOrders and a reset.
    if (!m_paymentOrderList)
        m_paymentOrderList = std::make_shared<const PaymentOrderList>(PaymentOrderList::fromRecords(m_orderRecords));
    return m_paymentOrderList;
}

PaymentOrderRows* OrderController::orderRows() const
{
    // Each call makes a new object; the controller keeps no pointer to it and does not delete it.
    // It shares the list with the controller, so the rows are not read again.
    return new PaymentOrderRows(m_orderRecords, paymentOrderList());
}

void OrderController::setOpenIdHistoryJson(const QString& text)
{
    if (m_openIdHistoryJson == text)
        return;
    m_openIdHistoryJson = text;
    emit openIdHistoryJsonChanged();
}

void OrderController::setSelectedOrderJson(const QString& text)
{
    if (m_selectedOrderJson == text)
        return;
    m_selectedOrderJson = text;
    emit selectedOrderJsonChanged();
}

void OrderController::setRefundResultJson(const QString& text)
{
    // No test for equal text here, unlike the other setters: a second refund with an identical
    // result must still be announced.
    m_refundResultJson = text;
    emit refundResultJsonChanged();
}

void OrderController::setErrorMessage(const QString& text)
{
    // loadOrders, refundOrder and others clear the message first, so the same failure twice in a
    // row still reaches listeners, once as the clearing and once as the text.
    if (m_errorMessage == text)
        return;
    m_errorMessage = text;
    emit errorMessageChanged();
}

void OrderController::setLastExportPath(const QString& text)
{
    if (m_lastExportPath == text)
        return;
    m_lastExportPath = text;
    emit lastExportPathChanged();
}

void OrderController::setSummary(int count, qint64 netCents)
{
    if (count == m_orderCount && netCents == m_totalAmountCents)
        return;
    // Both figures are set before their one shared signal, so summaryText never combines a new
    // count with an old sum.
    m_orderCount = count;
    m_totalAmountCents = netCents;
    emit orderSummaryChanged();
}
