#include "LinuxKillOnCloseJob.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

void LinuxKillOnCloseJob::prepare(QProcess& process)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have gone between fork and prctl; then no signal would ever come.
        if (::getppid() != parent)
            ::raise(SIGKILL);
    });
}

bool LinuxKillOnCloseJob::assign(qint64 processId)
{
    // The child joined at its fork; only an identifier no process can have is refused.
    return processId >= 1 && processId <= 4294967295LL;
}
