#pragma once

#include "platform/KillOnCloseJob.h"

#include <QList>

// Records the children it is handed; joining fails when the script says so.
class FakeKillOnCloseJob final : public KillOnCloseJob {
public:
    void prepare(QProcess&) override { ++prepared; }
    bool assign(qint64 processId) override
    {
        assigned.append(processId);
        return joinSucceeds;
    }

    int prepared = 0;
    QList<qint64> assigned;
    bool joinSucceeds = true;
};
