#pragma once

#include "platform/InstallerLauncher.h"

#include <QStringList>

#include <functional>

// Records every installer the code under test asks to start and answers as scripted.
class FakeInstallerLauncher final : public InstallerLauncher {
public:
    Result launch(const QString& filePath) override
    {
        launched.append(filePath);
        if (onLaunch)
            onLaunch(filePath);
        return result;
    }

    QStringList launched;
    Result result = Result::Started;
    std::function<void(const QString&)> onLaunch;
};
