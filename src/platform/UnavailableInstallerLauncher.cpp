/*
 * Refuses every launch: logs a warning with the bare file name and the number of arguments,
 * leaving out the folder and the argument values, then returns Failed.
 */
#include "UnavailableInstallerLauncher.h"

#include "PlatformLogging.h"

#include <QFileInfo>

InstallerLauncher::Result UnavailableInstallerLauncher::launch(
    const QString& filePath, const QStringList& arguments, const QString& /*workingDirectory*/)
{
    qCWarning(lcPlatform).noquote() << QStringLiteral("installer launch unavailable file=%1 arguments=%2")
                                           .arg(QFileInfo(filePath).fileName())
                                           .arg(arguments.size());
    return Result::Failed;
}
