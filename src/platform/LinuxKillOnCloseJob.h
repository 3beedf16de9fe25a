#pragma once

#include "KillOnCloseJob.h"

// The child asks the kernel for SIGKILL when its parent goes (PR_SET_PDEATHSIG), set between fork
// and exec; the parent needs no handle to close, so the tie holds even when it is killed itself.
class LinuxKillOnCloseJob final : public KillOnCloseJob {
public:
    void prepare(QProcess& process) override;
    bool assign(qint64 processId) override;
};
