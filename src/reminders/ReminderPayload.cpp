/*
 * Seals and opens cache records. Sealing draws a fresh random nonce for each record and stores it
 * with the tag ahead of the cipher text; opening cuts them out at the same offsets, so the append
 * order and the slices must change together.
 */
#include "ReminderPayload.h"

#include "core/Crypto.h"

namespace {

const QByteArray payloadMagic = QByteArrayLiteral("XRM2");
constexpr int payloadHeaderSize = 4 + Aes256Gcm::nonceSize + Aes256Gcm::tagSize;

} // namespace

namespace ReminderPayload {

bool isSealed(const QByteArray& payload)
{
    return payload.startsWith(payloadMagic);
}

QByteArray seal(const Aes256Gcm& cipher, const QString& partitionKey, const QByteArray& plain)
{
    if (!cipher.isValid() || partitionKey.isEmpty() || plain.isEmpty())
        return {};
    const std::optional<QByteArray> nonce = cryptoRandomBytes(Aes256Gcm::nonceSize);
    if (!nonce)
        return {};
    const std::optional<Aes256Gcm::Sealed> sealed = cipher.encrypt(*nonce, plain, partitionKey.toUtf8());
    if (!sealed)
        return {};
    QByteArray payload;
    payload.reserve(payloadHeaderSize + sealed->cipherText.size());
    payload.append(payloadMagic).append(*nonce).append(sealed->tag).append(sealed->cipherText);
    return payload;
}

std::optional<QByteArray> open(const Aes256Gcm& cipher, const QString& partitionKey, const QByteArray& payload)
{
    // The size check keeps the slices below inside the payload; one of exactly the header size
    // goes on to decryption with an empty cipher text.
    if (!isSealed(payload) || payload.size() < payloadHeaderSize)
        return {};
    return cipher.decrypt(payload.mid(4, Aes256Gcm::nonceSize), payload.mid(payloadHeaderSize),
        payload.mid(4 + Aes256Gcm::nonceSize, Aes256Gcm::tagSize), partitionKey.toUtf8());
}

} // namespace ReminderPayload
