#pragma once

#include <QFileDevice>
#include <QLoggingCategory>
#include <QString>

class DataFiles;
class QSettings;

// Files that hold secrets (the push secret, session tokens, the accounts vault)
// are readable by this user only, whatever the umask.

inline constexpr QFileDevice::Permissions ownerOnlyPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Narrows an existing file to owner read/write; false when it exists and cannot be changed.
bool restrictToOwner(const QString& path);
// Creates the file empty and owner-only when it is missing (with its folder), else narrows it:
// for files another library creates with the usual mode. False when it ends wider.
bool makeOwnerOnly(const QString& path);

// Moves a damaged data file out of the way before anything is written in its place: a link as the
// link, a regular file narrowed to its owner (it may hold what the station keeps private). False
// while something is still in the way; keptPath is where it went, empty when nothing was moved.
bool setDamagedDataFileAside(DataFiles& files, const QString& path, QString* keptPath);
// The same for a store of the station's own, said in the store's log category under its name
// ("Unknown payment store"): where the copy went, or that nothing may be written while it is there.
bool setDamagedStoreFileAside(DataFiles& files, const QString& path, const QLoggingCategory& category,
    const QString& storeName, QString* keptPath);

// Syncs the settings so that their file, when they live in one, is owner-only
// from its first byte on: an existing file is narrowed before the write (the
// atomic rewrite keeps the mode it finds) and a missing one is created owner-only.
bool syncOwnerOnly(QSettings& settings);

// A save killed midway leaves its temporary file beside the file ("<name>.AbcDef"; the settings'
// files are saved through one, and where the system has no unnamed temporary files it has this
// name), readable like any new file and holding what the file holds. Removes those of the file;
// called at start, when no save of this station is under way. The number removed.
int removeInterruptedSaves(const QString& filePath);
