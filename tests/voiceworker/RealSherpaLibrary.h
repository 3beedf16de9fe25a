#pragma once

#include "voiceworker/SherpaOnnxFileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTest>

// The folder scripts/setup.sh unpacks the pinned sherpa-onnx release into;
// CASHIER_REAL_SHERPA_DIR names another (the check of the rule below uses it).
inline QString realSherpaDir()
{
    const QString chosen = qEnvironmentVariable("CASHIER_REAL_SHERPA_DIR");
    return chosen.isEmpty() ? QStringLiteral(REAL_SHERPA_DIR) : chosen;
}

inline QString realSherpaFile(QLatin1StringView name)
{
    return QDir(realSherpaDir()).filePath(name);
}

// Set by every CI service, and by .ci/run.
inline bool runningInContinuousIntegration()
{
    const QString value = qEnvironmentVariable("CI").trimmed().toLower();
    return !value.isEmpty() && value != QLatin1String("0") && value != QLatin1String("false");
}

// A test of the shipped release: skipped on a developer machine that has not fetched it,
// but failed in CI, where a fetch that went wrong must not pass as a run of skips.
#define REQUIRE_REAL_SHERPA_LIBRARY()                                                                                  \
    do {                                                                                                               \
        if (!QFileInfo::exists(realSherpaFile(SherpaOnnxFileNames::cApiLibrary))) {                                    \
            if (runningInContinuousIntegration())                                                                      \
                QFAIL("the pinned sherpa-onnx release is missing from third_party: scripts/setup.sh must fetch it");   \
            QSKIP("the pinned sherpa-onnx release is not unpacked in third_party");                                    \
        }                                                                                                              \
    } while (false)
