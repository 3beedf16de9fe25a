#pragma once

#include <QString>

// Types text into whichever window of any program has the keyboard focus
// (the Windows build's SendInput).
class TextTyping {
public:
    virtual ~TextTyping() = default;

    // The text holds printable characters, tabs and line feeds only; each line feed is one
    // Enter. True when the whole text went into the input stream; otherwise *reason is the
    // system's reason.
    virtual bool typeText(const QString& text, QString* reason) = 0;
};
