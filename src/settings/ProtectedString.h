#pragma once

#include <QByteArray>
#include <QString>

class DataProtection;
class MachineIdentity;

// The at-rest text of a stored secret: "dpapi:<blob>" bound to the user,
// "localv1:<salt>:<cipher>" bound to the machine, or a legacy plain value.
using ProtectedString = QString;

// The constants that bind one store's protected values to that store.
struct ProtectionProfile {
    QString description; // labels the data-protection blob
    QByteArray label; // data-protection entropy and part of the local key
    QByteArray fallbackMachineId; // stands in for an empty machine id
    bool labelAsEntropy = true; // false: the data-protection blob takes no entropy
};

// A stored value read back; legacy is true only for a non-empty plain value.
struct UnprotectedValue {
    QString text;
    bool legacy = false;
};

// The platform services behind the protected forms. A null member means this
// machine's own; tests pass fakes.
struct ProtectionPlatform {
    DataProtection* dataProtection = nullptr;
    MachineIdentity* machineIdentity = nullptr;
};

const ProtectionProfile& tokenProtectionProfile();
const ProtectionProfile& savedAccountProtectionProfile();

// An empty text for an empty secret, else the data-protection form, else the local form.
ProtectedString protectStoredValue(
    const ProtectionProfile& profile, const QString& plain, const ProtectionPlatform& platform = {});
// The data-protection form, or an empty text when data protection fails.
ProtectedString protectWithDpapi(
    const ProtectionProfile& profile, const QString& plain, const ProtectionPlatform& platform = {});
// The local form under a fresh random salt; never empty.
ProtectedString protectLocalV1(
    const ProtectionProfile& profile, const QString& plain, const ProtectionPlatform& platform = {});
// The local form under the given salt (the salt is what makes two writes differ).
ProtectedString encodeLocalV1(const ProtectionProfile& profile, const QString& plain, const QByteArray& salt,
    const ProtectionPlatform& platform = {});
// SHA-256 of machine id (or the profile's fallback), label and salt.
QByteArray deriveLocalKey(
    const ProtectionProfile& profile, const QByteArray& salt, const ProtectionPlatform& platform = {});

UnprotectedValue unprotectStoredValue(
    const ProtectionProfile& profile, const ProtectedString& stored, const ProtectionPlatform& platform = {});
// The secret of a data-protection form, or an empty text.
QString unprotectDpapi(
    const ProtectionProfile& profile, const ProtectedString& stored, const ProtectionPlatform& platform = {});
// The secret of a local form, or an empty text.
QString unprotectLocalV1(
    const ProtectionProfile& profile, const ProtectedString& stored, const ProtectionPlatform& platform = {});
