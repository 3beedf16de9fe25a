#include "Crypto.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/rand.h>

namespace {

const unsigned char* bytesOf(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

unsigned char* bytesOf(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}

// SHA-256 as the provider gives it, looked up once: a digest begun with EVP_sha256() looks its
// provider up again at every start, which costs more than hashing a few kilobytes.
const EVP_MD* sha256Method()
{
    static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched ? fetched : EVP_sha256();
}

} // namespace

QByteArray sha256Digest(const QByteArray& data)
{
    // OpenSSL's digest uses the processor's SHA extensions: several times Qt's own on a signed body.
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (!EVP_Digest(data.constData(), size_t(data.size()), bytesOf(digest), &length, sha256Method(), nullptr))
        return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    return digest;
}

QByteArray xorKeyStream(const QByteArray& data, const QByteArray& key)
{
    constexpr qsizetype blockSize = 32;
    QByteArray result(data.size(), Qt::Uninitialized);
    QByteArray block;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i % blockSize == 0)
            block = sha256Digest(key + QByteArray::number(i / blockSize));
        result[i] = char(data.at(i) ^ block.at(i % blockSize));
    }
    return result;
}

QByteArray secureRandomBytes(int count)
{
    QByteArray bytes(qMax(count, 0), Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(QRandomGenerator::global()->generate() >> 24);
    return bytes;
}

QByteArray toBase64Url(const QByteArray& data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray fromBase64Url(const QByteArray& text)
{
    // Qt's default decoding is the lenient one: it skips what is not in the alphabet.
    return QByteArray::fromBase64(text, QByteArray::Base64UrlEncoding);
}

QByteArray hmacSha256Hex(const QByteArray& key, const QByteArray& message)
{
    const QByteArray mac = hmacSha256(key, message);
    return (mac.isEmpty() ? QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256) : mac).toHex();
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& message)
{
    QByteArray mac(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (!HMAC(sha256Method(), key.constData(), int(key.size()), bytesOf(message), size_t(message.size()), bytesOf(mac),
            &length))
        return {};
    mac.resize(int(length));
    return mac;
}

HmacSha256::HmacSha256(const QByteArray& key)
{
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    m_context = hmac ? EVP_MAC_CTX_new(hmac) : nullptr;
    EVP_MAC_free(hmac); // the context holds its own reference
    char digest[] = "SHA256";
    const OSSL_PARAM params[]
        = { OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end() };
    // An empty key is a valid HMAC key; OpenSSL wants a non-null pointer for it.
    static const unsigned char noKey = 0;
    const unsigned char* keyBytes = key.isEmpty() ? &noKey : bytesOf(key);
    if (m_context && EVP_MAC_init(m_context, keyBytes, size_t(key.size()), params) != 1) {
        EVP_MAC_CTX_free(m_context);
        m_context = nullptr;
    }
}

HmacSha256::~HmacSha256()
{
    EVP_MAC_CTX_free(m_context);
}

QByteArray HmacSha256::mac(const QByteArray& message) const
{
    // Initialising again without a key keeps the key set up in the constructor.
    if (!m_context || EVP_MAC_init(m_context, nullptr, 0, nullptr) != 1
        || (!message.isEmpty() && EVP_MAC_update(m_context, bytesOf(message), size_t(message.size())) != 1))
        return {};
    QByteArray result(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    size_t length = 0;
    if (EVP_MAC_final(m_context, bytesOf(result), &length, size_t(result.size())) != 1)
        return {};
    result.resize(qsizetype(length));
    return result;
}

std::optional<QByteArray> cryptoRandomBytes(int count)
{
    QByteArray bytes(qMax(count, 0), Qt::Uninitialized);
    if (!bytes.isEmpty() && RAND_bytes(bytesOf(bytes), int(bytes.size())) != 1)
        return std::nullopt;
    return bytes;
}

void cryptoEndThreadUse()
{
    OPENSSL_thread_stop();
}

void wipeBytes(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

Aes256Gcm::Aes256Gcm(const QByteArray& key)
{
    if (key.size() != keySize)
        return;
    m_encrypt = EVP_CIPHER_CTX_new();
    m_decrypt = EVP_CIPHER_CTX_new();
    // The key schedule is made here once; each message then only sets its nonce.
    const bool ready = m_encrypt && m_decrypt
        && EVP_EncryptInit_ex(m_encrypt, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(m_encrypt, EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(m_encrypt, nullptr, nullptr, bytesOf(key), nullptr) == 1
        && EVP_DecryptInit_ex(m_decrypt, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(m_decrypt, EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(m_decrypt, nullptr, nullptr, bytesOf(key), nullptr) == 1;
    if (!ready) {
        EVP_CIPHER_CTX_free(m_encrypt);
        EVP_CIPHER_CTX_free(m_decrypt);
        m_encrypt = nullptr;
        m_decrypt = nullptr;
    }
}

Aes256Gcm::~Aes256Gcm()
{
    // Freeing a context wipes its key schedule.
    EVP_CIPHER_CTX_free(m_encrypt);
    EVP_CIPHER_CTX_free(m_decrypt);
}

std::optional<Aes256Gcm::Sealed> Aes256Gcm::encrypt(
    const QByteArray& nonce, const QByteArray& plain, const QByteArray& aad) const
{
    if (!isValid() || nonce.size() != nonceSize)
        return std::nullopt;
    Sealed sealed { QByteArray(plain.size(), Qt::Uninitialized), QByteArray(tagSize, Qt::Uninitialized) };
    int length = 0;
    if (EVP_EncryptInit_ex(m_encrypt, nullptr, nullptr, nullptr, bytesOf(nonce)) != 1)
        return std::nullopt;
    if (!aad.isEmpty() && EVP_EncryptUpdate(m_encrypt, nullptr, &length, bytesOf(aad), int(aad.size())) != 1)
        return std::nullopt;
    if (!plain.isEmpty()
        && EVP_EncryptUpdate(m_encrypt, bytesOf(sealed.cipherText), &length, bytesOf(plain), int(plain.size())) != 1)
        return std::nullopt;
    if (EVP_EncryptFinal_ex(m_encrypt, bytesOf(sealed.cipherText) + sealed.cipherText.size(), &length) != 1
        || EVP_CIPHER_CTX_ctrl(m_encrypt, EVP_CTRL_GCM_GET_TAG, tagSize, sealed.tag.data()) != 1)
        return std::nullopt;
    return sealed;
}

std::optional<QByteArray> Aes256Gcm::decrypt(
    const QByteArray& nonce, const QByteArray& cipherText, const QByteArray& tag, const QByteArray& aad) const
{
    if (!isValid() || nonce.size() != nonceSize || tag.size() != tagSize)
        return std::nullopt;
    QByteArray plain(cipherText.size(), Qt::Uninitialized);
    QByteArray expectedTag = tag; // OpenSSL takes the tag through a non-const pointer
    int length = 0;
    if (EVP_DecryptInit_ex(m_decrypt, nullptr, nullptr, nullptr, bytesOf(nonce)) != 1)
        return std::nullopt;
    if (!aad.isEmpty() && EVP_DecryptUpdate(m_decrypt, nullptr, &length, bytesOf(aad), int(aad.size())) != 1)
        return std::nullopt;
    if (!cipherText.isEmpty()
        && EVP_DecryptUpdate(m_decrypt, bytesOf(plain), &length, bytesOf(cipherText), int(cipherText.size())) != 1)
        return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(m_decrypt, EVP_CTRL_GCM_SET_TAG, tagSize, expectedTag.data()) != 1)
        return std::nullopt;
    // The tag is checked here; a failure leaves nothing of the plain text behind.
    if (EVP_DecryptFinal_ex(m_decrypt, bytesOf(plain) + plain.size(), &length) != 1) {
        wipeBytes(plain);
        return std::nullopt;
    }
    return plain;
}

// The context is made on first use: OpenSSL's set-up is costly and a stream held by a
// long-lived object may never be fed.
Sha256Stream::Sha256Stream() = default;

Sha256Stream::~Sha256Stream()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256Stream::reset()
{
    if (m_context)
        EVP_DigestInit_ex(m_context, sha256Method(), nullptr);
}

void Sha256Stream::copyStateFrom(const Sha256Stream& other)
{
    if (!other.m_context) {
        if (m_context)
            reset();
        else
            start();
        return;
    }
    // The copy replaces whatever state this one had, so a new context is not begun first.
    if (!m_context)
        m_context = EVP_MD_CTX_new();
    EVP_MD_CTX_copy_ex(m_context, other.m_context);
}

void Sha256Stream::start()
{
    if (m_context)
        return;
    m_context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(m_context, sha256Method(), nullptr);
}

void Sha256Stream::addData(const char* data, qsizetype size)
{
    if (size <= 0)
        return;
    start();
    EVP_DigestUpdate(m_context, data, size_t(size));
}

QByteArray Sha256Stream::result()
{
    start();
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context, reinterpret_cast<unsigned char*>(digest.data()), &length);
    digest.resize(int(length));
    return digest;
}
