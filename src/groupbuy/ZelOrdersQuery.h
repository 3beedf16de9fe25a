#pragma once

#include "backend/ApiRequest.h"
#include "backend/ApiResult.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class Clock;

// The pieces of one logical store-platform orders query: which delivery modes it asks one after
// the other, what each request carries, and how their answers merge into one page.

// The plan of one query: its date bounds and the delivery modes to ask, in order. A single empty
// mode asks once without splitting by mode.
struct ZelOrdersQueryPlan {
    QString from;
    QString to;
    QStringList modes;
};

// One bound of the range as the platform takes it: "yyyy-MM-dd" from eight digits or a dashed date;
// an end bound before 06:00 belongs to the day before (the business day ends at dawn). An unreal
// eight-digit date is passed on dashed but unchecked; any other text only trimmed.
QString zelRangeDate(const QString& text, bool isEnd);

// Dates from the bounds; a "deliveryMode" filter asks that mode alone, a range without one asks
// ticket, none, shipping and code, and no range at all asks once.
ZelOrdersQueryPlan zelOrdersQueryPlan(const QString& stime, const QString& etime, const QJsonObject& filters);

// The GET of one mode: ticket orders are dated by verification, every other mode by payment.
// Only string filter values are sent; page is at least 1 and the page size 1 to 100.
ApiRequest zelOrdersRequest(const ZelOrdersQueryPlan& plan, const QString& mode, const QString& keyword,
    const QString& storeId, const QJsonObject& filters, int page, int pageSize, int timeoutMs);

// The answers of a query's modes gathered so far.
struct ZelOrdersMerge {
    QJsonArray items;
    QSet<QString> seen;
    QJsonObject summary;
    qint64 total = 0;
    bool hasMore = false;
};

// Adds one mode's answer (an object with items, or a bare array of orders): orders the merge
// already holds under the same identity are dropped; totals and summaries add up.
void accumulateZelOrdersPage(const ApiResult& answer, int page, int pageSize, ZelOrdersMerge& merge);

// The merged page, newest activity first, as a successful answer of the platform would carry it.
ApiResult buildZelOrdersPage(
    const ZelOrdersMerge& merge, int page, int pageSize, const QString& storeId, const ZelOrdersQueryPlan& plan);

// The time budget of one logical query, measured from its start on the injected clock, or on a
// monotonic one without.
class ZelOrdersBudget {
public:
    ZelOrdersBudget(int budgetMs, const Clock* clock);
    // What is left, in milliseconds; 0 or less when it has run out.
    qint64 remainingMs() const;

private:
    int m_budgetMs;
    const Clock* m_clock;
    QDateTime m_start;
    qint64 m_monotonicStartMs = 0;
};
