#pragma once

#include <QByteArray>

// Small crypto helpers shared by the protected local stores and the store-platform client.

// SHA-256 digest, 32 raw bytes.
QByteArray sha256Digest(const QByteArray& data);

// XORs data with a SHA-256 key stream: block n is SHA-256(key + n in decimal).
// Its own inverse; the result has exactly the data's length.
QByteArray xorKeyStream(const QByteArray& data, const QByteArray& key);

// Bytes from Qt's securely seeded global generator, each the top 8 bits of one 32-bit draw.
QByteArray secureRandomBytes(int count);

// Base64url (RFC 4648 section 5) without "=" padding.
QByteArray toBase64Url(const QByteArray& data);
// Lenient Base64url: padding is accepted and characters outside the alphabet are skipped.
QByteArray fromBase64Url(const QByteArray& text);

// HMAC-SHA256 of message under key, as 64 lower-case hexadecimal characters.
QByteArray hmacSha256Hex(const QByteArray& key, const QByteArray& message);
