#pragma once

#include <QFunctionPointer>
#include <QString>

// The client library of an outside speech engine or screen reader, loaded at run
// time and called through the entry points it exports.
class SpeechEngineLibrary {
public:
    virtual ~SpeechEngineLibrary() = default;

    virtual bool isLoaded() const = 0;
    // Loads the library from a bare file name or a path; false with the loader's error text.
    virtual bool load(const QString& fileName, QString* errorText) = 0;
    // Null when the library is not loaded or lacks the entry point.
    virtual QFunctionPointer resolve(const char* symbol) = 0;
};
