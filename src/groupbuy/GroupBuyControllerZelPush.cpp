// The store-platform push events of this station: polling the platform's queue, handing each event
// out in order, and acknowledging an event once the application has handled it.
#include "GroupBuyController.h"

#include "GroupBuyLogging.h"
#include "GroupBuyRepository.h"
#include "backend/ApiResultJson.h"
#include "backend/TolerantJson.h"

#include <QJsonArray>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// Both polls end in applyZelPushEvents, which turns an answer into one zelPushEventReceived signal
// per object record, in the answer's order, with id, type and payload picked from alternative key
// names. The asynchronous poll holds m_zelPushPollInFlight from sending to answer and closes with
// zelPushPollFinished, while the blocking one returns its result. Nothing is acknowledged on its
// own: the application calls ackZelPushEvent with the id the signal carried. Polling and
// acknowledging both need a signed-in session.
constexpr std::array eventIdKeys { "id"_L1, "eventId"_L1, "EventId"_L1 };
constexpr std::array eventTypeKeys { "type"_L1, "event"_L1, "eventType"_L1, "notifyType"_L1 };
constexpr std::array payloadKeys { "payload"_L1, "Payload"_L1, "order"_L1, "Order"_L1, "data"_L1, "Data"_L1 };

// Read on the event object itself: an event without its own id must not take the id of its order,
// or it would be acknowledged and remembered under that order's id.
QString eventText(const QJsonObject& event, JsonRead::Keys keys)
{
    // The order of the keys is their rank: with both id and eventId filled, id is taken. With
    // none, the event is still handed out, under an empty text.
    for (QLatin1StringView key : keys) {
        const QJsonValue value = event.value(key);
        if (isMeaningfulJsonValue(value))
            return jsonValueText(value);
    }
    return {};
}

QJsonObject eventPayload(const QJsonObject& event)
{
    // An object is taken as it is, even an empty one; a string only when it parses to a non-empty
    // object. With payload 5 and order {"no":1}, the order is returned.
    for (QLatin1StringView key : payloadKeys) {
        const QJsonValue value = event.value(key);
        if (value.isObject())
            return value.toObject();
        if (value.isString()) {
            const QJsonObject embedded = parseEmbeddedJsonObject(value.toString());
            if (!embedded.isEmpty())
                return embedded;
        }
    }
    // A flat event carries its fields beside its id, so the whole event serves as the payload.
    return event;
}

} // namespace

bool GroupBuyController::pollZelPushEventsAsync(const QString& clientId, int limit)
{
    // False means that no request went out, so no zelPushPollFinished follows from this call.
    if (!m_zelAuthenticated || m_zelPushPollInFlight)
        return false;
    const QString id = clientId.trimmed();
    if (id.isEmpty()) {
        qCWarning(lcGroupBuy).noquote() << "ZEL push poll skipped because clientId is empty";
        return false;
    }
    // Copies, because the members may hold another session by the time the answer arrives.
    const QString account = m_zelAccount;
    const QString password = m_zelPassword;
    m_zelPushPollInFlight = true;
    m_repository->pollZelPushEventsAsync(
        id, limit, account, password, this, [this, account, password](ApiResult result) {
            // Cleared before any signal, so a slot may start the next poll at once.
            m_zelPushPollInFlight = false;
            // An answer for a session that has ended or changed account since is dropped unread.
            const bool sameSession = m_zelAuthenticated && m_zelAccount == account && m_zelPassword == password;
            // A dropped answer also ends in the signal, with false.
            const bool success = sameSession && applyZelPushEvents(result);
            emit zelPushPollFinished(success);
        });
    return true;
}

bool GroupBuyController::pollZelPushEvents(const QString& clientId, int limit)
{
    if (!m_zelAuthenticated)
        return false;
    const QString id = clientId.trimmed();
    if (id.isEmpty()) {
        qCWarning(lcGroupBuy).noquote() << "ZEL push poll skipped because clientId is empty";
        return false;
    }
    // This path neither checks nor sets the in-flight flag.
    return applyZelPushEvents(m_repository->pollZelPushEvents(id, limit, m_zelAccount, m_zelPassword));
}

bool GroupBuyController::ackZelPushEvent(const QString& eventId, const QString& clientId)
{
    if (!m_zelAuthenticated)
        return false;
    const ApiResult result = m_repository->ackZelPushEvent(eventId, clientId, m_zelAccount, m_zelPassword);
    if (!result.isSuccess()) {
        qCWarning(lcGroupBuy).noquote() << "ZEL push ack failed:"
                                        << "eventId=" << eventId << apiErrorText(result, u"Zelmart推送确认失败"_s);
        return false;
    }
    return true;
}

bool GroupBuyController::applyZelPushEvents(const ApiResult& result)
{
    if (!result.isSuccess()) {
        qCWarning(lcGroupBuy).noquote() << "ZEL push poll failed:" << apiErrorText(result, u"Zelmart推送拉取失败"_s);
        return false;
    }
    const QJsonArray records = recordsArray(result.data());
    for (const QJsonValue& record : records) {
        if (!record.isObject())
            continue;
        const QJsonObject event = record.toObject();
        emit zelPushEventReceived(eventText(event, eventIdKeys), eventText(event, eventTypeKeys), eventPayload(event));
    }
    if (!records.isEmpty())
        qCInfo(lcGroupBuy).noquote() << "ZEL push events fetched:" << records.size();
    // An answer without events is a success too.
    return true;
}
