#include "LinuxDataProtection.h"

#include "BoundedFileRead.h"
#include "DataFiles.h"
#include "PlatformFactory.h"
#include "PlatformLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <memory>

#include <sys/random.h>

namespace {

// Blob layout: version byte, nonce, cipher text, tag.
constexpr char blobVersion = 0x01;
constexpr int nonceSize = 12;
constexpr int tagSize = 16;

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

unsigned char* bytes(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}

std::optional<QByteArray> encrypt(
    const QByteArray& key, const QByteArray& nonce, const QByteArray& plain, const QByteArray& aad)
{
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        return std::nullopt;
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    QByteArray tag(tagSize, Qt::Uninitialized);
    int length = 0;
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1)
        return std::nullopt;
    if (!aad.isEmpty() && EVP_EncryptUpdate(context.get(), nullptr, &length, bytes(aad), int(aad.size())) != 1)
        return std::nullopt;
    if (!plain.isEmpty()
        && EVP_EncryptUpdate(context.get(), bytes(cipher), &length, bytes(plain), int(plain.size())) != 1)
        return std::nullopt;
    if (EVP_EncryptFinal_ex(context.get(), bytes(cipher) + cipher.size(), &length) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, tag.data()) != 1)
        return std::nullopt;
    return cipher + tag;
}

std::optional<QByteArray> decrypt(
    const QByteArray& key, const QByteArray& nonce, const QByteArray& cipher, QByteArray tag, const QByteArray& aad)
{
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        return std::nullopt;
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    int length = 0;
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1)
        return std::nullopt;
    if (!aad.isEmpty() && EVP_DecryptUpdate(context.get(), nullptr, &length, bytes(aad), int(aad.size())) != 1)
        return std::nullopt;
    if (!cipher.isEmpty()
        && EVP_DecryptUpdate(context.get(), bytes(plain), &length, bytes(cipher), int(cipher.size())) != 1)
        return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) != 1)
        return std::nullopt;
    // The tag check happens here: another key or other entropy ends in failure.
    if (EVP_DecryptFinal_ex(context.get(), bytes(plain) + plain.size(), &length) != 1)
        return std::nullopt;
    return plain;
}

bool kernelRandomBytes(QByteArray& buffer)
{
    qsizetype filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = getrandom(buffer.data() + filled, size_t(buffer.size() - filled), 0);
        if (got < 0 && errno != EINTR)
            return false;
        if (got > 0)
            filled += got;
    }
    return true;
}

} // namespace

LinuxDataProtection::LinuxDataProtection(QString keyFilePath)
    : m_keyFilePath(std::move(keyFilePath))
{
}

std::optional<QByteArray> LinuxDataProtection::protect(
    const QByteArray& plain, const QByteArray& entropy, const QString& description)
{
    // The description only labels a Windows blob; nothing here needs it.
    Q_UNUSED(description)
    const std::optional<QByteArray> key = usableKey();
    if (!key)
        return std::nullopt;
    QByteArray nonce(nonceSize, Qt::Uninitialized);
    if (RAND_bytes(bytes(nonce), nonceSize) != 1)
        return std::nullopt;
    const std::optional<QByteArray> sealed = encrypt(*key, nonce, plain, entropy);
    if (!sealed)
        return std::nullopt;
    return QByteArray(1, blobVersion) + nonce + *sealed;
}

std::optional<QByteArray> LinuxDataProtection::unprotect(const QByteArray& blob, const QByteArray& entropy)
{
    if (blob.size() < 1 + nonceSize + tagSize || blob.at(0) != blobVersion)
        return std::nullopt;
    // Reading never replaces a key: a blob of a damaged or missing key reads as nothing.
    const std::optional<QByteArray> key = readKey().key;
    if (!key)
        return std::nullopt;
    const QByteArray nonce = blob.mid(1, nonceSize);
    const QByteArray cipher = blob.mid(1 + nonceSize, blob.size() - 1 - nonceSize - tagSize);
    return decrypt(*key, nonce, cipher, blob.right(tagSize), entropy);
}

DataProtection::KeyState LinuxDataProtection::prepare()
{
    bool damaged = false;
    usableKey(&damaged);
    return damaged ? KeyState::Damaged : KeyState::Sound;
}

LinuxDataProtection::KeyRead LinuxDataProtection::readKey() const
{
    // A pipe in the key's place must not hold the start, nor a link to an endless file grow it.
    const BoundedFileRead read = readBoundedFile(m_keyFilePath, keySize);
    if (read.outcome == BoundedFileRead::Outcome::Missing && !QFileInfo(m_keyFilePath).isSymLink())
        return { std::nullopt, false };
    if (read.outcome != BoundedFileRead::Outcome::Read && read.outcome != BoundedFileRead::Outcome::TooLarge) {
        qCWarning(lcPlatform) << "data protection key unreadable path=" << m_keyFilePath;
        return { std::nullopt, true };
    }
    if (read.bytes.size() != keySize) {
        qCWarning(lcPlatform) << "data protection key unusable path=" << m_keyFilePath
                              << "size=" << (read.ok() ? read.bytes.size() : keySize + 1);
        return { std::nullopt, true };
    }
    return { read.bytes, false };
}

std::optional<QByteArray> LinuxDataProtection::usableKey(bool* damagedFound) const
{
    const KeyRead read = readKey();
    if (damagedFound)
        *damagedFound = read.damaged;
    if (read.key)
        return read.key;
    // A damaged key protects nothing any more. Without a key of our own the
    // callers would fall back to the machine-bound form that every local user
    // can derive, so the damaged one goes aside (for recovery by hand) and a
    // new key takes its place; values of the old key then read as empty.
    if (read.damaged && !keepDamagedKeyAside())
        return std::nullopt;
    return createKey();
}

bool LinuxDataProtection::keepDamagedKeyAside() const
{
    const QString aside = PlatformFactory::systemDataFiles().setAside(m_keyFilePath);
    if (!aside.isEmpty()) {
        qCWarning(lcPlatform) << "data protection key replaced path=" << m_keyFilePath << "damaged=" << aside;
        return true;
    }
    // Another process may have moved it first; then its new key (or ours) follows.
    if (!QFileInfo::exists(m_keyFilePath))
        return true;
    qCWarning(lcPlatform) << "data protection key not replaced path=" << m_keyFilePath;
    return false;
}

std::optional<QByteArray> LinuxDataProtection::createKey() const
{
    const QFileInfo info(m_keyFilePath);
    if (!QDir().mkpath(info.absolutePath()))
        return std::nullopt;
    // The kernel's generator, as OpenSSL's own is seeded from: making a key must not load the
    // cipher library, which a start that only checks the key does not need yet.
    QByteArray key(keySize, Qt::Uninitialized);
    if (!kernelRandomBytes(key))
        return std::nullopt;
    // Written aside (QTemporaryFile is 0600) and moved in place only whole, so a
    // reader never sees half a key; when another process won the race, its key holds.
    QTemporaryFile file(info.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return std::nullopt;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (file.write(key) != keySize || !file.flush())
        return std::nullopt;
    if (file.rename(info.absoluteFilePath())) {
        file.setAutoRemove(false);
        qCInfo(lcPlatform) << "data protection key created path=" << m_keyFilePath;
        return key;
    }
    return readKey().key;
}
