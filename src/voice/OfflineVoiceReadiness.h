#pragma once

#include <QString>

// Whether the offline voice worker and its resources are in place; shared by the
// voice command controller and the engine that starts the worker.
namespace OfflineVoiceReadiness {

// NORVALY_SHERPA_ONNX_WORKER when set, else the worker beside the program; cleaned.
QString workerFilePath(const QString& applicationDir);

// Empty when ready, else a sentence for the cashier. commandRecognition "local",
// "offline", "sherpa" or "sherpa-onnx" needs the offline command model, "cloud" does not,
// and any other word keeps the configured choice.
QString offlineVoiceProblem(
    const QString& applicationDir, bool needWakeModels, bool needCommandModel, const QString& commandRecognition);

} // namespace OfflineVoiceReadiness
