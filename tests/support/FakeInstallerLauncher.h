#pragma once

#include "platform/InstallerLauncher.h"

#include <QList>
#include <QStringList>

#include <functional>

// Records every installer the code under test asks to start and answers as scripted.
class FakeInstallerLauncher final : public InstallerLauncher {
public:
    struct Call {
        QString filePath;
        QStringList arguments;
        QString workingDirectory;
    };

    Result launch(const QString& filePath, const QStringList& arguments, const QString& workingDirectory) override
    {
        launched.append(filePath);
        calls.append(Call { filePath, arguments, workingDirectory });
        if (onLaunch)
            onLaunch(filePath);
        return result;
    }

    QStringList launched; // the file paths, in order
    QList<Call> calls;
    Result result = Result::Started;
    std::function<void(const QString&)> onLaunch;
};
