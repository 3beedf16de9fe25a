/*
 * Builds a resource root in a temporary directory and turns worker messages into comparable text
 * lines. The constructor makes the folders first, since the library copies and writeFile() need
 * them to exist. Each step runs only if the earlier ones succeeded, and isValid() reports the
 * combined result.
 */
#include "SherpaTestRoot.h"

#include "voiceworker/SherpaOnnxFileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

bool copyWithMode(const QString& from, const QString& to, int mode)
{
    // QFile::copy() does not overwrite, so an existing target has to go first.
    QFile::remove(to);
    return QFile::copy(from, to) && ::chmod(QFile::encodeName(to).constData(), mode) == 0;
}

} // namespace

SherpaTestRoot::SherpaTestRoot(const QString& cApiLibrary, const QString& onnxRuntime)
{
    if (!m_dir.isValid())
        return;
    QDir root(m_dir.path());
    bool ok = root.mkpath(QString(SherpaOnnxFileNames::libraryFolder)) && root.mkpath(QStringLiteral("kws"))
        && root.mkpath(QStringLiteral("asr"));
    // An explicit chmod gives the folder exactly 0755, whatever the umask left after mkpath().
    ok = ok && ::chmod(QFile::encodeName(binDir()).constData(), 0755) == 0;
    ok = ok && copyWithMode(cApiLibrary, libraryPath(), 0755);
    if (!onnxRuntime.isEmpty())
        ok = ok && copyWithMode(onnxRuntime, QDir(binDir()).filePath(SherpaOnnxFileNames::onnxRuntimeLibrary), 0644);
    // Comparing with a QByteArray compares the characters, not the pointers; config.json gets an
    // empty JSON object and the other files zero bytes.
    for (const char* name : { "config.json", "kws/encoder.onnx", "kws/decoder.onnx", "kws/joiner.onnx",
             "kws/tokens.txt", "kws/keywords.txt", "asr/model.int8.onnx", "asr/tokens.txt" })
        ok = ok && writeFile(QString::fromLatin1(name), name == QByteArray("config.json") ? "{}" : "");
    m_valid = ok;
}

QString SherpaTestRoot::binDir() const
{
    return m_dir.filePath(SherpaOnnxFileNames::libraryFolder);
}

QString SherpaTestRoot::libraryPath() const
{
    return QDir(binDir()).filePath(SherpaOnnxFileNames::cApiLibrary);
}

bool SherpaTestRoot::writeFile(const QString& relative, const QByteArray& bytes, int mode) const
{
    QFile file(m_dir.filePath(relative));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    // Closing writes out buffered bytes before the mode changes, and chmod also applies the mode
    // to a file that already existed.
    file.close();
    return setMode(relative, mode);
}

bool SherpaTestRoot::setMode(const QString& relative, int mode) const
{
    return ::chmod(QFile::encodeName(m_dir.filePath(relative)).constData(), mode) == 0;
}

QStringList workerMessageLines(const QList<QJsonObject>& messages)
{
    QStringList out;
    for (const QJsonObject& m : messages) {
        const QString type = m.value(QStringLiteral("type")).toString();
        // A "text" key wins even when its value is empty: type "error" with only message "x" gives
        // "error:x", and with neither key "error:".
        const QString text = m.contains(QStringLiteral("text")) ? m.value(QStringLiteral("text")).toString()
                                                                : m.value(QStringLiteral("message")).toString();
        out.append(type + QLatin1Char(':') + text);
    }
    return out;
}
