#include "ZelRememberedPassword.h"

const ProtectionProfile& zelRememberedPasswordProfile()
{
    // Label (24 characters) and fallback machine id (29) stay fixed: later builds read these values.
    static const ProtectionProfile profile { QStringLiteral("Norvaly Cashier ZEL Login"),
        QByteArrayLiteral("NorvalyTillmoro.ZelLogin"), QByteArrayLiteral("norvaly-tillmoro-zel-login-id") };
    return profile;
}

ProtectedString protectZelRememberedPassword(const QString& password, const ProtectionPlatform& platform)
{
    return protectStoredValue(zelRememberedPasswordProfile(), password, platform);
}

QString recoverZelRememberedPassword(const ProtectedString& stored, const ProtectionPlatform& platform)
{
    const UnprotectedValue value = unprotectStoredValue(zelRememberedPasswordProfile(), stored, platform);
    // A plain value is never trusted as a password: remembering starts over instead.
    return value.legacy ? QString() : value.text;
}
