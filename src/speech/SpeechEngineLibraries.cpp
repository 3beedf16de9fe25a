/*
 * Finds and loads the speech engines' DLLs. The candidate functions build an ordered list of
 * places without duplicates, and loadSpeechLibrary takes the first one that loads.
 */
#include "SpeechEngineLibraries.h"

#include "SpeechLogging.h"
#include "platform/SpeechEngineLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

void appendUnique(QStringList& list, const QString& item)
{
    if (!list.contains(item))
        list << item;
}

} // namespace

QString speechProgramDirectory()
{
    // Without an application object the program's path is not available, so the current directory
    // stands in.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

void enterSpeechProgramDirectory()
{
    QDir::setCurrent(speechProgramDirectory());
}

QFunctionPointer resolveSpeechEntryPoint(SpeechEngineLibrary& library, const char* symbol)
{
    return library.resolve(symbol);
}

QStringList speechLibraryCandidates(const QString& fileName)
{
    QStringList candidates;
    appendUnique(candidates, QDir(speechProgramDirectory()).filePath(fileName));
    appendUnique(candidates, QDir::current().filePath(fileName));
    // The bare name comes last and leaves the search to the system loader. When the program and
    // current directories are the same path, the list has two entries instead of three.
    appendUnique(candidates, fileName);
    return candidates;
}

QStringList zdsrLibraryCandidates(const QString& fileName)
{
    QStringList candidates = speechLibraryCandidates(fileName);
    for (const char* variable : { "ProgramFiles(x86)", "ProgramFiles" }) {
        const QString folder = qEnvironmentVariable(variable);
        // An unset variable adds nothing; if both name the same folder, appendUnique keeps one
        // entry.
        if (!folder.isEmpty())
            appendUnique(candidates, QDir(folder).filePath(QStringLiteral("zdsr/zdsr/") + fileName));
    }
    return candidates;
}

bool loadSpeechLibrary(SpeechEngineLibrary& library, const QStringList& candidates, const QString& label)
{
    if (library.isLoaded())
        return true;
    for (const QString& candidate : candidates) {
        // A path that does not exist is skipped silently, but a bare name is always tried, since
        // the loader may find it elsewhere.
        const bool bare = QFileInfo(candidate).fileName() == candidate;
        if (!bare && !QFileInfo::exists(candidate))
            continue;
        QString error;
        if (library.load(candidate, &error)) {
            qCInfo(lcSpeech).noquote() << label << "speech library loaded:" << candidate;
            return true;
        }
        qCInfo(lcSpeech).noquote() << label << "speech library failed:" << candidate << error;
    }
    return false;
}
