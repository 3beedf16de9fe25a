#pragma once

#include "settings/ProtectedString.h"

#include <QByteArray>
#include <QString>

class QSettings;

// The store-platform device secret's own protection constants (no data-protection entropy).
const ProtectionProfile& zelDeviceProtectionProfile();
// SHA-256 of machine id (or the fallback id), the device label and the salt.
QByteArray zelDeviceSecretKey(const QByteArray& salt, const ProtectionPlatform& platform = {});
ProtectedString protectZelDeviceSecret(const QString& secret, const ProtectionPlatform& platform = {});
// Empty when the value is empty or cannot be read; a legacy plain value comes back as it is.
QString unprotectZelDeviceSecret(const ProtectedString& stored, const ProtectionPlatform& platform = {});

// A stored push client id made safe: trimmed, characters other than letters, digits and ".-:_"
// replaced by "-", at most 64 characters. Empty stays empty.
QString sanitizeZelPushClientId(const QString& stored);
// The station's push client id under "zel/pushClientId": the stored one sanitised, or a new one
// when there is none; always written back. Without settings a new one each call.
QString ensureZelPushClientId(QSettings* settings);

// "NorvalyTillmoro-<host>" ("cashier" for a blank host), at most 80 characters.
QString zelDeviceName(const QString& hostName);
