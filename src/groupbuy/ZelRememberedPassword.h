#pragma once

#include "settings/ProtectedString.h"

#include <QString>

// The remembered store-platform password's own protection constants.
const ProtectionProfile& zelRememberedPasswordProfile();
// The data-protection form when this machine offers it, else the machine-bound local form.
ProtectedString protectZelRememberedPassword(const QString& password, const ProtectionPlatform& platform = {});
// The password of either protected form; empty for a plain, damaged or foreign value.
QString recoverZelRememberedPassword(const ProtectedString& stored, const ProtectionPlatform& platform = {});
