/*
 * Asks the shops for missing history one after another under a single time budget. Each successful
 * answer is emitted, and its callback then starts the next shop with the same deadline. The end of
 * the list, a spent budget or a failed answer drops the token and emits the finished signal, while
 * a cancel drops it silently. The token is both the mark of a running lookup and the context of
 * its request, so a step holding any other token stops.
 */
#include "MissingHistoryLookup.h"

#include "GroupBuyController.h"
#include "GroupBuyRepository.h"
#include "backend/ApiResultJson.h"

#include <QtGlobal>

MissingHistoryDeadline MissingHistoryDeadline::after(const QDateTime& now, int budgetMs)
{
    MissingHistoryDeadline deadline;
    // A negative budget becomes 0 and is spent at once; 90000 is cut to 60000.
    deadline.m_at = now.addMSecs(qBound(0, budgetMs, MaxBudgetMs));
    return deadline;
}

bool MissingHistoryDeadline::expired(const QDateTime& now) const
{
    return now.msecsTo(m_at) <= 0;
}

int MissingHistoryDeadline::requestTimeoutMs(const QDateTime& now) const
{
    // Bounded as 64-bit before the cast, so a distant deadline cannot overflow int. With 200 ms
    // overrun the result is 1.
    return int(qBound(qint64(1), now.msecsTo(m_at), qint64(MaxBudgetMs)));
}

bool GroupBuyController::fetchMissingHistoryStoreAsync(const QVariantList& shopIds, int timeType, const QString& stime,
    const QString& etime, const QString& id, int timeoutMs)
{
    // A running lookup keeps its own shops and budget.
    if (m_missingHistoryLookupToken)
        return true;
    const HistoryLoadRequest request { uniqueShopIds(shopIds), timeType, stime, etime, id };
    // Returning false means nothing was started, so no finished signal will follow.
    if (request.shopIds.isEmpty() || timeoutMs <= 0 || !m_repository)
        return false;
    auto* token = new QObject(this);
    m_missingHistoryLookupToken = token;
    fetchMissingHistoryStoreNext(request, 0, MissingHistoryDeadline::after(m_clock->now(), timeoutMs), token);
    return true;
}

void GroupBuyController::cancelMissingHistoryStoreLookup()
{
    // Deleting the token also drops the answer in flight: it is that request's context.
    delete m_missingHistoryLookupToken.data();
    m_missingHistoryLookupToken.clear();
}

void GroupBuyController::fetchMissingHistoryStoreNext(const HistoryLoadRequest& request, int index,
    const MissingHistoryDeadline& deadline, const QPointer<QObject>& token)
{
    if (!token || token != m_missingHistoryLookupToken)
        return;
    const QDateTime now = m_clock->now();
    if (index >= request.shopIds.size() || deadline.expired(now)) {
        // The token goes before the signal, so a slot connected to it can start a new lookup
        // straight away.
        cancelMissingHistoryStoreLookup();
        emit missingHistoryStoreFinished();
        return;
    }
    m_repository->fetchHistoryAsync(
        quint64(request.shopIds.at(index)), request.timeType, request.stime, request.etime, request.id, token.data(),
        [this, request, index, deadline, token](const ApiResult& result) {
            if (!token || token != m_missingHistoryLookupToken)
                return;
            if (!result.isSuccess()) {
                cancelMissingHistoryStoreLookup();
                emit missingHistoryStoreFinished();
                return;
            }
            emit missingHistoryStoreLoaded(apiResultDataJson(result));
            // A slot of the signal above may have cancelled the lookup; the token check at the
            // start of this call then ends the chain.
            fetchMissingHistoryStoreNext(request, index + 1, deadline, token);
        },
        deadline.requestTimeoutMs(now));
}
