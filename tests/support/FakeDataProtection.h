#pragma once

#include "platform/DataProtection.h"

// Scripted data protection: blobs carry their owner and entropy in the clear, so
// a test can see what was protected; another owner or entropy reads as nothing.
class FakeDataProtection final : public DataProtection {
public:
    explicit FakeDataProtection(QByteArray owner = QByteArrayLiteral("user-a"))
        : m_owner(std::move(owner))
    {
    }

    std::optional<QByteArray> protect(
        const QByteArray& plain, const QByteArray& entropy, const QString& description) override;
    std::optional<QByteArray> unprotect(const QByteArray& blob, const QByteArray& entropy) override;

    bool failProtect = false;
    bool failUnprotect = false;
    int protectCalls = 0;
    int unprotectCalls = 0;
    QString lastDescription;

private:
    QByteArray m_owner;
};
