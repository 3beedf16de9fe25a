#pragma once

#include "HiddenProcessLauncher.h"

// Linux has no console windows to hide: a plain detached start.
class LinuxHiddenProcessLauncher final : public HiddenProcessLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override;
};
