#pragma once

#include "ScopedEnvironment.h"
#include "SherpaTestRoot.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

// What the scripted worker writes: the bytes of one read, then a pause so that they arrive alone.
struct ScriptChunk {
    QByteArray bytes;
    int pauseMs = 150;
};
using ScriptChunks = QList<ScriptChunk>;

// A scripted stand-in for the voice worker program: a shell script named by NORVALY_SHERPA_ONNX_WORKER,
// beside a resource root with the given C API library, that records its arguments, prints its chunks
// and then waits.
class ScriptedVoiceWorker {
public:
    explicit ScriptedVoiceWorker(const QString& cApiLibrary)
        : root(cApiLibrary)
    {
        environment.set("NORVALY_SHERPA_ONNX_WORKER", scriptPath().toLocal8Bit());
        environment.set("NORVALY_SHERPA_ONNX_DIR", root.path().toLocal8Bit());
        for (const char* name : { "NORVALY_SHERPA_ONNX_LIBRARY", "NORVALY_SHERPA_ONNX_CONFIG",
                 "NORVALY_SHERPA_ONNX_KWS_DIR", "NORVALY_SHERPA_ONNX_ASR_DIR" })
            environment.set(name, QByteArray());
        writeScript({});
    }

    QString scriptPath() const { return folder.filePath(QStringLiteral("worker.sh")); }
    QString launchesPath() const { return folder.filePath(QStringLiteral("launches")); }

    // Replaced whole, so a launch never sees half a script. The worker counts its launches and
    // ends waiting, or exiting with the code given.
    bool writeScript(const ScriptChunks& chunks, std::optional<int> exitCode = {})
    {
        QByteArray text = "#!/bin/sh\necho \"$*\" >> '" + launchesPath().toLocal8Bit() + "'\n";
        for (const ScriptChunk& chunk : chunks) {
            text += "printf '%s' '" + chunk.bytes + "'\n";
            if (chunk.pauseMs > 0)
                text += "sleep " + QByteArray::number(chunk.pauseMs / 1000.0) + "\n";
        }
        text += exitCode ? "exit " + QByteArray::number(*exitCode) + "\n" : QByteArray("exec sleep 30\n");
        return replaceScript(text);
    }

    bool replaceScript(const QByteArray& text)
    {
        const QString temporary = scriptPath() + QStringLiteral(".new");
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return false;
        file.close();
        QFile::setPermissions(temporary, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(scriptPath()).constData()) == 0;
    }

    // A script of the test's own shell lines, then the same waiting end.
    bool writeScriptRaw(const QByteArray& lines)
    {
        const QByteArray text
            = "#!/bin/sh\necho \"$*\" >> '" + launchesPath().toLocal8Bit() + "'\n" + lines + "exec sleep 30\n";
        return replaceScript(text);
    }

    // The argument lines of every launch so far.
    QList<QByteArray> launchArguments() const
    {
        QFile file(launchesPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        if (!lines.isEmpty() && lines.constLast().isEmpty())
            lines.removeLast();
        return lines;
    }
    int launches() const { return int(launchArguments().size()); }

    ScopedEnvironment environment;
    QTemporaryDir folder;
    SherpaTestRoot root;
};
