/*
 * Builds the compact JSON text of one order push, an order inside an envelope, whose identifiers
 * all derive from the caller's id, so different ids give distinct pushes.
 */
#pragma once

#include "DemoRoutes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// A paid-order push for the demo routes' terminal, as the payment server sends it.
inline QString demoNoticeFrame(qint64 id, qint64 cents)
{
    using namespace Qt::StringLiterals;
    // The amount leaves as a decimal number: 1234 cents become 12.34.
    const QJsonObject order { { u"notifyId"_s, id }, { u"id"_s, id }, { u"terminalId"_s, DemoRoutes::terminalId },
        { u"status"_s, 1 }, { u"amount"_s, double(cents) / 100.0 }, { u"payType"_s, u"wechat"_s },
        { u"tradeNo"_s, u"T%1"_s.arg(id) }, { u"PayTime"_s, u"2026-12-15 10:00:00"_s } };
    const QJsonObject frame { { u"_type"_s, u"orderNotify"_s }, { u"_requestId"_s, u"r%1"_s.arg(id) },
        { u"order"_s, order } };
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}
