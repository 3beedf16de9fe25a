/*
 * Turns a raw push into one filled record by running the payload through the readers a single
 * time, classification first because it decides the spoken text.
 */
#include "ZelPushEvent.h"

#include "PayloadReaders.h"
#include "ZelEventReaders.h"

using namespace Qt::Literals::StringLiterals;
using namespace ZelEventReaders;

ZelPushEvent readZelPushEvent(const QString& eventId, const QString& type, const QJsonObject& payload)
{
    ZelPushEvent event;
    event.eventId = eventId;
    event.type = type;
    event.payload = payload;
    event.dedupKey = zelPushDedupKey(eventId, type, payload).trimmed();
    event.reversal = isZelReversalEvent(type);
    event.verify = isZelVerifyEvent(type, payload);
    // Verification wins: an event that fits both tests counts as verify only, so it gets one
    // speech text, the coupon's.
    event.paid = !event.verify && isZelPaidEvent(type, payload);
    if (event.verify)
        event.speechText = zelVerifySpeechText(payload);
    else if (event.paid)
        event.speechText = zelPaidSpeechText(payload);
    event.orderNo = readZelOrderNo(payload);
    const QString serviceMode = PayloadReaders::readNestedText(
        payload, { "serviceModeText"_L1, "ServiceModeText"_L1, "entryType"_L1, "EntryType"_L1 });
    // "OFFLINE " counts too, since case and outer spaces are ignored.
    event.offlineRetail
        = serviceMode.contains(u"线下收银") || serviceMode.trimmed().compare(u"offline"_s, Qt::CaseInsensitive) == 0;
    return event;
}
