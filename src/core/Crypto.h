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

// SHA-256 over data that arrives in pieces (OpenSSL, several times Qt's own speed, so
// that hashing an installer of hundreds of megabytes does not hold up the GUI thread).
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void reset();
    void addData(const char* data, qsizetype size);
    void addData(const QByteArray& data) { addData(data.constData(), data.size()); }
    // 32 raw bytes; the stream must be reset before it is used again.
    QByteArray result();

private:
    void start();
    struct evp_md_ctx_st* m_context = nullptr;
};
