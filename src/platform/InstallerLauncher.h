#pragma once

#include <QString>

// Starts a downloaded installer through the system shell without waiting for it
// (the Windows build uses ShellExecuteExW with the verb "open").
class InstallerLauncher {
public:
    enum class Result {
        Started,
        Cancelled, // the user declined the elevation prompt
        Failed,
    };

    virtual ~InstallerLauncher() = default;

    // filePath is absolute; the installer runs in its own folder.
    virtual Result launch(const QString& filePath) = 0;
};
