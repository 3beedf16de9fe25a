/*
 * Looks up coupons and store tickets, verifies them, and loads a shop's group-buy configuration
 * and verification histories, keeping each outcome as JSON text behind change-only setters. A
 * lookup leaves behind the code, shop, type and available count, which a later verification checks
 * its own request against. Blocking calls return a bool and leave the reason for a failure in the
 * error message. The asynchronous info and history loads allow one active request and one waiting
 * one. Their answers count only while their load number is current, and a changed session number
 * makes them clear state instead of filling it.
 */
#include "GroupBuyController.h"

#include "CouponReaders.h"
#include "GroupBuyRepository.h"
#include "backend/ApiResultJson.h"
#include "backend/TolerantJson.h"

#include <QJsonDocument>

#include <array>
#include <cmath>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Passed with each shop's request separately, so it does not bound a whole load: the more shops
// are asked, the longer a load may run.
constexpr int historyTimeoutMs = 60000;

// For a verification whose answer got lost. It may have gone through, so the text sends the user
// to the records first instead of inviting an immediate second try.
const QString lostUseText = u"网络中断或超时，核销结果未知：请先在核销记录中核实该券是否已核销，再决定是否重新核销"_s;
const QString lostZelUseText = u"网络中断或超时，Zelmart核销结果未知：请先在Zelmart订单中核实，再决定是否重新核销"_s;

constexpr std::array statusKeys { "Status"_L1, "status"_L1 };
// Used twice: on the order found by a lookup, and on the stored coupon JSON when the order id has
// to be recovered before a verification.
constexpr std::array zelOrderIdKeys { "id"_L1, "Id"_L1, "orderNo"_L1, "OrderNo"_L1 };
constexpr std::array zelAvailableKeys { "availableQuantity"_L1, "AvailableQuantity"_L1 };
// One matching field is enough for a record to be kept. A value under any other key cannot be
// found by the history search.
constexpr std::array historySearchKeys { "id"_L1, "Id"_L1, "ID"_L1, "orderId"_L1, "OrderId"_L1, "orderNo"_L1,
    "OrderNo"_L1, "code"_L1, "Code"_L1, "couponCode"_L1, "CouponCode"_L1 };

// Status 0 means available and any other number means not.
bool statusIsAvailable(const ApiResult& result)
{
    return jsonIntValue(result.data().toObject(), statusKeys) == 0;
}

} // namespace

// Keeps the order of the records. Elements that are no objects survive only when there is no
// search text.
QJsonArray filterHistoryRecords(const QJsonArray& records, const QString& text)
{
    if (text.trimmed().isEmpty())
        return records;
    QJsonArray matching;
    for (const QJsonValue& element : records) {
        if (element.isObject() && historyRecordMatches(element.toObject(), text))
            matching.append(element);
    }
    return matching;
}

// Strings match on any part, ignoring case; numbers match on any part of their decimal digits.
bool historyRecordMatches(const QJsonObject& record, const QString& text)
{
    const QString query = text.trimmed();
    if (query.isEmpty())
        return true;
    for (QLatin1StringView key : historySearchKeys) {
        const QJsonValue value = record.value(key);
        if (value.isString() && value.toString().contains(query, Qt::CaseInsensitive))
            return true;
        // Goes through a 64-bit integer because QString::number on a double would give
        // 1234567890123 as "1.23457e+12", and a search for "890" would miss it.
        if (value.isDouble() && QString::number(jsonInt64Value(value)).contains(query))
            return true;
    }
    return false;
}

// Holds the key in the controller's set for as long as the guard lives. Callers must check that
// the key is absent first: a second guard on the same key would release it while the first
// verification still runs. The controller must outlive the guard.
GroupBuyController::CouponInFlightGuard::CouponInFlightGuard(GroupBuyController& controller, QString key)
    : m_controller(controller)
    , m_key(std::move(key))
{
    m_controller.m_inFlightCouponKeys.insert(m_key);
}

// Runs on each way out of the verification, so a failed one can be submitted again at once.
GroupBuyController::CouponInFlightGuard::~CouponInFlightGuard()
{
    m_controller.m_inFlightCouponKeys.remove(m_key);
}

GroupBuyController::GroupBuyController(GroupBuyRepository* repository, QSettings* settings, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_settings(settings)
{
    loadZelRememberedLogin();
    restoreZelRetailUnknownPay();
}

GroupBuyController::~GroupBuyController() = default;

// --- change-only setters ---------------------------------------------------

void GroupBuyController::setCouponJson(const QString& value)
{
    if (m_couponJson == value)
        return;
    m_couponJson = value;
    emit couponJsonChanged();
}

void GroupBuyController::setCouponSummary(const QString& value)
{
    // JSON, summary and count share one signal, so a single lookup may emit it three times. A
    // listener can meet the new count beside the old summary until the last of them is set.
    if (m_couponSummary == value)
        return;
    m_couponSummary = value;
    emit couponJsonChanged();
}

void GroupBuyController::setCouponAvailableCount(int value)
{
    if (m_couponAvailableCount == value)
        return;
    m_couponAvailableCount = value;
    emit couponJsonChanged();
}

void GroupBuyController::setUseResultJson(const QString& value)
{
    if (m_useResultJson == value)
        return;
    m_useResultJson = value;
    emit useResultJsonChanged();
}

void GroupBuyController::setInfoJson(const QString& value)
{
    if (m_infoJson == value)
        return;
    m_infoJson = value;
    emit infoJsonChanged();
}

void GroupBuyController::setAvailable(bool value)
{
    // Announced through the info signal too. Callers set the JSON first, so when availability
    // changes its listeners already find the matching text.
    if (m_available == value)
        return;
    m_available = value;
    emit infoJsonChanged();
}

void GroupBuyController::setActionResultJson(const QString& value)
{
    if (m_actionResultJson == value)
        return;
    m_actionResultJson = value;
    emit actionResultJsonChanged();
}

void GroupBuyController::setHistoryJson(const QString& value)
{
    if (m_historyJson == value)
        return;
    m_historyJson = value;
    emit historyJsonChanged();
}

void GroupBuyController::setManageHistoryJson(const QString& value)
{
    if (m_manageHistoryJson == value)
        return;
    m_manageHistoryJson = value;
    emit manageHistoryJsonChanged();
}

void GroupBuyController::setErrorMessage(const QString& value)
{
    if (m_errorMessage == value)
        return;
    m_errorMessage = value;
    emit errorMessageChanged();
}

void GroupBuyController::setLastExportPath(const QString& value)
{
    if (m_lastExportPath == value)
        return;
    m_lastExportPath = value;
    emit lastExportPathChanged();
}

// --- resets ----------------------------------------------------------------

void GroupBuyController::clearCoupon()
{
    // Wipes the error as well, so a caller that wants to report something must set its message
    // after this call, as fetchDetail does.
    setErrorMessage(QString());
    setUseResultJson(QString());
    setCouponJson(QString());
    setCouponSummary(QString());
    setCouponAvailableCount(0);
    // Without a remembered code, useZelTicket refuses until the next lookup, while useCoupon
    // merely skips its check against the available count.
    m_currentCouponCode.clear();
    m_zelCouponOrderId.clear();
    m_currentCouponShopId = 0;
    m_currentCouponType = 0;
}

void GroupBuyController::clearGroupBuyInfo()
{
    // Makes the answer of a load still under way stale, so it cannot refill what is cleared here.
    ++m_infoLoadGeneration;
    m_infoLoadingShopId = 0;
    m_infoQueuedShopId = 0;
    m_infoLoadedShopId = 0;
    // An empty stamp equals no session number, so the next request starts a load instead of
    // reusing or joining an old one.
    m_infoSessionStamp.reset();
    setAvailable(false);
    setInfoJson(QString());
}

void GroupBuyController::resetGroupBuyState()
{
    clearGroupBuyInfo();
    // Disowns the running load: its answer is ignored, and historyLoadFinished is not emitted for
    // it.
    ++m_historyLoadGeneration;
    m_queuedHistoryRequest.reset();
    m_historyLoading = false;
    m_historyRecords = QJsonArray();
    cancelMissingHistoryStoreLookup();
    clearCoupon();
    // Histories are emptied to an empty JSON array, unlike the coupon and info texts, which become
    // empty strings.
    setHistoryJson(u"[]"_s);
    setManageHistoryJson(u"[]"_s);
    emit historyLoadingChanged();
}

// Asynchronous loads stamp their requests with this number and compare it again when the answer
// arrives; a difference means the answer belongs to an earlier session.
quint64 GroupBuyController::sessionGeneration() const
{
    return m_repository->paymentSessionGeneration();
}

// --- coupon lookup -----------------------------------------------------------

bool GroupBuyController::failLookup(const QString& message)
{
    // Returns false so that callers can report and leave in one statement. The info and history
    // loads use it too.
    setErrorMessage(message);
    return false;
}

// Old coupon data is gone before the input is even checked, so a refused or failed lookup leaves
// no earlier coupon to verify by mistake.
bool GroupBuyController::fetchDetail(const QString& code, qlonglong shopId, int type)
{
    // A lookup made while this one waits takes a newer number; this answer then changes nothing.
    const quint64 lookup = ++m_couponLookupGeneration;
    clearCoupon();

    const QString normalized = normalizeCouponCode(code);
    if (normalized.isEmpty())
        return failLookup(u"请输入卡券码"_s);
    // Applies whatever the type: "8181234" is refused here without asking any platform.
    if (isMalformedZelCouponCode(normalized))
        return failLookup(u"Zelmart卡券码格式不正确"_s);
    // The form of the code outranks the type. "818abc123def456" with type 1 is still looked up as
    // a ticket, as "818ABC123DEF456". This branch comes before the shop check because a ticket
    // needs a chosen store, not a shop id.
    if (isZelCouponCode(normalized) || type == 3)
        return fetchZelTicket(normalized.toUpper(), shopId, lookup);

    if (shopId <= 0)
        return failLookup(u"请选择收款终端"_s);
    const ApiResult result = m_repository->fetchCouponDetail(quint64(shopId), normalized, type);
    // Leaves silently: the error message and coupon fields now belong to the newer lookup.
    if (lookup != m_couponLookupGeneration)
        return false;
    if (!result.isSuccess()) {
        return failLookup(apiErrorText(
            result, type == 2 ? u"抖音券查询失败，可能未授权抖音团购，请检查抖音团购授权"_s : u"团购券查询失败"_s));
    }
    const QJsonObject detail = result.data().toObject();
    const int count = availableCouponCount(detail, normalized, type);
    // A negative count is published as 0, while the summary and detail builders receive it
    // unchanged.
    setCouponAvailableCount(qMax(0, count));
    setCouponSummary(couponSummaryText(detail, normalized, type, count));
    setCouponJson(couponDetailJson(detail, normalized, type, count));
    // Remembered only after success and in normalised form, which is the form useCoupon compares
    // with.
    m_currentCouponCode = normalized;
    m_currentCouponShopId = shopId;
    m_currentCouponType = type;
    return true;
}

// Second half of fetchDetail for tickets: expects the coupon state already cleared, the code
// upper-cased, and the number of the lookup it belongs to. The shop id is only remembered, not
// sent.
bool GroupBuyController::fetchZelTicket(const QString& ticketCode, qlonglong shopId, quint64 lookup)
{
    if (!m_zelAuthenticated)
        return failLookup(u"请先登录Zelmart账号"_s);
    if (m_zelStoreId.isEmpty())
        return failLookup(u"请先选择Zelmart门店"_s);
    const ApiResult result = m_repository->queryZelVerifyTicket(ticketCode, m_zelAccount, m_zelPassword);
    if (lookup != m_couponLookupGeneration)
        return false;
    if (!result.isSuccess())
        return failLookup(apiErrorText(result, u"Zelmart卡券查询失败"_s));
    const QJsonArray orders = recordsArray(result.data());
    // Only the first order of the answer is used; further ones are ignored.
    if (orders.isEmpty() || !orders.at(0).isObject())
        return failLookup(u"未找到可核销的NorvalyZelmart订单或券码不可用"_s);
    QJsonObject order = orders.at(0).toObject();
    // Added before the summary and detail are built, so both get an order that names its provider
    // and ticket code.
    order.insert(u"_couponProvider"_s, u"zel"_s);
    order.insert(u"_couponCode"_s, ticketCode);
    const int quantity = jsonIntValue(order, zelAvailableKeys);
    if (quantity <= 0)
        return failLookup(u"该NorvalyZelmart订单暂无可核销数量"_s);
    // May come out empty when the order has none of the keys; useZelTicket then tries once more
    // from the stored JSON.
    m_zelCouponOrderId = jsonValueText(firstJsonValue(order, zelOrderIdKeys));
    setCouponAvailableCount(quantity);
    setCouponSummary(couponSummaryText(order, ticketCode, 3, quantity));
    setCouponJson(couponDetailJson(order, ticketCode, 3, quantity));
    m_currentCouponCode = ticketCode;
    m_currentCouponShopId = shopId;
    m_currentCouponType = 3;
    return true;
}

// --- verification ------------------------------------------------------------

bool GroupBuyController::failUse(const QString& code, const QString& message)
{
    // Every refusal, even of plain bad input, also raises couponUseFailed, so listeners learn of
    // it without looking at the return value.
    setErrorMessage(message);
    emit couponUseFailed(code, message);
    return false;
}

// An ordinary coupon may be verified without a lookup before it. The unattended flag does not
// alter the checks; it is handed on with the couponUsed signal.
bool GroupBuyController::useCoupon(
    const QString& code, int count, qlonglong shopId, int type, const QString& mobile, bool unattended)
{
    setErrorMessage(QString());
    const QString normalized = normalizeCouponCode(code);
    if (normalized.isEmpty())
        return failUse(normalized, u"请输入卡券码"_s);
    if (isMalformedZelCouponCode(normalized))
        return failUse(normalized, u"Zelmart卡券码格式不正确"_s);
    if (count <= 0)
        return failUse(normalized, u"核销数量有误"_s);
    if (isZelCouponCode(normalized) || type == 3)
        return useZelTicket(normalized, normalized.toUpper(), count, unattended);

    if (shopId <= 0)
        return failUse(normalized, u"请选择收款终端"_s);
    // The remembered count is trusted only for the same code, shop and type. With 2 available, a
    // count of 3 is refused here; with 0 remembered, or after a lookup for another shop, the
    // decision is left to the platform.
    if (!m_currentCouponCode.isEmpty() && m_currentCouponCode == normalized && m_currentCouponShopId == shopId
        && m_currentCouponType == type && m_couponAvailableCount > 0 && m_couponAvailableCount < count)
        return failUse(normalized, u"核销数量超过可用张数"_s);
    const QString key = couponInFlightKey(shopId, type, normalized);
    // Must come before the guard is built, or this early return would release the key of the
    // verification still running.
    if (m_inFlightCouponKeys.contains(key))
        return failUse(normalized, u"团购券正在核销，请勿重复提交"_s);
    // Has to be a named variable: a temporary would be destroyed at the end of this statement and
    // the key released before the call.
    const CouponInFlightGuard guard(*this, key);

    const ApiResult result = m_repository->useCoupon(quint64(shopId), normalized, type, count, mobile.trimmed());
    if (!result.isSuccess()) {
        return failUse(normalized,
            writeErrorText(result, lostUseText,
                type == 2 ? u"抖音券核销失败，可能未授权抖音团购，请检查抖音团购授权"_s : u"团购券核销失败"_s));
    }
    // Stored before the signal, so a slot of couponUsed can already read this result.
    setUseResultJson(apiResultDataJson(result));
    // The record id is 0 when the answer holds none, which does not make the verification a
    // failure.
    emit couponUsed(normalized, count, extractUseRecordId(result.data(), paymentUseRecordIdKeys()), unattended);
    return true;
}

// Takes the code twice: failures are reported with the normalised code as entered, success with
// its upper-cased form.
bool GroupBuyController::useZelTicket(const QString& code, const QString& ticketCode, int count, bool unattended)
{
    if (!m_zelAuthenticated)
        return failUse(code, u"请先登录Zelmart账号"_s);
    // Only the ticket that was looked up last may be confirmed: its order id is the one we hold.
    if (m_currentCouponCode != ticketCode || m_currentCouponType != 3)
        return failUse(code, u"请先查询Zelmart卡券"_s);
    // Recovers a blank order id from the coupon JSON, and refuses when that has none either, since
    // the confirmation is addressed by order id.
    if (m_zelCouponOrderId.trimmed().isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(m_couponJson.toUtf8());
        if (document.isObject())
            m_zelCouponOrderId = jsonValueText(firstJsonValue(document.object(), zelOrderIdKeys));
        if (m_zelCouponOrderId.trimmed().isEmpty())
            return failUse(code, u"请先查询Zelmart卡券"_s);
    }
    if (m_couponAvailableCount > 0 && m_couponAvailableCount < count)
        return failUse(code, u"核销数量超过可用数量"_s);
    // Shop 0 stands in for every shop, so the same ticket cannot be submitted twice at once by
    // switching the terminal.
    const QString key = couponInFlightKey(0, 3, ticketCode);
    if (m_inFlightCouponKeys.contains(key))
        return failUse(code, u"卡券正在核销，请勿重复提交"_s);
    const CouponInFlightGuard guard(*this, key);
    if (m_zelStoreId.isEmpty())
        return failUse(code, u"请先选择Zelmart门店"_s);

    // The session's own credential goes straight to the call; no copy of it is kept here.
    const ApiResult result = m_repository->confirmZelVerify(
        m_zelStoreId, m_zelCouponOrderId, ticketCode, count, m_zelAccount, m_zelPassword);
    if (!result.isSuccess())
        return failUse(code, writeErrorText(result, lostZelUseText, u"Zelmart卡券核销失败"_s));
    setUseResultJson(apiResultDataJson(result));
    emit couponUsed(ticketCode, count, extractUseRecordId(result.data(), zelUseRecordIdKeys()), unattended);
    return true;
}

// --- configuration -----------------------------------------------------------

bool GroupBuyController::fetchInfo(qlonglong shopId)
{
    setErrorMessage(QString());
    if (shopId <= 0) {
        // Without a shop the old configuration is removed; after a failed query below its text
        // stays and only the availability is withdrawn.
        setAvailable(false);
        setInfoJson(QString());
        return failLookup(u"请选择收款终端"_s);
    }
    const ApiResult result = m_repository->fetchInfo(quint64(shopId));
    if (!result.isSuccess()) {
        setAvailable(false);
        return failLookup(apiErrorText(result, u"团购配置查询失败"_s));
    }
    setInfoJson(apiResultDataJson(result));
    setAvailable(statusIsAvailable(result));
    return true;
}

// True means that the request was accepted or is already satisfied, not that data has arrived. A
// load that fails later only turns availability off and sets no error message.
bool GroupBuyController::fetchInfoAsync(qlonglong shopId, bool reuseLoaded)
{
    if (shopId <= 0) {
        clearGroupBuyInfo();
        return failLookup(u"请选择收款终端"_s);
    }
    const quint64 generation = sessionGeneration();
    const bool sameSession = m_infoSessionStamp == generation;
    if (m_infoLoadingShopId > 0 && sameSession) {
        // The latest wish wins. While shop 5 loads, asking for 7 and then 9 leaves 9 waiting;
        // asking for 5 again empties the queue, so the running answer is used.
        m_infoQueuedShopId = shopId == m_infoLoadingShopId ? 0 : shopId;
        return true;
    }
    // Reached with a load still running only if the session changed; then a new load starts and
    // the old answer goes stale.
    if (reuseLoaded && shopId == m_infoLoadedShopId && sameSession)
        return true;
    startInfoLoad(shopId);
    return true;
}

void GroupBuyController::startInfoLoad(qlonglong shopId)
{
    const qint64 generation = ++m_infoLoadGeneration;
    m_infoQueuedShopId = 0;
    // Nothing counts as loaded until the answer succeeds, so after a failure even a request that
    // allows reuse asks again.
    m_infoLoadedShopId = 0;
    m_infoLoadingShopId = shopId;
    const quint64 stamp = sessionGeneration();
    m_infoSessionStamp = stamp;
    m_repository->fetchInfoAsync(quint64(shopId), this,
        [this, generation, shopId, stamp](ApiResult result) { handleInfoAnswer(generation, shopId, stamp, result); });
}

void GroupBuyController::handleInfoAnswer(
    qint64 generation, qlonglong shopId, quint64 sessionStamp, const ApiResult& result)
{
    if (generation != m_infoLoadGeneration)
        return;
    // Data fetched under another session is dropped together with any waiting shop.
    if (sessionGeneration() != sessionStamp) {
        clearGroupBuyInfo();
        return;
    }
    if (m_infoQueuedShopId >= 1) {
        // The answer in hand is discarded, successful or not, since another shop is wanted by now.
        // The id is passed by value, so it survives startInfoLoad resetting the member.
        startInfoLoad(m_infoQueuedShopId);
        return;
    }
    m_infoLoadingShopId = 0;
    if (!result.isSuccess()) {
        setAvailable(false);
        return;
    }
    m_infoLoadedShopId = shopId;
    setInfoJson(apiResultDataJson(result));
    setAvailable(statusIsAvailable(result));
}

// --- history -----------------------------------------------------------------

bool GroupBuyController::fetchHistory(
    qlonglong shopId, int timeType, const QString& stime, const QString& etime, const QString& id)
{
    setErrorMessage(QString());
    setLastExportPath(QString());
    if (shopId <= 0) {
        setHistoryJson(u"[]"_s);
        return failLookup(u"请选择收款终端"_s);
    }
    const ApiResult result = m_repository->fetchHistory(quint64(shopId), timeType, stime, etime, id);
    if (!result.isSuccess())
        return failLookup(apiErrorText(result, u"团购核销历史查询失败"_s));
    // Published as answered, without the local text filter that merged histories go through.
    setHistoryJson(apiResultDataJson(result));
    return true;
}

bool GroupBuyController::fetchHistoryForShops(
    const QVariantList& shopIds, int timeType, const QString& stime, const QString& etime, const QString& id)
{
    const QList<qlonglong> ids = uniqueShopIds(shopIds);
    // A list reduced to one shop takes the single-shop path and shows its unfiltered answer.
    if (ids.size() == 1)
        return fetchHistory(ids.constFirst(), timeType, stime, etime, id);
    setErrorMessage(QString());
    setLastExportPath(QString());
    if (ids.isEmpty()) {
        setHistoryJson(u"[]"_s);
        return failLookup(u"请选择门店"_s);
    }
    QJsonArray merged;
    for (const qlonglong shopId : ids) {
        const ApiResult result = m_repository->fetchHistory(quint64(shopId), timeType, stime, etime, id);
        // One failing shop ends the whole query. Records already gathered are dropped and the
        // history shown before stays, so a partial list never passes for a complete one.
        if (!result.isSuccess())
            return failLookup(apiErrorText(result, u"团购核销历史查询失败"_s));
        const QJsonArray records = recordsArray(result.data());
        for (const QJsonValue& record : records)
            merged.append(record);
    }
    setHistoryJson(compactJsonArrayText(filterHistoryRecords(merged, id)));
    return true;
}

// Returning true means started or queued; the outcome comes with historyLoadFinished.
bool GroupBuyController::fetchHistoryForShopsAsync(
    const QVariantList& shopIds, int timeType, const QString& stime, const QString& etime, const QString& id)
{
    setErrorMessage(QString());
    setLastExportPath(QString());
    const HistoryLoadRequest request { uniqueShopIds(shopIds), timeType, stime, etime, id };
    if (request.shopIds.isEmpty()) {
        setHistoryJson(u"[]"_s);
        return failLookup(u"请选择门店"_s);
    }
    if (m_historyLoading) {
        // Overwrites an earlier waiting request. It takes over at the next shop's answer, not
        // after the remaining shops.
        m_queuedHistoryRequest = request;
        return true;
    }
    startHistoryLoad(request);
    return true;
}

void GroupBuyController::startHistoryLoad(const HistoryLoadRequest& request)
{
    ++m_historyLoadGeneration;
    m_activeHistoryRequest = request;
    m_historyShopIndex = 0;
    m_historyRecords = QJsonArray();
    // Already true when a queued request takes over, so listeners see one unbroken loading phase.
    if (!m_historyLoading) {
        m_historyLoading = true;
        emit historyLoadingChanged();
    }
    fetchNextHistoryShop();
}

// Asks one shop at a time, each answer triggering the next. With two shops the index runs 0, 1,
// and at 2 the load finishes; the empty result passed then is not read.
void GroupBuyController::fetchNextHistoryShop()
{
    if (m_historyShopIndex >= m_activeHistoryRequest.shopIds.size()) {
        finishHistoryLoad(true, ApiResult());
        return;
    }
    const HistoryLoadRequest& request = m_activeHistoryRequest;
    const qint64 generation = m_historyLoadGeneration;
    const quint64 stamp = sessionGeneration();
    m_repository->fetchHistoryAsync(
        quint64(request.shopIds.at(m_historyShopIndex)), request.timeType, request.stime, request.etime, request.id,
        this, [this, generation, stamp](ApiResult result) { handleHistoryAnswer(generation, stamp, result); },
        historyTimeoutMs);
}

void GroupBuyController::handleHistoryAnswer(qint64 generation, quint64 sessionStamp, const ApiResult& result)
{
    if (generation != m_historyLoadGeneration)
        return;
    if (sessionGeneration() != sessionStamp) {
        // Clears coupon, configuration and histories alike, because all of them were obtained
        // under the former session.
        resetGroupBuyState();
        return;
    }
    // Checked before the failure, so an error of a request nobody waits for any more is not shown.
    if (m_queuedHistoryRequest) {
        // Emptied and copied before the restart; otherwise the next answer would find the same
        // request waiting and start it over.
        const HistoryLoadRequest next = *std::exchange(m_queuedHistoryRequest, std::nullopt);
        startHistoryLoad(next);
        return;
    }
    if (!result.isSuccess()) {
        finishHistoryLoad(false, result);
        return;
    }
    const QJsonArray records = recordsArray(result.data());
    for (const QJsonValue& record : records)
        m_historyRecords.append(record);
    ++m_historyShopIndex;
    fetchNextHistoryShop();
}

// On failure the collected records are not published and the previous history remains.
void GroupBuyController::finishHistoryLoad(bool success, const ApiResult& result)
{
    if (success)
        setHistoryJson(compactJsonArrayText(filterHistoryRecords(m_historyRecords, m_activeHistoryRequest.id)));
    else
        setErrorMessage(apiErrorText(result, u"团购核销历史查询失败"_s));
    // Cleared before the signals so that a slot can start a new load straight away. Were it still
    // set, the request would be queued with no answer left to pick it up.
    m_historyLoading = false;
    emit historyLoadingChanged();
    emit historyLoadFinished(success);
}

bool GroupBuyController::fetchManageHistory(qlonglong shopId)
{
    setErrorMessage(QString());
    QList<quint64> shops;
    // An id below 1 is no error here: the query goes out with an empty shop list.
    if (shopId >= 1)
        shops.append(quint64(shopId));
    const ApiResult result = m_repository->fetchManageHistory(shops, 3, QString(), QString());
    if (!result.isSuccess())
        return failLookup(apiErrorText(result, u"团购管理历史查询失败"_s));
    setManageHistoryJson(apiResultDataJson(result));
    return true;
}
