#pragma once

#include "TextTyping.h"

// A desktop where one program cannot type into another (Wayland, offscreen).
class UnavailableTextTyping final : public TextTyping {
public:
    static QString reasonText();

    bool typeText(const QString& text, QString* reason) override;
};
