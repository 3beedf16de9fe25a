#include "UnavailableInstallerLauncher.h"

#include "PlatformLogging.h"

#include <QFileInfo>

InstallerLauncher::Result UnavailableInstallerLauncher::launch(const QString& filePath)
{
    qCWarning(lcPlatform).noquote() << "installer launch unavailable file=" + QFileInfo(filePath).fileName();
    return Result::Failed;
}
