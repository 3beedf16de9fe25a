/*
 * Plays the scripted outcome of creating the lock; a failed create leaves alreadyExists() as it
 * was.
 */
#include "FakeSingleInstanceLock.h"

bool FakeSingleInstanceLock::create(QString* error)
{
    ++createCalls;
    if (m_script == Script::Fails) {
        if (error)
            *error = QStringLiteral("CreateMutex failed: 5");
        return false;
    }
    m_alreadyExists = m_script == Script::AlreadyRunning;
    return true;
}
