#pragma once

#include <QString>

// The per-user entry that starts the station at logon (the Run key value on Windows).
class AutoStartEntry {
public:
    virtual ~AutoStartEntry() = default;

    // Writes or replaces the entry so that logon runs `command`, a command line already quoted.
    virtual bool write(const QString& command) = 0;
    // Removes the entry; removing a missing entry is no error.
    virtual bool remove() = 0;
    // The command line the stored entry runs, read back; empty when there is none.
    virtual QString command() const = 0;
    // Why the last write or removal failed.
    virtual QString errorText() const = 0;
};
