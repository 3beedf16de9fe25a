#pragma once

#include <QtGlobal>

// Watches another process (the worker's parent) for its end, like a Windows
// process handle opened with the synchronize right only.
class ProcessWatch {
public:
    virtual ~ProcessWatch() = default;

    // False when the process does not exist or may not be watched.
    virtual bool open(qint64 pid) = 0;
    // Zero-timeout check: true when the process has ended or the check itself failed.
    virtual bool hasEnded() = 0;
    virtual void close() = 0;
};
