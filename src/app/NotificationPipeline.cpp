/*
 * Turns payment, refund, coupon and retail events into speech, printed receipts, external pushes
 * and reports to the reminder side. One sale can arrive twice, from the subscription and from this
 * station's own controllers, so each kind of output has its own set of handled keys in m_stores:
 * the first arrival acts, a later one is skipped. A local success is spoken at once, while its
 * receipt and push wait for a delayed follow-up that fetches the order's detail. Settings come
 * from currentSettings(), whose cached record also decides how long the cached receipt options
 * live.
 */
#include "NotificationPipeline.h"

#include "core/LogLine.h"
#include "groupbuy/GroupBuyController.h"
#include "payment/PaymentController.h"
#include "printing/ReceiptComposer.h"
#include "printing/ReceiptPrintJobs.h"
#include "push/ExternalPushService.h"
#include "push/GroupBuyReceiptBuilder.h"
#include "push/PayloadReaders.h"
#include "push/PaymentReceiptBuilder.h"
#include "push/RefundReceiptBuilder.h"
#include "push/TransactionSubscriptionService.h"
#include "push/ZelEventReaders.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// A network error leaves open whether the endpoint got the push; an answer with a code does not.
QString pushOutcomeState(const ApiResult& result)
{
    if (!result.networkError.isEmpty())
        return QStringLiteral("uncertain");
    return result.code == 0 ? QStringLiteral("success") : QStringLiteral("failed");
}

} // namespace

// The merchant name from the settings wins over the store name unless it is empty or only spaces.
// It is used trimmed, so " Corner Shop " prints as "Corner Shop"; the store name is taken as it
// comes.
ReceiptOptions makeReceiptOptions(const SettingsRecord& settings, const QString& storeName)
{
    ReceiptOptions options;
    const QString merchant = settings.printMerchantName().trimmed();
    options.merchantName = merchant.isEmpty() ? storeName : merchant;
    options.header = settings.printHeader();
    options.footer = settings.printFooter();
    options.customAdvert = settings.printCustomAdvert();
    options.bottomPhotoPath = settings.printBottomPhotoPath();
    options.afterPhotoText = settings.printAfterPhotoText();
    options.logoPath = settings.printLogoPath();
    options.paperWidthMm = settings.printPaperWidthMm();
    options.merchantCopy = settings.printMerchantCopy();
    options.customerCopy = settings.printCustomerCopy();
    options.barcodeEnabled = settings.printBarcodeEnabled();
    options.signatureLineEnabled = settings.printSignatureLineEnabled();
    return options;
}

// Receipts made for a notification carry the merchant copy whatever the settings say about it; the
// customer copy still follows its own switch.
ReceiptOptions makeNotificationReceiptOptions(const SettingsRecord& settings, const QString& storeName)
{
    ReceiptOptions options = makeReceiptOptions(settings, storeName);
    options.merchantCopy = true;
    return options;
}

// m_settings starts as a copy of the defaults, so a pipeline without a settings store can work at
// once. Members are initialised in declaration order, so m_defaults has to stay declared ahead of
// m_settings.
NotificationPipeline::NotificationPipeline(Dependencies dependencies, PipelineStores stores, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_stores(std::move(stores))
    , m_defaults(defaultSettings())
    , m_settings(m_defaults)
{
    // Brings back the keys an earlier run saved before the first event is handled, so that an
    // event delivered again after a restart is recognised.
    if (m_deps.settings)
        loadHandledPushKeys(*m_stores.handledPushKeys, *m_deps.settings);
    // Starting a running single-shot timer begins its delay anew, so save requests that come close
    // together end in one write.
    m_pushKeysSaveTimer.setSingleShot(true);
    m_pushKeysSaveTimer.setInterval(pushKeysSaveDelayMs);
    connect(&m_pushKeysSaveTimer, &QTimer::timeout, this, &NotificationPipeline::saveHandledPushKeys);
}

NotificationPipeline::~NotificationPipeline()
{
    // Keys not yet written would let a redelivered event speak again after the restart.
    saveHandledPushKeys();
}

// Hands out the cached record and reloads it only when a save of this process raised the write
// generation or the file's stamp shows a change. The reference is to m_settings itself: a caller
// that holds it across a later reload sees the new values.
const SettingsRecord& NotificationPipeline::currentSettings()
{
    if (!m_deps.settingsStore)
        return m_settings; // the defaults
    // Taken ahead of the load and stored after it: a save that happens during the load raises the
    // counter past the stored value, so the next call loads again.
    const quint64 generation = SettingsStore::writeGeneration();
    if (m_settingsGeneration == generation) {
        // A backlog reaches the pipeline over several turns; its notices share one read too.
        if (m_deps.subscription && m_deps.subscription->isDeliveringBacklog())
            return m_settings;
        // The file is looked at once in settingsCheckSpacingMs: a save of this process applies at
        // once (its generation), another program's edit within that time. A stat call costs
        // tens of microseconds on a busy machine, a steady stream's notices come far closer.
        if (m_settingsChecked.isValid() && !m_settingsChecked.hasExpired(settingsCheckSpacingMs))
            return m_settings;
        // A settled file with the stamp it had before this record was read holds the same
        // settings: no copy or comparison of the whole record.
        const std::optional<SettingsFileStamp> stamp = m_deps.settingsStore->settledStamp();
        // The spacing counts from this look at the file, so notices that follow within
        // settingsCheckSpacingMs return the cached record without another stat call.
        m_settingsChecked.start();
        // A missing stamp proves nothing about the file, so it leads to a load. Without the first
        // test, two empty stamps would compare equal and an unsettled file would pass for an
        // unchanged one.
        if (stamp && stamp == m_settingsStamp)
            return m_settings;
    }
    // Taken before the read: a change during it leaves a stamp that no longer matches.
    m_settingsStamp = m_deps.settingsStore->settledStamp();
    m_settings = m_deps.settingsStore->load(m_defaults);
    m_settingsGeneration = generation;
    m_settingsChecked.start();
    // Options built from the old record must not outlast it. receiptOptions() builds new ones on
    // its next call and drops the payment receipt frame along with them.
    m_receiptOptions.reset();
    return m_settings;
}

// Returns a reference into m_receiptOptions. It ends with the next settings reload or a call for
// another store name, so use it for the receipt at hand and do not store it.
const ReceiptOptions& NotificationPipeline::receiptOptions(const QString& store)
{
    // Made once for the settings as read and the store name: every notice's receipt uses them.
    // Reading the settings first drops options made from an older read.
    const SettingsRecord& settings = currentSettings();
    if (!m_receiptOptions || m_receiptOptionsStore != store) {
        m_receiptOptions = makeNotificationReceiptOptions(settings, store);
        m_receiptOptionsStore = store;
        m_paymentReceiptFrame.reset();
    }
    return *m_receiptOptions;
}

// The selection is the same for most notices, so its text is parsed only when it differs from the
// last one. The comparison is on the text, not on the ids: the same ids written in another order
// are parsed again.
const QSet<qint64>& NotificationPipeline::voiceTerminalIds(const QString& text)
{
    if (text != m_voiceTerminalText) {
        m_voiceTerminalIds = PayloadReaders::parseIdSet(text);
        m_voiceTerminalText = text;
    }
    return m_voiceTerminalIds;
}

QString NotificationPipeline::storeName() const
{
    return m_deps.storeName ? m_deps.storeName() : QString();
}

// Asked for at each print instead of being kept, because reconfiguring the print service replaces
// it and an older pointer would then dangle.
PrintService* NotificationPipeline::printService() const
{
    return m_deps.printService ? m_deps.printService() : nullptr;
}

// Null when no provider is set or push is not configured. The service can come and go with the
// settings, so callers test it at the time of use.
ExternalPushService* NotificationPipeline::externalPushService() const
{
    return m_deps.externalPushService ? m_deps.externalPushService() : nullptr;
}

// A notice takes one of four ways. A refund is only printed, and an unpaid notice is logged and
// dropped. A payment that matches this station's own goes to the payment controller, which
// announces it; every other paid notice is printed, deduplicated, filtered and announced here. The
// external push is sent before the last two part, so it covers both.
void NotificationPipeline::handleSubscriptionPaymentNotice(const PaymentNotice& notice)
{
    const qint64 orderId = notice.orderId;
    const qint64 terminalId = notice.terminalId;
    const QString mode = m_deps.settingsController ? m_deps.settingsController->voiceTerminalMode() : QString();
    const QString selectedText = m_deps.settingsController ? m_deps.settingsController->voiceTerminalIds() : QString();
    // Without a payment controller this is 0, and the filter's "current" mode then lets through
    // only notices that carry no terminal id.
    const qint64 currentTerminalId = m_deps.payment ? m_deps.payment->terminalId() : 0;
    const QString& paymentMethod = notice.methodName;

    qInfoLine() << "Transaction subscription payment notice received:"
                << "orderId=" << orderId << "terminalId=" << terminalId << "voiceTerminalMode=" << mode
                << "selectedVoiceTerminalIds=" << selectedText << "currentTerminalId=" << currentTerminalId
                << "paymentMethod="
                << paymentMethod
                // The code as sent may be of any length: enough of it to tell one from another.
                << "paymentMethodCode=" << notice.methodCode.left(64);

    const SettingsRecord& settings = currentSettings();
    // Tested before the paid flag: a refund notice that has both flags set must not be pushed or
    // announced as money received. The notice stands for both the order and its refund.
    if (notice.refunded) {
        qInfoLine() << "Transaction subscription refund notice received:"
                    << "orderId=" << orderId << "terminalId=" << terminalId;
        printRefundReceipt(settings, orderId, notice, notice, QStringLiteral("subscription-refund"));
        return;
    }
    if (!notice.paid) {
        qInfoLine() << "Transaction subscription unpaid notice ignored for speech:"
                    << "orderId=" << orderId << "terminalId=" << terminalId;
        return;
    }

    sendExternalPaymentPush(orderId, terminalId, notice, QStringLiteral("subscription"));
    const qint32 amountCents = notice.amountCents;
    const PaymentReceiptData receipt = buildPaymentReceiptData(notice, storeName());

    if (m_deps.payment && matchesCurrentPayment(notice)) {
        const qint64 controllerOrderId = m_deps.payment->orderId();
        // A notice that matched by amount and terminal has no order id of its own, so the
        // controller's is used: notice 0 with controller 70 gives 70 for marking and printing.
        const qint64 markedOrderId = controllerOrderId >= 1 ? controllerOrderId : orderId;
        if (orderId >= 1 && orderId != markedOrderId)
            markOrderHandled(*m_stores.handledPaymentOrders, orderId);
        // Emits paymentSucceeded synchronously: the announcement is the payment controller's.
        const bool newlyMarked = m_deps.payment->markPaymentSuccess(markedOrderId, paymentMethod);
        // Printing under the marked id records it in the print dedup, so the delayed follow-up of
        // the same success finds the receipt already done and does not print a second one.
        printPaymentReceipt(settings, markedOrderId, receipt, QStringLiteral("subscription-current"));
        qInfoLine() << "Transaction subscription matched current payment order, speech handled by payment controller:"
                    << "notifyOrderId=" << orderId << "controllerOrderId=" << m_deps.payment->orderId()
                    << "markedOrderId=" << markedOrderId << "terminalId=" << terminalId << "amountCents=" << amountCents
                    << "paymentMethod=" << paymentMethod << "newlyMarked=" << newlyMarked;
        if (orderId >= 1 && m_deps.paymentReceived)
            m_deps.paymentReceived(QString::number(orderId), notice.json);
        return;
    }

    // The receipt has its own dedup, so it is asked for before the announcement's.
    printPaymentReceipt(settings, orderId, receipt, QStringLiteral("subscription"));
    // Becomes true as soon as the announcement falls to this handler, even if the speech service
    // then refuses the text. It stays false for duplicates and filtered notices, and
    // notePaidNotice() is told which it was.
    bool announced = false;
    // The order is marked before the terminal filter is asked. A notice the filter holds back
    // therefore counts as handled, and a second copy is dropped as a duplicate even if the filter
    // has been changed in between.
    if (!markOrderHandled(*m_stores.handledPaymentOrders, orderId)) {
        qInfoLine() << "Transaction subscription duplicate payment notice skipped:"
                    << "orderId=" << orderId << "terminalId=" << terminalId;
    } else if (!passesVoiceTerminalFilter(mode, voiceTerminalIds(selectedText), currentTerminalId, terminalId)) {
        qInfoLine() << "Transaction subscription order skipped by voice terminal filter:"
                    << "orderId=" << orderId << "terminalId=" << terminalId << "mode=" << mode;
    } else {
        announced = true;
        const QString message = speechText(paymentMethod, amountCents);
        const bool accepted = m_deps.speak ? m_deps.speak(message) : false;
        qInfoLine() << "Transaction subscription payment speech:"
                    << "orderId=" << orderId << "terminalId=" << terminalId << "speechAccepted=" << accepted
                    << "speechMessage=" << message;
    }
    // A code payment whose creation answer is awaited or was lost may be this very one.
    if (m_deps.payment)
        m_deps.payment->notePaidNotice(notice, announced);
    // Duplicates and filtered notices too: the reminder side keeps its own record of handled payments.
    if (orderId >= 1 && m_deps.paymentReceived)
        m_deps.paymentReceived(QString::number(orderId), notice.json);
}

bool NotificationPipeline::paymentInProgress() const
{
    if (!m_deps.payment)
        return false;
    using State = PaymentController::PaymentState;
    const State state = m_deps.payment->state();
    // A payment whose creation answer was lost is no payment in progress: the payment controller
    // alone decides whether a paid notice is its own (notePaidNotice).
    return m_deps.payment->orderId() >= 1 && m_deps.payment->amountCents() >= 1
        && (state == State::Creating || state == State::WaitingForCustomer || state == State::Confirming);
}

// Decides whether a paid notice belongs to this station's own sale, in which case the payment
// controller announces it and the voice terminal filter is not asked.
bool NotificationPipeline::matchesCurrentPayment(const PaymentNotice& notice) const
{
    if (!m_deps.payment)
        return false;
    // A payment abandoned on the screen that its customer paid after all is still this station's sale.
    if (m_deps.payment->isAbandonedOrder(notice.orderId))
        return true;
    const qint64 currentOrderId = m_deps.payment->orderId();
    // Two known ids settle the question: notice 81 against current order 80 is no match, even if
    // amount and terminal agree. paymentInProgress() below needs a current order id, so the
    // comparison by amount can succeed only for a notice without one.
    if (notice.orderId > 0 && currentOrderId > 0)
        return notice.orderId == currentOrderId;
    // Amount and terminal decide only when one side has no order id, and only for a payment still under way.
    const qint32 amountCents = notice.amountCents;
    const qint64 terminalId = notice.terminalId;
    // The tests for values above zero keep two unknown values from passing as equal. A notice
    // without a terminal id would otherwise match a station that has none either.
    return paymentInProgress() && amountCents > 0 && amountCents == m_deps.payment->amountCents() && terminalId > 0
        && m_deps.payment->terminalId() > 0 && terminalId == m_deps.payment->terminalId();
}

// A notice that names no terminal passes in every mode. With "selected" and the ids 3 and 5,
// terminal 5 passes and 7 does not, and an empty selection stops every named terminal. "current"
// needs a known terminal of this station. Any other mode, an empty one included, lets all notices
// through.
bool NotificationPipeline::passesVoiceTerminalFilter(
    const QString& mode, const QSet<qint64>& selectedIds, qint64 currentTerminalId, qint64 noticeTerminalId)
{
    if (noticeTerminalId <= 0)
        return true;
    if (mode == QLatin1String("selected"))
        return selectedIds.contains(noticeTerminalId);
    if (mode == QLatin1String("current"))
        return currentTerminalId >= 1 && currentTerminalId == noticeTerminalId;
    return true;
}

QString NotificationPipeline::noticeSpeechText(const PaymentNotice& notice)
{
    return speechText(notice.methodName, notice.amountCents);
}

// A known payment method takes the place of "成功" in front of "收款", so the listener hears how the
// money came in. Both forms end with the amount in yuan, converted from cents.
QString NotificationPipeline::speechText(const QString& paymentMethod, qint32 amountCents)
{
    const QString amount = PayloadReaders::formatCentsAsYuan(amountCents);
    if (paymentMethod.isEmpty())
        return u"成功收款 "_s + amount + u" 元"_s;
    return paymentMethod + u"收款 "_s + amount + u" 元"_s;
}

// Speaks at once, unless a subscription notice has already marked the same order in the shared
// set. The receipt is handed to the follow-up in either case, because printing has a dedup of its
// own and is not settled by who spoke first.
void NotificationPipeline::handlePaymentSuccessFeedback(qint64 orderId, int amountCents, const QString& paymentMethod)
{
    const QString message = paymentSpeechText(amountCents, paymentMethod);
    const QString speechMode = m_deps.settingsController ? m_deps.settingsController->speechMode() : QString();
    if (markOrderHandled(*m_stores.handledPaymentOrders, orderId)) {
        // The order is already marked here, so a message the speech service refuses is not tried
        // again when a notice of the same order arrives.
        const bool accepted = m_deps.speak ? m_deps.speak(message) : false;
        qInfoLine() << "Payment success feedback:"
                    << "orderId=" << orderId << "amountCents=" << amountCents << "paymentMethod=" << paymentMethod
                    << "speechMode=" << speechMode << "speechAccepted=" << accepted << "speechMessage=" << message;
        if (!accepted)
            qWarningLine() << "Payment success speech was not accepted by speech service:"
                           << "orderId=" << orderId << "speechMode=" << speechMode << "speechMessage=" << message;
    } else {
        qInfoLine() << "Payment success speech skipped by shared dedup:"
                    << "orderId=" << orderId << "amountCents=" << amountCents << "paymentMethod=" << paymentMethod
                    << "localOrderAccepted=" << false;
    }
    const std::shared_ptr<FollowUp> followUp = followUpFor(orderId, amountCents, paymentMethod);
    followUp->receipt = true;
    // The names are captured now, not when the follow-up runs: store or terminal may have changed
    // by then, and the receipt has to show those of the sale.
    followUp->storeName = storeName();
    followUp->terminalName = m_deps.payment ? m_deps.payment->terminalName() : QString();
    // There is no notice behind a local success, so the reminder side gets an object that holds
    // the payment method alone. A payment without an order id is not reported.
    if (orderId > 0 && m_deps.paymentReceived)
        m_deps.paymentReceived(QString::number(orderId), QJsonObject { { QStringLiteral("PayType"), paymentMethod } });
}

// Only notes on the follow-up that a push is wanted; runFollowUp() sends it. Without a push
// service nothing is scheduled for this purpose, so a payment made before push is configured is
// not pushed from here later.
void NotificationPipeline::schedulePaymentSuccessPush(qint64 orderId, int amountCents, const QString& paymentMethod)
{
    if (!externalPushService())
        return;
    const std::shared_ptr<FollowUp> followUp = followUpFor(orderId, amountCents, paymentMethod);
    followUp->push = true;
    followUp->storeName = storeName();
    followUp->terminalName = m_deps.payment ? m_deps.payment->terminalName() : QString();
    followUp->terminalId = m_deps.payment ? m_deps.payment->terminalId() : 0;
}

// Returns the open follow-up when order, amount and method all agree, otherwise starts a new one.
// Order 81 with 2550 cents joins an open follow-up for 81 and 2550 if the method is the same too;
// another method gets its own. The weak reference lapses once the follow-up has run and been
// released.
std::shared_ptr<NotificationPipeline::FollowUp> NotificationPipeline::followUpFor(
    qint64 orderId, int amountCents, const QString& paymentMethod)
{
    // The two handlers of one success join the follow-up the first of them scheduled.
    if (std::shared_ptr<FollowUp> open = m_openFollowUp.lock()) {
        if (open->orderId == orderId && open->amountCents == amountCents && open->paymentMethod == paymentMethod)
            return open;
    }
    auto followUp = std::make_shared<FollowUp>();
    followUp->orderId = orderId;
    followUp->amountCents = amountCents;
    followUp->paymentMethod = paymentMethod;
    // From here on handlers can join only this follow-up. An earlier one that is still waiting
    // keeps running on its own timer, whose callback owns it.
    m_openFollowUp = followUp;
    QPointer<NotificationPipeline> self(this);
    // The application is the timer's context, so the callback can fire after the pipeline is gone;
    // the guarded pointer then makes it do nothing. Flags and names set on the shared follow-up
    // after this call still count, since it is read only when due.
    QTimer::singleShot(m_followUpDelayMs, qApp, [self, followUp] {
        if (!self)
            return;
        self->m_dueFollowUps.append(followUp);
        self->runFollowUps();
    });
    return followUp;
}

void NotificationPipeline::runFollowUps()
{
    // The detail fetch blocks in a nested event loop; a follow-up falling due meanwhile waits its
    // turn instead of finding the backend client busy.
    if (m_followUpsRunning)
        return;
    // A nested call returns at the check above after its caller has appended to m_dueFollowUps.
    // The loop already running below picks that entry up when the current follow-up is finished.
    m_followUpsRunning = true;
    QPointer<NotificationPipeline> self(this);
    // The pipeline can be destroyed while a follow-up waits for its detail, so the pointer is
    // tested before the list is touched again and before the flag is cleared.
    while (self && !m_dueFollowUps.isEmpty()) {
        // Taken off the list before it runs, because the list can grow meanwhile. The local shared
        // pointer keeps the follow-up alive for runFollowUp(), which receives only a reference.
        const std::shared_ptr<FollowUp> followUp = m_dueFollowUps.takeFirst();
        runFollowUp(*followUp);
    }
    if (self)
        m_followUpsRunning = false;
}

// One fetch of the transaction detail serves both the receipt and the push of a success, which is
// why the two share a follow-up.
void NotificationPipeline::runFollowUp(const FollowUp& followUp)
{
    // Push may have been switched off since the follow-up was scheduled. If no receipt is wanted
    // either, the return below spares the backend request.
    const bool push = followUp.push && externalPushService();
    if (!followUp.receipt && !push)
        return;
    ApiResult detail;
    if (followUp.orderId > 0 && m_deps.fetchTransaction) {
        QPointer<NotificationPipeline> self(this);
        // Other events run while this blocks, and one of them may destroy the pipeline. No member
        // may be used after it until the guarded pointer has been tested.
        detail = m_deps.fetchTransaction(followUp.orderId);
        if (!self)
            return;
    } else {
        // Given the form of a failed request, so that the receipt code takes its normal fallback
        // to the values of the local success.
        detail.networkError = QStringLiteral("transaction detail unavailable");
    }
    if (followUp.receipt) {
        printLocalSuccessReceipt(followUp.orderId, followUp.amountCents, followUp.paymentMethod, followUp.storeName,
            followUp.terminalName, detail);
    }
    // Asked a second time because settings saved during the fetch can have removed or replaced the
    // service.
    if (push && externalPushService()) {
        // The detail already fetched is passed in as the fetch function, so building the payload
        // causes no second request. The payload is then read back as a notice, which lets local
        // successes and subscription notices share one push method.
        const QJsonObject payload
            = buildPaymentPushPayload([detail](qint64) { return detail; }, followUp.orderId, followUp.amountCents,
                followUp.paymentMethod, followUp.storeName, followUp.terminalName, followUp.terminalId);
        sendExternalPaymentPush(
            followUp.orderId, followUp.terminalId, readPaymentNotice(payload), QStringLiteral("local-success"));
    }
}

// Subscription notices and local follow-ups meet here, and whichever comes first for an order
// sends the push. The source only labels the log lines; it plays no part in the dedup.
void NotificationPipeline::sendExternalPaymentPush(
    qint64 orderId, qint64 terminalId, const PaymentNotice& payload, const QString& source)
{
    ExternalPushService* service = externalPushService();
    if (!service) {
        qInfoLine() << "External payment push unavailable:"
                    << "source=" << source << "orderId=" << orderId << "terminalId=" << terminalId;
        return;
    }
    // Marked only once a service is present, so orders seen while push is not configured are not
    // used up. The mark comes before the outcome is known: a refused or failed push is not
    // repeated from here.
    if (!markOrderHandled(*m_stores.pushedPaymentOrders, orderId)) {
        qInfoLine() << "External payment push skipped by dedup:"
                    << "source=" << source << "orderId=" << orderId << "terminalId=" << terminalId;
        return;
    }
    // The callback holds copies of what it logs and no pointer to the pipeline, so it does not
    // depend on the pipeline still existing when the answer comes.
    const bool queued = service->enqueuePaymentNotice(payload, [source, orderId, terminalId](ApiResult result) {
        qInfoLine() << "External payment push completed:"
                    << "source=" << source << "orderId=" << orderId << "terminalId=" << terminalId
                    << "state=" << pushOutcomeState(result) << "networkError=" << result.networkError
                    << "apiError=" << result.message;
    });
    qInfoLine() << "External payment push queued:" << queued << "orderId=" << orderId;
}

// Brings the subscription in line with the login and the known terminals, and can be called again
// whenever either changes. Logged out, or with no way to tell, it is stopped; a running one gets
// the new ids and a health check; a stopped one is started.
void NotificationPipeline::syncTransactionSubscription()
{
    TransactionSubscriptionService* subscription = m_deps.subscription;
    if (!subscription)
        return;
    if (!m_deps.isAuthenticated || !m_deps.isAuthenticated()) {
        subscription->stopSubscription();
        return;
    }
    QList<qint64> ids = m_deps.payment ? m_deps.payment->allTerminalIds() : QList<qint64>();
    // Until the full terminal list is known, the station's current terminal is enough to subscribe
    // with.
    if (ids.isEmpty() && m_deps.payment && m_deps.payment->terminalId() > 0)
        ids.append(m_deps.payment->terminalId());
    // With no terminal known, a subscription that is already running is left alone with the ids it
    // has. Only the login check above stops it.
    if (ids.isEmpty())
        return;
    if (subscription->isRunning()) {
        subscription->setTerminalIds(ids);
        subscription->checkConnectionHealth();
    } else {
        subscription->startSubscription(ids);
    }
}

void NotificationPipeline::handleSubscriptionError(const QString& message)
{
    qWarningLine() << "Transaction subscription error:" << message;
}

void NotificationPipeline::handleConnectionUnstable(const QString& message)
{
    // Connection messages go through speakStatus, apart from the speak function that payment
    // announcements use. Without it the message is only logged.
    const bool accepted = m_deps.speakStatus ? m_deps.speakStatus(message) : false;
    qWarningLine() << "Transaction subscription unstable warning:"
                   << "speechAccepted=" << accepted << "message=" << message;
}

void NotificationPipeline::handleConnectionRestored(const QString& message)
{
    const bool accepted = m_deps.speakStatus ? m_deps.speakStatus(message) : false;
    qInfoLine() << "Transaction subscription restored:"
                << "speechAccepted=" << accepted << "message=" << message;
}

bool NotificationPipeline::printPaymentReceipt(qint64 orderId, const PaymentReceiptData& data, const QString& source)
{
    return printPaymentReceipt(currentSettings(), orderId, data, source);
}

// Returns true when the print job was accepted or the receipt was put off, false when it was
// skipped or refused. The print switch and the retail match are tested before the dedup, so a
// receipt they hold back is not recorded as printed.
bool NotificationPipeline::printPaymentReceipt(
    const SettingsRecord& settings, qint64 orderId, const PaymentReceiptData& data, const QString& source)
{
    if (!settings.printNotifyEnabled()) {
        qInfoLine() << "Payment receipt print skipped because notify printing is disabled:"
                    << "source=" << source << "orderId=" << orderId;
        return false;
    }
    bool deferralPossible = false;
    // Applies only when retail receipts are printed and are meant to replace the payment receipt.
    // An order already known as a retail sale is dropped here; one not known yet may still turn
    // out to be one, so it becomes a candidate for waiting.
    if (settings.printZelRetailMode() > 0 && settings.suppressPaymentReceiptForZelRetail()) {
        const QStringList keys = m_stores.zelRetailOrderKeys->keys();
        if (data.matchesOrderKeys(QSet<QString>(keys.begin(), keys.end()))) {
            qInfoLine() << "Payment receipt print skipped for ZEL retail order:"
                        << "source=" << source << "orderId=" << orderId;
            return false;
        }
        deferralPossible = true;
    }
    if (!markOrderHandled(*m_stores.printedPaymentOrders, orderId)) {
        qInfoLine() << "Payment receipt print skipped by dedup:"
                    << "source=" << source << "orderId=" << orderId;
        return false;
    }
    const qint64 receiptOrderId = data.orderId;
    // The receipt can name another order than the caller does, so both ids are marked and a later
    // event under either is recognised. With caller 70 and receipt 81, 70 is marked first; if 81
    // was printed before, nothing is printed now and 70 stays marked.
    if (receiptOrderId >= 1 && receiptOrderId != orderId
        && !markOrderHandled(*m_stores.printedPaymentOrders, receiptOrderId)) {
        qInfoLine() << "Payment receipt print skipped by receipt-order dedup:"
                    << "source=" << source << "orderId=" << orderId << "receiptOrderId=" << receiptOrderId;
        return false;
    }
    // The time limit is set by printZelRetailReceipt() while a retail payment is undecided. The
    // order has already been marked above, so further copies that arrive during the wait are
    // dropped and one receipt at most comes out of it.
    if (deferralPossible && QDateTime::currentMSecsSinceEpoch() < *m_stores.zelRetailPendingUntilMs) {
        qInfoLine() << "Payment receipt print deferred for ZEL retail matching:"
                    << "source=" << source << "orderId=" << orderId << "delayMs=" << m_retailDeferralMs;
        QPointer<NotificationPipeline> self(this);
        // The receipt data is copied into the callback, but the settings are not:
        // printDeferredPaymentReceipt() reads them again, so a change saved during the wait takes
        // effect.
        QTimer::singleShot(m_retailDeferralMs, qApp, [self, orderId, data, source] {
            if (self)
                self->printDeferredPaymentReceipt(orderId, data, source);
        });
        return true;
    }
    return submitPaymentReceipt(settings, orderId, data, source);
}

bool NotificationPipeline::submitPaymentReceipt(
    const SettingsRecord& settings, qint64 orderId, const PaymentReceiptData& data, const QString& source)
{
    // Tested here as well because a deferred receipt arrives with settings read after the wait,
    // when the switch may have been turned off.
    if (!settings.printNotifyEnabled()) {
        qInfoLine() << "Payment receipt print skipped because notify printing is disabled:"
                    << "source=" << source << "orderId=" << orderId;
        return false;
    }
    const QString store = storeName();
    const ReceiptOptions& options = receiptOptions(store);
    // Works on a copy whose gaps are filled from the caller's order id and the store name. The
    // merchant name has to be settled before the frame is chosen below, since the title depends on
    // it.
    PaymentReceiptData record = data;
    if (record.orderId <= 0)
        record.orderId = orderId;
    if (record.merchantName.trimmed().isEmpty())
        record.merchantName = store;
    // Made once for the options and the title: a backlog's receipts share them.
    if (!m_paymentReceiptFrame
        || m_paymentReceiptFrame->title() != ReceiptComposer::receiptTitle(options, record.merchantName))
        m_paymentReceiptFrame.emplace(options, record.merchantName);
    const QString script = composePaymentReceiptScript(record, options, *m_paymentReceiptFrame);
    const bool accepted = submitReceiptPrintJob(printService(), settings, script, source, QString::number(orderId));
    qInfoLine() << "Payment receipt print:"
                << "source=" << source << "orderId=" << orderId << "printAccepted=" << accepted
                << "customerCopy=" << options.customerCopy;
    return accepted;
}

// Repeats the retail match with the order keys learned during the wait. It goes straight to
// submitPaymentReceipt(): the first pass has marked the order, so another run through
// printPaymentReceipt() would drop the receipt as a duplicate.
void NotificationPipeline::printDeferredPaymentReceipt(
    qint64 orderId, const PaymentReceiptData& data, const QString& source)
{
    const SettingsRecord& settings = currentSettings();
    const QStringList keys = m_stores.zelRetailOrderKeys->keys();
    if (settings.printZelRetailMode() > 0 && settings.suppressPaymentReceiptForZelRetail()
        && data.matchesOrderKeys(QSet<QString>(keys.begin(), keys.end()))) {
        qInfoLine() << "Deferred payment receipt print skipped for ZEL retail order:"
                    << "source=" << source << "orderId=" << orderId;
        return;
    }
    submitPaymentReceipt(settings, orderId, data, source + QStringLiteral("-deferred"));
}

// Builds the receipt from the fetched detail and fills each gap from the values kept at the time
// of the success. A detail with 2550 cents but no method keeps its amount and takes the local
// method; if the fetch failed, all of these fields are local. The usual dedup then decides whether
// it prints.
void NotificationPipeline::printLocalSuccessReceipt(qint64 orderId, int amountCents, const QString& paymentMethod,
    const QString& storeName, const QString& terminalName, const ApiResult& detail)
{
    PaymentReceiptData record;
    if (orderId > 0) {
        if (detail.isSuccess() && detail.data().isObject()) {
            record = buildPaymentReceiptData(readPaymentNotice(detail.data().toObject()), storeName);
        } else {
            qWarningLine() << "Payment receipt detail fetch failed, using fallback receipt:"
                           << "orderId=" << orderId << "networkError=" << detail.networkError
                           << "apiError=" << detail.message;
        }
    }
    if (record.orderId < 1)
        record.orderId = orderId;
    if (record.amountCents < 1)
        record.amountCents = amountCents;
    if (record.paymentMethod.trimmed().isEmpty())
        record.paymentMethod = paymentMethod;
    if (record.merchantName.isEmpty())
        record.merchantName = storeName;
    if (record.terminalName.isEmpty())
        record.terminalName = terminalName;
    // Without a time from the backend, the station's clock at the time of printing stands in.
    if (record.payTime.isEmpty())
        record.payTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    printPaymentReceipt(orderId, record, QStringLiteral("local-success"));
}

bool NotificationPipeline::printRefundReceipt(
    qint64 orderId, const PaymentNotice& order, const PaymentNotice& refund, const QString& source)
{
    return printRefundReceipt(currentSettings(), orderId, order, refund, source);
}

// Refunds have their own print switch and their own set of keys, so the receipt already printed
// for a payment does not block the receipt for its refund.
bool NotificationPipeline::printRefundReceipt(const SettingsRecord& settings, qint64 orderId,
    const PaymentNotice& order, const PaymentNotice& refund, const QString& source)
{
    if (!settings.printRefundEnabled()) {
        qInfoLine() << "Refund receipt print skipped because refund printing is disabled:"
                    << "source=" << source << "orderId=" << orderId;
        return false;
    }
    const QString store = storeName();
    RefundReceiptData record = buildRefundReceiptData(order, refund, store);
    if (record.orderId <= 0)
        record.orderId = orderId;
    if (record.merchantName.trimmed().isEmpty())
        record.merchantName = store;
    // The key is built from the completed record too, so the missing order id and merchant name
    // have to be filled in before this point.
    const QString printKey = refundReceiptPrintKey(orderId, order, refund, record);
    // Marked before the job is submitted: a job the print service refuses is not offered again
    // under the same key.
    if (!markKeyHandled(*m_stores.printedRefundKeys, printKey)) {
        qInfoLine() << "Refund receipt print skipped by dedup:"
                    << "source=" << source << "orderId=" << orderId << "printKey=" << printKey;
        return false;
    }
    const qint64 orderObjectId = order.orderId;
    if (orderObjectId > 0 && orderObjectId != orderId)
        qInfoLine() << "Refund receipt print normalized receipt order id:"
                    << "source=" << source << "orderId=" << orderId << "receiptOrderId=" << orderObjectId;
    const ReceiptOptions options = makeNotificationReceiptOptions(settings, store);
    const QString script = composeRefundReceiptScript(record, options);
    const bool accepted = submitReceiptPrintJob(printService(), settings, script, source, printKey);
    qInfoLine() << "Refund receipt print:"
                << "source=" << source << "orderId=" << orderId
                << "refundAmountCents=" << record.refundAmountCents.value_or(0)
                << "refundMethod=" << record.refundMethod << "printAccepted=" << accepted
                << "customerCopy=" << options.customerCopy;
    return accepted;
}

// Push and print each check their own switches and dedup, so one being unavailable or already done
// does not hold up the other.
void NotificationPipeline::handleSubscriptionGroupBuyNotice(const QJsonArray& list)
{
    const GroupBuyNotice notice = readGroupBuyNotice(list);
    const QString source = QStringLiteral("subscription");
    sendExternalGroupBuyPush(notice, source);
    printGroupBuyReceipt(notice, source);
    qInfoLine() << "Transaction subscription group-buy notice:"
                << "count=" << notice.verifiedCount << "useRecordId=" << notice.useRecordId;
}

// Builds a notice in the same form as the subscription's from the texts the group-buy controller
// holds, so a local verification takes the same push and print path. It has to run while the
// controller still holds this coupon's results. Without a controller, only the code, count and
// record id passed in are available.
void NotificationPipeline::handleCouponUsed(const QString& code, int count, qint64 useRecordId, bool unattended)
{
    GroupBuyController* groupBuy = m_deps.groupBuy;
    GroupBuyNotice notice = readGroupBuyNotice(buildGroupBuyReceiptJson(groupBuy ? groupBuy->couponJson() : QString(),
        groupBuy ? groupBuy->useResultJson() : QString(), code, count, useRecordId));
    // The verification is named by the controller's record id, whatever the records carry.
    notice.useRecordId = useRecordId;
    // The store platform pushes this verification too; its poller must find it handled, also after a restart.
    if (!notice.verifyNo.isEmpty()) {
        // The prefix marks the key as a verification number: 4711 is stored as "verify:4711". The
        // poller has to use the same form to find it.
        const QString key = QStringLiteral("verify:%1").arg(notice.verifyNo);
        // The variant with the settings can also store the key for the next run; without settings
        // it is kept only in the set in memory.
        if (m_deps.settings)
            markPushKeyHandled(*m_stores.handledPushKeys, *m_deps.settings, key);
        else
            markKeyHandled(*m_stores.handledPushKeys, key);
    }
    // More than a label for the log: printGroupBuyReceipt() compares the source with the
    // unattended text to apply the unattended print switch, so the two texts must stay the same.
    const QString source = unattended ? QStringLiteral("local-unattended-coupon") : QStringLiteral("local-coupon");
    sendExternalGroupBuyPush(notice, source);
    printGroupBuyReceipt(notice, source);
}

// Handles each retail payment update by its state. An undecided one opens the waiting window for
// payment receipts, a failed one closes it, and a paid one closes it and goes on to print. Returns
// true only if a print job was accepted.
bool NotificationPipeline::printZelRetailReceipt(const QJsonObject& result)
{
    // Done for every state and before any print setting is looked at, so that a payment receipt
    // arriving early or already waiting can be recognised as part of this sale.
    rememberKeys(*m_stores.zelRetailOrderKeys, ZelEventReaders::readZelPaymentOrderNos(result));
    const bool paid = ZelEventReaders::isZelRetailPaid(result);
    // Every undecided update moves the end of the window to 15 seconds from now: updates at second
    // 0 and second 4 keep it open until second 19.
    if (!paid && !ZelEventReaders::isZelRetailPaymentFailed(result)) {
        // Payment receipts of this window wait to see whether they belong to the retail sale.
        *m_stores.zelRetailPendingUntilMs = QDateTime::currentMSecsSinceEpoch() + 15000;
        return false;
    }
    *m_stores.zelRetailPendingUntilMs = 0;
    // A failed payment has done its part by ending the wait; there is no sale to print.
    if (!paid)
        return false;
    const SettingsRecord& settings = currentSettings();
    const int mode = settings.printZelRetailMode();
    if (mode <= 0) {
        qInfoLine() << "ZEL retail receipt print skipped because retail printing is disabled.";
        return false;
    }
    // The order number is the only thing that tells one sale's updates from another's. Without it
    // a repeated update could not be recognised, so nothing is printed.
    const QString key = ZelEventReaders::readZelRetailOrderNo(result);
    if (key.isEmpty()) {
        qWarningLine() << "ZEL retail receipt print skipped because order key is missing.";
        return false;
    }
    // Comes after the mode and key checks, so a sale reported while retail printing is off is not
    // recorded as printed.
    if (!markNormalizedKeyHandled(*m_stores.printedZelRetailKeys, key)) {
        qInfoLine() << "ZEL retail receipt print skipped by dedup:"
                    << "orderKey=" << key;
        return false;
    }
    const QString script = m_deps.groupBuy ? m_deps.groupBuy->zelRetailReceiptScript(result, mode) : QString();
    const bool accepted = submitReceiptPrintJob(printService(), settings, script, QStringLiteral("zel-retail"), key);
    qInfoLine() << "ZEL retail receipt print:"
                << "orderKey=" << key << "mode=" << mode << "printAccepted=" << accepted;
    return accepted;
}

// The switches and the test for empty records come before the dedup, so a receipt they hold back
// leaves no mark. The unattended switch works on top of the general one: an unattended
// verification prints only if both are on.
bool NotificationPipeline::printGroupBuyReceipt(const GroupBuyNotice& notice, const QString& source)
{
    const qint64 useRecordId = notice.useRecordId;
    const SettingsRecord& settings = currentSettings();
    if (!settings.printGroupBuyEnabled()) {
        qInfoLine() << "Group-buy receipt print skipped because group-buy printing is disabled:"
                    << "source=" << source << "useRecordId=" << useRecordId;
        return false;
    }
    if (source == u"local-unattended-coupon" && !settings.printUnattendedGroupBuyEnabled()) {
        qInfoLine() << "Group-buy receipt print skipped because unattended group-buy printing is disabled:"
                    << "source=" << source << "useRecordId=" << useRecordId;
        return false;
    }
    if (notice.records.isEmpty()) {
        qInfoLine() << "Group-buy receipt print skipped because payload is empty:"
                    << "source=" << source << "useRecordId=" << useRecordId;
        return false;
    }
    const QString store = storeName();
    GroupBuyReceiptData record = groupBuyReceiptForStore(notice, store);
    // The order ids serve as the dedup keys. When the notice has none, the record id stands in, so
    // record 512 is marked and printed as "512".
    if (record.orderIds.isEmpty() && useRecordId > 0)
        record.orderIds.append(QString::number(useRecordId));
    if (!markKeysHandled(*m_stores.printedGroupBuyKeys, record.orderIds)) {
        qInfoLine() << "Group-buy receipt print skipped by dedup:"
                    << "source=" << source << "useRecordId=" << useRecordId
                    << "orderIds=" << record.orderIds.join(u',');
        return false;
    }
    ReceiptOptions options = makeNotificationReceiptOptions(settings, store);
    // Group-buy receipts have a barcode switch of their own, which replaces the general one that
    // makeNotificationReceiptOptions() has just copied.
    options.barcodeEnabled = settings.printGroupBuyBarcodeEnabled();
    const QString script = composeGroupBuyReceiptScript(record, options);
    const bool accepted = submitReceiptPrintJob(printService(), settings, script, source, QString::number(useRecordId));
    qInfoLine() << "Group-buy receipt print:"
                << "source=" << source << "useRecordId=" << useRecordId << "orderCount=" << record.orderIds.size()
                << "verifyCount=" << record.quantity.value_or(0) << "printAccepted=" << accepted
                << "customerCopy=" << options.customerCopy << "orderQr=" << options.barcodeEnabled;
    return accepted;
}

// A verification reported both locally and by the subscription is pushed once, because both go by
// the same record id. The print side goes by order ids instead, so the two dedups can decide
// differently.
void NotificationPipeline::sendExternalGroupBuyPush(const GroupBuyNotice& notice, const QString& source)
{
    const qint64 useRecordId = notice.useRecordId;
    if (notice.records.isEmpty()) {
        qInfoLine() << "External group-buy push skipped because payload is empty:"
                    << "source=" << source << "useRecordId=" << useRecordId;
        return;
    }
    ExternalPushService* service = externalPushService();
    if (!service) {
        qInfoLine() << "External group-buy push unavailable:"
                    << "source=" << source << "useRecordId=" << useRecordId;
        return;
    }
    // Recorded before it is queued: a push the service refuses is not offered again.
    if (!markOrderHandled(*m_stores.pushedGroupBuyRecords, useRecordId)) {
        qInfoLine() << "External group-buy push skipped by dedup:"
                    << "source=" << source << "useRecordId=" << useRecordId;
        return;
    }
    // The callback keeps copies of the source and record id and only logs the outcome, so it needs
    // nothing from the pipeline when it runs.
    const bool queued = service->enqueueGroupBuyNotice(notice.records, [source, useRecordId](ApiResult result) {
        qInfoLine() << "External group-buy push completed:"
                    << "source=" << source << "useRecordId=" << useRecordId << "state=" << pushOutcomeState(result)
                    << "networkError=" << result.networkError << "apiError=" << result.message;
    });
    qInfoLine() << "External group-buy push queued:" << queued << "useRecordId=" << useRecordId;
}

// Each call adds one cue, and the same sound is played for every entry whatever its order id. The
// attempt is made from the event loop, so no sound starts inside the caller's own call.
void NotificationPipeline::queueReminderCue(const QString& paymentOrderId)
{
    m_reminderCueQueue.append(paymentOrderId);
    QTimer::singleShot(0, this, &NotificationPipeline::playNextReminderCue);
}

void NotificationPipeline::playNextReminderCue()
{
    // While something is playing, the queue is left as it is; handleSpeechPlaybackActiveChanged()
    // calls again at the end of playback, so cues follow speech and do not cut into it.
    const bool speaking = m_deps.speechPlaybackActive && m_deps.speechPlaybackActive();
    if (speaking || m_reminderCueQueue.isEmpty())
        return;
    // Removed before it is played and not put back if the sound fails to start. The retry timer
    // then moves on to the next cue, so one failure cannot block the queue.
    m_reminderCueQueue.removeFirst();
    const bool started = m_deps.playReminderSound && m_deps.playReminderSound();
    // A sound that plays ends in speechPlaybackActiveChanged, which runs the next cue.
    if (!started || !(m_deps.speechPlaybackActive && m_deps.speechPlaybackActive()))
        QTimer::singleShot(m_reminderCueRetryMs, this, &NotificationPipeline::playNextReminderCue);
}

void NotificationPipeline::handleSpeechPlaybackActiveChanged()
{
    // The signal comes at the start and at the end of playback, and only the end frees the way for
    // the next cue. With nothing queued, the call returns without effect.
    if (!(m_deps.speechPlaybackActive && m_deps.speechPlaybackActive()))
        playNextReminderCue();
}
