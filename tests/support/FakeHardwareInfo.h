#pragma once

#include "platform/HardwareInfo.h"

// Scripted processor and memory figures; 0 plays a query that failed.
class FakeHardwareInfo final : public HardwareInfo {
public:
    FakeHardwareInfo(int cores = 4, quint64 memoryBytes = 8ULL << 30)
        : cores(cores)
        , memoryBytes(memoryBytes)
    {
    }

    int physicalCoreCount() const override { return cores; }
    quint64 totalPhysicalMemoryBytes() const override { return memoryBytes; }

    int cores;
    quint64 memoryBytes;
};
