#pragma once

#include "GlobalHotkeys.h"

// A desktop that gives programs no global key grabs (Wayland, offscreen): every
// registration is refused with the reason the merchant sees.
class UnavailableGlobalHotkeys final : public GlobalHotkeys {
public:
    static QString reasonText();

    bool registerHotkey(int id, unsigned modifiers, unsigned virtualKey, QString* reason) override;
    void unregisterHotkey(int) override { }
    std::optional<int> pressedHotkey(const QByteArray&, void*) override { return std::nullopt; }
};
