#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// The operating system's verification of the person at the computer (Windows Hello: fingerprint,
// face or PIN) as the raw system calls; the result tables, time limits and texts sit above it.
// Every call may come from any thread. Status codes are HRESULTs: negative means failure.
class UserVerifier {
public:
    using Status = qint32;

    // One asynchronous system request.
    class Operation {
    public:
        virtual ~Operation() = default;
        // The handler runs once when the system answers, possibly at once or on a system thread.
        virtual void setCompletedHandler(std::function<void()> handler) = 0;
        // The answer (an availability or verification value), or the failure of the request.
        virtual Status getResults(int* value) = 0;
        virtual void cancel() = 0;
    };

    virtual ~UserVerifier() = default;

    // Prepares the calling thread for the system calls (multithreaded apartment).
    virtual Status initializeThread() = 0;
    // Undoes one successful initializeThread.
    virtual void uninitializeThread() = 0;
    // Whether the native window handle names an existing window of this process.
    virtual bool isWindowOfThisProcess(quintptr windowHandle) = 0;
    virtual Status checkAvailabilityAsync(std::shared_ptr<Operation>* operation) = 0;
    virtual Status requestVerificationForWindowAsync(
        quintptr windowHandle, const QString& message, std::shared_ptr<Operation>* operation)
        = 0;
};
