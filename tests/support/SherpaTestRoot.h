#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away resource root laid out as the worker expects: "config.json",
// bin/ with a C API library copied in, and empty model files under kws/ and asr/.
class SherpaTestRoot {
public:
    // The library is copied to bin/ under the C API library's name; with a real
    // release its ONNX Runtime is copied beside it when onnxRuntime is given.
    explicit SherpaTestRoot(const QString& cApiLibrary, const QString& onnxRuntime = {});

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString binDir() const;
    QString libraryPath() const;
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }
    // Writes (or replaces) a file below the root with the given bytes and mode bits.
    bool writeFile(const QString& relative, const QByteArray& bytes, int mode = 0644) const;
    bool setMode(const QString& relative, int mode) const;

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

// The worker's messages as "type:text" lines, the text from "text" or else "message".
QStringList workerMessageLines(const QList<QJsonObject>& messages);
