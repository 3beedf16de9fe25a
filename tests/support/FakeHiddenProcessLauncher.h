#pragma once

#include "platform/HiddenProcessLauncher.h"

#include <QList>

// Records the programs it is asked to start and answers as scripted.
class FakeHiddenProcessLauncher final : public HiddenProcessLauncher {
public:
    struct Call {
        QString program;
        QStringList arguments;
    };

    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        calls.append({ program, arguments });
        return accept;
    }

    QList<Call> calls;
    bool accept = true;
};
