#pragma once

#include "SystemShutdown.h"

// Starts "systemctl poweroff" or "systemctl reboot" detached.
class LinuxSystemShutdown final : public SystemShutdown {
public:
    bool start(Action action) override;
};
