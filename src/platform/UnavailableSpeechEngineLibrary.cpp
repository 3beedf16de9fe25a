/*
 * Refuses every load, giving an error text that names the requested file if the caller passed a
 * string, and resolves every symbol to null.
 */
#include "UnavailableSpeechEngineLibrary.h"

bool UnavailableSpeechEngineLibrary::load(const QString& fileName, QString* errorText)
{
    if (errorText)
        *errorText = QStringLiteral("Cannot load library %1: Windows speech libraries are not available on this system")
                         .arg(fileName);
    return false;
}

QFunctionPointer UnavailableSpeechEngineLibrary::resolve(const char* symbol)
{
    Q_UNUSED(symbol)
    return nullptr;
}
