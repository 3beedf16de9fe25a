/*
 * Finds the worker program and reports what keeps offline recognition from running. The worker
 * file is tested before the configuration is loaded, and the remaining resource checks are left to
 * checkSherpaResources.
 */
#include "OfflineVoiceReadiness.h"

#include "voiceworker/SherpaOnnxConfig.h"
#include "voiceworker/SherpaOnnxFileNames.h"

#include <QDir>
#include <QFileInfo>

namespace OfflineVoiceReadiness {

QString workerFilePath(const QString& applicationDir)
{
    const QString configured = qEnvironmentVariable("NORVALY_SHERPA_ONNX_WORKER").trimmed();
    // A variable holding only spaces counts as unset, since the value is trimmed first.
    if (!configured.isEmpty())
        return QDir::cleanPath(configured);
    return QDir::cleanPath(QDir(applicationDir).filePath(QString(SherpaOnnxFileNames::workerProgram)));
}

QString offlineVoiceProblem(
    const QString& applicationDir, bool needWakeModels, bool needCommandModel, const QString& commandRecognition)
{
    const QString worker = workerFilePath(applicationDir);
    if (!QFileInfo(worker).isFile())
        return QStringLiteral("缺少语音识别进程：%1").arg(worker);
    SherpaOnnxConfig config = loadSherpaConfig(applicationDir);
    const QString channel = commandRecognition.trimmed().toLower();
    if (channel == QLatin1String("local") || channel == QLatin1String("offline") || channel == QLatin1String("sherpa")
        || channel == QLatin1String("sherpa-onnx"))
        config.commandRecognition = QStringLiteral("local");
    else if (channel == QLatin1String("cloud"))
        config.commandRecognition = QStringLiteral("cloud");
    // The caller's word has already replaced the configured one here, so "cloud" drops the command
    // model even when needCommandModel is true; needWakeModels is passed on unchanged.
    const bool needRecognizer = needCommandModel && config.commandRecognition != QLatin1String("cloud");
    return checkSherpaResources(config, needWakeModels, needRecognizer);
}

} // namespace OfflineVoiceReadiness
