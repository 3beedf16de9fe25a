#pragma once

#include <QString>
#include <QStringList>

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

    // filePath is absolute; the installer gets the arguments and runs in workingDirectory.
    virtual Result launch(const QString& filePath, const QStringList& arguments, const QString& workingDirectory) = 0;
};
