/*
 * Remembers which ids and text keys were already handled, so a repeat can be told from a first
 * sight. Each class keeps a set for lookup and a list for age, and the two must change together.
 * The mark functions test and record in one call. Only the push keys reach QSettings: they are
 * appended at load, and a new one rewrites the saved list.
 */
#include "HandledStores.h"

#include "PushLogging.h"

#include <QSettings>

void HandledIdSet::record(qint64 id)
{
    // A repeat keeps its old place, so seeing an id again does not delay its removal.
    if (m_set.contains(id))
        return;
    m_set.insert(id);
    m_order.append(id);
    while (m_order.size() > Capacity)
        m_set.remove(m_order.takeFirst());
}

void HandledKeySet::record(const QString& key)
{
    append(key);
    trim();
}

void HandledKeySet::append(const QString& key)
{
    if (m_set.contains(key))
        return;
    m_set.insert(key);
    m_order.append(key);
}

void HandledKeySet::trim()
{
    // A loop, since append may have gone past the capacity by many: 502 loaded keys and one new
    // one make 503, so the three oldest leave.
    while (m_order.size() > Capacity)
        m_set.remove(m_order.takeFirst());
}

bool markOrderHandled(HandledIdSet& ids, qint64 id)
{
    if (id <= 0)
        return true;
    if (ids.contains(id))
        return false;
    ids.record(id);
    return true;
}

bool markKeyHandled(HandledKeySet& keys, const QString& key)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return true;
    if (keys.contains(trimmed))
        return false;
    keys.record(trimmed);
    return true;
}

bool markKeysHandled(HandledKeySet& keys, const QStringList& list)
{
    QStringList remaining;
    for (const QString& key : list) {
        const QString trimmed = key.trimmed();
        if (!trimmed.isEmpty() && !remaining.contains(trimmed))
            remaining.append(trimmed);
    }
    // Nothing left means no key was given, which is true; keys that are all known give false
    // below.
    if (remaining.isEmpty())
        return true;
    bool recorded = false;
    for (const QString& key : std::as_const(remaining)) {
        if (keys.contains(key))
            continue;
        keys.record(key);
        recorded = true;
    }
    return recorded;
}

void rememberKeys(HandledKeySet& keys, const QStringList& list)
{
    for (const QString& key : list)
        keys.record(key);
}

bool markNormalizedKeyHandled(HandledKeySet& keys, const QString& key)
{
    return markKeyHandled(keys, key.trimmed().toUpper());
}

void loadHandledPushKeys(HandledKeySet& keys, QSettings& settings)
{
    const QStringList saved = settings.value(QLatin1String(handledPushKeysSettingsKey)).toStringList();
    for (const QString& entry : saved) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            keys.append(trimmed);
    }
    qCInfo(lcPush).noquote() << "Handled push keys loaded: count=" << keys.size();
}

bool markPushKeyHandled(HandledKeySet& keys, QSettings& settings, const QString& key)
{
    const QString trimmed = key.trimmed();
    // An empty key gives false here, unlike in markKeyHandled.
    if (trimmed.isEmpty() || keys.contains(trimmed))
        return false;
    keys.record(trimmed);
    saveHandledPushKeys(keys, settings);
    return true;
}

void saveHandledPushKeys(const HandledKeySet& keys, QSettings& settings)
{
    settings.setValue(QLatin1String(handledPushKeysSettingsKey), keys.keys());
    // Writes now rather than later, so the status below covers this write.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qCWarning(lcPush).noquote() << "Handled push keys not saved: status=" << int(settings.status());
}
