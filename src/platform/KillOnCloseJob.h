#pragma once

#include <QtGlobal>

class QProcess;

// Ties child processes to this program's life, as a job object that kills its processes when its
// last handle closes does on Windows: a child that joined ends when this program ends, however it ends.
class KillOnCloseJob {
public:
    virtual ~KillOnCloseJob() = default;

    // Before the child starts. Call it from the thread that starts the child, and keep that thread
    // alive as long as the child: on Linux the tie follows the thread that forked it.
    virtual void prepare(QProcess& process) = 0;
    // After the child started: false when it could not join; it runs on regardless.
    virtual bool assign(qint64 processId) = 0;
};
