#pragma once

#include <QtGlobal>

// The machine's processor and memory figures that pick performance-dependent
// defaults (the Windows build asks GetLogicalProcessorInformationEx and
// GlobalMemoryStatusEx).
class HardwareInfo {
public:
    virtual ~HardwareInfo() = default;

    // Physical processor cores; 0 when they cannot be counted.
    virtual int physicalCoreCount() const = 0;
    // Total physical memory in bytes; 0 when it cannot be read.
    virtual quint64 totalPhysicalMemoryBytes() const = 0;
};
