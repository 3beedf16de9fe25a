/*
 * Packs plain bytes into a readable four-part blob and unpacks them only for the same owner and
 * entropy; calls are counted even when scripted to fail.
 */
#include "FakeDataProtection.h"

#include <QList>

std::optional<QByteArray> FakeDataProtection::protect(
    const QByteArray& plain, const QByteArray& entropy, const QString& description)
{
    ++protectCalls;
    lastDescription = description;
    if (failProtect)
        return std::nullopt;
    return QByteArrayLiteral("fake|") + m_owner + '|' + entropy.toHex() + '|' + plain.toHex();
}

std::optional<QByteArray> FakeDataProtection::unprotect(const QByteArray& blob, const QByteArray& entropy)
{
    ++unprotectCalls;
    const QList<QByteArray> parts = blob.split('|');
    // Hex never contains '|', so entropy and plain bytes cannot add parts.
    if (failUnprotect || parts.size() != 4 || parts.at(0) != "fake" || parts.at(1) != m_owner
        || parts.at(2) != entropy.toHex())
        return std::nullopt;
    return QByteArray::fromHex(parts.at(3));
}
