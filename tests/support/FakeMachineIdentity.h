#pragma once

#include "platform/MachineIdentity.h"

// A machine id the test chooses (empty for a machine without one).
class FakeMachineIdentity final : public MachineIdentity {
public:
    explicit FakeMachineIdentity(QByteArray id = QByteArrayLiteral("0123456789abcdef0123456789abcdef"))
        : id(std::move(id))
    {
    }

    QByteArray machineId() const override { return id; }

    QByteArray id;
};
