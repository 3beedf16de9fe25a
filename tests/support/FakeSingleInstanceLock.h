#pragma once

#include "platform/SingleInstanceLock.h"

// Scripted single-instance lock: first or second instance, or a lock that cannot be made.
class FakeSingleInstanceLock final : public SingleInstanceLock {
public:
    enum class Script { First, AlreadyRunning, Fails };

    explicit FakeSingleInstanceLock(Script script = Script::First)
        : m_script(script)
    {
    }

    bool create(QString* error) override;
    bool alreadyExists() const override { return m_alreadyExists; }
    void release() override { m_alreadyExists = false; }

    int createCalls = 0;

private:
    Script m_script;
    bool m_alreadyExists = false;
};
