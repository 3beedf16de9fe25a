#pragma once

#include <QString>

// Tells a starting process whether another instance of the station already
// runs in this user session (the Windows build uses a named session mutex).
class SingleInstanceLock {
public:
    virtual ~SingleInstanceLock() = default;

    // Creates or opens the lock. True when it was obtained, whether this
    // process is the first or not; alreadyExists() then tells which.
    virtual bool create(QString* error) = 0;
    virtual bool alreadyExists() const = 0;
    // Gives the lock up; also done on destruction.
    virtual void release() = 0;
};

// Maps a local endpoint name to the name QLocalServer/QLocalSocket must use so
// that the endpoint belongs to the current user only.
QString userLocalEndpointName(const QString& name);
