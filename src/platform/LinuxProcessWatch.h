#pragma once

#include "ProcessWatch.h"

// Holds a pidfd, so a recycled pid can never be mistaken for the parent.
class LinuxProcessWatch final : public ProcessWatch {
public:
    LinuxProcessWatch() = default;
    ~LinuxProcessWatch() override;
    LinuxProcessWatch(const LinuxProcessWatch&) = delete;
    LinuxProcessWatch& operator=(const LinuxProcessWatch&) = delete;

    bool open(qint64 pid) override;
    bool hasEnded() override;
    void close() override;

private:
    int m_fd = -1;
    qint64 m_pid = 0;
};
