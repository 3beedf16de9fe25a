/*
 * Turns a secret into text that can be kept in the settings, and back again. Writing tries the
 * platform's data protection first and falls back to a key stream derived from the machine id, the
 * profile's label and a random salt; reading picks the way back by the prefix of the stored text.
 * Both directions need the same profile and an equivalent platform, since neither the label nor
 * the machine id is in the stored text. No state is kept beyond the two constant profiles, and a
 * failure comes back as an empty text.
 */
#include "ProtectedString.h"

#include "core/Crypto.h"
#include "platform/DataProtection.h"
#include "platform/MachineIdentity.h"
#include "platform/PlatformFactory.h"

#include <QStringList>

#include <memory>

namespace {

// Both prefixes are part of the stored format: with a changed one, unprotectStoredValue() would
// return older protected values as legacy plain text. SavedAccountStore::load() spells the same
// two out and has to change with them.
const QString dpapiPrefix = QStringLiteral("dpapi:");
const QString localPrefix = QStringLiteral("localv1:");
// Bytes, for new values only; unprotectLocalV1() takes whatever salt length the text holds.
constexpr int saltSize = 16;

// Calls f with the platform's data protection, or this machine's own for the call.
template <typename F> auto withDataProtection(const ProtectionPlatform& platform, F&& f)
{
    if (platform.dataProtection)
        return f(*platform.dataProtection);
    // Lives until f has returned, so f must not keep the reference it is given.
    const std::unique_ptr<DataProtection> own = PlatformFactory::createDataProtection();
    return f(*own);
}

QByteArray entropyOf(const ProtectionProfile& profile)
{
    // Protecting and unprotecting both take their entropy from here: a blob opens only with the
    // entropy it was made with.
    return profile.labelAsEntropy ? profile.label : QByteArray();
}

QByteArray machineId(const ProtectionPlatform& platform)
{
    if (platform.machineIdentity)
        return platform.machineIdentity->machineId();
    return PlatformFactory::createMachineIdentity()->machineId();
}

} // namespace

const ProtectionProfile& tokenProtectionProfile()
{
    // The label enters the local key as well as the entropy, so changing it makes the values
    // already stored under this profile unreadable.
    static const ProtectionProfile profile { QStringLiteral("NorvalyCashier token"),
        QByteArrayLiteral("PlomeTallyHubs.CredPods.w7"), QByteArrayLiteral("plome-tallyhub-vault-credit-pod") };
    return profile;
}

const ProtectionProfile& savedAccountProtectionProfile()
{
    // Has its own label, so a value protected under the token profile does not decode here, nor
    // the other way round.
    static const ProtectionProfile profile { QStringLiteral("NorvalyCashier saved accounts"),
        QByteArrayLiteral("PlomeTallyHubs.KeptSignins.w7"), QByteArrayLiteral("plome-tallyhub-vault-kept-sign-ons") };
    return profile;
}

QByteArray deriveLocalKey(const ProtectionProfile& profile, const QByteArray& salt, const ProtectionPlatform& platform)
{
    QByteArray id = machineId(platform);
    // A value written under the fallback needs the fallback again to be read; an id that appears
    // later gives another key.
    if (id.isEmpty())
        id = profile.fallbackMachineId;
    // Joined in this order and without separators; another order gives another key, and stored
    // local values no longer decode.
    return sha256Digest(id + profile.label + salt);
}

ProtectedString protectWithDpapi(
    const ProtectionProfile& profile, const QString& plain, const ProtectionPlatform& platform)
{
    // The secret travels as UTF-8 bytes, which unprotectDpapi() turns back into a QString.
    const std::optional<QByteArray> blob = withDataProtection(platform, [&](DataProtection& protection) {
        return protection.protect(plain.toUtf8(), entropyOf(profile), profile.description);
    });
    if (!blob)
        return {};
    return dpapiPrefix + QString::fromLatin1(toBase64Url(*blob));
}

ProtectedString encodeLocalV1(
    const ProtectionProfile& profile, const QString& plain, const QByteArray& salt, const ProtectionPlatform& platform)
{
    // XOR with the same key stream is its own inverse, so unprotectLocalV1() calls the same
    // function to get the text back.
    const QByteArray cipher = xorKeyStream(plain.toUtf8(), deriveLocalKey(profile, salt, platform));
    return localPrefix + QString::fromLatin1(toBase64Url(salt)) + QLatin1Char(':')
        + QString::fromLatin1(toBase64Url(cipher));
}

ProtectedString protectLocalV1(
    const ProtectionProfile& profile, const QString& plain, const ProtectionPlatform& platform)
{
    return encodeLocalV1(profile, plain, secureRandomBytes(saltSize), platform);
}

ProtectedString protectStoredValue(
    const ProtectionProfile& profile, const QString& plain, const ProtectionPlatform& platform)
{
    if (plain.isEmpty())
        return {};
    // A successful result holds at least the prefix, so an empty one can only mean failure and
    // starts the local form.
    const ProtectedString protectedText = protectWithDpapi(profile, plain, platform);
    return protectedText.isEmpty() ? protectLocalV1(profile, plain, platform) : protectedText;
}

QString unprotectDpapi(
    const ProtectionProfile& profile, const ProtectedString& stored, const ProtectionPlatform& platform)
{
    if (!stored.startsWith(dpapiPrefix))
        return {};
    const QByteArray blob = fromBase64Url(stored.mid(dpapiPrefix.size()).toLatin1());
    if (blob.isEmpty())
        return {};
    const std::optional<QByteArray> plain = withDataProtection(
        platform, [&](DataProtection& protection) { return protection.unprotect(blob, entropyOf(profile)); });
    return plain ? QString::fromUtf8(*plain) : QString();
}

QString unprotectLocalV1(
    const ProtectionProfile& profile, const ProtectedString& stored, const ProtectionPlatform& platform)
{
    if (!stored.startsWith(localPrefix))
        return {};
    // Base64url has no colon, so a well-formed text splits into exactly salt and cipher. Empty
    // parts are kept so that "localv1::abc" counts as two parts and then fails on its empty salt,
    // while "localv1:abc" fails on the count.
    const QStringList parts = stored.mid(localPrefix.size()).split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return {};
    const QByteArray salt = fromBase64Url(parts.at(0).toLatin1());
    const QByteArray cipher = fromBase64Url(parts.at(1).toLatin1());
    if (salt.isEmpty() || cipher.isEmpty())
        return {};
    return QString::fromUtf8(xorKeyStream(cipher, deriveLocalKey(profile, salt, platform)));
}

UnprotectedValue unprotectStoredValue(
    const ProtectionProfile& profile, const ProtectedString& stored, const ProtectionPlatform& platform)
{
    // Trimmed for the prefix tests and the decoders, so a line break around a protected value does
    // no harm.
    const QString text = stored.trimmed();
    if (text.isEmpty())
        return {};
    // Once a prefix matches, legacy stays false even when decoding fails: the caller gets an empty
    // text, not the undecodable one.
    if (text.startsWith(dpapiPrefix))
        return { unprotectDpapi(profile, text, platform), false };
    if (text.startsWith(localPrefix))
        return { unprotectLocalV1(profile, text, platform), false };
    // A plain value goes back untrimmed, as spaces may belong to the secret.
    return { stored, true };
}
