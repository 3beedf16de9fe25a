#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class Aes256Gcm;

// The sealed form of a record in the reminder cache: "XRM2", the nonce, the tag, then the cipher
// text, sealed under the cache's key with the partition key as associated data, so a row copied
// into another partition does not open there.
namespace ReminderPayload {

bool isSealed(const QByteArray& payload);
// Empty when the cipher is unusable or there is nothing to seal.
QByteArray seal(const Aes256Gcm& cipher, const QString& partitionKey, const QByteArray& plain);
// Nothing when the payload is not sealed whole under this key and partition.
std::optional<QByteArray> open(const Aes256Gcm& cipher, const QString& partitionKey, const QByteArray& payload);

} // namespace ReminderPayload
