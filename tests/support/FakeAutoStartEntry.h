/*
 * Implements the auto-start entry without touching the system: while accept is true a write
 * replaces stored and a removal empties it, and while it is false both fail and leave stored
 * alone.
 */
#pragma once

#include "platform/AutoStartEntry.h"

#include <QStringList>

// Keeps the auto-start entry in memory and records every write and removal.
class FakeAutoStartEntry final : public AutoStartEntry {
public:
    bool write(const QString& command) override
    {
        // Logged before accept is checked, so refused attempts are listed too.
        calls.append(QStringLiteral("write ") + command);
        if (!accept)
            return false;
        stored = command;
        return true;
    }
    bool remove() override
    {
        calls.append(QStringLiteral("remove"));
        if (!accept)
            return false;
        stored.clear();
        return true;
    }
    QString command() const override { return stored; }
    QString errorText() const override { return accept ? QString() : QStringLiteral("access denied"); }

    QStringList calls;
    QString stored;
    bool accept = true;
};
