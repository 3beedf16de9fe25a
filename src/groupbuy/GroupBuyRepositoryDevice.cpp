// Device registration, the stored device and the signing of store-platform requests.
#include "GroupBuyRepository.h"

#include "GroupBuyCallState.h"
#include "GroupBuyLogging.h"
#include "ZelDeviceIdentity.h"
#include "ZelSigning.h"
#include "core/Clock.h"

#include <QJsonObject>
#include <QSettings>
#include <QSysInfo>
#include <QUuid>

namespace {

// Keeps one registered device (id, secret, owning account) in memory with a copy in the settings,
// and uses it to sign outgoing requests. The request frame calls prepareDevice once a session
// token is held: a device matching the call's account leads straight to a signed request,
// otherwise the device is registered first and handleRegistrationAnswer decides how the call goes
// on. The three values belong together, so they are stored, checked and cleared as one. A
// registration that fails for reasons other than the token still lets the request go out,
// unsigned.
const QString deviceIdKey = QStringLiteral("zel/deviceId");
const QString deviceSecretKey = QStringLiteral("zel/deviceSecret");
const QString deviceAccountKey = QStringLiteral("zel/deviceAccount");

// Returns the trimmed text of the first key that holds a non-blank string. With deviceId "  " and
// id "d7" the result is "d7"; a number under either key counts as absent.
QString firstNonEmpty(const QJsonObject& object, const char* first, const char* second)
{
    for (const char* key : { first, second }) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString().trimmed();
    }
    return {};
}

} // namespace

QString GroupBuyRepository::zelPushClientId()
{
    // An empty result is not treated as cached, so the next call asks ensureZelPushClientId again.
    if (m_cachedZelPushClientId.isEmpty())
        m_cachedZelPushClientId = ensureZelPushClientId(m_settings);
    return m_cachedZelPushClientId;
}

void GroupBuyRepository::loadZelDevice()
{
    // A device id in memory means loading is done, which makes this cheap enough to call before
    // each attempt.
    if (!m_settings || !m_zelDeviceId.isEmpty())
        return;
    const QString stored = m_settings->value(deviceSecretKey).toString();
    m_zelDeviceId = m_settings->value(deviceIdKey).toString().trimmed();
    m_zelDeviceSecret = unprotectZelDeviceSecret(stored, m_options.protection).trimmed();
    m_zelDeviceAccount = m_settings->value(deviceAccountKey).toString().trimmed();
    // A partial set cannot sign or be matched to an account, so what is left of it is removed and
    // the next call registers anew.
    if (m_zelDeviceId.isEmpty() || m_zelDeviceSecret.isEmpty() || m_zelDeviceAccount.isEmpty()) {
        clearZelDevice();
        return;
    }
    // A local or plain value moves to the user-bound form as soon as that works.
    if (!stored.startsWith(QStringLiteral("dpapi:")))
        storeZelDevice(m_zelDeviceAccount, m_zelDeviceId, m_zelDeviceSecret);
}

void GroupBuyRepository::storeZelDevice(const QString& account, const QString& deviceId, const QString& secret)
{
    // Memory is set first, so a repository without settings can still sign until it is destroyed.
    // The secret stays plain in memory and goes through protectZelDeviceSecret only on its way to
    // the settings.
    m_zelDeviceAccount = account.trimmed();
    m_zelDeviceId = deviceId.trimmed();
    m_zelDeviceSecret = secret.trimmed();
    if (!m_settings)
        return;
    m_settings->setValue(deviceIdKey, m_zelDeviceId);
    m_settings->setValue(deviceSecretKey, protectZelDeviceSecret(m_zelDeviceSecret, m_options.protection));
    m_settings->setValue(deviceAccountKey, m_zelDeviceAccount);
}

void GroupBuyRepository::clearZelDevice()
{
    m_zelDeviceId.clear();
    m_zelDeviceSecret.clear();
    m_zelDeviceAccount.clear();
    // The signer was built from the id and secret being dropped, so it goes with them.
    m_zelSigner.reset();
    if (!m_settings)
        return;
    m_settings->remove(deviceIdKey);
    m_settings->remove(deviceSecretKey);
    m_settings->remove(deviceAccountKey);
}

// A device registered under one account does not count for another: after an account change this
// returns false and prepareDevice registers again, overwriting the stored device.
bool GroupBuyRepository::hasZelDeviceFor(const QString& account) const
{
    return !m_zelDeviceId.isEmpty() && !m_zelDeviceSecret.isEmpty() && m_zelDeviceAccount == account.trimmed();
}

// Does nothing without a device, leaving the request unsigned. The signer is kept between calls
// and rebuilt only when the id or secret differs from the one it was made for; each signing gets
// its own UUID as nonce.
void GroupBuyRepository::signZelRequest(ApiRequest& request) const
{
    if (m_zelDeviceId.isEmpty() || m_zelDeviceSecret.isEmpty())
        return;
    // Epoch milliseconds straight from the system clock: a local date and time would look the time zone up first.
    const qint64 timestampMs
        = m_options.clock ? m_options.clock->now().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    if (!m_zelSigner || !m_zelSigner->isFor(m_zelDeviceId, m_zelDeviceSecret))
        m_zelSigner = std::make_unique<ZelRequestSigner>(m_zelDeviceId, m_zelDeviceSecret);
    m_zelSigner->sign(request, timestampMs, QUuid::createUuid().toString(QUuid::WithoutBraces));
}

void GroupBuyRepository::prepareDevice(const StatePtr& state)
{
    if (!ensureCallActive(state))
        return;
    loadZelDevice();
    if (hasZelDeviceFor(state->account)) {
        performRequest(state, true);
        return;
    }
    // Registration needs the bearer token and an account to file the device under, so without them
    // the call ends here with a local error.
    if (m_zelToken.isEmpty() || state->account.isEmpty()) {
        finishCall(state, localErrorResult(QStringLiteral("请先登录后再注册Zelmart设备")));
        return;
    }
    const QString host = m_options.hostName ? m_options.hostName() : QSysInfo::machineHostName();
    ApiRequest registration;
    registration.method = ApiRequest::Post;
    registration.path = QStringLiteral("api/open/v1/push/devices/register");
    registration.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer %1").arg(m_zelToken));
    registration.body = QJsonObject { { QStringLiteral("clientId"), zelPushClientId() },
        { QStringLiteral("name"), zelDeviceName(host) } };
    registration.timeoutMs = timeoutWithinDeadline(state, 60000);
    sendStoreRequest(
        state, registration, [this, state](const ApiResult& answer) { handleRegistrationAnswer(state, answer); });
}

// Takes the answer by value because a success without id or secret is replaced by a local error
// below. That error has HTTP status 0, so isZelAuthError rejects it and the call goes on unsigned
// instead of logging in again.
void GroupBuyRepository::handleRegistrationAnswer(const StatePtr& state, ApiResult answer)
{
    if (!ensureCallActive(state))
        return;
    if (answer.isSuccess()) {
        const QJsonObject data = answer.data().toObject();
        const QString deviceId = firstNonEmpty(data, "deviceId", "id");
        const QString secret = firstNonEmpty(data, "deviceSecret", "secret");
        if (!deviceId.isEmpty() && !secret.isEmpty()) {
            storeZelDevice(state->account, deviceId, secret);
            performRequest(state, true);
            return;
        }
        clearZelDevice();
        answer = localErrorResult(QStringLiteral("Zelmart设备注册未返回签名信息"));
    }
    // The token was refused: drop it and log in once more. The retry flag is shared with
    // handleRequestAnswer, so a call gets one such retry in total, and lastResult is what
    // startAttempt reports if the attempts run out.
    if (isZelAuthError(answer) && !state->authRetried) {
        state->authRetried = true;
        state->lastResult = answer;
        clearZelToken();
        startAttempt(state);
        return;
    }
    qCWarning(lcGroupBuy).noquote() << "ZEL device registration failed; continuing without device signature:"
                                    << (answer.message.isEmpty() ? answer.networkError : answer.message);
    // Must come before performRequest. Releasing with the failed answer ends the waiting calls and
    // starts the back-off; performRequest releases with a success, which would reset the back-off
    // if this call still owned the gate.
    releaseLoginOwner(state, answer);
    performRequest(state, false);
}
