#pragma once

#include "platform/SystemShutdown.h"

#include <QList>

#include <functional>

// Records every requested shutdown or restart instead of running one.
class FakeSystemShutdown final : public SystemShutdown {
public:
    bool start(Action action) override
    {
        actions.append(action);
        if (onStart)
            onStart(action);
        return startResult;
    }

    QList<Action> actions;
    bool startResult = true;
    std::function<void(Action)> onStart;
};
