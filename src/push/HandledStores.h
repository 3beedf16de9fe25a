#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class QSettings;

// Order ids the pipeline has already handled, keeping only the newest ones.
class HandledIdSet {
public:
    static constexpr qsizetype Capacity = 500;

    bool contains(qint64 id) const { return m_set.contains(id); }
    qsizetype size() const { return m_order.size(); }
    const QList<qint64>& ids() const { return m_order; } // oldest first
    // Records a new id and forgets the oldest beyond the capacity.
    void record(qint64 id);

private:
    QSet<qint64> m_set;
    QList<qint64> m_order;
};

// Text keys the pipeline has already handled, keeping only the newest ones.
class HandledKeySet {
public:
    static constexpr qsizetype Capacity = 500;

    bool contains(const QString& key) const { return m_set.contains(key); }
    qsizetype size() const { return m_order.size(); }
    const QStringList& keys() const { return m_order; } // oldest first
    // Records a new key and forgets the oldest beyond the capacity.
    void record(const QString& key);
    // Adds a key at the end without applying the capacity (loading a saved list).
    void append(const QString& key);

private:
    void trim();

    QSet<QString> m_set;
    QStringList m_order;
};

// True when the id is new (then recorded) or not a real id (0 or less, never recorded).
bool markOrderHandled(HandledIdSet& ids, qint64 id);
// True when the trimmed key is new (then recorded) or empty (never recorded).
bool markKeyHandled(HandledKeySet& keys, const QString& key);
// True when some trimmed key of the list is new (every new one is recorded) or none is left after trimming.
bool markKeysHandled(HandledKeySet& keys, const QStringList& list);
// Records each key not yet present, as given.
void rememberKeys(HandledKeySet& keys, const QStringList& list);
// markKeyHandled on the key trimmed and upper-cased.
bool markNormalizedKeyHandled(HandledKeySet& keys, const QString& key);

// The settings key under which the store-platform push event keys survive a restart.
inline constexpr char handledPushKeysSettingsKey[] = "zel/handledPushKeys";
// Adds the saved push event keys (trimmed, non-empty, new ones) in their saved order.
void loadHandledPushKeys(HandledKeySet& keys, QSettings& settings);
// Records a new push event key and writes the whole list at once; an empty or known key writes nothing.
bool markPushKeyHandled(HandledKeySet& keys, QSettings& settings, const QString& key);
// Writes the whole key list and syncs the settings file; a failed write is logged.
void saveHandledPushKeys(const HandledKeySet& keys, QSettings& settings);

// Every store the notification pipeline shares between its handlers; created once before any wiring.
struct PipelineStores {
    std::shared_ptr<HandledIdSet> handledPaymentOrders = std::make_shared<HandledIdSet>();
    std::shared_ptr<HandledIdSet> pushedPaymentOrders = std::make_shared<HandledIdSet>();
    std::shared_ptr<HandledIdSet> pushedGroupBuyRecords = std::make_shared<HandledIdSet>();
    std::shared_ptr<HandledIdSet> printedPaymentOrders = std::make_shared<HandledIdSet>();
    std::shared_ptr<HandledKeySet> printedRefundKeys = std::make_shared<HandledKeySet>();
    std::shared_ptr<HandledKeySet> printedGroupBuyKeys = std::make_shared<HandledKeySet>();
    std::shared_ptr<HandledKeySet> zelRetailOrderKeys = std::make_shared<HandledKeySet>();
    std::shared_ptr<HandledKeySet> printedZelRetailKeys = std::make_shared<HandledKeySet>();
    std::shared_ptr<qint64> zelRetailPendingUntilMs = std::make_shared<qint64>(0); // ms since the epoch
    std::shared_ptr<HandledKeySet> handledPushKeys = std::make_shared<HandledKeySet>(); // persisted
    std::shared_ptr<QStringList> reminderCueQueue = std::make_shared<QStringList>(); // oldest first
};
