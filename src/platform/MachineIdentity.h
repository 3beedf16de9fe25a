#pragma once

#include <QByteArray>

// The machine's stable identifier (the Windows build reads the machine GUID).
class MachineIdentity {
public:
    virtual ~MachineIdentity() = default;

    // Empty when the machine has none.
    virtual QByteArray machineId() const = 0;
};
