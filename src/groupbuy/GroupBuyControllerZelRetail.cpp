// The store-platform half: offline retail checkout (lookup, member, rights card, quote, payment and
// its state) and the inventory calls of quick products and restock.
#include "GroupBuyController.h"

#include "GroupBuyLogging.h"
#include "GroupBuyReceipts.h"
#include "GroupBuyRepository.h"
#include "ZelRetailItems.h"
#include "ZelRetailPayAnswer.h"
#include "backend/ApiResultJson.h"
#include "backend/TolerantJson.h"
#include "core/BackendTime.h"
#include "core/JsonRead.h"
#include "core/Money.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

// The calls that ask the platform clear the error text and usually their own old result, check the
// sign-in, ask the repository with the session's account and password, and keep the answer as JSON
// text with a change signal. A sale runs from quote to pay to poll; the quote keeps its request
// body so that the pay can tell its amount. A pay with an unknown outcome stays in
// m_zelRetailUnknownPay and on disk, and blocks further pays. It ends when lookUpZelRetailPayment
// sends the same body again and gets word on the order, or when the cashier dismisses it.
const QString retailSignInFirstText = u"请先登录Zelmart账号"_s;
const QString retailStoreMissingText = u"Zelmart门店范围为空，请重新登录Zelmart账号"_s;
const QString retailEmptyArray = u"[]"_s;
const QString retailEmptyObject = u"{}"_s;
const QString retailPaymentUnknownText
    = u"网络中断或超时，付款结果未知：请先查询付款结果，核实顾客是否已扣款，再决定是否重新收款"_s;
const QString retailLookupUnknownText = u"付款结果查询失败：%1。付款结果仍未知，请稍后重新查询或核实顾客是否已扣款"_s;
const QString retailAnswerNamesNoOrderText = u"收款平台的应答未说明订单状态"_s;

// Names for the log lines only. The switch has no default, so a compiler can warn when a new
// outcome lacks its name here.
const char* payOutcomeName(ZelRetailPayAnswer::Outcome outcome)
{
    switch (outcome) {
    case ZelRetailPayAnswer::Outcome::NotSent:
        return "not-sent";
    case ZelRetailPayAnswer::Outcome::Unknown:
        return "unknown";
    case ZelRetailPayAnswer::Outcome::Paid:
        return "paid";
    case ZelRetailPayAnswer::Outcome::Awaiting:
        return "awaiting";
    case ZelRetailPayAnswer::Outcome::Closed:
        return "closed";
    case ZelRetailPayAnswer::Outcome::Refused:
        return "refused";
    }
    return "unknown";
}

bool isRetailMobileNumber(const QString& text)
{
    // A 1 and ten more digits, anchored at both ends: 10000000001 matches, the same with one digit
    // more does not. Static, so the pattern is built once.
    static const QRegularExpression mobile(u"^1[0-9]{10}$"_s);
    return mobile.match(text).hasMatch();
}

// A member code with its member type, or a rights identity with its card type: never both.
void addCustomerKeys(QJsonObject& body, const QString& memberCode, const QString& memberTypeId,
    const QString& rightsIdentity, bool rightsScannedCode, const QString& rightsCardTypeId)
{
    // A filled rights identity wins: the member code and member type are then left out even when
    // the caller gave them.
    if (rightsIdentity.trimmed().isEmpty()) {
        if (!memberCode.trimmed().isEmpty())
            body.insert("memberCode"_L1, memberCode.trimmed());
        if (!memberTypeId.trimmed().isEmpty())
            body.insert("memberTypeId"_L1, memberTypeId.trimmed());
        return;
    }
    const ZelRightsIdentity rights = parseZelRightsIdentity(rightsIdentity, rightsScannedCode);
    // The key tells the platform how to read the value. Quote and pay both come through here, so
    // the same customer gives the same keys in both bodies, which quotedZelRetailAmountCents
    // relies on.
    body.insert(rights.isCode ? "rightsCode"_L1 : "rightsPhone"_L1, rights.value);
    if (!rightsCardTypeId.trimmed().isEmpty())
        body.insert("rightsCardTypeId"_L1, rightsCardTypeId.trimmed());
}

} // namespace

ZelRightsIdentity parseZelRightsIdentity(const QString& identity, bool scannedCode)
{
    const QString text = identity.trimmed();
    // Checked before the scan flag: a text that is a mobile number as a whole is a phone, scanned
    // or typed.
    if (isRetailMobileNumber(text))
        return { text, false };
    // Typed text is never called a code, whatever it looks like.
    if (!scannedCode)
        return { text, false };
    // The look-arounds refuse a digit on either side, so A10000000001B yields 10000000001, while a
    // run of twelve digits yields nothing and the whole text stays a code.
    static const QRegularExpression embedded(u"(?<![0-9])(1[0-9]{10})(?![0-9])"_s);
    const QRegularExpressionMatch match = embedded.match(text);
    if (match.hasMatch())
        return { match.captured(1), false };
    return { text, true };
}

// Builds new items instead of passing the page's own on, so that only productId, specId and
// quantity reach the platform. Two lines for one product stay two lines.
QJsonArray normalizeZelRetailItems(const QString& itemsJson)
{
    // Text that is not a JSON array gives an empty array here, which retailItemsOrRefuse then
    // reports as a cart without products.
    const QJsonArray input = QJsonDocument::fromJson(itemsJson.toUtf8()).array();
    QJsonArray items;
    for (const QJsonValue& element : input) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        // An item without a product id is dropped silently; the others still go out.
        const QString productId = jsonValueText(firstJsonValue(object, { "productId"_L1, "id"_L1, "product_id"_L1 }));
        if (productId.isEmpty())
            continue;
        QJsonObject item { { u"productId"_s, productId } };
        const QString specId = jsonValueText(firstJsonValue(object, { "specId"_L1, "skuId"_L1, "spec_id"_L1 }));
        if (!specId.isEmpty())
            item.insert("specId"_L1, specId);
        const int quantity = jsonIntValue(object, { "quantity"_L1, "count"_L1 });
        // Anything below 2 is sent as 1: a quantity of 0 or -3 becomes 1, and 4 stays 4.
        item.insert("quantity"_L1, quantity >= 2 ? quantity : 1);
        items.append(item);
    }
    return items;
}

QString generatedZelInventoryRequestId(const QString& prefix)
{
    // The prefix, 17 digits of UTC time down to the millisecond, and the first 12 characters of a
    // UUID, which are eight hex digits, a hyphen and three more. The random part keeps two
    // requests of the same millisecond apart.
    return u"%1-%2-%3"_s.arg(prefix, QDateTime::currentDateTimeUtc().toString(u"yyyyMMddHHmmsszzz"_s),
        QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().left(12));
}

// The member is written before the signal, so a slot reads the new text; an equal text emits
// nothing. Callers must pass the signal that belongs to the member.
void GroupBuyController::setRetailJson(QString& member, const QString& value, void (GroupBuyController::*notify)())
{
    if (member == value)
        return;
    member = value;
    emit(this->*notify)();
}

void GroupBuyController::setZelInventoryActionJson(const QString& value)
{
    setRetailJson(m_zelInventoryActionJson, value, &GroupBuyController::zelInventoryActionJsonChanged);
}

// Leaves a pay with unknown outcome alone: its body, amount and file are not touched, so it still
// blocks the next pay afterwards.
void GroupBuyController::clearZelRetailState()
{
    setRetailJson(m_zelRetailProductsJson, retailEmptyArray, &GroupBuyController::zelRetailProductsJsonChanged);
    setRetailJson(m_zelRetailMemberJson, retailEmptyObject, &GroupBuyController::zelRetailMemberJsonChanged);
    setRetailJson(m_zelRetailRightsJson, retailEmptyObject, &GroupBuyController::zelBusinessJsonChanged);
    setRetailJson(m_zelRetailQuoteJson, retailEmptyObject, &GroupBuyController::zelRetailQuoteJsonChanged);
    // Reset ahead of the payment text, whose signal also tells of this amount.
    m_zelRetailPaidAmountCents = -1;
    setRetailJson(m_zelRetailPaymentJson, retailEmptyObject, &GroupBuyController::zelRetailPaymentJsonChanged);
    setRetailJson(m_zelInventoryProductsJson, retailEmptyArray, &GroupBuyController::zelInventoryProductsJsonChanged);
    setZelInventoryActionJson(retailEmptyObject);
    m_zelRetailQuotedBody = QJsonObject();
}

// True means stop: the error text is set and the caller returns false without asking the platform.
bool GroupBuyController::retailCallRefused()
{
    if (m_zelAuthenticated)
        return false;
    setErrorMessage(retailSignInFirstText);
    return true;
}

// True means the call failed and the error text is set; the fallback goes along for the wording of
// the error.
bool GroupBuyController::retailCallFailed(const ApiResult& result, const QString& fallback)
{
    if (result.isSuccess())
        return false;
    setErrorMessage(apiErrorText(result, fallback));
    return true;
}

bool GroupBuyController::lookupZelRetailProducts(const QString& storeId, const QString& text)
{
    setErrorMessage(QString());
    // Emptied before the sign-in check, so a refused or failed lookup leaves no earlier list on
    // screen.
    setRetailJson(m_zelRetailProductsJson, retailEmptyArray, &GroupBuyController::zelRetailProductsJsonChanged);
    if (retailCallRefused())
        return false;
    const ApiResult result = m_repository->lookupZelRetailProducts(storeId, text, m_zelAccount, m_zelPassword);
    if (retailCallFailed(result, u"Zelmart商品查询失败"_s))
        return false;
    setRetailJson(m_zelRetailProductsJson, recordsArrayJson(result), &GroupBuyController::zelRetailProductsJsonChanged);
    return true;
}

bool GroupBuyController::resolveZelRetailMemberCode(const QString& storeId, const QString& code)
{
    setErrorMessage(QString());
    setRetailJson(m_zelRetailMemberJson, retailEmptyObject, &GroupBuyController::zelRetailMemberJsonChanged);
    if (retailCallRefused())
        return false;
    const ApiResult result = m_repository->resolveZelRetailMemberCode(storeId, code, m_zelAccount, m_zelPassword);
    if (retailCallFailed(result, u"会员码识别失败"_s))
        return false;
    setRetailJson(m_zelRetailMemberJson, apiResultDataJson(result), &GroupBuyController::zelRetailMemberJsonChanged);
    return true;
}

bool GroupBuyController::resolveZelRetailRights(const QString& storeId, const QString& identity, bool scannedCode)
{
    setErrorMessage(QString());
    setRetailJson(m_zelRetailRightsJson, retailEmptyObject, &GroupBuyController::zelBusinessJsonChanged);
    if (retailCallRefused())
        return false;
    // The same parsing as in addCustomerKeys, so the identity resolved here is the one that quote
    // and pay send later.
    const ZelRightsIdentity rights = parseZelRightsIdentity(identity, scannedCode);
    const ApiResult result
        = m_repository->resolveZelRetailRights(storeId, rights.value, rights.isCode, m_zelAccount, m_zelPassword);
    if (retailCallFailed(result, u"Zelmart权益卡识别失败"_s))
        return false;
    setRetailJson(m_zelRetailRightsJson, apiResultDataJson(result), &GroupBuyController::zelBusinessJsonChanged);
    return true;
}

// Either a cart with at least one item, or nullopt with the error text already set. The store is
// checked first, so with both missing the cashier reads about the store.
std::optional<QJsonArray> GroupBuyController::retailItemsOrRefuse(const QString& storeId, const QString& itemsJson)
{
    const QJsonArray items = normalizeZelRetailItems(itemsJson);
    if (storeId.trimmed().isEmpty()) {
        setErrorMessage(retailStoreMissingText);
        return std::nullopt;
    }
    if (items.isEmpty()) {
        setErrorMessage(u"请先添加商品"_s);
        return std::nullopt;
    }
    return items;
}

bool GroupBuyController::quoteZelRetailOrder(const QString& storeId, const QString& itemsJson,
    const QString& memberCode, bool useBalance, bool allowBarcodeDifference, const QString& memberTypeId,
    const QString& rightsIdentity, bool rightsScannedCode, const QString& rightsCardTypeId)
{
    setErrorMessage(QString());
    setRetailJson(m_zelRetailQuoteJson, retailEmptyObject, &GroupBuyController::zelRetailQuoteJsonChanged);
    // Dropped together with the quote text: after a failed quote, a pay must find no amount from
    // an earlier one.
    m_zelRetailQuotedBody = QJsonObject();
    if (retailCallRefused())
        return false;
    const std::optional<QJsonArray> items = retailItemsOrRefuse(storeId, itemsJson);
    if (!items)
        return false;
    // The balance is switched off as soon as a rights identity is given. The pay body uses the
    // same expression; if the two differed, the quote would not match its own pay.
    QJsonObject body { { u"storeId"_s, storeId.trimmed() }, { u"items"_s, *items },
        { u"useBalance"_s, useBalance && rightsIdentity.trimmed().isEmpty() },
        { u"allowBarcodeDifference"_s, allowBarcodeDifference } };
    addCustomerKeys(body, memberCode, memberTypeId, rightsIdentity, rightsScannedCode, rightsCardTypeId);
    const ApiResult result = m_repository->quoteZelRetailOrder(body, m_zelAccount, m_zelPassword);
    if (retailCallFailed(result, u"线下收银报价失败"_s))
        return false;
    setRetailJson(m_zelRetailQuoteJson, apiResultDataJson(result), &GroupBuyController::zelRetailQuoteJsonChanged);
    // Kept only after success, so the body and the quote text belong to the same answer.
    m_zelRetailQuotedBody = body;
    return true;
}

bool GroupBuyController::payZelRetailOrder(const QString& storeId, const QString& itemsJson, const QString& memberCode,
    bool useBalance, bool allowBarcodeDifference, const QString& paymentCode, const QString& idempotencyKey,
    const QString& rightsIdentity, bool rightsScannedCode, const QString& rightsCardTypeId)
{
    setErrorMessage(QString());
    // Set before the payment text is cleared, so that a slot of its signal does not read the
    // amount of the last sale.
    m_zelRetailPaidAmountCents = -1;
    setRetailJson(m_zelRetailPaymentJson, retailEmptyObject, &GroupBuyController::zelRetailPaymentJsonChanged);
    // The last pay may have charged the customer: nothing more is charged until that is known.
    if (zelRetailPaymentUnknown()) {
        setErrorMessage(zelRetailUnknownWords(retailPaymentUnknownText));
        return false;
    }
    if (retailCallRefused())
        return false;
    const std::optional<QJsonArray> items = retailItemsOrRefuse(storeId, itemsJson);
    if (!items)
        return false;
    // A blank key gets a fresh UUID. It becomes part of the body, so a later lookup sends the very
    // key this pay went out with.
    const QString key = idempotencyKey.trimmed().isEmpty()
        ? QUuid::createUuid().toString(QUuid::WithoutBraces).toLower()
        : idempotencyKey.trimmed();
    QJsonObject body { { u"operatorAccount"_s, m_zelAccount.trimmed() }, { u"storeId"_s, storeId.trimmed() },
        { u"items"_s, *items }, { u"useBalance"_s, useBalance && rightsIdentity.trimmed().isEmpty() },
        { u"allowBarcodeDifference"_s, allowBarcodeDifference }, { u"idempotencyKey"_s, key } };
    // The pay passes no member type, though the quote may have sent one;
    // quotedZelRetailAmountCents therefore leaves memberTypeId out of its comparison.
    addCustomerKeys(body, memberCode, QString(), rightsIdentity, rightsScannedCode, rightsCardTypeId);
    if (!paymentCode.trimmed().isEmpty())
        body.insert("paymentCode"_L1, paymentCode.trimmed());
    // -1 when the last quote was for something else; the pay goes out all the same.
    const qint64 amountCents = quotedZelRetailAmountCents(body);
    // On disk before it goes out: a crash or a quit while the platform works on it must not lose it.
    m_zelRetailPayStartedAt = QDateTime::currentDateTimeUtc();
    // A failed save does not stop the pay. The flag makes setZelRetailUnknownPay try again, and
    // zelRetailUnknownWords warns the cashier if that fails too.
    m_zelRetailUnknownPayNotKept = !m_zelRetailUnknownStore.save({ body, amountCents, m_zelRetailPayStartedAt });
    const ApiResult result = m_repository->payZelRetailOrder(body, m_zelAccount, m_zelPassword);
    return takeZelRetailPayAnswer(result, body, false, amountCents);
}

// A pay's answer, first sent or sent again for an unknown outcome. The first pay ends on the
// platform's word on the key's order or on its plain refusal. A resend ends only on the word on the
// key's order: a refusal of it (a sign-in, a signature, a permission, the key already used) may have
// been made before the platform looked at the key, and says nothing of the first pay.
bool GroupBuyController::takeZelRetailPayAnswer(
    const ApiResult& result, const QJsonObject& body, bool resent, qint64 amountCents)
{
    const QString key = body.value("idempotencyKey"_L1).toString();
    const ZelRetailPayAnswer answer = readZelRetailPayAnswer(result);
    // For a first pay only the outcome Unknown blocks, so NotSent and Refused settle it. A resend
    // is judged by namesOrder alone: a Refused that names no order leaves the pay unknown.
    const bool unknown = resent ? !answer.namesOrder() : answer.outcome == ZelRetailPayAnswer::Outcome::Unknown;
    if (unknown) {
        qCWarning(lcGroupBuy).noquote() << "ZEL retail pay outcome unknown: store="
                + body.value("storeId"_L1).toString() + " key=" + key + " resent=" + (resent ? u"yes"_s : u"no"_s)
                + " withoutCodes=" + (m_zelRetailUnknownPayRestored ? u"yes"_s : u"no"_s)
                + " answer=" + QString::fromLatin1(payOutcomeName(answer.outcome))
                + " httpStatus=" + QString::number(result.httpStatus) + " code=" + QString::number(result.code);
        // Comes before the message: it may save the pay again and change
        // m_zelRetailUnknownPayNotKept, which zelRetailUnknownWords reads below.
        setZelRetailUnknownPay(body, amountCents);
        // A successful call can still end here when its answer names no order, and then there is
        // no error text to show.
        const QString reason
            = result.isSuccess() ? retailAnswerNamesNoOrderText : apiErrorText(result, u"未收到应答"_s);
        setErrorMessage(zelRetailUnknownWords(resent ? retailLookupUnknownText.arg(reason) : retailPaymentUnknownText));
        return false;
    }
    qCInfo(lcGroupBuy).noquote() << "ZEL retail pay answered: key=" + key + " resent=" + (resent ? u"yes"_s : u"no"_s)
            + " outcome=" + QString::fromLatin1(payOutcomeName(answer.outcome))
            + " code=" + QString::number(result.code);
    // Settled, so the kept body and its file go before the result is read, and a refused pay no
    // longer blocks the next one. The amount came in by value and survives this for
    // takeZelRetailPaymentData.
    setZelRetailUnknownPay(QJsonObject());
    if (retailCallFailed(result, u"线下收银付款失败"_s))
        return false;
    takeZelRetailPaymentData(result, amountCents);
    return true;
}

// The order a pay or poll answer names, with its amount: the order's own when the answer gives one,
// else the one the pay went out for. After a restart the page has no cart to price it by.
void GroupBuyController::takeZelRetailPaymentData(const ApiResult& result, qint64 amountCents)
{
    const QJsonObject data = result.data().toObject();
    const QJsonValue order = data.value("order"_L1);
    // Read from the nested order when there is one, else from the top level of the data.
    const qint64 named = amountCentsFromKeys(order.isObject() ? order.toObject() : data,
        { "amountCents"_L1, "totalAmountCents"_L1, "payAmountCents"_L1 },
        { "amount"_L1, "totalAmount"_L1, "payAmount"_L1 });
    // The old amount is kept for the comparison below. If the answer names no usable amount and
    // the pay went out for 1250 cents, 1250 is stored; with neither usable it is -1.
    const qint64 wasAmount = std::exchange(m_zelRetailPaidAmountCents,
        Money::isPaymentAmount(named) ? named : (Money::isPaymentAmount(amountCents) ? amountCents : -1));
    const QString text = apiResultDataJson(result);
    // setRetailJson stays silent on an equal text, so an amount that changed alone needs the
    // signal by hand. The amount is already set in both cases, and the signal goes out once at
    // most.
    if (text != m_zelRetailPaymentJson)
        setRetailJson(m_zelRetailPaymentJson, text, &GroupBuyController::zelRetailPaymentJsonChanged);
    else if (wasAmount != m_zelRetailPaidAmountCents)
        emit zelRetailPaymentJsonChanged();
    // Emitted for every answer that gets here, also when neither text nor amount changed.
    emit zelRetailPaymentUpdated(data);
}

bool GroupBuyController::pollZelRetailPayment(const QString& orderId)
{
    setErrorMessage(QString());
    if (retailCallRefused())
        return false;
    const ApiResult result = m_repository->pollZelRetailPayment(orderId, m_zelAccount, m_zelPassword);
    // The payment text was not cleared beforehand, so a failed poll leaves the last known state on
    // screen.
    if (retailCallFailed(result, u"线下收银订单状态查询失败"_s))
        return false;
    // The poll follows the order of the last pay: the amount that pay went out for still holds.
    takeZelRetailPaymentData(result, m_zelRetailPaidAmountCents);
    return true;
}

bool GroupBuyController::lookUpZelRetailPayment()
{
    setErrorMessage(QString());
    // False with an empty error text: there is no pay to look up.
    if (!zelRetailPaymentUnknown())
        return false;
    m_zelRetailPaidAmountCents = -1;
    setRetailJson(m_zelRetailPaymentJson, retailEmptyObject, &GroupBuyController::zelRetailPaymentJsonChanged);
    if (retailCallRefused())
        return false;
    // Copied: the answer may drop the kept body.
    const QJsonObject body = m_zelRetailUnknownPay;
    // Under another account or store the platform would not find the key, and its refusal would
    // say nothing of this pay.
    const QString account = body.value("operatorAccount"_L1).toString().trimmed();
    // Compared without regard to case. A kept body that names no account skips the check.
    if (!account.isEmpty() && account.compare(m_zelAccount.trimmed(), Qt::CaseInsensitive) != 0) {
        setErrorMessage(u"该笔收款由Zelmart账号 %1 发起，请用该账号登录后再查询付款结果"_s.arg(account));
        return false;
    }
    const QString storeId = body.value("storeId"_L1).toString().trimmed();
    // Measured against the store of the present session, not one passed in by the page.
    if (!storeId.isEmpty() && storeId != m_zelStoreId.trimmed()) {
        setErrorMessage(u"该笔收款在Zelmart门店 %1 发起，请切换到该门店后再查询付款结果"_s.arg(storeId));
        return false;
    }
    // The lookup is the pay request itself under its unchanged idempotencyKey. With a new key it
    // would be a new pay and could charge the customer a second time.
    const ApiResult result = m_repository->payZelRetailOrder(body, m_zelAccount, m_zelPassword);
    // The kept amount is handed on by value, since settling the pay resets the member to -1.
    return takeZelRetailPayAnswer(result, body, true, m_zelRetailUnknownAmountCents);
}

// Asks the platform nothing: it only forgets the kept pay and its file, and so opens the way for
// the next pay. The outcome has to be known from elsewhere.
void GroupBuyController::dismissZelRetailPaymentUnknown()
{
    if (!zelRetailPaymentUnknown())
        return;
    // Logged first, because the key is read from the body that the next step drops.
    qCInfo(lcGroupBuy).noquote() << "ZEL retail payment with lost answer set aside by the cashier: key="
            + m_zelRetailUnknownPay.value("idempotencyKey"_L1).toString();
    setZelRetailUnknownPay(QJsonObject());
    setErrorMessage(QString());
}

// A pay left unknown by an earlier run, on screen again; without the customer's codes, which were
// never written down, the lookup sends the rest of the body under the same key.
void GroupBuyController::restoreZelRetailUnknownPay()
{
    // Before the load, so that a damaged file is kept as it was and the cashier can be told where.
    m_zelRetailDamagedStoreCopy = m_zelRetailUnknownStore.setAsideDamagedFile();
    const std::optional<ZelRetailUnknownPay> kept = m_zelRetailUnknownStore.load();
    if (!kept)
        return;
    qCWarning(lcGroupBuy).noquote() << "ZEL retail pay with unknown outcome restored: key=" + kept->idempotencyKey()
            + " store=" + kept->body.value("storeId"_L1).toString();
    // Set directly, not through setZelRetailUnknownPay, which would write the file just loaded
    // once more. All fields are in place before the signal, so slots see the whole pay.
    m_zelRetailPayStartedAt = kept->startedAt;
    m_zelRetailUnknownPayRestored = true;
    m_zelRetailUnknownPay = kept->body;
    m_zelRetailUnknownAmountCents = kept->amountCents;
    emit zelRetailPaymentUnknownChanged();
}

// An empty body means settled; any other body is the pay to keep.
void GroupBuyController::setZelRetailUnknownPay(const QJsonObject& body, qint64 amountCents)
{
    // The state before the change, needed at the end to tell whether the page must hear of it.
    const bool wasUnknown = zelRetailPaymentUnknown();
    const qint64 wasAmount = m_zelRetailUnknownAmountCents;
    if (body.isEmpty()) {
        m_zelRetailUnknownStore.remove();
        m_zelRetailUnknownPayNotKept = false;
    } else if (m_zelRetailUnknownPay != body || wasAmount != amountCents || m_zelRetailUnknownPayNotKept) {
        // Skipped when the same body and amount are already on disk: a lookup that ends unknown
        // again writes nothing, unless the last save failed. The start time stays that of the pay
        // itself, not of the lookup.
        m_zelRetailUnknownPayNotKept = !m_zelRetailUnknownStore.save({ body, amountCents, m_zelRetailPayStartedAt });
    }
    m_zelRetailUnknownPay = body;
    // -1 stands for no amount, with or without a pay.
    m_zelRetailUnknownAmountCents = body.isEmpty() ? -1 : amountCents;
    if (body.isEmpty())
        m_zelRetailUnknownPayRestored = false;
    // A lookup that leaves the same pay unknown for the same amount emits nothing.
    if (wasUnknown != zelRetailPaymentUnknown() || wasAmount != m_zelRetailUnknownAmountCents)
        emit zelRetailPaymentUnknownChanged();
}

// The pay sends no amount: the platform prices it as it quoted. The quote counts only when it was
// asked for the same store, cart and customer, so another cart's figure is never named.
qint64 GroupBuyController::quotedZelRetailAmountCents(const QJsonObject& payBody) const
{
    if (m_zelRetailQuotedBody.isEmpty())
        return -1;
    for (const QLatin1StringView key : { "storeId"_L1, "items"_L1, "useBalance"_L1, "memberCode"_L1, "rightsCode"_L1,
             "rightsPhone"_L1, "rightsCardTypeId"_L1 }) {
        // A key absent from both bodies compares equal, so a sale without a customer matches its
        // quote; a member code in only one of them does not. Items must agree in order too: A, B
        // is not B, A.
        if (m_zelRetailQuotedBody.value(key) != payBody.value(key))
            return -1;
    }
    // The order amount as the page shows it; the line totals inside the items are not it.
    const QJsonObject quote = QJsonDocument::fromJson(m_zelRetailQuoteJson.toUtf8()).object();
    // The first numeric key decides. With amountCents as the text "1250" and totalAmountCents as
    // the number 1250, the second is read; with amountCents 1250.5 the answer is -1 and the total
    // is not tried.
    for (const QLatin1StringView key : { "amountCents"_L1, "totalAmountCents"_L1 }) {
        const QJsonValue value = quote.value(key);
        if (!value.isDouble())
            continue;
        // An amount no payment could be made for names no sale, nor does a fraction of a cent.
        const std::optional<qint64> cents = Money::centsValue(value);
        return cents && Money::isPaymentAmount(*cents) ? *cents : -1;
    }
    return -1;
}

// Every message about an unknown pay passes through here, so that the cashier learns when it will
// not outlive the program.
QString GroupBuyController::zelRetailUnknownWords(const QString& words) const
{
    return m_zelRetailUnknownPayNotKept ? words + u"。本机未能保存这笔收款，退出程序后不会再显示。"_s : words;
}

QString GroupBuyController::zelRetailUnknownPaymentText() const
{
    if (!zelRetailPaymentUnknown())
        return QString();
    // A pay sent without a matching quote has no amount to name.
    if (m_zelRetailUnknownAmountCents < 0)
        return u"有一笔商品收款结果未知"_s;
    return u"有一笔 %1 元的商品收款结果未知"_s.arg(Money::centsToYuanText(m_zelRetailUnknownAmountCents));
}

QString GroupBuyController::zelRetailUnknownStartedText() const
{
    const QDateTime at = zelRetailUnknownStartedAt();
    // Without a valid start time the text is empty.
    return at.isValid() ? BackendTime::text(at.toMSecsSinceEpoch(), u"yyyy-MM-dd HH:mm:ss") : QString();
}

bool GroupBuyController::createZelRetailProduct(const QString& storeId, const QString& barcode, const QString& name,
    const QString& retailPrice, const QString& purchasePrice, const QString& stock, const QString& expiryDate,
    const QString& requestId)
{
    setErrorMessage(QString());
    // Shared with purchaseZelInventory: starting either action clears the result of the other.
    setZelInventoryActionJson(retailEmptyObject);
    if (retailCallRefused())
        return false;
    if (storeId.trimmed().isEmpty()) {
        setErrorMessage(retailStoreMissingText);
        return false;
    }
    // One of the two is enough; the blank one is left out of the body below.
    if (barcode.trimmed().isEmpty() && name.trimmed().isEmpty()) {
        setErrorMessage(u"商品条码和商品名称至少填写一项"_s);
        return false;
    }
    // Blank counts as not given: a retail price of spaces is sent as 0, and one of " 3.5 " as 3.5.
    const auto orDefault = [](const QString& text, const QString& fallback) {
        const QString trimmed = text.trimmed();
        return trimmed.isEmpty() ? fallback : trimmed;
    };
    // Prices and stock travel as the text that was entered, with no check of the number here. A
    // blank requestId gets a new id on each call, so a caller that repeats a request under the
    // same id must pass it.
    QJsonObject body { { u"storeId"_s, storeId.trimmed() }, { u"operatorAccount"_s, m_zelAccount.trimmed() },
        { u"retailPrice"_s, orDefault(retailPrice, u"0"_s) }, { u"purchasePrice"_s, orDefault(purchasePrice, u"0"_s) },
        { u"stock"_s, orDefault(stock, u"-1"_s) },
        { u"requestId"_s, orDefault(requestId, generatedZelInventoryRequestId(u"quick"_s)) } };
    // Optional fields are left out when blank, not sent as empty text.
    if (!barcode.trimmed().isEmpty())
        body.insert("barcode"_L1, barcode.trimmed());
    if (!name.trimmed().isEmpty())
        body.insert("name"_L1, name.trimmed());
    if (!expiryDate.trimmed().isEmpty())
        body.insert("expiryDate"_L1, expiryDate.trimmed());
    const ApiResult result = m_repository->createZelRetailProduct(body, m_zelAccount, m_zelPassword);
    if (retailCallFailed(result, u"新增Zelmart商品失败"_s))
        return false;
    setZelInventoryActionJson(apiResultDataJson(result));
    return true;
}

bool GroupBuyController::fetchZelInventoryProducts(const QString& storeId, const QString& keyword)
{
    setErrorMessage(QString());
    // Emptied first, so that a failed search does not leave products of another store or keyword
    // to choose from.
    setRetailJson(m_zelInventoryProductsJson, retailEmptyArray, &GroupBuyController::zelInventoryProductsJsonChanged);
    if (retailCallRefused())
        return false;
    const ApiResult result = m_repository->fetchZelInventoryProducts(storeId, keyword, m_zelAccount, m_zelPassword);
    if (retailCallFailed(result, u"可补货商品查询失败"_s))
        return false;
    setRetailJson(
        m_zelInventoryProductsJson, recordsArrayJson(result), &GroupBuyController::zelInventoryProductsJsonChanged);
    return true;
}

bool GroupBuyController::purchaseZelInventory(const QString& storeId, const QString& productId, const QString& specId,
    const QString& quantity, const QString& retailPrice, const QString& purchasePrice, const QString& expiresOn,
    const QString& requestId)
{
    setErrorMessage(QString());
    setZelInventoryActionJson(retailEmptyObject);
    if (retailCallRefused())
        return false;
    // A missing store and a missing product share one message.
    if (storeId.trimmed().isEmpty() || productId.trimmed().isEmpty()) {
        setErrorMessage(u"请选择需要补货的商品"_s);
        return false;
    }
    const QString id = requestId.trimmed();
    // Unlike in createZelRetailProduct, quantity and prices have no defaults: a blank one goes out
    // as empty text, and the answer is left to the platform.
    QJsonObject body { { u"storeId"_s, storeId.trimmed() }, { u"operatorAccount"_s, m_zelAccount.trimmed() },
        { u"productId"_s, productId.trimmed() }, { u"quantity"_s, quantity.trimmed() },
        { u"retailPrice"_s, retailPrice.trimmed() }, { u"purchasePrice"_s, purchasePrice.trimmed() },
        { u"requestId"_s, id.isEmpty() ? generatedZelInventoryRequestId(u"purchase"_s) : id } };
    // Only for a product that was chosen with a spec; otherwise the key is absent.
    if (!specId.trimmed().isEmpty())
        body.insert("specId"_L1, specId.trimmed());
    if (!expiresOn.trimmed().isEmpty())
        body.insert("expiresOn"_L1, expiresOn.trimmed());
    const ApiResult result = m_repository->purchaseZelInventory(body, m_zelAccount, m_zelPassword);
    if (retailCallFailed(result, u"Zelmart库存补货失败"_s))
        return false;
    setZelInventoryActionJson(apiResultDataJson(result));
    return true;
}
