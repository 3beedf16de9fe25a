#pragma once

#include <QString>

#include <sys/types.h>

// A native library is loaded as code and its folder goes on the worker's search
// path, so both must be out of reach of other users: the file (through any
// symbolic link) and its folder are owned by the current user or root, and
// neither is writable by group or others. Empty when the library passes, else
// an English reason for the log naming the first path that fails.
QString nativeLibraryTrustProblem(const QString& libraryPath);
// The same with the trusted user given, for the checks of another account's files.
QString nativeLibraryTrustProblem(const QString& libraryPath, uid_t trustedUser);
