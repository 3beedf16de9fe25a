#pragma once

#include "MachineIdentity.h"

#include <QStringList>

// Reads the systemd/D-Bus machine id, as Qt's machineUniqueId() does on Linux.
class LinuxMachineIdentity final : public MachineIdentity {
public:
    // Files tried in order; the first with content wins.
    explicit LinuxMachineIdentity(
        QStringList files = { QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id") });

    QByteArray machineId() const override;

private:
    QStringList m_files;
};
