/*
 * Keeps one in-memory permission that a stamp opens and a consume closes. Stamping records the
 * time, the token generation and the normalised account. Validity compares these with the present,
 * so a new session, another account or too great an age ends the grant without a call to revoke().
 */
#include "RefundGrant.h"

#include "BackendLogging.h"
#include "core/Clock.h"
#include "settings/TokenStore.h"

#include <utility>

namespace {

QString normalisedAccount(const QString& name)
{
    return name.trimmed().toLower();
}

} // namespace

RefundGrant::RefundGrant(const TokenStore* tokens, std::function<QString()> currentAccount, const Clock* clock)
    : m_tokens(tokens)
    , m_currentAccount(std::move(currentAccount))
    , m_clock(clock ? clock : &SystemClock::instance())
{
}

bool RefundGrant::sameAccount(const QString& accountName) const
{
    const QString name = normalisedAccount(accountName);
    // An empty name matches nothing, so two unknown accounts do not count as the same one.
    return !name.isEmpty() && m_currentAccount && name == normalisedAccount(m_currentAccount());
}

void RefundGrant::stamp(const QString& accountName)
{
    if (!m_tokens || m_tokens->accessToken().isEmpty() || !sameAccount(accountName)) {
        qCInfo(lcBackend) << "refund-grant stamp ignored reason=not-current-account";
        return;
    }
    m_stamped = true;
    m_stampedAt = m_clock->now();
    m_sessionGeneration = m_tokens->generation();
    m_account = normalisedAccount(accountName);
    qCInfo(lcBackend) << "refund-grant stamped";
}

bool RefundGrant::isValid() const
{
    if (!m_stamped || !m_tokens || m_tokens->accessToken().isEmpty())
        return false;
    if (m_tokens->generation() != m_sessionGeneration || !sameAccount(m_account))
        return false;
    // A clock set back gives a negative age and fails; exactly 120000 ms still passes.
    const qint64 ageMs = m_stampedAt.msecsTo(m_clock->now());
    return ageMs >= 0 && ageMs <= ValidityMs;
}

bool RefundGrant::consume()
{
    // Read before revoke(), which clears the state isValid() needs.
    const bool valid = isValid();
    revoke();
    qCInfo(lcBackend) << "refund-grant consumed valid=" << valid;
    return valid;
}

void RefundGrant::revoke()
{
    m_stamped = false;
    m_stampedAt = QDateTime();
    m_account.clear();
}
