// The store platform's orders query: one request per delivery mode, one after the other within one
// time budget, merged into one page.
#include "GroupBuyRepository.h"

#include "ZelOrdersQuery.h"

#include <QPointer>

#include <climits>

namespace {

// Runs an orders query as a sequence of requests, one per mode in the query plan, and merges the
// answers into one page. fetchZelOrders does this in a blocking loop; fetchZelOrdersAsync keeps
// the same data in a shared state and lets each answer start the next mode. Both charge all modes
// to one budget and give up at the first failure, so a caller gets the whole page or an error, not
// a part.
const QString budgetSpentText = QStringLiteral("Zelmart订单查询超时，请缩短日期范围后重试");
const QString sessionChangedText = QStringLiteral("Zelmart登录会话已变更");

} // namespace

// Shared by the step that runs and the continuation of the request in flight.
struct GroupBuyRepository::ZelOrdersAsyncState {
    qint64 sessionGeneration = 0;
    QString keyword;
    QString storeId;
    QString account;
    QString password;
    QJsonObject filters;
    int page = 1;
    int pageSize = 100;
    QPointer<QObject> context;
    bool hasContext = false;
    Callback callback;
    ZelOrdersQueryPlan plan;
    int modeIndex = 0;
    ZelOrdersBudget budget;
    ZelOrdersMerge merge;

    // The callback runs at most once: it leaves the state before it is called.
    void finish(const ApiResult& result)
    {
        if (Callback taken = std::exchange(callback, nullptr))
            taken(result);
    }
};

ApiResult GroupBuyRepository::fetchZelOrders(const QString& stime, const QString& etime, const QString& keyword,
    const QString& storeId, const QString& account, const QString& password, const QJsonObject& filters, int page,
    int pageSize)
{
    // The plan is made once and used for the requests as well as the final page, so both rest on
    // the same dates and modes.
    const ZelOrdersQueryPlan plan = zelOrdersQueryPlan(stime, etime, filters);
    const ZelOrdersBudget budget(m_options.zelOrdersBudgetMs, m_options.clock);
    ZelOrdersMerge merge;
    for (const QString& mode : plan.modes) {
        const qint64 remaining = budget.remainingMs();
        if (remaining <= 0)
            return localErrorResult(budgetSpentText);
        // Each mode may use all the time the earlier ones left: from a budget of 60000 ms, a first
        // mode taking 22000 leaves 38000 for the second. As the query's deadline, this also covers
        // a login on the way.
        const ApiRequest request = zelOrdersRequest(
            plan, mode, keyword, storeId, filters, page, pageSize, int(qMin<qint64>(remaining, INT_MAX)));
        const ApiResult answer = sendZelAuthenticated(request, account, password);
        if (!answer.isSuccess())
            return answer;
        accumulateZelOrdersPage(answer, page, pageSize, merge);
    }
    return buildZelOrdersPage(merge, page, pageSize, storeId, plan);
}

void GroupBuyRepository::fetchZelOrdersAsync(const QString& stime, const QString& etime, const QString& keyword,
    const QString& storeId, const QString& account, const QString& password, const QJsonObject& filters, int page,
    int pageSize, QObject* context, Callback callback)
{
    if (!callback)
        return;
    auto state = std::make_shared<ZelOrdersAsyncState>(
        ZelOrdersAsyncState { m_zelSessionGeneration, keyword, storeId, account, password, filters, page, pageSize,
            context, context != nullptr, std::move(callback), zelOrdersQueryPlan(stime, etime, filters), 0,
            ZelOrdersBudget(m_options.zelOrdersBudgetMs, m_options.clock), {} });
    fetchNextZelOrdersMode(state);
}

void GroupBuyRepository::fetchNextZelOrdersMode(const std::shared_ptr<ZelOrdersAsyncState>& state)
{
    // Each request takes on the session current when it starts, so a change between two modes
    // shows only against the generation saved at the beginning. Without this check, orders from
    // two sessions could be merged.
    if (state->sessionGeneration != m_zelSessionGeneration) {
        if (!state->hasContext || state->context)
            state->finish(localErrorResult(sessionChangedText));
        state->callback = nullptr;
        return;
    }
    if (state->hasContext && !state->context) {
        state->callback = nullptr;
        return;
    }
    // Tested before the budget, so a query whose last answer used up the time still delivers its
    // page.
    if (state->modeIndex >= state->plan.modes.size()) {
        state->finish(buildZelOrdersPage(state->merge, state->page, state->pageSize, state->storeId, state->plan));
        return;
    }
    const qint64 remaining = state->budget.remainingMs();
    if (remaining <= 0) {
        state->finish(localErrorResult(budgetSpentText));
        return;
    }
    const ApiRequest request = zelOrdersRequest(state->plan, state->plan.modes.at(state->modeIndex), state->keyword,
        state->storeId, state->filters, state->page, state->pageSize, int(qMin<qint64>(remaining, INT_MAX)));
    // The next mode starts only from this answer, so the modes reach the merge in plan order. The
    // captured state keeps the query alive; if the context dies first, the callback is dropped and
    // the state goes with it.
    sendZelAuthenticatedAsync(
        request, state->account, state->password, state->context.data(), [this, state](ApiResult answer) {
            if (!answer.isSuccess()) {
                state->finish(answer);
                return;
            }
            accumulateZelOrdersPage(answer, state->page, state->pageSize, state->merge);
            ++state->modeIndex;
            fetchNextZelOrdersMode(state);
        });
}
