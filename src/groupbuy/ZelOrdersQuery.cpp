/*
 * Turns one orders search into a GET per delivery mode and folds the answers into a single page.
 * The plan fixes the date bounds and the modes, a request is built from it for a given mode, and
 * the answers are added to one ZelOrdersMerge from which the page is built last. That merge
 * carries the identities already seen, so it has to be shared by all modes of a query and started
 * fresh for the next one. The budget stands apart and only reports the time left.
 */
#include "ZelOrdersQuery.h"

#include "GroupBuyLogging.h"
#include "QueryPath.h"
#include "ZelOrderRecords.h"

#include "core/Clock.h"
#include "core/JsonRead.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Filters outside this list are not sent. "deliveryMode" has to stay in it, because the loop in
// zelOrdersRequest puts the mode being asked in that key's place.
constexpr std::array filterKeys { "status"_L1, "payStatus"_L1, "verifyStatus"_L1, "deliveryMode"_L1,
    "deliveryStatus"_L1, "shippingMethod"_L1, "afterSaleStatus"_L1, "phone"_L1 };

// Stricter than QChar::isDigit, which also accepts digits of other scripts. Empty text passes, so
// the length has to be checked first.
bool isAsciiDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// An end bound's date whose time of day (hour and minute texts) lies before 06:00 moves one day back.
QDate endOfBusinessDay(const QDate& date, QStringView hourText, QStringView minuteText)
{
    // 05:59 gives 359 minutes and moves the date back; 06:00 gives 360 and keeps it. If either
    // text does not parse, the date stays as it is.
    const std::optional<qint32> hour = JsonRead::parseInt32Text(hourText);
    const std::optional<qint32> minute = JsonRead::parseInt32Text(minuteText);
    if (hour && minute && qint64(*hour) * 60 + *minute < 360)
        return date.addDays(-1);
    return date;
}

QString filterText(const QJsonObject& filters, QLatin1StringView key)
{
    const QJsonValue value = filters.value(key);
    return value.isString() ? value.toString().trimmed() : QString();
}

// A JSON number with a whole value in the 32-bit range.
std::optional<int> wholeInt32(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined behaviour.
    if (!std::isfinite(number) || std::trunc(number) != number || number < double(INT_MIN) || number > double(INT_MAX))
        return std::nullopt;
    return int(number);
}

} // namespace

QString zelRangeDate(const QString& text, bool isEnd)
{
    const QString trimmed = text.trimmed();
    // As an end bound "202403100530" becomes 2024-03-09, as a start bound 2024-03-10. "20240230"
    // is no real date and goes out as 2024-02-30.
    if (trimmed.size() >= 8 && isAsciiDigits(QStringView(trimmed).left(8))) {
        QDate date = QDate::fromString(trimmed.left(8), u"yyyyMMdd"_s);
        if (!date.isValid())
            return u"%1-%2-%3"_s.arg(trimmed.mid(0, 4), trimmed.mid(4, 2), trimmed.mid(6, 2));
        // Hour and minute need twelve characters; a bare end date keeps its day.
        if (isEnd && trimmed.size() >= 12)
            date = endOfBusinessDay(date, QStringView(trimmed).mid(8, 2), QStringView(trimmed).mid(10, 2));
        return date.toString(u"yyyy-MM-dd"_s);
    }
    if (trimmed.size() >= 10 && trimmed.at(4) == u'-' && trimmed.at(7) == u'-') {
        QDate date = QDate::fromString(trimmed.left(10), u"yyyy-MM-dd"_s);
        if (!date.isValid())
            return trimmed.left(10);
        // The character between date and time is not checked, so a blank and a "T" both work: the
        // hour starts at 11, the minute at 14.
        if (isEnd && trimmed.size() >= 16)
            date = endOfBusinessDay(date, QStringView(trimmed).mid(11, 2), QStringView(trimmed).mid(14, 2));
        return date.toString(u"yyyy-MM-dd"_s);
    }
    return trimmed;
}

ZelOrdersQueryPlan zelOrdersQueryPlan(const QString& stime, const QString& etime, const QJsonObject& filters)
{
    ZelOrdersQueryPlan plan;
    plan.from = zelRangeDate(stime, false);
    plan.to = zelRangeDate(etime, true);
    const QString mode = filterText(filters, "deliveryMode"_L1).toLower();
    // The chosen mode wins over the range. Otherwise a single bound, from or to, is enough to
    // split the query into four modes.
    if (!mode.isEmpty())
        plan.modes = QStringList { mode };
    else if (plan.from.isEmpty() && plan.to.isEmpty())
        plan.modes = QStringList { QString() };
    else
        plan.modes = QStringList { u"ticket"_s, u"none"_s, u"shipping"_s, u"code"_s };
    return plan;
}

ApiRequest zelOrdersRequest(const ZelOrdersQueryPlan& plan, const QString& mode, const QString& keyword,
    const QString& storeId, const QJsonObject& filters, int page, int pageSize, int timeoutMs)
{
    QueryItems items;
    const auto addNonEmpty = [&items](const QString& key, const QString& value) {
        if (!value.isEmpty())
            items.append({ key, value });
    };
    addNonEmpty(u"storeId"_s, storeId.trimmed());
    // The empty mode takes "paid" too, which has no effect in a plan made above: there it occurs
    // only when both dates are empty.
    const QString prefix = mode == "ticket"_L1 ? u"verified"_s : u"paid"_s;
    addNonEmpty(prefix + "From"_L1, plan.from);
    addNonEmpty(prefix + "To"_L1, plan.to);
    for (QLatin1StringView key : filterKeys) {
        // The mode of this request replaces the filter's own text, which may differ in case from
        // the lowercased one in the plan.
        const bool modeKey = key == "deliveryMode"_L1 && !mode.isEmpty();
        addNonEmpty(key, modeKey ? mode : filterText(filters, key));
    }
    items.append({ u"page"_s, QString::number(qMax(page, 1)) });
    items.append({ u"pageSize"_s, QString::number(qBound(1, pageSize, 100)) });
    addNonEmpty(u"keyword"_s, keyword.trimmed());

    ApiRequest request;
    request.method = ApiRequest::Get;
    request.path = pathWithQuery(u"api/open/v1/orders"_s, items);
    request.timeoutMs = qMax(timeoutMs, 1);
    return request;
}

void accumulateZelOrdersPage(const ApiResult& answer, int page, int pageSize, ZelOrdersMerge& merge)
{
    const QJsonValue data = answer.data();
    // For a bare array this object stays empty, so the total below falls back to the number of
    // orders and the paging to the arguments.
    const QJsonObject dataObject = data.isObject() ? data.toObject() : QJsonObject();
    QJsonArray orders;
    if (data.isArray())
        orders = data.toArray();
    else if (const QJsonValue items = dataObject.value("items"_L1); items.isArray())
        orders = items.toArray();

    for (const QJsonValue& element : std::as_const(orders)) {
        if (!element.isObject())
            continue;
        const QString identity = zelOrderIdentity(element.toObject());
        // An order without an identity cannot be recognised as a repeat, so it is kept every time.
        if (!identity.isEmpty()) {
            if (merge.seen.contains(identity))
                continue;
            merge.seen.insert(identity);
        }
        merge.items.append(element);
    }

    // With a total of 130 and 50 a page, page 1 leaves more (130 > 50) and page 3 does not (130 <
    // 150). The product is taken in 64 bits because two 32-bit values can overflow an int. Dropped
    // repeats still count, so the merged total can exceed the merged items.
    const qint64 pageTotal = wholeInt32(dataObject.value("total"_L1)).value_or(int(orders.size()));
    const qint64 pageNo = qMax(wholeInt32(dataObject.value("page"_L1)).value_or(page), 1);
    const qint64 pageSizeNo = qMax(wholeInt32(dataObject.value("pageSize"_L1)).value_or(pageSize), 1);
    merge.total += pageTotal;
    merge.hasMore = merge.hasMore || pageTotal > pageNo * pageSizeNo;
    // A page without a summary adds nothing: zeros would read as a real summary and hide
    // the one the screens compute from the loaded orders.
    if (const QJsonValue summary = dataObject.value("summary"_L1); summary.isObject())
        addZelOrdersSummary(merge.summary, summary.toObject());
}

ApiResult buildZelOrdersPage(
    const ZelOrdersMerge& merge, int page, int pageSize, const QString& storeId, const ZelOrdersQueryPlan& plan)
{
    struct Entry {
        QJsonValue order;
        QDateTime time;
    };
    // The activity time is worked out once per order here instead of in every comparison of the
    // sort.
    std::vector<Entry> entries;
    entries.reserve(merge.items.size());
    for (const QJsonValue& order : merge.items)
        entries.push_back({ order, zelOrderActivityTime(order.toObject()) });
    // Newest first; undated orders last; ties keep the merged order (stable).
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Two undated orders compare as equal; the sort needs this consistent answer to keep its
        // ordering valid.
        if (!a.time.isValid() || !b.time.isValid())
            return a.time.isValid() && !b.time.isValid();
        return a.time.toMSecsSinceEpoch() > b.time.toMSecsSinceEpoch();
    });
    QJsonArray sorted;
    for (const Entry& entry : entries)
        sorted.append(entry.order);

    // Page and size are clamped as in zelOrdersRequest, so the page reports the values that were
    // asked for.
    const QJsonObject pageObject { { u"page"_s, qMax(page, 1) }, { u"pageSize"_s, qBound(1, pageSize, 100) },
        { u"total"_s, merge.total }, { u"hasMore"_s, merge.hasMore }, { u"items"_s, sorted },
        { u"summary"_s, merge.summary } };
    qCInfo(lcGroupBuy).noquote() << "ZEL order range merged: storeId=" + storeId.trimmed() + " from=" + plan.from
            + " to=" + plan.to + " modes=" + plan.modes.join(u',') + " orders=" + QString::number(sorted.size())
            + " total=" + QString::number(merge.total);
    // The merged page goes through parseApiResponse as text, so the caller gets an ApiResult made
    // by that parser and not one assembled by hand.
    const QJsonObject envelope { { u"code"_s, 0 }, { u"errMsg"_s, QString() }, { u"data"_s, pageObject } };
    return parseApiResponse(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
}

ZelOrdersBudget::ZelOrdersBudget(int budgetMs, const Clock* clock)
    : m_budgetMs(budgetMs)
    , m_clock(clock)
{
    // The clock is not owned and must outlive the budget. Which start value is set depends on it,
    // and remainingMs makes the same choice.
    if (m_clock)
        m_start = m_clock->now();
    else
        m_monotonicStartMs = QDeadlineTimer::current().deadline();
}

qint64 ZelOrdersBudget::remainingMs() const
{
    // A budget of 10000 ms after 12000 ms gives -2000; the result is not cut off at zero.
    const qint64 elapsed
        = m_clock ? m_start.msecsTo(m_clock->now()) : QDeadlineTimer::current().deadline() - m_monotonicStartMs;
    return m_budgetMs - elapsed;
}
