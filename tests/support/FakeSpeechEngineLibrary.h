#pragma once

#include <memory>

#include "platform/SpeechEngineLibrary.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>

// What the fake speech engines do and what they were asked; one per test process,
// since the entry points are plain functions. reset() before each test.
struct FakeSpeechEngineScript {
    static FakeSpeechEngineScript& current();
    static void reset();

    QStringList loadableFileNames; // bare file names (load from anywhere) or full paths that load
    QSet<QByteArray> missingSymbols;

    int baoyiInitializeResult = 0;
    int baoyiSpeakResult = 0;
    bool baoyiReaderRunning = true;
    int nvdaRunningResult = 0;
    int nvdaSpeakResult = 0;
    int zdsrInitResult = 0;
    int zdsrSpeakResult = 0;
    int skyInitialResult = 0;
    int skyListResult = 0;
    int skySetVoiceResult = 0;
    int skyPlayResult = 0;
    int skyReportedCount = -1; // -1: the number of voices below
    QList<QPair<QByteArray, QByteArray>> skyVoices; // (label, name) in the local 8-bit code page

    QStringList loadAttempts;
    QStringList calls; // "Entry(arguments)" in call order
    QStringList spokenTexts;
    QList<float> skyVolumes;
    QList<float> skySpeeds;
    QList<float> skyPitches;
};

// A library that loads when its file name is scripted as loadable and resolves the
// fake engines' entry points, except those scripted as missing.
class FakeSpeechEngineLibrary final : public SpeechEngineLibrary {
public:
    bool isLoaded() const override { return m_loaded; }
    bool load(const QString& fileName, QString* errorText) override;
    QFunctionPointer resolve(const char* symbol) override;

private:
    bool m_loaded = false;
};

inline std::unique_ptr<SpeechEngineLibrary> fakeLibrary()
{
    return std::make_unique<FakeSpeechEngineLibrary>();
}
