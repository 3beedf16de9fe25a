#pragma once

#include "DataProtection.h"

// AES-256-GCM under a random per-user key kept in a 0600 file; the entropy is
// the associated data, so a blob opened with another key or entropy fails its
// tag check and reads as nothing rather than as garbage.
class LinuxDataProtection final : public DataProtection {
public:
    explicit LinuxDataProtection(QString keyFilePath);

    std::optional<QByteArray> protect(
        const QByteArray& plain, const QByteArray& entropy, const QString& description) override;
    std::optional<QByteArray> unprotect(const QByteArray& blob, const QByteArray& entropy) override;

    QString keyFilePath() const { return m_keyFilePath; }

    static constexpr int keySize = 32;

private:
    std::optional<QByteArray> readKey() const;
    std::optional<QByteArray> createKey() const;

    QString m_keyFilePath;
};
