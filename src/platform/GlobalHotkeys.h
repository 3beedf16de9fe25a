#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// System-wide key combinations that reach the station whichever program is in front
// (the Windows build's RegisterHotKey). Combinations are given in the Windows terms the
// shortcut grammar produces: modifier bits Alt 1, Ctrl 2, Shift 4, Win 8 and a virtual-key code.
class GlobalHotkeys {
public:
    static constexpr unsigned modAlt = 1;
    static constexpr unsigned modControl = 2;
    static constexpr unsigned modShift = 4;
    static constexpr unsigned modWin = 8;

    virtual ~GlobalHotkeys() = default;

    // True when the combination now belongs to this program under the id. On failure
    // *reason is the system's short reason (the X error's name, for instance).
    virtual bool registerHotkey(int id, unsigned modifiers, unsigned virtualKey, QString* reason) = 0;
    virtual void unregisterHotkey(int id) = 0;

    // The id of a registered combination that a native event reports as pressed. Holding the
    // combination down reports it once. Events of other kinds give nothing.
    virtual std::optional<int> pressedHotkey(const QByteArray& eventType, void* message) = 0;
};
