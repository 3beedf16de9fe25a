#pragma once

#include <QString>
#include <QStringList>

// Keyword-spotting model files and search settings.
struct SherpaOnnxKwsConfig {
    QString encoder;
    QString decoder;
    QString joiner;
    QString tokens;
    QString keywordsFile;
    QString modelingUnit;
    QString bpeVocab;
    int maxActivePaths = 4;
    int numTrailingBlanks = 1;
    float score = 3.0f;
    float threshold = 0.1f;
};

// Offline recognizer model files and settings.
struct SherpaOnnxAsrConfig {
    QString type = QStringLiteral("sensevoice");
    QString model;
    QString encoder;
    QString decoder;
    QString joiner;
    QString tokens;
    QString modelType;
    QString modelingUnit;
    QString bpeVocab;
    QString language = QStringLiteral("zh");
    bool useItn = true;
};

// Where the offline speech resources are and how command capture is tuned.
// Both programs load it the same way; paths are cleaned, or empty when absent.
struct SherpaOnnxConfig {
    QString rootDir;
    QString configFile;
    QString library;
    QString provider = QStringLiteral("cpu");
    int numThreads = 1;
    int commandDurationMs = 3600;
    int farFieldCommandDurationMs = 5200;
    int minCommandDurationMs = 450;
    QString commandRecognition = QStringLiteral("cloud");
    bool endpointingEnabled = true;
    int warmupMs = 250;
    int speechStartMs = 90;
    int speechEndSilenceMs = 600;
    int minSpeechMs = 300;
    int noiseFloorAdaptMs = 900;
    float energyRatio = 2.0f;
    float minSpeechRms = 0.006f;
    SherpaOnnxKwsConfig kws;
    SherpaOnnxAsrConfig asr;
};

SherpaOnnxConfig defaultSherpaConfig();

// Defaults, then model files found by name, then "config.json", then the
// NORVALY_SHERPA_ONNX_* variables. Never fails: a bad value is skipped alone.
SherpaOnnxConfig loadSherpaConfig(const QString& applicationDir);

// The resource root: the variable's folder, else the first complete candidate,
// else the machine-wide candidate.
QString findSherpaRoot(const QString& applicationDir);
bool isCompleteSherpaRoot(const QString& dir);

// Empty when the files a use needs are present, else one text naming each missing file.
QString checkSherpaResources(const SherpaOnnxConfig& config, bool requireKeywordSpotting, bool requireRecognizer);

QString normalizeCommandRecognition(const QString& text); // "local" or "cloud"
QString normalizeAsrType(const QString& text); // "transducer", "paraformer" or "sensevoice"

// Trimmed and cleaned; a relative path joins the root first. Blank gives empty.
QString resolveSherpaPath(const QString& rootDir, const QString& path);

// The first file, by name, of the first pattern that matches any visible, readable
// file directly in the folder; empty when nothing matches or the folder is missing.
QString findFirstMatchingFile(const QString& dir, const QStringList& patterns);
