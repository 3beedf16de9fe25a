#pragma once

#include "PrivatePulseAudio.h"
#include "SherpaTestRoot.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// What a test or benchmark of the real voice worker needs before Qt Multimedia first looks for devices:
// a private PulseAudio daemon with its microphone for this process, a speech resource folder over
// the fake speech library, and the worker program, named to the voice engine by environment.
struct VoiceWorkerRig {
    PrivatePulseAudio pulse;
    SherpaTestRoot root;
    QTemporaryDir applicationDir;

    VoiceWorkerRig(const QString& fakeLibrary, const char* workerProgram)
        : root(fakeLibrary)
    {
        QString error;
        if (!pulse.start(&error))
            qFatal("The private PulseAudio daemon did not start: %s", qPrintable(error));
        PrivatePulseAudio::applyToThisProcess(pulse.clientEnvironment());
        if (!root.isValid() || !applicationDir.isValid())
            qFatal("The speech resource folder could not be made");
        qputenv("NORVALY_SHERPA_ONNX_DIR", QFile::encodeName(root.path()));
        qputenv("NORVALY_SHERPA_ONNX_WORKER", workerProgram);
    }

    // The engine's status line once its worker is listening.
    static bool isReadyLine(const QString& text) { return text.endsWith(QStringLiteral("已就绪")); }
};
