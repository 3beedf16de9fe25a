/*
 * Runs one payment attempt at a time: it creates the payment through the repository, follows it by
 * polling or by a pushed notice, and announces a paid order through paymentSucceeded. Repository
 * calls block, yet the attempt may be cleared or the user logged out before they return, so each
 * flow notes a request generation and a session number first and drops the answer when either has
 * moved. A code or POS payment whose answer is lost ends in the Unknown state, where paid notices
 * of the same terminal and amount are only offered as candidates until the cashier picks one. The
 * rest loads the terminal list and keeps the selected terminal the same in the members, the
 * repository and the settings.
 */
#include "PaymentController.h"

#include "PaymentAnswerReaders.h"
#include "PaymentLogging.h"
#include "PaymentQrCode.h"

#include "backend/BackendClock.h"
#include "backend/HeldUserInput.h"
#include "backend/TerminalList.h"
#include "backend/TransactionRepository.h"
#include "core/BackendTime.h"
#include "core/CodeMasking.h"
#include "core/JsonInteger.h"
#include "core/JsonRead.h"
#include "core/Money.h"
#include "push/OrderNotifyParser.h"
#include "push/PaymentNotice.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The most a QR code can carry in byte mode at the lowest error correction.
constexpr qsizetype maxQrLinkBytes = 2953;

// Tried from left to right by firstNonZero, so the order is a priority: a record with both "id"
// and "deviceId" is known by its "id" unless that reads as zero.
constexpr std::array recordIdKeys { "id"_L1, "Id"_L1, "ID"_L1, "terminalId"_L1, "TerminalId"_L1, "terminal_id"_L1,
    "termId"_L1, "TermId"_L1, "deviceId"_L1, "DeviceId"_L1, "value"_L1, "Value"_L1 };
constexpr std::array recordShopIdKeys { "shopId"_L1, "ShopId"_L1, "shop_id"_L1, "storeId"_L1, "StoreId"_L1,
    "merchantId"_L1, "MerchantId"_L1 };
// Also a priority list: readTerminalName takes the first of these that holds more than blanks.
constexpr std::array recordNameKeys { "name"_L1, "Name"_L1, "terminalName"_L1, "TerminalName"_L1, "terminal_name"_L1,
    "title"_L1, "Title"_L1, "label"_L1, "Label"_L1, "deviceName"_L1, "DeviceName"_L1, "termName"_L1, "TermName"_L1 };
constexpr std::array recordPaymentTypeKeys { "paymentType"_L1, "PaymentType"_L1, "payType"_L1, "PayType"_L1,
    "terminalPaymentType"_L1, "TerminalPaymentType"_L1 };

// Written by saveTerminalSelection and read by the constructor; renaming a key loses the selection
// stored under it. The payment type has no key, so it is known only once a list has been loaded.
const QString terminalIdKey = u"payment/terminalId"_s;
const QString terminalNameKey = u"payment/terminalName"_s;
const QString shopIdKey = u"payment/shopId"_s;

// The paid orders remembered as seen, as many as the push link's own dedup keeps.
constexpr qsizetype seenOrdersKept = 500;

// The key is a bare pointer that is not copied, so it has to outlive the field. A string literal
// does.
struct LogField {
    const char* key;
    QVariant value;
};

// "Message: key=value key=value", the form every payment log line takes.
QString logLine(const QString& message, const QList<LogField>& fields)
{
    // The message may hold any Unicode text, while keys are read as Latin-1 and have to stay plain
    // ASCII names.
    QString line = message;
    for (const LogField& field : fields)
        line += u' ' + QString::fromLatin1(field.key) + u'=' + field.value.toString();
    return line;
}

// Lets a call site pass its fields as a braced list; the message bytes are read as UTF-8.
QString logLine(const char* message, std::initializer_list<LogField> fields)
{
    return logLine(QString::fromUtf8(message), QList<LogField>(fields));
}

// The first present key whose value reads as a non-zero integer; 0 when none.
template <std::size_t N> qint64 firstNonZero(const QJsonObject& object, const std::array<QLatin1StringView, N>& keys)
{
    // A key that is present but reads as zero does not end the search: {"id": 0, "terminalId":
    // "12"} gives 12. A negative value does end it, so a caller that needs a real id has to check
    // the sign, as buildTerminalRecords does.
    for (QLatin1StringView key : keys) {
        if (!object.contains(key))
            continue;
        const qint64 value = jsonValueToInteger(object.value(key));
        if (value != 0)
            return value;
    }
    return 0;
}

// 0 stands for "no id" throughout this class. A missing key, text that is no integer and a value
// below 1 all come back as 0, so callers need a single test.
qint64 storedPositiveId(const QSettings* settings, const QString& key)
{
    if (!settings)
        return 0;
    const qint64 id = JsonRead::parseInt64Text(settings->value(key).toString()).value_or(0);
    return id >= 1 ? id : 0;
}

QString readTerminalName(const QJsonObject& terminal, qint64 id)
{
    for (QLatin1StringView key : recordNameKeys) {
        const QString name = JsonRead::trimmedString(terminal.value(key));
        if (!name.isEmpty())
            return name;
    }
    // The id stands in for a missing name, so a record always has something to show: id 7 without
    // a name becomes "终端 7".
    return u"终端 %1"_s.arg(id);
}

QString readStoreName(const QJsonObject& terminal)
{
    return firstJsonString(terminal,
        { u"shopName"_s, u"ShopName"_s, u"storeName"_s, u"StoreName"_s, u"merchantName"_s, u"MerchantName"_s });
}

// The backend's own words come first, then the transport's error, and the caller's text only when
// both are empty.
QString failureText(const ApiResult& result, const QString& fallback)
{
    if (!result.message.isEmpty())
        return result.message;
    if (!result.networkError.isEmpty())
        return result.networkError;
    return fallback;
}

// String values with the customer's code in them, wherever the answer echoes it, masked like the
// redacted keys.
QJsonValue maskSecret(const QJsonValue& value, const QString& secret, int depth = 0)
{
    // Every string contains the empty text, so without this test a payment that has no customer
    // code would have all its string values rewritten.
    if (secret.isEmpty())
        return value;
    if (value.isString()) {
        QString text = value.toString();
        if (!text.contains(secret))
            return value;
        // Only the code is replaced and the text around it stays readable. The mask shows the
        // length: a code of 18 characters becomes "<redacted:18>".
        text.replace(secret, u"<redacted:%1>"_s.arg(secret.size()));
        return text;
    }
    if (depth > JsonRead::MaxNestingDepth)
        return value;
    if (value.isArray()) {
        QJsonArray masked;
        for (const QJsonValue& element : value.toArray())
            masked.append(maskSecret(element, secret, depth + 1));
        return masked;
    }
    if (value.isObject()) {
        QJsonObject masked;
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            masked.insert(it.key(), maskSecret(it.value(), secret, depth + 1));
        return masked;
    }
    return value;
}

} // namespace

// Brings entries with differing key names to one fixed shape, which the other terminal methods
// rely on. Entries that are no object or have no positive id are left out. Duplicate ids are kept
// here; findTerminalRecord then returns the first of them and allTerminalIds lists the id once.
QJsonArray buildTerminalRecords(const QJsonArray& terminals)
{
    QJsonArray records;
    for (const QJsonValue& element : terminals) {
        if (!element.isObject())
            continue;
        const QJsonObject terminal = element.toObject();
        const qint64 id = firstNonZero(terminal, recordIdKeys);
        if (id <= 0)
            continue;
        const QString name = readTerminalName(terminal, id);
        const QString storeName = readStoreName(terminal);
        // The id is written as text while shopId and paymentType are numbers, so read them through
        // jsonValueToInteger, as the code below does. displayName joins store and terminal as
        // "store - name", or is the name alone when no store is given.
        records.append(QJsonObject {
            { u"id"_s, QString::number(id) },
            { u"shopId"_s, firstNonZero(terminal, recordShopIdKeys) },
            { u"paymentType"_s, firstNonZero(terminal, recordPaymentTypeKeys) },
            { u"name"_s, name },
            { u"storeName"_s, storeName },
            { u"displayName"_s, storeName.isEmpty() ? name : u"%1 - %2"_s.arg(storeName, name) },
        });
    }
    return records;
}

// An empty object means "not in the list"; a real record is never empty, so callers test with
// isEmpty().
QJsonObject findTerminalRecord(const QJsonArray& records, qint64 id)
{
    for (const QJsonValue& element : records) {
        if (element.isObject() && jsonValueToInteger(element.toObject().value(u"id"_s)) == id)
            return element.toObject();
    }
    return {};
}

PaymentController::PaymentController(
    TransactionRepository* repository, QSettings* settings, const BackendClock& backendClock, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_settings(settings)
    , m_backendClock(backendClock)
{
    // An id the repository already holds wins over the stored one, and whichever is taken is
    // handed back to the repository at the end, so both start with the same terminal. The list is
    // still empty at this point, so the id has not been checked against it.
    m_terminalId = m_repository ? m_repository->terminalId() : 0;
    if (m_terminalId < 1)
        m_terminalId = storedPositiveId(m_settings, terminalIdKey);
    m_shopId = storedPositiveId(m_settings, shopIdKey);
    if (m_settings)
        m_terminalName = m_settings->value(terminalNameKey).toString().trimmed();
    if (m_terminalId >= 1 && m_repository)
        m_repository->setTerminalId(m_terminalId);
}

// Takes a plain int, so a number outside the enum is possible; it matches no case and gets the
// same text as Unknown.
QString PaymentController::stateTextFor(int state)
{
    switch (PaymentState(state)) {
    case PaymentState::Idle:
        return u"未支付"_s;
    case PaymentState::Creating:
        return u"创建订单中"_s;
    case PaymentState::WaitingForCustomer:
        return u"等待顾客支付"_s;
    case PaymentState::Confirming:
        return u"确认支付中"_s;
    case PaymentState::Succeeded:
        return u"支付成功"_s;
    case PaymentState::Failed:
        return u"支付失败"_s;
    case PaymentState::Cancelled:
        return u"已取消"_s;
    case PaymentState::Unknown:
        break;
    }
    return u"状态未知"_s;
}

void PaymentController::setAuthCode(const QString& code)
{
    // As in the other setters here, an equal value emits nothing, and the new value is stored
    // before the signal, so a handler reads the new one.
    if (m_authCode == code)
        return;
    m_authCode = code;
    emit authCodeChanged();
}

// m_qrCode keeps the link itself; the image source is worked out from it on each read.
QString PaymentController::qrCodeSource() const
{
    return qrImageSourceForLink(m_qrCode);
}

// No terminal is shown as an empty text, not as "0".
QString PaymentController::terminalIdText() const
{
    return m_terminalId > 0 ? QString::number(m_terminalId) : QString();
}

void PaymentController::setErrorMessage(const QString& text)
{
    if (m_errorMessage == text)
        return;
    m_errorMessage = text;
    emit errorMessageChanged();
}

void PaymentController::setQrCode(const QString& code)
{
    if (m_qrCode == code)
        return;
    m_qrCode = code;
    emit qrCodeChanged();
}

void PaymentController::setAmountCents(int cents)
{
    if (m_amountCents == cents)
        return;
    m_amountCents = cents;
    emit amountChanged();
}

// The caller notes state and order id before it touches m_attempt and passes them here afterwards.
// Only what differs is announced, so noting them after the change would silence the signals.
void PaymentController::emitAttemptChanges(int recordedState, qint64 recordedOrderId)
{
    if (m_attempt.state != recordedState) {
        emit stateChanged();
        emit unknownPaymentTextChanged();
        // The offered orders belong to the unknown outcome, and go or come with it.
        if (recordedState == int(PaymentState::Unknown) || m_attempt.state == int(PaymentState::Unknown))
            emit lostAnswerCandidatesChanged();
    }
    if (m_attempt.orderId != recordedOrderId)
        emit orderIdChanged();
}

// The message belongs to the new state: it is in place before either change is announced, so a
// handler of stateChanged reads the refusal that ended the attempt, not the text before it.
void PaymentController::emitAttemptChanges(int recordedState, qint64 recordedOrderId, const QString& message)
{
    // The text is written directly because setErrorMessage would emit at once, ahead of
    // stateChanged. The comparison has to come before the assignment.
    const bool messageChanged = m_errorMessage != message;
    m_errorMessage = message;
    emitAttemptChanges(recordedState, recordedOrderId);
    if (messageChanged)
        emit errorMessageChanged();
}

QString PaymentController::maskPaymentCodes(const QString& text) const
{
    return CodeMasking::maskCodesInText(text, m_authCode);
}

// Masks in two passes: first the current customer code wherever it occurs in a string, then the
// values that responseDataForLog hides by its own rules.
QString PaymentController::dataForLog(const QJsonValue& data) const
{
    return responseDataForLog(maskSecret(data, m_authCode));
}

// Taken before a blocking call and compared after it; a different number means the answer belongs
// to an earlier session. Without a client it stays 0, so the comparison then finds no change.
quint64 PaymentController::sessionGeneration() const
{
    HttpClient* client = m_repository ? m_repository->client() : nullptr;
    return client ? client->sessionGeneration() : 0;
}

// Ends the attempt on screen through its own markFailed, without the reset that replaceAttempt
// does first. Used when a query reports that an existing order has failed.
void PaymentController::failAttempt(const QString& message)
{
    const int state = m_attempt.state;
    const qint64 orderId = m_attempt.orderId;
    m_attempt.markFailed();
    emitAttemptChanges(state, orderId, message);
}

// Starts a fresh attempt that has no order, directly in the given state. The old state and id are
// noted before the reset so the change is still announced. lostAnswerIsCurrent counts on the reset
// leaving an order id of 0.
void PaymentController::replaceAttempt(PaymentState state, const QString& message)
{
    const int recordedState = m_attempt.state;
    const qint64 recordedOrderId = m_attempt.orderId;
    // The previous order is over for this screen: a late push for it must not settle this attempt.
    m_attempt.reset();
    m_attempt.state = int(state);
    emitAttemptChanges(recordedState, recordedOrderId, message);
}

// --- payment creation -------------------------------------------------------

// One creation: the amount, the kind's own values, and what the kind's steps add to its success line.
struct PaymentController::CreationRequest {
    CreationKind kind = CreationKind::Barcode;
    int amountCents = 0;
    QString code; // trimmed customer code
    QStringList goodsTags;
    // Only 1 and 2 pass creationRefusal for a POS payment; the other kinds leave it at 0 and it is
    // not looked at.
    int misType = 0;
    // Filled by takeCreatedOrder once the answer is accepted, then written between the order's own
    // fields and the answer data in the success line.
    QList<LogField> successFields;
    QDateTime startedAt; // see creationStartMs
    // Set together with startedAt in runCreation; addLostAnswerCandidate needs the pair to judge
    // whether an order is older than this creation.
    BackendClock::Mark startMark {}; // the same moment on this run's clocks

    QString name() const
    {
        switch (kind) {
        case CreationKind::Barcode:
            return u"barcode"_s;
        case CreationKind::QrCode:
            return u"QR"_s;
        case CreationKind::LakalaMis:
            break;
        }
        return u"Lakala MIS"_s;
    }

    // What a lost answer keeps as the payment's method: the wallet its code shows or the POS; empty
    // when the code shows none.
    QString keptMethod() const
    {
        return kind == CreationKind::LakalaMis ? u"拉卡拉POS"_s : inferMethodFromAuthCode(code);
    }

    QString failureFallback() const
    {
        return kind == CreationKind::LakalaMis ? u"拉卡拉POS支付创建失败"_s : u"支付创建失败"_s;
    }

    // The fields that every log line of a creation repeats. The terminal id is passed in because
    // the request does not hold it.
    QList<LogField> context(qint64 terminalId) const
    {
        QList<LogField> fields { { "amountCents", amountCents }, { "terminalId", terminalId } };
        if (kind == CreationKind::LakalaMis)
            fields.append({ "misType", misType });
        return fields;
    }

    // Builds the line's opening, for instance "Payment create barcode start:", so one runCreation
    // can serve all kinds and the log still tells them apart.
    QString logMessage(const char* event) const
    {
        return u"Payment create "_s + name() + u' ' + QString::fromUtf8(event);
    }
};

bool PaymentController::createBarcodePayment(int amountCents, const QString& authCode, const QStringList& goodsTags)
{
    // The values are matched to the members by position, so a member inserted in the middle of
    // CreationRequest has to be added in all three of these methods. The code is trimmed here,
    // which makes a code of blanks count as empty in creationRefusal.
    CreationRequest request { CreationKind::Barcode, amountCents, authCode.trimmed(), goodsTags, 0, {}, {} };
    return runCreation(request);
}

bool PaymentController::createQrCodePayment(int amountCents, const QStringList& goodsTags)
{
    CreationRequest request { CreationKind::QrCode, amountCents, QString(), goodsTags, 0, {}, {} };
    return runCreation(request);
}

bool PaymentController::createLakalaMisPayment(int amountCents, int misType)
{
    CreationRequest request { CreationKind::LakalaMis, amountCents, QString(), QStringList(), misType, {}, {} };
    return runCreation(request);
}

// Checks what can be judged without the backend, the amount first. An empty text means the
// creation may go on; any other text is shown as it is.
QString PaymentController::creationRefusal(const CreationRequest& request) const
{
    if (!Money::isPaymentAmount(request.amountCents))
        return u"收款金额无效"_s;
    if (request.kind == CreationKind::Barcode && request.code.isEmpty())
        return u"请输入付款码"_s;
    if (request.kind == CreationKind::LakalaMis && request.misType != 1 && request.misType != 2)
        return u"请选择有效的拉卡拉POS收款方式"_s;
    return {};
}

// Blocks until the repository has an answer. Other events may be handled meanwhile, so nothing the
// caller knew about the attempt holds afterwards without a new check.
ApiResult PaymentController::sendCreation(const CreationRequest& request)
{
    switch (request.kind) {
    case CreationKind::Barcode:
        return m_repository->createBarcodePayment(request.amountCents, request.code, request.goodsTags);
    case CreationKind::QrCode:
        return m_repository->createQrCodePayment(request.amountCents, request.goodsTags);
    case CreationKind::LakalaMis:
        break;
    }
    return m_repository->createLakalaMisPayment(request.amountCents, request.misType);
}

// The common path of all three kinds. True means that an order exists and the attempt now waits
// for its customer. False covers a refusal, a failure, a lost answer and a dropped one; the state
// and the message tell those apart where the attempt is still ours.
bool PaymentController::runCreation(CreationRequest& request)
{
    // The client serves one blocking request at a time; a second creation meanwhile would only be
    // refused by it and must not disturb the one under way (its code, its QR code, its outcome).
    if (m_creating) {
        qCInfo(lcPayment).noquote() << logLine(
            request.logMessage("refused, another creation is in progress:"), request.context(m_terminalId));
        setErrorMessage(u"请求正在处理中，请稍后再试"_s);
        return false;
    }
    // The old message and QR code go before the checks, so a refused request leaves no earlier
    // code on screen to be paid. The attempt itself is not touched by a refusal.
    setErrorMessage(QString());
    setQrCode(QString());
    const QString refusal = creationRefusal(request);
    if (!refusal.isEmpty()) {
        setErrorMessage(refusal);
        return false;
    }
    // Set before the terminal check because that may run a blocking list load, during which a
    // second creation could be started. The rollback clears the flag on every way out.
    // notePaidNotice reads it too, to put paid notices aside while a creation runs.
    const QScopedValueRollback<bool> creating(m_creating, true);
    if (!ensureTerminalSelected())
        return false;

    QList<LogField> startFields = request.context(m_terminalId);
    if (request.kind == CreationKind::Barcode) {
        setAuthCode(request.code);
        // The code itself is a bearer credential: only its length reaches the log.
        startFields.append({ { "authCodeLength", request.code.size() },
            { "authCodeInferredMethod", inferMethodFromAuthCode(request.code) } });
    }
    qCInfo(lcPayment).noquote() << logLine(request.logMessage("start:"), startFields);

    // The number identifies this creation. Clearing, resetting or restoring raises the counter
    // again: a creation that took 8 finds 9 after a clear and drops its answer. The session number
    // is kept beside it because a change of login need not touch this counter.
    const qint64 generation = ++m_paymentRequestGeneration;
    const quint64 session = sessionGeneration();
    // Both forms of the start are taken here, before the hold and the request. Taken after the
    // answer they would make this sale's own order look older than its creation, and its push
    // would be refused as a candidate.
    request.startMark = m_backendClock.mark();
    request.startedAt = QDateTime::fromMSecsSinceEpoch(creationStartMs(), Qt::UTC);
    // A code or POS payment may be charged from the moment its request goes out, so it is kept from
    // then until its answer has been taken (a lost one leaves it kept as the unknown outcome).
    if (request.kind != CreationKind::QrCode)
        setCreationInFlight(
            UnknownPayment { QString(), m_terminalId, request.amountCents, request.keptMethod(), request.startedAt });
    // Runs on every return, after the outcome has been set: a lost answer is already the Unknown
    // attempt when the in-flight record goes, so there is no gap between the two. Being declared
    // after the m_creating rollback it also runs before it, so creationInFlightChanged is emitted
    // while m_creating is still true.
    const auto answerTaken = qScopeGuard([this] { setCreationInFlight(std::nullopt); });
    // On disk before it leaves; a clear, a reset, a logout or a quit meanwhile sends nothing.
    if (!waitForCreationHold() || m_paymentRequestGeneration != generation || sessionGeneration() != session) {
        qCWarning(lcPayment).noquote() << logLine(
            request.logMessage("not sent, cleared or quit while it was kept:"), request.context(m_terminalId));
        return false;
    }
    // Everything after this line has to assume that the attempt was cleared or that paid notices
    // came in while the call was blocking.
    const ApiResult result = sendCreation(request);
    // Masked with the request's own code rather than through dataForLog: a clear during the call
    // empties m_authCode, and the echoed code would then no longer be found.
    const QString data = responseDataForLog(maskSecret(result.data(), request.code));
    const QList<LogField> context = request.context(m_terminalId);

    // Cleared, reset or logged out while the request was out: the order belongs to nobody here now.
    if (m_paymentRequestGeneration != generation || sessionGeneration() != session) {
        qCWarning(lcPayment).noquote() << logLine(request.logMessage("answer dropped, payment cleared meanwhile:"),
            context
                + QList<LogField> { { "orderId", extractPaymentOrderId(result.data()) }, { "apiCode", result.code },
                    { "networkError", result.networkError } });
        return false;
    }

    if (!result.isSuccess()) {
        const QString line = logLine(request.logMessage("failed:"),
            context
                + QList<LogField> { { "apiCode", result.code }, { "apiMessage", result.message },
                    { "networkError", result.networkError }, { "data", data } });
        // A wallet that refuses (a balance too low) is the customer's matter, shown on the sheet.
        if (result.isRefusal())
            qCInfo(lcPayment).noquote() << line;
        else
            qCWarning(lcPayment).noquote() << line;
        // A QR order without its link reaches no customer; a code or a POS order may have been charged
        // whenever the answer is not the backend's plain no.
        if (request.kind != CreationKind::QrCode && result.writeOutcome() == ApiResult::WriteOutcome::Unknown) {
            enterUnknownAfterLostAnswer(request, generation);
            return false;
        }
        replaceAttempt(PaymentState::Failed, failureText(result, request.failureFallback()));
        return false;
    }
    // The reader gives 0 when it finds no id. An order without an id can be neither polled nor
    // matched to a push, so the attempt ends as failed.
    const qint64 orderId = extractPaymentOrderId(result.data());
    if (orderId <= 0) {
        qCWarning(lcPayment).noquote() << logLine(
            request.logMessage("returned invalid order id:"), context + QList<LogField> { { "data", data } });
        replaceAttempt(PaymentState::Failed, u"支付订单号无效"_s);
        return false;
    }
    // On false the attempt has already been replaced by a failed one with its message, so nothing
    // is left to do here.
    if (!takeCreatedOrder(request, orderId, result.data(), data))
        return false;

    const int state = m_attempt.state;
    const qint64 previousOrderId = m_attempt.orderId;
    // From here on polling and pushed notices find the attempt by this id. Amount, method and QR
    // link were set just before, so a handler of the signals below reads the new payment's values.
    m_attempt.beginWaiting(orderId);
    // A creation refused while this one was out has left its text; the customer now pays this order.
    emitAttemptChanges(state, previousOrderId, QString());
    qCInfo(lcPayment).noquote() << logLine(request.logMessage("success:"),
        QList<LogField> { { "orderId", orderId } } + context + request.successFields
            + QList<LogField> { { "data", data } });
    return true;
}

// Waits until the record of the payment has been kept, and returns whether it was. The hold is
// read right after setCreationInFlight has emitted its signals, so it must be in place by then.
// Without a hold there is nothing to wait for.
bool PaymentController::waitForCreationHold()
{
    // Taken out of the member, so a hold serves one creation only and cannot delay the next.
    const std::optional<QFuture<void>> hold = std::exchange(m_creationHold, std::nullopt);
    if (!hold || hold->isFinished())
        return true;
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    // Connected before the future is set, so that a finish reported right away still reaches the
    // loop.
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(*hold);
    // Asked again after the watcher is set up: a hold that has finished by now needs no loop.
    if (!hold->isFinished()) {
        // As a blocking call does: a creation started by a key holds the keys until it has returned.
        const HeldUserInput heldInput;
        loop.exec();
    }
    // The loop also ends when the application quits. The hold may then be unfinished, and the
    // false keeps runCreation from sending a payment that was not yet kept.
    return hold->isFinished();
}

// Reached only for code and POS payments. The order matters: the lost answer is recorded first,
// the candidates are matched against it, and the message comes last because it lists them.
void PaymentController::enterUnknownAfterLostAnswer(const CreationRequest& request, qint64 generation)
{
    // The backend may have created and charged the order. The amount and method stay with the
    // attempt, for the order the cashier may find to be its own.
    setAmountCents(request.amountCents);
    // The record keeps the method empty when the code shows no wallet, while the screen gets the
    // general text. keptUnknownPayment passes the empty one on, and restoreUnknownPayment puts the
    // general text in again.
    const QString inferred = request.keptMethod();
    m_currentPaymentMethod = inferred.isEmpty() ? u"付款码支付"_s : inferred;
    m_lostAnswer = { generation, m_terminalId, request.amountCents, inferred, {}, request.startedAt };
    m_lostAnswer.startMark = request.startMark;

    // The customer may have paid while the answer was awaited; so may another customer of the same
    // amount on the same terminal, or of another station on it. The creation sends nothing that an
    // order or its push gives back, so no notice is known to be this one: they are offered.
    const QList<PaidNotice> notices = std::exchange(m_paidDuringCreation, {});
    // Notices can also come from the terminal load before the generation was raised, or from an
    // earlier creation. They carry another generation and are skipped.
    for (const PaidNotice& notice : notices) {
        if (notice.generation == generation)
            addLostAnswerCandidate(notice);
    }
    replaceAttempt(PaymentState::Unknown, lostAnswerText());
    // Needed besides the emission in emitAttemptChanges, which stays silent when the previous
    // attempt was Unknown as well: the state is then unchanged, but the candidates are new.
    emit lostAnswerCandidatesChanged();
    qCWarning(lcPayment).noquote() << logLine(request.logMessage("answer lost, outcome unknown:"),
        request.context(m_terminalId)
            + QList<LogField> {
                { "paymentMethod", m_currentPaymentMethod }, { "paidCandidates", m_lostAnswer.candidates.size() } });
}

// True only when the list has grown, which tells notePaidNotice to rebuild the message. Being
// added settles nothing; it only lets the cashier choose the order.
bool PaymentController::addLostAnswerCandidate(const PaidNotice& notice)
{
    // Terminal and amount both have to match exactly. A notice without a terminal id is not
    // offered, since nothing ties it to this payment.
    if (notice.terminalId <= 0 || notice.terminalId != m_lostAnswer.terminalId
        || notice.amountCents != m_lostAnswer.amountCents)
        return false;
    // Made clearly before the creation began (an earlier attempt's late push, another station's sale
    // on the terminal, a stale code paid now): never this one. The clock's doubt and the order times'
    // seconds count for the order, so that the sale's own push is always offered.
    if (m_lostAnswer.startedAt.isValid()
        && m_backendClock.isMadeClearlyBefore(
            notice.createdAtMs, notice.paidAtMs, m_lostAnswer.startedAt.toMSecsSinceEpoch(), m_lostAnswer.startMark))
        return false;
    // An order first seen before this creation began cannot be its result. With the creation at
    // generation 5, an order first seen at 4 is refused and one first seen at 5 goes on to the
    // next check.
    for (const SeenOrder& seen : std::as_const(m_seenOrders)) {
        if (seen.orderId == notice.orderId && seen.generation < m_lostAnswer.generation)
            return false;
    }
    for (const PaidNotice& candidate : std::as_const(m_lostAnswer.candidates)) {
        if (candidate.orderId == notice.orderId)
            return false; // the same order delivered again: its first sighting decides
    }
    m_lostAnswer.candidates.append(notice);
    return true;
}

// Generation 0 means that no lost answer is recorded. Comparing with the running counter retires
// the record as soon as anything clears or replaces the payment, so stale details may stay in
// m_lostAnswer without being used.
bool PaymentController::lostAnswerIsCurrent() const
{
    return m_attempt.state == int(PaymentState::Unknown) && m_attempt.orderId == 0 && m_lostAnswer.generation != 0
        && m_lostAnswer.generation == m_paymentRequestGeneration;
}

// Ids go out as text, and acceptLostAnswerCandidate takes the same text back. The positions match
// those of lostAnswerCandidateDetails, so the two lists have to be built in the same order.
QStringList PaymentController::lostAnswerCandidates() const
{
    QStringList orders;
    if (!lostAnswerIsCurrent())
        return orders;
    for (const PaidNotice& candidate : m_lostAnswer.candidates)
        orders.append(QString::number(candidate.orderId));
    return orders;
}

// Accepts only an id that is on offer at this moment. Text that is no integer, an id that was
// never offered and a choice made after the payment was cleared all return false and change
// nothing.
bool PaymentController::acceptLostAnswerCandidate(const QString& orderIdText)
{
    const qint64 orderId = JsonRead::parseInt64Text(orderIdText).value_or(0);
    if (orderId < 1 || !lostAnswerIsCurrent())
        return false;
    for (const PaidNotice& candidate : std::as_const(m_lostAnswer.candidates)) {
        if (candidate.orderId != orderId)
            continue;
        qCInfo(lcPayment).noquote() << logLine("Payment with lost answer settled by the cashier:",
            { { "orderId", orderId }, { "amountCents", candidate.amountCents }, { "terminalId", candidate.terminalId },
                { "paymentMethod", candidate.paymentMethod } });
        return settleLostAnswer(candidate);
    }
    return false;
}

// Makes the chosen order the paid one. The amount announced is m_amountCents, set when the outcome
// became unknown; it equals the candidate's because addLostAnswerCandidate demands the same
// amount.
bool PaymentController::settleLostAnswer(const PaidNotice& notice)
{
    const PaidNotice settlement = notice; // the candidate list goes with the attempt
    // Dropped before the success is announced, so handlers of the signals that follow find no
    // candidates left.
    m_lostAnswer = {};
    setErrorMessage(QString());
    return markPaymentSuccess(settlement.orderId, settlement.paymentMethod);
}

// Gives for instance "14:03:22 微信". The create time is preferred and the paid time is used when it
// is missing; with neither time nor method the text is empty.
QString PaymentController::candidateDetail(const PaidNotice& notice)
{
    QStringList parts;
    const qint64 timeMs = notice.createdAtMs > 0 ? notice.createdAtMs : notice.paidAtMs;
    if (timeMs > 0)
        parts.append(BackendTime::text(timeMs, u"HH:mm:ss"));
    if (!notice.paymentMethod.isEmpty())
        parts.append(notice.paymentMethod);
    return parts.join(u' ');
}

QStringList PaymentController::lostAnswerCandidateDetails() const
{
    QStringList details;
    if (!lostAnswerIsCurrent())
        return details;
    for (const PaidNotice& candidate : m_lostAnswer.candidates)
        details.append(candidateDetail(candidate));
    return details;
}

// Built from m_lostAnswer alone, so the record has to be complete before this is called, and the
// text has to be set again whenever the candidates or notKept change.
QString PaymentController::lostAnswerText() const
{
    const QString amount = Money::centsToYuanText(m_lostAnswer.amountCents);
    // Its amount and time first: after a restart nothing else on screen tells which payment it is,
    // and the line may be cut short.
    const QString started = m_lostAnswer.startedAt.isValid()
        ? u"（%1 发起）"_s.arg(BackendTime::text(m_lostAnswer.startedAt.toMSecsSinceEpoch(), u"yyyy-MM-dd HH:mm:ss"))
        : QString();
    const QString unknown
        = u"本笔收款 %1 元%2。网络中断或超时，支付结果未知：请先核实顾客是否已扣款，再决定是否重新收款"_s.arg(
              amount, started)
        + (m_lostAnswer.notKept ? u"。本机未能保存这笔收款，退出程序后不会再显示。"_s : QString());
    const QList<PaidNotice>& candidates = m_lostAnswer.candidates;
    if (candidates.isEmpty())
        return unknown;
    // Each order with its time and wallet: two of one amount may come moments apart.
    QStringList orders;
    for (const PaidNotice& candidate : candidates) {
        const QString detail = candidateDetail(candidate);
        orders.append(QString::number(candidate.orderId) + (detail.isEmpty() ? QString() : u' ' + detail));
    }
    // The arrived order comes first: the line may be cut short on screen.
    if (candidates.size() == 1)
        return u"已收到一笔 %1 元的支付（订单号 %2），请核实是否为本笔收款。"_s.arg(amount, orders.constFirst())
            + unknown;
    // All values go into one arg call on purpose: the order list holds method names from notices,
    // and a chain of single calls would take a "%" and a digit in them for a further place to
    // fill.
    return u"已收到 %1 笔 %2 元的支付（订单号 %3），请核实其中是否有本笔收款。"_s.arg(
               QString::number(candidates.size()), amount, orders.join(u"、"_s))
        + unknown;
}

// The backend's own time, never one a notice carries: an order made clearly before this (by its
// create time) is no order of the creation starting now. The earliest the backend's time can be:
// until answers agree on it, the station's clock (less a few seconds) or a time they told, whichever
// is earlier.
qint64 PaymentController::creationStartMs() const
{
    return m_backendClock.earliestNowMs();
}

// Takes every paid notice, whichever order it is for. It remembers the order as seen and then
// either puts the notice aside for the running creation, offers it for a lost answer, or does
// nothing more. It never marks a payment as paid.
void PaymentController::notePaidNotice(const PaymentNotice& paymentNotice, bool announced)
{
    const qint64 orderId = paymentNotice.orderId;
    if (orderId < 1)
        return;
    // Stamped with the generation of this moment, which later tells whether the notice came during
    // a given creation.
    const PaidNotice notice { m_paymentRequestGeneration, orderId, paymentNotice.terminalId, paymentNotice.amountCents,
        paymentNotice.methodName, announced, paymentNotice.createdAtMs, paymentNotice.paidAtMs };
    // A repeated notice does not renew the entry: the generation of the first sighting is what
    // addLostAnswerCandidate judges by. The list is bounded, so the 501st order pushes out the
    // oldest.
    const bool seen = std::any_of(m_seenOrders.cbegin(), m_seenOrders.cend(),
        [orderId](const SeenOrder& order) { return order.orderId == orderId; });
    if (!seen) {
        m_seenOrders.append({ orderId, m_paymentRequestGeneration });
        if (m_seenOrders.size() > seenOrdersKept)
            m_seenOrders.removeFirst();
    }
    if (m_creating) {
        // Only the creation under way can use them.
        if (!m_paidDuringCreation.isEmpty()
            && m_paidDuringCreation.constLast().generation != m_paymentRequestGeneration)
            m_paidDuringCreation.clear();
        // Whether the answer will be lost is not known yet. enterUnknownAfterLostAnswer picks
        // these up if it is; otherwise they stay until a notice of a later creation clears them.
        m_paidDuringCreation.append(notice);
        return;
    }
    // The answer was lost and the attempt is still the one on screen: a later push may be its own.
    if (!lostAnswerIsCurrent() || !addLostAnswerCandidate(notice))
        return;
    qCWarning(lcPayment).noquote() << logLine("Payment with lost answer offered a paid notice:",
        { { "orderId", orderId }, { "amountCents", notice.amountCents }, { "terminalId", notice.terminalId },
            { "paymentMethod", notice.paymentMethod }, { "expectedPaymentMethod", m_lostAnswer.method },
            { "announced", announced }, { "paidCandidates", m_lostAnswer.candidates.size() } });
    // The message names the candidates, so it is rebuilt now that the list has grown.
    setErrorMessage(lostAnswerText());
    emit lostAnswerCandidatesChanged();
}

// Stores what the screen shows of a new order: amount, method and, for a QR order, the link. It
// runs before the attempt starts to wait. Only the QR kind can still fail here.
bool PaymentController::takeCreatedOrder(
    CreationRequest& request, qint64 orderId, const QJsonValue& answer, const QString& data)
{
    switch (request.kind) {
    case CreationKind::Barcode: {
        setAmountCents(request.amountCents);
        const QString responseMethod = extractPaymentMethod(answer);
        const QString inferred = inferMethodFromAuthCode(request.code);
        // A wallet named by the answer wins, then the one the code's first digits show, then the
        // general text. An answer that says only something general therefore does not hide a
        // wallet the code reveals.
        if (!isGenericPaymentMethod(responseMethod))
            m_currentPaymentMethod = responseMethod;
        else if (!inferred.isEmpty())
            m_currentPaymentMethod = inferred;
        else
            m_currentPaymentMethod = u"付款码支付"_s;
        request.successFields = { { "paymentMethod", m_currentPaymentMethod },
            { "responsePaymentMethod", responseMethod }, { "authCodeInferredMethod", inferred } };
        return true;
    }
    case CreationKind::QrCode:
        return takeCreatedQrOrder(request, orderId, answer, data);
    case CreationKind::LakalaMis:
        break;
    }
    setAmountCents(request.amountCents);
    m_currentPaymentMethod = u"拉卡拉POS"_s;
    return true;
}

// Checks the link completely before it changes anything on screen. Each failing check replaces the
// attempt with a failed one and returns false, and the order is then not followed further.
bool PaymentController::takeCreatedQrOrder(
    CreationRequest& request, qint64 orderId, const QJsonValue& answer, const QString& data)
{
    const int amountCents = request.amountCents;
    QString link = normalizePaymentLink(extractPaymentLink(answer));
    // A nested "order" text may hold the order id, which is no payment link.
    if (!link.isEmpty() && link == QString::number(orderId)) {
        qCWarning(lcPayment).noquote() << logLine("Payment create QR returned order id instead of payment link:",
            { { "orderId", orderId }, { "amountCents", amountCents }, { "terminalId", m_terminalId },
                { "data", data } });
        link.clear();
    }
    if (link.isEmpty()) {
        qCWarning(lcPayment).noquote() << logLine("Payment create QR returned no payment link:",
            { { "orderId", orderId }, { "amountCents", amountCents }, { "terminalId", m_terminalId },
                { "data", data } });
        replaceAttempt(PaymentState::Failed, u"收款二维码链接为空"_s);
        return false;
    }
    // An answer may carry a finished image instead of a link. It is shown rather than encoded, so
    // the size limit of a QR code does not apply to it.
    const bool serverImage = !detectImageMimeType(link).isEmpty();
    // The limit counts bytes, not characters. A Chinese character takes three bytes in UTF-8, so
    // 1000 of them make 3000 bytes and exceed 2953.
    const qsizetype qrBytes = link.toUtf8().size();
    if (!serverImage && qrBytes > maxQrLinkBytes) {
        qCWarning(lcPayment).noquote() << logLine("Payment create QR payment link too long:",
            { { "orderId", orderId }, { "amountCents", amountCents }, { "terminalId", m_terminalId },
                { "qrBytes", qrBytes } });
        replaceAttempt(PaymentState::Failed, u"收款二维码数据过长，无法生成二维码"_s);
        return false;
    }
    // Built once here to prove that the link can be drawn, and for the size in the log. The screen
    // gets its image from qrCodeSource, which works it out from the stored link.
    const QString source = qrImageSourceForLink(link);
    if (source.isEmpty()) {
        qCWarning(lcPayment).noquote() << logLine("Payment create QR could not build local QR source:",
            { { "orderId", orderId }, { "amountCents", amountCents }, { "terminalId", m_terminalId },
                { "qrBytes", qrBytes } });
        replaceAttempt(PaymentState::Failed, u"收款二维码链接为空"_s);
        return false;
    }
    const qsizetype sourceBytes = source.toUtf8().size();
    if (serverImage) {
        qCInfo(lcPayment).noquote() << logLine("Payment create QR using server image payload:",
            { { "orderId", orderId }, { "amountCents", amountCents }, { "terminalId", m_terminalId },
                { "qrBytes", qrBytes }, { "qrSourceBytes", sourceBytes } });
    }

    setQrCode(link);
    setAmountCents(amountCents);
    const QString responseMethod = extractPaymentMethod(answer);
    // Unlike the code payment, a general text from the answer is kept here, since there is no
    // customer code to infer a wallet from. A later query or notice that names a wallet replaces
    // it.
    m_currentPaymentMethod = responseMethod.isEmpty() ? u"二维码支付"_s : responseMethod;
    request.successFields = { { "paymentMethod", m_currentPaymentMethod }, { "qrBytes", qrBytes },
        { "qrRemoteSource", isImageReference(link) }, { "qrSourceBytes", sourceBytes },
        { "qrServerImage", serverImage } };
    return true;
}

// --- status and completion --------------------------------------------------

bool PaymentController::isStalePoll(qint64 generation, quint64 session, qint64 orderId) const
{
    // An attempt that has succeeded counts as stale as well: a push may settle the order while the
    // query is out, and going on would announce it twice or overwrite the success.
    return m_paymentRequestGeneration != generation || sessionGeneration() != session || m_attempt.orderId != orderId
        || m_attempt.state == int(PaymentState::Succeeded);
}

// Never trades a known wallet for a general text: the answer's method is taken only when it names
// a wallet, and the customer code is consulted only while the current method is still general.
void PaymentController::updatePaymentMethodFromResult(const QJsonValue& data)
{
    const QString method = extractPaymentMethod(data);
    if (!isGenericPaymentMethod(method)) {
        m_currentPaymentMethod = method;
        return;
    }
    const QString inferred = inferMethodFromAuthCode(m_authCode);
    if (isGenericPaymentMethod(m_currentPaymentMethod) && !inferred.isEmpty())
        m_currentPaymentMethod = inferred;
}

// The method is taken from the answer first, because markPaymentSuccess announces it. That call
// then gets an empty method, which leaves the one just set in place.
bool PaymentController::completeFromQuery(qint64 orderId, const QJsonValue& data, const char* methodLogMessage)
{
    const QString previous = m_currentPaymentMethod;
    updatePaymentMethodFromResult(data);
    qCInfo(lcPayment).noquote() << logLine(methodLogMessage,
        { { "orderId", orderId }, { "previousPaymentMethod", previous },
            { "updatedPaymentMethod", m_currentPaymentMethod } });
    setErrorMessage(QString());
    return markPaymentSuccess(orderId, QString());
}

// Asks the backend to sync the order and then reads its details. True only when this very call
// completed the payment; an order still open, a failed query and a stale answer all give false, so
// false does not mean that the payment failed.
bool PaymentController::pollPaymentStatus()
{
    const qint64 orderId = m_attempt.orderId;
    if (orderId < 1) {
        setErrorMessage(u"暂无可查询订单"_s);
        return false;
    }
    const qint64 generation = m_paymentRequestGeneration;
    const quint64 session = sessionGeneration();
    qCInfo(lcPayment).noquote() << logLine("Payment poll start:", { { "orderId", orderId }, { "state", stateText() } });

    const ApiResult sync = m_repository->syncTransaction(orderId);
    // Repeated after each of the two blocking calls, since the attempt can change during either. A
    // stale answer leaves state and message alone.
    if (isStalePoll(generation, session, orderId))
        return false;
    if (!sync.isSuccess()) {
        qCWarning(lcPayment).noquote() << logLine("Payment poll sync failed, continuing with detail query:",
            { { "orderId", orderId }, { "apiCode", sync.code }, { "apiMessage", sync.message },
                { "networkError", sync.networkError }, { "data", dataForLog(sync.data()) } });
    } else {
        const PaymentQueryStatus status = normalizePaymentStatus(sync.data());
        qCInfo(lcPayment).noquote() << logLine("Payment poll sync success:",
            { { "orderId", orderId }, { "normalizedStatus", paymentQueryStatusName(status) },
                { "data", dataForLog(sync.data()) } });
        // Only a success is taken from the sync answer; the detail answer decides everything else.
        if (status == PaymentQueryStatus::Success)
            return completeFromQuery(orderId, sync.data(), "Payment poll sync success method:");
    }

    const ApiResult detail = m_repository->fetchTransaction(orderId);
    if (isStalePoll(generation, session, orderId))
        return false;
    if (!detail.isSuccess()) {
        qCWarning(lcPayment).noquote() << logLine("Payment poll failed:",
            { { "orderId", orderId }, { "apiCode", detail.code }, { "apiMessage", detail.message },
                { "networkError", detail.networkError }, { "data", dataForLog(detail.data()) } });
        // A failed query says nothing about the payment, so only the message changes. The attempt
        // keeps its state and can be polled again.
        setErrorMessage(failureText(detail, u"支付状态查询失败"_s));
        return false;
    }
    const PaymentQueryStatus status = normalizePaymentStatus(detail.data());
    qCInfo(lcPayment).noquote() << logLine("Payment poll result:",
        { { "orderId", orderId }, { "normalizedStatus", paymentQueryStatusName(status) },
            { "data", dataForLog(detail.data()) } });
    switch (status) {
    case PaymentQueryStatus::Success:
        return completeFromQuery(orderId, detail.data(), "Payment poll detail success method:");
    case PaymentQueryStatus::Failed:
        failAttempt(u"支付失败"_s);
        return false;
    case PaymentQueryStatus::Cancelled: {
        const int state = m_attempt.state;
        const qint64 previousOrderId = m_attempt.orderId;
        m_attempt.markCancelled();
        emitAttemptChanges(state, previousOrderId, u"支付已取消"_s);
        return false;
    }
    case PaymentQueryStatus::Pending:
    case PaymentQueryStatus::Unknown:
        break;
    }
    // Still pending, or a status nobody could read: the order stays open, and an error left by an
    // earlier poll is removed.
    setErrorMessage(QString());
    return false;
}

// The single way into success, used by the polls, by a pushed notice and by the cashier's choice.
// False means that the attempt did not accept the order, and paymentSucceeded is then not emitted.
bool PaymentController::markPaymentSuccess(qlonglong orderId, const QString& paymentMethod)
{
    // Has to come first: it brings back the amount and method of an order that was cleared from
    // the screen, which the final signal reports.
    takeBackAbandonedOrder(orderId);
    const int state = m_attempt.state;
    const qint64 previousOrderId = m_attempt.orderId;
    const bool marked = m_attempt.markSucceeded(orderId);
    // stateChanged goes out before the method is settled below, so a handler may still read the
    // older method. paymentSucceeded carries the final one.
    emitAttemptChanges(state, previousOrderId);
    if (!marked)
        return false;

    if (!isGenericPaymentMethod(paymentMethod)) {
        qCInfo(lcPayment).noquote() << logLine("Payment success method updated from notification:",
            { { "orderId", orderId }, { "previousPaymentMethod", m_currentPaymentMethod },
                { "notificationPaymentMethod", paymentMethod } });
        m_currentPaymentMethod = paymentMethod;
    }
    const QString inferred = inferMethodFromAuthCode(m_authCode);
    // The last chance to name the wallet: neither the answer nor the notice did, but the customer
    // code may show it.
    if (isGenericPaymentMethod(m_currentPaymentMethod) && !inferred.isEmpty()) {
        qCInfo(lcPayment).noquote() << logLine("Payment success method inferred from auth code:",
            { { "orderId", orderId }, { "previousPaymentMethod", m_currentPaymentMethod },
                { "inferredPaymentMethod", inferred } });
        m_currentPaymentMethod = inferred;
    }
    qCInfo(lcPayment).noquote() << logLine("Payment marked success:",
        { { "orderId", orderId }, { "amountCents", m_amountCents }, { "paymentMethod", m_currentPaymentMethod } });
    emit paymentSucceeded(orderId, m_amountCents, m_currentPaymentMethod);
    return true;
}

bool PaymentController::handleOrderNotifyText(const QString& message)
{
    const OrderNotifyInfo info = parseOrderNotifyMessage(message);
    if (!info.valid || !isPaidNotifyStatus(info)) {
        qCInfo(lcPayment).noquote() << logLine("Payment notify ignored:",
            { { "valid", info.valid }, { "notifyOrderId", info.orderId }, { "notifyStatus", info.status },
                { "currentOrderId", m_attempt.orderId } });
        return false;
    }
    // Only the order of the present attempt is accepted. Without an order its id is 0, and every
    // notice is ignored here.
    if (m_attempt.orderId < 1 || m_attempt.orderId != info.orderId) {
        qCInfo(lcPayment).noquote() << logLine("Payment notify ignored for different order:",
            { { "notifyOrderId", info.orderId }, { "notifyStatus", info.status },
                { "currentOrderId", m_attempt.orderId } });
        return false;
    }
    // Wrapped in an object so that the notice's method passes through the same reader as the
    // backend's answers and gets the same display name.
    const QString method = extractPaymentMethod(QJsonObject { { u"paymentMethod"_s, info.paymentMethod } });
    return markPaymentSuccess(info.orderId, method);
}

void PaymentController::clearAttemptAndTexts()
{
    // Raised before anything is emitted, so an answer that is still out is already outdated when
    // the first handler runs.
    ++m_paymentRequestGeneration;
    const int state = m_attempt.state;
    const qint64 orderId = m_attempt.orderId;
    m_attempt.reset();
    setAmountCents(0);
    m_currentPaymentMethod.clear();
    setAuthCode(QString());
    setQrCode(QString());
    setErrorMessage(QString());
    // Comes last: a handler of stateChanged finds amount, codes and message empty already.
    emitAttemptChanges(state, orderId);
}

void PaymentController::clearPaymentResult()
{
    // An order that was cleared while unpaid is remembered with its amount and method, because its
    // customer may still pay. This has to happen before clearAttemptAndTexts wipes those values.
    // There is room for one order; clearing a paid payment, or one without an order, forgets the
    // previous one.
    if (m_attempt.orderId > 0 && m_attempt.state != int(PaymentState::Succeeded))
        m_abandoned = { m_attempt.orderId, m_amountCents, m_currentPaymentMethod };
    else
        m_abandoned = {};
    clearAttemptAndTexts();
}

// The order can return only while the screen is idle and has no order. Once another attempt is
// there, in whatever state, a late payment of the old order must not displace it.
bool PaymentController::isAbandonedOrder(qint64 orderId) const
{
    return orderId > 0 && orderId == m_abandoned.orderId && m_attempt.state == int(PaymentState::Idle)
        && m_attempt.orderId == 0;
}

// The customer paid after all: the order is the current payment again, with its amount and method.
void PaymentController::takeBackAbandonedOrder(qint64 orderId)
{
    if (!isAbandonedOrder(orderId))
        return;
    qCInfo(lcPayment).noquote() << logLine("Payment abandoned order paid:",
        { { "orderId", orderId }, { "amountCents", m_abandoned.amountCents },
            { "paymentMethod", m_abandoned.paymentMethod } });
    setAmountCents(m_abandoned.amountCents);
    m_currentPaymentMethod = m_abandoned.paymentMethod;
    // Forgotten once it has been taken back, so it is not restored a second time.
    m_abandoned = {};
}

// Forgets the terminals and the payment, as for a change of user. Unlike clearPaymentResult it
// remembers no unpaid order. The selection stored in the settings is left alone.
void PaymentController::resetPaymentController()
{
    // Outdates a load that is still out. Such a load no longer clears the loading flag itself,
    // which is why the flag is cleared by hand next.
    ++m_terminalLoadGeneration;
    m_terminalsLoading = false;
    m_terminals = QJsonArray();
    // Has to be the exact compact form of an empty array, since applyTerminalListResult compares
    // texts to find out whether the list has changed.
    m_terminalsJson = u"[]"_s;
    m_terminalId = 0;
    m_shopId = 0;
    m_terminalName.clear();
    m_terminalPaymentType = 0;
    if (m_repository)
        m_repository->setTerminalId(0);
    ++m_paymentRequestGeneration;
    m_abandoned = {};
    clearAttemptAndTexts();
    emit terminalsChanged();
    emit terminalChanged();
}

// The lost answer in the form that restoreUnknownPayment takes back, or nothing when no unknown
// outcome is current. The condition is the one in lostAnswerIsCurrent, so a change to either
// belongs in both.
std::optional<UnknownPayment> PaymentController::keptUnknownPayment() const
{
    if (m_attempt.state != int(PaymentState::Unknown) || m_attempt.orderId != 0 || m_lostAnswer.generation == 0
        || m_lostAnswer.generation != m_paymentRequestGeneration)
        return std::nullopt;
    return UnknownPayment { QString(), m_lostAnswer.terminalId, m_lostAnswer.amountCents, m_lostAnswer.method,
        m_lostAnswer.startedAt };
}

bool PaymentController::restoreUnknownPayment(const UnknownPayment& payment)
{
    // Restores only onto an idle screen with no creation running, so a payment in progress is
    // never replaced. A record without a terminal or with an invalid amount is refused, as no
    // notice could be matched to it.
    if (m_creating || m_attempt.orderId != 0 || m_attempt.state != int(PaymentState::Idle) || payment.terminalId <= 0
        || !Money::isPaymentAmount(payment.amountCents))
        return false;
    // A number of its own makes the restored record current, so paid notices that arrive from now
    // on can be offered for it.
    const qint64 generation = ++m_paymentRequestGeneration;
    m_abandoned = {};
    setAuthCode(QString());
    setQrCode(QString());
    setAmountCents(payment.amountCents);
    m_currentPaymentMethod = payment.method.isEmpty() ? u"付款码支付"_s : payment.method;
    // No start mark is set: marks belong to the clocks of one run, and only the start time is
    // carried over.
    m_lostAnswer = { generation, payment.terminalId, payment.amountCents, payment.method, {}, payment.startedAt };
    replaceAttempt(PaymentState::Unknown, lostAnswerText());
    qCWarning(lcPayment).noquote() << logLine("Payment with lost answer restored, outcome unknown:",
        { { "amountCents", payment.amountCents }, { "terminalId", payment.terminalId },
            { "paymentMethod", m_currentPaymentMethod },
            { "startedAt", payment.startedAt.toUTC().toString(Qt::ISODateWithMs) } });
    return true;
}

void PaymentController::setCreationInFlight(std::optional<UnknownPayment> payment)
{
    // Clearing what is already clear stays silent. This is the usual end of a QR creation, which
    // never sets the record.
    if (!m_inFlight && !payment)
        return;
    m_inFlight = std::move(payment);
    emit creationInFlightChanged();
    emit unknownPaymentTextChanged();
}

void PaymentController::noteUnknownPaymentNotKept()
{
    // Acts once and only for an outcome that is still unknown; later calls find the mark set. The
    // message then gains the sentence that the payment will not be shown again after the program
    // is closed.
    if (!keptUnknownPayment() || m_lostAnswer.notKept)
        return;
    m_lostAnswer.notKept = true;
    setErrorMessage(lostAnswerText());
}

QString PaymentController::unknownPaymentText() const
{
    // The payment being submitted goes first, because the attempt may still be the one before it.
    // Its amount comes from the record, as m_amountCents is set only when the answer has been
    // dealt with.
    if (m_inFlight)
        return u"有一笔 %1 元的收款正在提交，结果未知"_s.arg(Money::centsToYuanText(m_inFlight->amountCents));
    if (m_attempt.state != int(PaymentState::Unknown))
        return QString();
    return u"有一笔 %1 元的收款结果未知"_s.arg(Money::centsToYuanText(m_amountCents));
}

// --- terminals ---------------------------------------------------------------

bool PaymentController::loadTerminals()
{
    // False while another load is running, whereas loadTerminalsAsync gives true in that case.
    if (m_terminalsLoading)
        return false;
    return runTerminalLoad();
}

// Blocks until the list is there and gives true only when a terminal is selected at the end.
// ensureTerminalSelected calls it directly in the middle of a creation.
bool PaymentController::runTerminalLoad()
{
    m_terminalsLoading = true;
    const qint64 generation = ++m_terminalLoadGeneration;
    const quint64 session = sessionGeneration();
    // Clears the flag however the load ends, unless a newer load or a reset owns it by then.
    struct LoadingGuard {
        PaymentController* controller;
        qint64 generation;
        ~LoadingGuard()
        {
            if (controller->m_terminalLoadGeneration == generation)
                controller->m_terminalsLoading = false;
        }
    } guard { this, generation };

    clearTerminalLoadMessage();
    const ApiResult result = m_repository->loadTerminals();
    if (m_terminalLoadGeneration != generation)
        return false;
    if (sessionGeneration() != session)
        return false;
    return applyTerminalListResult(result);
}

bool PaymentController::loadTerminalsAsync()
{
    // True means that a load is under way, not that it has succeeded; the result arrives later in
    // handleAsyncTerminals.
    if (m_terminalsLoading)
        return true;
    m_terminalsLoading = true;
    const qint64 generation = ++m_terminalLoadGeneration;
    const quint64 session = sessionGeneration();
    clearTerminalLoadMessage();
    m_repository->loadTerminalsAsync(this,
        [this, generation, session](const ApiResult& result) { handleAsyncTerminals(generation, session, result); });
    return true;
}

// A load starts with a clean line, but the words of an outcome still unknown stay: the window shown
// again reloads the terminals, and the cashier has still to check that payment.
void PaymentController::clearTerminalLoadMessage()
{
    setTerminalMessage(QString());
}

void PaymentController::setTerminalMessage(const QString& text)
{
    if (m_attempt.state != int(PaymentState::Unknown))
        setErrorMessage(text);
}

void PaymentController::handleAsyncTerminals(qint64 generation, quint64 session, const ApiResult& result)
{
    // Tested before the flag is cleared: the answer of an outdated load must not end the loading
    // state of a newer one.
    if (m_terminalLoadGeneration != generation)
        return;
    // Cleared even when the session has changed, as this load is finished in any case; otherwise
    // no further load could start.
    m_terminalsLoading = false;
    if (sessionGeneration() != session)
        return;
    // An unknown outcome brought back at a login waits for no payment: the push link needs the list.
    if (m_attempt.state != int(PaymentState::Idle) && !keptUnknownPayment()) {
        // Applying the list could change or drop the selected terminal in the middle of a payment,
        // so the result is not used.
        qCInfo(lcPayment) << "Terminal list result ignored because a payment is active";
        return;
    }
    applyTerminalListResult(result);
}

// True means that a terminal is selected afterwards. With 7 selected, a list of 7 and 9 keeps 7, a
// list of only 9 selects 9, and a list of 8 and 9 clears the selection and asks for a choice.
bool PaymentController::applyTerminalListResult(const ApiResult& result)
{
    if (!result.isSuccess()) {
        if (!result.message.isEmpty())
            setTerminalMessage(result.message);
        else if (result.networkError.isEmpty())
            setTerminalMessage(u"终端列表加载失败"_s);
        else
            setTerminalMessage(result.networkError);
        return false;
    }
    const QJsonArray records = buildTerminalRecords(normalizeTerminalList(result.data()));
    const QString text = QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact));
    // Comparing the compact text keeps a reload that brings the same list from announcing a
    // change.
    if (text != m_terminalsJson) {
        m_terminals = records;
        m_terminalsJson = text;
        emit terminalsChanged();
        emit terminalChanged();
    }
    if (records.isEmpty()) {
        // Clears the stored selection along with the current one, so the next start does not bring
        // back a terminal that the backend no longer lists.
        applyTerminalSelection(0, QString(), 0, 0);
        setTerminalMessage(u"未配置收款终端"_s);
        return false;
    }
    const QJsonObject current = m_terminalId >= 1 ? findTerminalRecord(records, m_terminalId) : QJsonObject();
    if (!current.isEmpty()) {
        // Applied again although the id is the same, because name, shop or payment type may have
        // changed; when nothing has, applyTerminalSelection returns at once.
        applyTerminalRecord(current);
        return true;
    }
    if (records.size() == 1) {
        applyTerminalRecord(records.first().toObject());
        return true;
    }
    applyTerminalSelection(0, QString(), 0, 0);
    setTerminalMessage(u"请选择收款终端"_s);
    return false;
}

void PaymentController::applyTerminalRecord(const QJsonObject& record)
{
    applyTerminalSelection(jsonValueToInteger(record.value(u"id"_s)), record.value(u"displayName"_s).toString(),
        jsonValueToInteger(record.value(u"shopId"_s)), int(jsonValueToInteger(record.value(u"paymentType"_s))));
}

// The place where a selection changes members, repository and settings together. An id of 0 with
// empty values means no terminal. The signal comes last, so a handler finds all three in
// agreement.
void PaymentController::applyTerminalSelection(qint64 id, const QString& name, qint64 shopId, int paymentType)
{
    if (id == m_terminalId && name == m_terminalName && shopId == m_shopId && paymentType == m_terminalPaymentType)
        return;
    m_terminalId = id;
    m_terminalName = name;
    m_shopId = shopId;
    m_terminalPaymentType = paymentType;
    if (m_repository)
        m_repository->setTerminalId(id);
    saveTerminalSelection(id, name, shopId);
    emit terminalChanged();
}

void PaymentController::saveTerminalSelection(qint64 id, const QString& name, qint64 shopId)
{
    if (!m_settings)
        return;
    // Without a terminal all three keys go, so no shop or name is left behind for an id that is
    // gone. Likewise an empty name or a missing shop id removes its key instead of storing a
    // blank.
    if (id < 1) {
        m_settings->remove(terminalIdKey);
        m_settings->remove(terminalNameKey);
        m_settings->remove(shopIdKey);
    } else {
        m_settings->setValue(terminalIdKey, id);
        const QString trimmedName = name.trimmed();
        if (trimmedName.isEmpty())
            m_settings->remove(terminalNameKey);
        else
            m_settings->setValue(terminalNameKey, trimmedName);
        if (shopId < 1)
            m_settings->remove(shopIdKey);
        else
            m_settings->setValue(shopIdKey, shopId);
    }
    // Written out at once instead of at some later moment, so the selection also survives an
    // abrupt end of the program.
    m_settings->sync();
}

bool PaymentController::selectTerminal(qlonglong terminalId)
{
    // Only a terminal in the loaded list can be chosen, so before the first load every id is
    // refused. A refusal leaves the present selection as it is.
    const QJsonObject record = findTerminalRecord(m_terminals, terminalId);
    if (record.isEmpty()) {
        setErrorMessage(u"请选择有效的收款终端"_s);
        return false;
    }
    applyTerminalRecord(record);
    setErrorMessage(QString());
    return true;
}

bool PaymentController::selectTerminalText(const QString& terminalId)
{
    // Text that is no integer becomes 0 and is refused together with zero and negative numbers.
    const qint64 id = JsonRead::parseInt64Text(terminalId).value_or(0);
    if (id <= 0) {
        setErrorMessage(u"请选择有效的收款终端"_s);
        return false;
    }
    return selectTerminal(id);
}

// Each positive id once, in list order, whether or not the terminal is selected.
QList<qint64> PaymentController::allTerminalIds() const
{
    QList<qint64> ids;
    for (const QJsonValue& element : m_terminals) {
        const qint64 id = jsonValueToInteger(element.toObject().value(u"id"_s));
        if (id > 0 && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// The last check before a creation. It can block, since it loads the list itself when no terminal
// is known and no load is running.
bool PaymentController::ensureTerminalSelected()
{
    if (m_terminalId >= 1) {
        // While no list has been loaded, the id from the repository or the settings is accepted as
        // it stands. Once there is a list, the id has to be in it, or the selection is dropped and
        // the creation refused.
        if (m_terminals.isEmpty() || !findTerminalRecord(m_terminals, m_terminalId).isEmpty())
            return true;
        applyTerminalSelection(0, QString(), 0, 0);
        setErrorMessage(u"请选择有效的收款终端"_s);
        return false;
    }
    if (m_terminals.isEmpty()) {
        if (m_terminalsLoading) {
            // A second load is not started beside the running one; the cashier is asked to try
            // again instead.
            setErrorMessage(u"收款终端正在加载，请稍后重试"_s);
            return false;
        }
        return runTerminalLoad();
    }
    setErrorMessage(m_terminals.size() < 2 ? u"未配置收款终端"_s : u"请选择收款终端"_s);
    return false;
}
