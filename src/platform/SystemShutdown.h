#pragma once

// Shuts the computer down or restarts it at once, closing running programs
// (the Windows build starts "shutdown /s|/r /f /t 0").
class SystemShutdown {
public:
    enum class Action { Shutdown, Restart };

    virtual ~SystemShutdown() = default;

    // True when the system command was started; its outcome is not awaited.
    virtual bool start(Action action) = 0;
};
