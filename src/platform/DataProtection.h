#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Protects small secrets for the current user (the Windows build uses the
// system's data protection): only the same user can read them back, and only
// with the same entropy.
class DataProtection {
public:
    virtual ~DataProtection() = default;

    // An opaque blob, or nothing when the secret cannot be protected now.
    virtual std::optional<QByteArray> protect(
        const QByteArray& plain, const QByteArray& entropy, const QString& description)
        = 0;
    // The plain bytes, or nothing when the blob is damaged, belongs to another
    // user or key, or was protected with other entropy.
    virtual std::optional<QByteArray> unprotect(const QByteArray& blob, const QByteArray& entropy) = 0;
    // What prepare() found of the platform's own key.
    enum class KeyState {
        Sound, // usable, or missing and made now
        Damaged, // there but unusable: what it protected reads as nothing from now on
    };
    // Readies what protecting needs, where the platform keeps something of its own (a key file):
    // a damaged one is set aside and a missing one made, as the next protect() would. Nothing is
    // encrypted, so the start can do it before the first secret is read.
    virtual KeyState prepare() { return KeyState::Sound; }
};
