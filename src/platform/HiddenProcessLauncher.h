#pragma once

#include <QString>
#include <QStringList>

// Starts a helper program detached from the station, without a console window
// (on Windows the creation flags that keep the window away).
class HiddenProcessLauncher {
public:
    virtual ~HiddenProcessLauncher() = default;

    // True when the program started; its exit is not watched.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};
