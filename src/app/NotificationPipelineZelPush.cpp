// Store-platform push events: what is spoken, remembered and acknowledged for each.
#include "NotificationPipeline.h"

#include "core/PermissionController.h"
#include "groupbuy/GroupBuyController.h"
#include "push/PayloadReaders.h"
#include "push/ZelEventReaders.h"

#include <QDebug>
#include <QSettings>

using namespace Qt::Literals::StringLiterals;
using namespace ZelEventReaders;

void NotificationPipeline::handleZelPushEvent(const QString& eventId, const QString& type, const QJsonObject& payload)
{
    GroupBuyController* groupBuy = m_deps.groupBuy;
    const QString key = zelPushDedupKey(eventId, type, payload).trimmed();
    const bool hasEventId = !eventId.trimmed().isEmpty();
    const auto acknowledge = [&] {
        if (hasEventId && groupBuy)
            groupBuy->ackZelPushEvent(eventId, m_deps.zelPushClientId);
    };

    // Already handled (here or before a restart): the platform did not get the acknowledgement, so send it again.
    if (!key.isEmpty() && m_stores.handledPushKeys->contains(key)) {
        qInfo().noquote() << "ZEL push event skipped by dedup:"
                          << "eventId=" << eventId << "type=" << type << "key=" << key;
        acknowledge();
        return;
    }

    QString title;
    QString message;
    if (isZelVerifyEvent(type, payload)) {
        title = u"Zelmart核销成功"_s;
        message = zelVerifySpeechText(payload);
    } else if (isZelPaidEvent(type, payload)) {
        title = u"Zelmart订单支付成功"_s;
        message = zelPaidSpeechText(payload);
    }
    const QString orderNo = readZelOrderNo(payload);

    bool handled = false;
    if (isZelReversalEvent(type)) {
        // A refund or revocation changes the order on screen: its detail first, then the list the
        // page shows. Either failing leaves the event with the platform, which offers it again.
        const bool detailRefreshed = orderNo.isEmpty() || (groupBuy && groupBuy->fetchZelOrderDetail(orderNo));
        const bool listRefreshed = groupBuy && groupBuy->fetchZelOrders(QString(), QString(), QString());
        handled = detailRefreshed && listRefreshed;
    } else if (message.isEmpty()) {
        qInfo().noquote() << "ZEL push event ignored:"
                          << "eventId=" << eventId << "type=" << type << "key=" << key;
        handled = groupBuy && groupBuy->fetchZelOrders(QString(), QString(), QString());
    } else {
        const QString serviceMode = PayloadReaders::readNestedText(
            payload, { "serviceModeText"_L1, "ServiceModeText"_L1, "entryType"_L1, "EntryType"_L1 });
        const bool offlineRetail = serviceMode.contains(u"线下收银")
            || serviceMode.trimmed().compare(u"offline"_s, Qt::CaseInsensitive) == 0;
        // This station's own retail checkout has announced its sale already.
        const bool locallySpoken
            = offlineRetail && m_stores.zelRetailOrderKeys->contains(PayloadReaders::trimmedUpper(orderNo));
        const bool enabled = !offlineRetail || loadSettings().zelRetailSpeechEnabled();
        bool accepted = true;
        if (!locallySpoken && enabled)
            accepted = m_deps.speakGroupBuy && m_deps.speakGroupBuy(message);
        if (m_deps.permission)
            m_deps.permission->showPaymentNotification(title, message);
        qInfo().noquote() << "ZEL push event speech:"
                          << "eventId=" << eventId << "type=" << type << "key=" << key
                          << "offlineRetail=" << offlineRetail << "locallySpoken=" << locallySpoken
                          << "enabled=" << enabled << "accepted=" << accepted << "message=" << message;
        handled = accepted;
    }

    if (!handled) {
        qWarning().noquote() << "ZEL push event left unacknowledged for retry:"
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
