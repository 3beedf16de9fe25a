#pragma once

#include "DataProtection.h"

// AES-256-GCM under a random per-user key kept in a 0600 file; the entropy is
// the associated data, so a blob opened with another key or entropy fails its
// tag check and reads as nothing rather than as garbage. A damaged key file is
// moved aside and replaced when the next secret is protected, or at prepare().
class LinuxDataProtection final : public DataProtection {
public:
    explicit LinuxDataProtection(QString keyFilePath);

    std::optional<QByteArray> protect(
        const QByteArray& plain, const QByteArray& entropy, const QString& description) override;
    std::optional<QByteArray> unprotect(const QByteArray& blob, const QByteArray& entropy) override;
    KeyState prepare() override;

    QString keyFilePath() const { return m_keyFilePath; }

    static constexpr int keySize = 32;

private:
    struct KeyRead {
        std::optional<QByteArray> key;
        bool damaged = false; // a file is there but holds no usable key
    };
    KeyRead readKey() const;
    // The key for new blobs: the stored one, else a new one (a damaged one is kept aside first).
    // damagedFound, when given, tells whether the stored one was damaged.
    std::optional<QByteArray> usableKey(bool* damagedFound = nullptr) const;
    bool keepDamagedKeyAside() const;
    std::optional<QByteArray> createKey() const;

    QString m_keyFilePath;
};
