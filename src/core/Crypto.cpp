#include "Crypto.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <openssl/evp.h>

QByteArray sha256Digest(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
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
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).toHex();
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
        EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr);
}

void Sha256Stream::start()
{
    if (m_context)
        return;
    m_context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr);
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
