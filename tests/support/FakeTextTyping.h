#pragma once

#include "platform/TextTyping.h"

#include <QStringList>

// Records what it is asked to type and answers as scripted.
class FakeTextTyping final : public TextTyping {
public:
    bool typeText(const QString& text, QString* reason) override
    {
        typed.append(text);
        if (!accept && reason)
            *reason = refusalReason;
        return accept;
    }

    QStringList typed;
    bool accept = true;
    QString refusalReason = QStringLiteral("输入被阻止");
};
