#pragma once

#include "HardwareInfo.h"

#include <QString>

#include <mutex>

// Counts distinct (package, core) pairs of /proc/cpuinfo and reads the total
// memory with sysinfo(2), each once per object: the figures do not change
// while the program runs.
class LinuxHardwareInfo final : public HardwareInfo {
public:
    explicit LinuxHardwareInfo(const QString& cpuInfoPath = QStringLiteral("/proc/cpuinfo"));

    int physicalCoreCount() const override;
    quint64 totalPhysicalMemoryBytes() const override;

    // Physical cores described by the text of a cpuinfo file; 0 when it names none.
    static int countPhysicalCores(const QByteArray& cpuInfo);

private:
    int readPhysicalCoreCount() const;
    quint64 readTotalPhysicalMemoryBytes() const;

    QString m_cpuInfoPath;
    mutable std::once_flag m_coresRead;
    mutable std::once_flag m_memoryRead;
    mutable int m_cores = 0;
    mutable quint64 m_memory = 0;
};
