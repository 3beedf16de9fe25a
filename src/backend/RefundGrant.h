#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

class Clock;
class TokenStore;

// A one-time permission to move money back to a customer: a successful check of the current
// account's password or system verification stamps it; a refund consumes it. It holds only within
// the session it was stamped in and for a short time after the check.
class RefundGrant {
public:
    static constexpr qint64 ValidityMs = 2 * 60 * 1000;

    // Nothing is owned; all outlive the grant. currentAccount names the logged-in account.
    RefundGrant(const TokenStore* tokens, std::function<QString()> currentAccount, const Clock* clock);

    // A verification of accountName succeeded; counts only when it is the logged-in account.
    void stamp(const QString& accountName);
    // Whether a refund could consume the grant now (logged in, same session, within the time).
    bool isValid() const;
    // True once for a valid grant; the grant is gone afterwards either way.
    bool consume();
    void revoke();

private:
    bool sameAccount(const QString& accountName) const;

    const TokenStore* m_tokens = nullptr;
    std::function<QString()> m_currentAccount;
    const Clock* m_clock = nullptr;
    bool m_stamped = false;
    QDateTime m_stampedAt;
    qint64 m_sessionGeneration = 0;
    QString m_account;
};
