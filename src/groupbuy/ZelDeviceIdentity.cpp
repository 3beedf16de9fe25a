/*
 * Manages this station's identity towards the store platform: a push client id kept in the
 * settings and a device secret kept in protected form. The secret functions pass one shared
 * profile to the general protection helpers, so protecting and unprotecting agree. The push id is
 * cleaned or created, then written back on each use.
 */
#include "ZelDeviceIdentity.h"

#include <QSettings>
#include <QUuid>

namespace {

const QString pushClientIdKey = QStringLiteral("zel/pushClientId");

QString newPushClientId()
{
    // A UUID without braces has 36 characters, so the cut at 40 keeps it whole. The full id has 52
    // and passes the cleaning below unchanged.
    return QStringLiteral("jglszzq-neijdbx-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).left(40));
}

} // namespace

const ProtectionProfile& zelDeviceProtectionProfile()
{
    static const ProtectionProfile profile { QStringLiteral("Norvaly Cashier ZEL Device"),
        QByteArrayLiteral("NorvalyTillmoro.ZelDevice.v01"), QByteArrayLiteral("norvaly-tillmoro-zel-device-machine"),
        false };
    return profile;
}

QByteArray zelDeviceSecretKey(const QByteArray& salt, const ProtectionPlatform& platform)
{
    return deriveLocalKey(zelDeviceProtectionProfile(), salt, platform);
}

ProtectedString protectZelDeviceSecret(const QString& secret, const ProtectionPlatform& platform)
{
    return protectStoredValue(zelDeviceProtectionProfile(), secret, platform);
}

QString unprotectZelDeviceSecret(const ProtectedString& stored, const ProtectionPlatform& platform)
{
    const UnprotectedValue value = unprotectStoredValue(zelDeviceProtectionProfile(), stored, platform);
    // Only a value marked legacy is trimmed; others keep their spaces.
    return value.legacy ? value.text.trimmed() : value.text;
}

QString sanitizeZelPushClientId(const QString& stored)
{
    QString id = stored.trimmed();
    // Unfit characters are replaced, not removed: "till 1/a" becomes "till-1-a".
    for (QChar& c : id) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char(':')
            && c != QLatin1Char('_'))
            c = QLatin1Char('-');
    }
    return id.left(64);
}

QString ensureZelPushClientId(QSettings* settings)
{
    // Without settings nothing is stored, so each call gives a different id.
    if (!settings)
        return newPushClientId();
    QString id = sanitizeZelPushClientId(settings->value(pushClientIdKey).toString());
    if (id.isEmpty())
        id = newPushClientId();
    settings->setValue(pushClientIdKey, id);
    return id;
}

QString zelDeviceName(const QString& hostName)
{
    const QString host = hostName.trimmed();
    // The cut counts the prefix too, so a long host name loses its end.
    return QStringLiteral("NorvalyTillmoro-%1").arg(host.isEmpty() ? QStringLiteral("cashier") : host).left(80);
}
