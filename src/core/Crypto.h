#pragma once

#include <QByteArray>

#include <optional>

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
// The same HMAC as its 32 raw bytes.
QByteArray hmacSha256(const QByteArray& key, const QByteArray& message);

// HMAC-SHA256 under one key for many messages: the key is set up once (OpenSSL's one-shot call
// looks the digest up and pads the key again for every message). One thread at a time.
class HmacSha256 {
public:
    explicit HmacSha256(const QByteArray& key);
    ~HmacSha256();
    HmacSha256(const HmacSha256&) = delete;
    HmacSha256& operator=(const HmacSha256&) = delete;

    // 32 raw bytes; empty when OpenSSL fails.
    QByteArray mac(const QByteArray& message) const;

private:
    struct evp_mac_ctx_st* m_context = nullptr;
};

// Bytes from OpenSSL's cryptographic generator (key and nonce material); nothing when it fails.
std::optional<QByteArray> cryptoRandomBytes(int count);

// Frees what OpenSSL keeps for the calling thread (its random generator above all). A pool task
// calls it as it ends: the pool's threads may still be alive when the program exits, and what they
// hold would then never be freed. OpenSSL makes it again on the thread's next use.
void cryptoEndThreadUse();

// Overwrites every byte with zero (in a way the compiler keeps) and empties the array. A shared
// array is detached first, so only this copy is wiped.
void wipeBytes(QByteArray& bytes);

// AES-256 in GCM mode with a 12-byte nonce and a 16-byte tag (OpenSSL). The key schedule is
// made once and reused for every message; the key bytes are wiped when the object goes.
class Aes256Gcm {
public:
    static constexpr int keySize = 32;
    static constexpr int nonceSize = 12;
    static constexpr int tagSize = 16;

    // Unusable (isValid() false) unless the key is exactly 32 bytes.
    explicit Aes256Gcm(const QByteArray& key);
    ~Aes256Gcm();
    Aes256Gcm(const Aes256Gcm&) = delete;
    Aes256Gcm& operator=(const Aes256Gcm&) = delete;

    bool isValid() const { return m_encrypt && m_decrypt; }

    struct Sealed {
        QByteArray cipherText; // as long as the plain text
        QByteArray tag;
    };
    // Nothing when the object or the nonce is unusable.
    std::optional<Sealed> encrypt(const QByteArray& nonce, const QByteArray& plain, const QByteArray& aad) const;
    // Nothing when the tag does not hold: another key, nonce, associated data or a changed byte.
    std::optional<QByteArray> decrypt(
        const QByteArray& nonce, const QByteArray& cipherText, const QByteArray& tag, const QByteArray& aad) const;

private:
    struct evp_cipher_ctx_st* m_encrypt = nullptr;
    struct evp_cipher_ctx_st* m_decrypt = nullptr;
};

// SHA-256 over data that arrives in pieces (OpenSSL, several times Qt's own speed, so
// that hashing an installer of hundreds of megabytes does not hold up the GUI thread).
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void reset();
    // Continues from where the other stream stands, as if its data had been added here too.
    void copyStateFrom(const Sha256Stream& other);
    void addData(const char* data, qsizetype size);
    void addData(const QByteArray& data) { addData(data.constData(), data.size()); }
    // 32 raw bytes; the stream must be reset before it is used again.
    QByteArray result();

private:
    void start();
    struct evp_md_ctx_st* m_context = nullptr;
};
