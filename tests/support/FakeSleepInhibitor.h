#pragma once

#include "platform/SleepInhibitor.h"

#include <QList>

// Answers every hold as scripted, at once: held, or refused with a reason.
class FakeSleepInhibitor final : public SleepInhibitor {
public:
    void hold(Strength strength) override
    {
        requests.append(strength);
        m_held = accept;
        if (accept)
            emit held();
        else
            emit refused(QStringLiteral("refused by script"));
    }
    void release() override
    {
        ++releases;
        m_held = false;
    }
    bool isHeld() const override { return m_held; }

    QList<Strength> requests;
    int releases = 0;
    bool accept = true;

private:
    bool m_held = false;
};
