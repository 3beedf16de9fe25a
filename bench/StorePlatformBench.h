#pragma once

#include "FakeStorePlatform.h"
#include "backend/QtHttpClient.h"
#include "groupbuy/GroupBuyRepository.h"
#include "platform/LinuxDataProtection.h"

#include <QSettings>
#include <QTemporaryDir>

// The store platform's client side as the station builds it: the organisation settings file,
// data protection with its key on disk, a client on the fake platform and the repository over them.
struct StorePlatformBenchClient {
    StorePlatformBenchClient(const FakeStorePlatform& platform, const QTemporaryDir& dir)
        : settings(dir.filePath(QStringLiteral("organisation.ini")), QSettings::IniFormat)
        , storeClient(platform.apiBaseUrl())
        , protection(dir.filePath(QStringLiteral("data-protection.key")))
        , repository(nullptr, &settings, &storeClient, options(protection))
    {
    }

    static GroupBuyRepository::Options options(LinuxDataProtection& protection)
    {
        GroupBuyRepository::Options o;
        o.protection.dataProtection = &protection;
        return o;
    }

    QSettings settings;
    QtHttpClient storeClient;
    LinuxDataProtection protection;
    GroupBuyRepository repository;
};
