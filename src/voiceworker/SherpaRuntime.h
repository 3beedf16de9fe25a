#pragma once

#include "SherpaOnnxCApi.h"
#include "SherpaOnnxConfig.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include <vector>

// The worker's hold on the sherpa-onnx C API: the loaded libraries, the
// resolved functions, the spotter with its stream and the offline recognizer.
// Every call happens on the worker's main thread.
class SherpaRuntime {
public:
    SherpaRuntime() = default;
    ~SherpaRuntime();
    SherpaRuntime(const SherpaRuntime&) = delete;
    SherpaRuntime& operator=(const SherpaRuntime&) = delete;

    // The copy the spotter and recognizer are built from; set before creating them.
    void setConfig(const SherpaOnnxConfig& config) { m_config = config; }

    // ONNX Runtime from the C API library's folder when present, then the C API
    // library, then the 18 required functions (and the optional version).
    bool loadSherpaLibrary(const QString& libraryPath, QString* error);
    // Missing file: skipped, true. Present but refused or not loadable: false.
    static bool loadDependencyLibrary(const QString& filePath, QLibrary& library, QString* error);

    bool createKeywordSpotter(QString* error);
    bool createOfflineRecognizer(QString* error);

    bool hasKeywordSpotter() const { return m_spotter && m_keywordStream; }
    bool hasOfflineRecognizer() const { return m_recognizer; }

    // Feeds one chunk; the spotted keyword (trimmed) or empty.
    QString spotKeyword(const float* samples, int count, int sampleRate);
    // Empty text and no error for no samples; empty text and an error on failure.
    QString recognizeOffline(const std::vector<float>& samples, int sampleRate, QString* error);

    QString versionText() const;

private:
    struct Functions {
        SherpaOnnxCApi::CreateKeywordSpotter createKeywordSpotter = nullptr;
        SherpaOnnxCApi::DestroyKeywordSpotter destroyKeywordSpotter = nullptr;
        SherpaOnnxCApi::CreateKeywordStream createKeywordStream = nullptr;
        SherpaOnnxCApi::IsKeywordStreamReady isKeywordStreamReady = nullptr;
        SherpaOnnxCApi::DecodeKeywordStream decodeKeywordStream = nullptr;
        SherpaOnnxCApi::ResetKeywordStream resetKeywordStream = nullptr;
        SherpaOnnxCApi::GetKeywordResult getKeywordResult = nullptr;
        SherpaOnnxCApi::DestroyKeywordResult destroyKeywordResult = nullptr;
        SherpaOnnxCApi::DestroyOnlineStream destroyOnlineStream = nullptr;
        SherpaOnnxCApi::OnlineStreamAcceptWaveform onlineStreamAcceptWaveform = nullptr;
        SherpaOnnxCApi::CreateOfflineRecognizer createOfflineRecognizer = nullptr;
        SherpaOnnxCApi::DestroyOfflineRecognizer destroyOfflineRecognizer = nullptr;
        SherpaOnnxCApi::CreateOfflineStream createOfflineStream = nullptr;
        SherpaOnnxCApi::DestroyOfflineStream destroyOfflineStream = nullptr;
        SherpaOnnxCApi::AcceptWaveformOffline acceptWaveformOffline = nullptr;
        SherpaOnnxCApi::DecodeOfflineStream decodeOfflineStream = nullptr;
        SherpaOnnxCApi::GetOfflineStreamResult getOfflineStreamResult = nullptr;
        SherpaOnnxCApi::DestroyOfflineRecognizerResult destroyOfflineRecognizerResult = nullptr;
        SherpaOnnxCApi::GetVersionStr getVersionStr = nullptr;
    };

    bool resolveFunctions();
    // Keeps the bytes alive as long as the runtime; null for an empty text.
    const char* hold(const QString& text);

    Functions m_functions;
    QLibrary m_providersLibrary;
    QLibrary m_onnxRuntimeLibrary;
    QLibrary m_cApiLibrary;
    SherpaOnnxConfig m_config;
    const SherpaOnnxKeywordSpotter* m_spotter = nullptr;
    const SherpaOnnxOnlineStream* m_keywordStream = nullptr;
    const SherpaOnnxOfflineRecognizer* m_recognizer = nullptr;
    std::vector<QByteArray> m_texts;
};
