/*
 * Watches a process through a pidfd where the kernel offers one, else by probing its pid with
 * signal 0. A set m_fd marks the first mode, and hasEnded() tests it before it turns to m_pid.
 */
#include "LinuxProcessWatch.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

LinuxProcessWatch::~LinuxProcessWatch()
{
    close();
}

bool LinuxProcessWatch::open(qint64 pid)
{
    close();
    if (pid < 1 || pid > 0x7fffffff)
        return false;
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
    if (fd >= 0) {
        m_fd = static_cast<int>(fd);
        m_pid = pid;
        return true;
    }
    // Only a missing system call leads on to the probe; another error, such as no such process,
    // fails the open.
    if (errno != ENOSYS)
        return false;
#endif
    // Old kernels: fall back to probing the pid.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) {
        m_pid = pid;
        return true;
    }
    return false;
}

bool LinuxProcessWatch::hasEnded()
{
    if (m_fd >= 0) {
        pollfd p { m_fd, POLLIN, 0 };
        const int ready = ::poll(&p, 1, 0);
        return ready != 0; // readable once the process ended; -1 is a failed wait
    }
    // EPERM means the process exists but may not be signalled, so it counts as running.
    if (m_pid > 0)
        return !(::kill(static_cast<pid_t>(m_pid), 0) == 0 || errno == EPERM);
    return true;
}

void LinuxProcessWatch::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_pid = 0;
}
