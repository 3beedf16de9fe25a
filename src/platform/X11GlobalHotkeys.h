#pragma once

#include "GlobalHotkeys.h"

#include <QHash>

#include <xcb/xcb.h>

// Global hotkeys on an X11 desktop: a passive key grab on the root window for each
// combination, repeated with NumLock and CapsLock so that either lock state still fires.
// Presses arrive through the application's native event filter as "xcb_generic_event_t".
class X11GlobalHotkeys final : public GlobalHotkeys {
public:
    // The connection is the application's own (not owned), so its events reach Qt's filter.
    X11GlobalHotkeys(xcb_connection_t* connection, xcb_window_t root);
    ~X11GlobalHotkeys() override;

    bool registerHotkey(int id, unsigned modifiers, unsigned virtualKey, QString* reason) override;
    void unregisterHotkey(int id) override;
    std::optional<int> pressedHotkey(const QByteArray& eventType, void* message) override;

    // The name Xlib gives a core protocol error code ("BadAccess" for 10).
    static QString errorName(int code);
    // The X keysym of a Windows virtual-key code the shortcut grammar produces, 0 for none.
    static quint32 keysymFor(unsigned virtualKey);

private:
    struct Grab {
        xcb_keycode_t keycode = 0;
        uint16_t modifiers = 0;
        bool down = false;
    };
    xcb_keycode_t keycodeFor(quint32 keysym) const;
    uint16_t numLockMask() const;
    QList<uint16_t> lockVariants() const;
    void ungrab(const Grab& grab);

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    QHash<int, Grab> m_grabs;
};
