#pragma once

#include "backend/ApiResult.h"
#include "core/ReceiptOptions.h"
#include "core/ReceiptRecords.h"
#include "printing/ReceiptComposer.h"
#include "push/GroupBuyNotice.h"
#include "push/HandledStores.h"
#include "push/PaymentNotice.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class ExternalPushService;
class GroupBuyController;
class PaymentController;
class PermissionController;
class PrintService;
class QSettings;
class SettingsController;
class SettingsStore;
class TransactionSubscriptionService;

// The receipt print preferences of the order and group-buy screens, from the saved printing settings.
ReceiptOptions makeReceiptOptions(const SettingsRecord& settings, const QString& storeName);
// The pipeline's own receipts: always the merchant copy, the customer copy as configured.
ReceiptOptions makeNotificationReceiptOptions(const SettingsRecord& settings, const QString& storeName);

// Reacts to money arriving: payment, refund and group-buy notices of the transaction subscription,
// payments taken and coupons verified at this station. Decides what is spoken, printed and pushed, each once, marks
// the payment waiting on the cashier screen, and keeps the subscription in step with the session.
class NotificationPipeline : public QObject {
    Q_OBJECT
public:
    // Everything the pipeline works with; none of it is owned, all of it outlives the pipeline.
    struct Dependencies {
        PaymentController* payment = nullptr;
        SettingsController* settingsController = nullptr;
        SettingsStore* settingsStore = nullptr; // decisions read the settings as last saved
        TransactionSubscriptionService* subscription = nullptr;
        std::function<bool()> isAuthenticated;
        std::function<QString()> storeName;
        std::function<bool(const QString&)> speak; // payment announcements
        std::function<bool(const QString&)> speakStatus; // connection status texts
        std::function<PrintService*()> printService; // fetched anew for every receipt
        std::function<ExternalPushService*()> externalPushService; // null while not configured
        std::function<ApiResult(qint64)> fetchTransaction; // blocking transaction detail
        GroupBuyController* groupBuy = nullptr; // the coupon just verified here
        QSettings* settings = nullptr; // where the handled store-platform push keys survive restarts
        // Store-platform push events.
        std::function<bool(const QString&)> speakGroupBuy; // false when refused or group-buy speech is off
        PermissionController* permission = nullptr; // the platform's payment notification
        QString zelPushClientId; // acknowledgements name the station's push client
        // Every received payment goes on to the reminder matching, duplicates included.
        std::function<void(const QString& paymentOrderId, const QJsonObject& payment)> paymentReceived;
        // The reminder sound (false when it could not start) and whether speech is playing.
        std::function<bool()> playReminderSound;
        std::function<bool()> speechPlaybackActive;
    };

    // With the settings, the saved push keys join the stores here, before anything can mark one:
    // a mark writes the whole list, and must not write it without them.
    NotificationPipeline(Dependencies dependencies, PipelineStores stores, QObject* parent = nullptr);
    ~NotificationPipeline() override;

    const PipelineStores& stores() const { return m_stores; }
    // Delay of the receipt and push that follow a local payment success.
    void setFollowUpDelayMs(int ms) { m_followUpDelayMs = ms; }
    void setRetailDeferralMs(int ms) { m_retailDeferralMs = ms; }

    void handleSubscriptionPaymentNotice(const PaymentNotice& notice);
    void handlePaymentSuccessFeedback(qint64 orderId, int amountCents, const QString& paymentMethod);
    void schedulePaymentSuccessPush(qint64 orderId, int amountCents, const QString& paymentMethod);
    void syncTransactionSubscription();
    void handleSubscriptionError(const QString& message);
    void handleConnectionUnstable(const QString& message);
    void handleConnectionRestored(const QString& message);

    bool paymentInProgress() const;
    // The same order as the payment on the cashier screen; or, while that payment is under way and
    // one side has no order id, the same amount on the same terminal.
    bool matchesCurrentPayment(const PaymentNotice& notice) const;
    static bool passesVoiceTerminalFilter(
        const QString& mode, const QSet<qint64>& selectedIds, qint64 currentTerminalId, qint64 noticeTerminalId);
    static QString noticeSpeechText(const PaymentNotice& notice);
    // The same text from the method's display name and the amount, already read.
    static QString speechText(const QString& paymentMethod, qint32 amountCents);
    void sendExternalPaymentPush(
        qint64 orderId, qint64 terminalId, const PaymentNotice& payload, const QString& source);

    // Receipt decisions, on the settings as last saved.
    bool printPaymentReceipt(qint64 orderId, const PaymentReceiptData& data, const QString& source);
    void printDeferredPaymentReceipt(qint64 orderId, const PaymentReceiptData& data, const QString& source);
    // The receipt of a payment taken here, from its fetched transaction detail (or the local values).
    void printLocalSuccessReceipt(qint64 orderId, int amountCents, const QString& paymentMethod,
        const QString& storeName, const QString& terminalName, const ApiResult& detail);
    // The order and the refund are read with their refund fields.
    bool printRefundReceipt(
        qint64 orderId, const PaymentNotice& order, const PaymentNotice& refund, const QString& source);

    // Group-buy coupons verified elsewhere (the subscription's list) or here (the controller's
    // signal): each verification is pushed once and printed once.
    void handleSubscriptionGroupBuyNotice(const QJsonArray& list);
    void handleCouponUsed(const QString& code, int count, qint64 useRecordId, bool unattended);
    bool printGroupBuyReceipt(const GroupBuyNotice& notice, const QString& source);
    void sendExternalGroupBuyPush(const GroupBuyNotice& notice, const QString& source);

    // A store-platform retail payment reported by the group-buy controller: its order numbers are
    // remembered in every state; a paid one prints its retail receipt once, in the configured copies.
    bool printZelRetailReceipt(const QJsonObject& result);

    // One store-platform push event: announced once (its key survives restarts), acknowledged once
    // handled; an event that could not be handled stays unacknowledged, so the platform offers it again.
    void handleZelPushEvent(const QString& eventId, const QString& type, const QJsonObject& payload);
    // Writes the push keys recorded since the last write. A poll's keys go to the settings file in one
    // write when the poll ends (each acknowledgement waits for its answer, so a sync per event would
    // cost more than the whole batch), and at the latest pushKeysSaveDelayMs after the first of them.
    void saveHandledPushKeys();
    static constexpr int pushKeysSaveDelayMs = 250;
    static constexpr qint64 settingsCheckSpacingMs = 1000;

    // Reminder sounds: one per request, one at a time, never over speech.
    void queueReminderCue(const QString& paymentOrderId);
    void playNextReminderCue();
    // Run when speech playback starts or ends: an ended playback lets the next cue play.
    void handleSpeechPlaybackActiveChanged();
    int queuedReminderCues() const { return int(m_reminderCueQueue.size()); }
    void setReminderCueRetryMs(int ms) { m_reminderCueRetryMs = ms; }

private:
    // The receipt and the push that follow one local payment success share one detail fetch.
    struct FollowUp {
        qint64 orderId = 0;
        int amountCents = 0;
        QString paymentMethod;
        QString storeName;
        QString terminalName;
        qint64 terminalId = 0;
        bool receipt = false;
        bool push = false;
    };

    std::shared_ptr<FollowUp> followUpFor(qint64 orderId, int amountCents, const QString& paymentMethod);
    void runFollowUps();
    void runFollowUp(const FollowUp& followUp);
    bool printPaymentReceipt(
        const SettingsRecord& settings, qint64 orderId, const PaymentReceiptData& data, const QString& source);
    bool submitPaymentReceipt(
        const SettingsRecord& settings, qint64 orderId, const PaymentReceiptData& data, const QString& source);
    bool printRefundReceipt(const SettingsRecord& settings, qint64 orderId, const PaymentNotice& order,
        const PaymentNotice& refund, const QString& source);
    // The saved settings: read again at once after any save of this process, else once the file's
    // stamp changed (or while it is too new to be trusted), looked at once in settingsCheckSpacingMs
    // and once for a backlog of the push link.
    const SettingsRecord& currentSettings();
    // The notification receipt options of those settings and the store name.
    const ReceiptOptions& receiptOptions(const QString& store);
    // The announcing terminals of the setting's text, parsed when the text changes.
    const QSet<qint64>& voiceTerminalIds(const QString& text);
    QString storeName() const;
    PrintService* printService() const;
    ExternalPushService* externalPushService() const;

    Dependencies m_deps;
    PipelineStores m_stores;
    // The environment's defaults, read once: rebuilding them cost more than the rest of a notice.
    SettingsRecord m_defaults;
    SettingsRecord m_settings;
    std::optional<quint64> m_settingsGeneration; // of the saves seen when m_settings was read
    std::optional<SettingsFileStamp> m_settingsStamp; // of the file, settled, taken before m_settings was read
    QElapsedTimer m_settingsChecked; // since the file was last looked at
    std::optional<ReceiptOptions> m_receiptOptions;
    QString m_receiptOptionsStore;
    std::optional<PaymentReceiptFrame> m_paymentReceiptFrame; // of m_receiptOptions
    QString m_voiceTerminalText;
    QSet<qint64> m_voiceTerminalIds;
    std::weak_ptr<FollowUp> m_openFollowUp; // scheduled, its timer not yet run
    QList<std::shared_ptr<FollowUp>> m_dueFollowUps;
    bool m_followUpsRunning = false;
    int m_followUpDelayMs = 100;
    int m_retailDeferralMs = 6000;
    QTimer m_pushKeysSaveTimer;
    bool m_pushKeysUnsaved = false;
    QStringList m_reminderCueQueue;
    int m_reminderCueRetryMs = 200;
};
