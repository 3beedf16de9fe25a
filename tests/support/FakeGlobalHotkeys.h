#pragma once

#include "platform/GlobalHotkeys.h"

#include <QAbstractEventDispatcher>
#include <QList>
#include <QMap>
#include <QSet>

// Hotkeys held in memory. A combination listed in `taken` is refused as another program's.
// press() sends a native event of the kind this layer reports through the application's
// event filters, the way the desktop delivers a pressed hotkey.
class FakeGlobalHotkeys final : public GlobalHotkeys {
public:
    static constexpr const char* eventType = "fake_hotkey_event";

    struct Combination {
        unsigned modifiers = 0;
        unsigned virtualKey = 0;
        bool operator==(const Combination&) const = default;
    };

    bool registerHotkey(int id, unsigned modifiers, unsigned virtualKey, QString* reason) override
    {
        const Combination combination { modifiers, virtualKey };
        if (taken.contains(combination) || registered.values().contains(combination)) {
            if (reason)
                *reason = refusalReason;
            ++refusals;
            return false;
        }
        registered.insert(id, combination);
        return true;
    }
    void unregisterHotkey(int id) override { registered.remove(id); }
    std::optional<int> pressedHotkey(const QByteArray& type, void* message) override
    {
        if (type != eventType || !message)
            return std::nullopt;
        return *static_cast<int*>(message);
    }

    // True when some filter took the event.
    static bool press(int id)
    {
        qintptr result = 0;
        return QAbstractEventDispatcher::instance()->filterNativeEvent(eventType, &id, &result);
    }
    // The id under which a combination is registered, or 0.
    int idOf(unsigned modifiers, unsigned virtualKey) const
    {
        return registered.key(Combination { modifiers, virtualKey }, 0);
    }

    QMap<int, Combination> registered;
    QList<Combination> taken;
    QString refusalReason = QStringLiteral("BadAccess");
    int refusals = 0;
};
