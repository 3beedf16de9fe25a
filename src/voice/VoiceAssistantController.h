#pragma once

#include "StatsRange.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class AiVoiceCommandController;
class Clock;
class QElapsedTimer;
struct ApiResult;
class FeedbackController;
class GroupBuyController;
class GroupBuyRepository;
class OrderController;
class PaymentController;
class SettingsController;
class TransactionRepository;

// The spoken assistant: turns one recognised sentence of the shop owner into a
// settings change, a page action or a refusal, and speaks every answer one at a
// time through its reply queue. It never touches the page; it asks through
// pageActionRequested.
class VoiceAssistantController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastMessage READ lastMessage NOTIFY lastMessageChanged)

public:
    // None is owned; each may be null, and the ones a command needs must outlive it.
    VoiceAssistantController(SettingsController* settings, PaymentController* payment,
        TransactionRepository* transactions, OrderController* orders, GroupBuyRepository* groupBuyRepository,
        GroupBuyController* groupBuy, FeedbackController* feedback, QObject* parent = nullptr);

    QString lastMessage() const { return m_lastMessage; }

    // Where the time ranges read "now"; not owned. The system clock by default.
    void setClock(const Clock* clock);

    // True when the assistant took the command (it has then spoken or asked the page).
    Q_INVOKABLE bool handleTranscript(const QString& transcript);
    // Writes, saves and answers a settings command that the page has had confirmed:
    // spoken changes pass the same check as changes made in the settings sheet.
    Q_INVOKABLE bool applySettingsCommand(const QString& text);

    // The reply queue: each reply holds the queue for its estimated speaking time.
    void say(const QString& text);
    void sayProgress(const QString& text) { say(text); }
    void speakNextReply();
    static int replyDurationMs(const QString& text);
    const QTimer& replyTimer() const { return m_replyTimer; }
    QStringList replyQueue() const { return m_replyQueue; }

    // True while a spoken statistics query waits for the backend.
    bool statsQueryActive() const { return m_statsQueryActive; }
    // A statistics request that named no time range, waiting up to 30 s for one.
    QString pendingStatsText() const { return m_pendingStatsText; }

signals:
    void lastMessageChanged();
    void pageActionRequested(const QString& action, const QString& detail);
    void exportedFileReady(const QString& path);

private:
    bool assistantEnabled() const;
    QString businessDayStart() const;
    bool handleRefusalCommand(const QString& text);
    bool handleSettingsCommand(const QString& text, bool apply);
    bool saveSettingsAndReply(const QString& reply, const QString& settingName);
    bool handleExportCommand(const QString& text);
    bool handlePageActionCommand(const QString& text);
    bool handleStatisticsCommand(const QString& text);
    void clearPendingStats();
    void runStatsQuery(const QString& text, const StatsRange& range, const QElapsedTimer& elapsed);
    void runGroupStatsQuery(const QString& text, const StatsRange& range, const QElapsedTimer& elapsed, bool reportMode,
        const QList<qint64>& excluded);
    void runPaymentStatsQuery(const QString& text, const StatsRange& range, const QElapsedTimer& elapsed,
        bool reportMode, const QList<qint64>& excluded);
    ApiResult queryGroupBuyRecords(const QList<qint64>& shopIds, const StatsRange& range);
    void requestVoiceOrderQuery(const QString& kind, const StatsRange& range, const QString& filter);
    void exportGroupBuyRecords(const QString& text, const StatsRange& range);
    void exportPaymentOrders(const QString& text, const StatsRange& range);
    QList<qint64> statsShopIds() const;
    QList<qint64> statsTerminalIds() const;
    void setLastMessage(const QString& text);

    SettingsController* m_settings = nullptr;
    PaymentController* m_payment = nullptr;
    TransactionRepository* m_transactions = nullptr;
    OrderController* m_orders = nullptr;
    GroupBuyRepository* m_groupBuyRepository = nullptr;
    GroupBuyController* m_groupBuy = nullptr;
    FeedbackController* m_feedback = nullptr;
    const Clock* m_clock = nullptr;
    QString m_lastMessage;
    QStringList m_replyQueue;
    QTimer m_replyTimer;
    bool m_replySpeaking = false;
    QString m_pendingStatsText;
    qint64 m_pendingStatsSinceMs = 0;
    int m_missingRangeCount = 0;
    qint64 m_lastRangePromptMs = 0;
    bool m_statsQueryActive = false;
};

// The assistant's text form of a transcript: lower case, without spaces and
// punctuation, and without one leading wake word.
QString normalizeAssistantTranscript(const QString& transcript);

// Hands the transcripts that the voice command controller takes for assistant
// commands to the assistant; its answer decides whether payment handling goes on.
void installAssistantCommandHandler(AiVoiceCommandController& voiceCommands, VoiceAssistantController& assistant);
