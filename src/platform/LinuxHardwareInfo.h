#pragma once

#include "HardwareInfo.h"

#include <QString>

// Counts distinct (package, core) pairs of /proc/cpuinfo and reads the total
// memory with sysinfo(2).
class LinuxHardwareInfo final : public HardwareInfo {
public:
    explicit LinuxHardwareInfo(const QString& cpuInfoPath = QStringLiteral("/proc/cpuinfo"));

    int physicalCoreCount() const override;
    quint64 totalPhysicalMemoryBytes() const override;

    // Physical cores described by the text of a cpuinfo file; 0 when it names none.
    static int countPhysicalCores(const QByteArray& cpuInfo);

private:
    QString m_cpuInfoPath;
};
