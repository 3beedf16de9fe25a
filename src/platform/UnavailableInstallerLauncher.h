#pragma once

#include "InstallerLauncher.h"

// Linux: the installers are Windows programs, so none can be started here and every
// launch fails; the caller reports it with its own failure text.
class UnavailableInstallerLauncher final : public InstallerLauncher {
public:
    Result launch(const QString& filePath, const QStringList& arguments, const QString& workingDirectory) override;
};
