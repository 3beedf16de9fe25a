// Store-platform push events: what is spoken, remembered and acknowledged for each.
#include "NotificationPipeline.h"

#include "core/LogLine.h"
#include "core/PermissionController.h"
#include "groupbuy/GroupBuyController.h"
#include "push/PayloadReaders.h"
#include "push/ZelPushEvent.h"

#include <QDebug>
#include <QSettings>

using namespace Qt::Literals::StringLiterals;

void NotificationPipeline::handleZelPushEvent(const QString& eventId, const QString& type, const QJsonObject& payload)
{
    const ZelPushEvent event = readZelPushEvent(eventId, type, payload);
    GroupBuyController* groupBuy = m_deps.groupBuy;
    const QString& key = event.dedupKey;
    const bool hasEventId = !eventId.trimmed().isEmpty();
    const auto acknowledge = [&] {
        if (hasEventId && groupBuy)
            groupBuy->ackZelPushEvent(eventId, m_deps.zelPushClientId);
    };

    // Already handled (here or before a restart): the platform did not get the acknowledgement, so send it again.
    if (!key.isEmpty() && m_stores.handledPushKeys->contains(key)) {
        qInfoLine() << "ZEL push event skipped by dedup:"
                    << "eventId=" << eventId << "type=" << type << "key=" << key;
        acknowledge();
        return;
    }

    const QString title = event.verify ? u"Zelmart核销成功"_s : event.paid ? u"Zelmart订单支付成功"_s : QString();
    const QString& message = event.speechText;
    const QString& orderNo = event.orderNo;

    bool handled = false;
    if (event.reversal) {
        // A refund or revocation changes the order on screen: its detail first, then the list the
        // page shows. Either failing leaves the event with the platform, which offers it again.
        const bool detailRefreshed = orderNo.isEmpty() || (groupBuy && groupBuy->fetchZelOrderDetail(orderNo));
        const bool listRefreshed = groupBuy && groupBuy->fetchZelOrders(QString(), QString(), QString());
        handled = detailRefreshed && listRefreshed;
    } else if (message.isEmpty()) {
        qInfoLine() << "ZEL push event ignored:"
                    << "eventId=" << eventId << "type=" << type << "key=" << key;
        handled = groupBuy && groupBuy->fetchZelOrders(QString(), QString(), QString());
    } else {
        const bool offlineRetail = event.offlineRetail;
        // This station's own retail checkout has announced its sale already.
        const bool locallySpoken
            = offlineRetail && m_stores.zelRetailOrderKeys->contains(PayloadReaders::trimmedUpper(orderNo));
        const bool enabled = !offlineRetail || currentSettings().zelRetailSpeechEnabled();
        bool accepted = true;
        if (!locallySpoken && enabled)
            accepted = m_deps.speakGroupBuy && m_deps.speakGroupBuy(message);
        if (m_deps.permission)
            m_deps.permission->showPaymentNotification(title, message);
        qInfoLine() << "ZEL push event speech:"
                    << "eventId=" << eventId << "type=" << type << "key=" << key << "offlineRetail=" << offlineRetail
                    << "locallySpoken=" << locallySpoken << "enabled=" << enabled << "accepted=" << accepted
                    << "message=" << message;
        handled = accepted;
    }

    if (!handled) {
        qWarningLine() << "ZEL push event left unacknowledged for retry:"
                       << "eventId=" << eventId << "type=" << type;
        return;
    }
    if (markKeyHandled(*m_stores.handledPushKeys, key) && !key.isEmpty() && m_deps.settings && !m_pushKeysUnsaved) {
        m_pushKeysUnsaved = true;
        m_pushKeysSaveTimer.start();
    }
    acknowledge();
}

void NotificationPipeline::saveHandledPushKeys()
{
    if (!m_pushKeysUnsaved)
        return;
    m_pushKeysUnsaved = false;
    m_pushKeysSaveTimer.stop();
    if (m_deps.settings)
        ::saveHandledPushKeys(*m_stores.handledPushKeys, *m_deps.settings);
}
