#pragma once

#include <QFileDevice>
#include <QString>

class QSettings;

// Files that hold secrets (the push secret, session tokens, the accounts vault)
// are readable by this user only, whatever the umask.

inline constexpr QFileDevice::Permissions ownerOnlyPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Narrows an existing file to owner read/write; false when it exists and cannot be changed.
bool restrictToOwner(const QString& path);

// Syncs the settings so that their file, when they live in one, is owner-only
// from its first byte on: an existing file is narrowed before the write (the
// atomic rewrite keeps the mode it finds) and a missing one is created owner-only.
bool syncOwnerOnly(QSettings& settings);
