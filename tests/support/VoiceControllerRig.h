#pragma once

#include "ScopedEnvironment.h"
#include "TestFolders.h"
#include "core/PrivacyConsentController.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"

#include <QSettings>
#include <QTemporaryDir>

// What a voice command controller is built over in a test: real settings in temporary folders, a
// consent controller, an empty program folder, and none of the gateway or worker variables of the
// machine running the test.
struct VoiceControllerRig {
    VoiceControllerRig()
    {
        for (const char* name : { "NORVALY_ASR_GATEWAY_URL", "ZRVT_ASR_GATEWAY_URL", "NORVALY_ASR_GATEWAY_TOKEN",
                 "ZRVT_ASR_GATEWAY_TOKEN", "NORVALY_SHERPA_ONNX_WORKER", "NORVALY_SHERPA_ONNX_DIR" })
            environment.set(name, QByteArray());
    }

    ScopedEnvironment environment;
    TestFolders folders;
    QTemporaryDir programDir;
    QSettings qsettings { folders.root() + QStringLiteral("/org.ini"), QSettings::IniFormat };
    SettingsStore store { &qsettings, folders.root() + QStringLiteral("/config.json") };
    SettingsController settings { &store, store.load(defaultSettings()) };
    PrivacyConsentController consent { &qsettings };
};
