#pragma once

#include <QDateTime>

// The time budget of one missing-history lookup, read on the controller's clock: every shop
// request may take only what is left, and none starts once it is spent.
class MissingHistoryDeadline {
public:
    static constexpr int MaxBudgetMs = 60000;

    // The budget starts now and is capped at MaxBudgetMs.
    static MissingHistoryDeadline after(const QDateTime& now, int budgetMs);

    bool expired(const QDateTime& now) const;
    // The timeout of the next shop request: the milliseconds left, at least 1.
    int requestTimeoutMs(const QDateTime& now) const;
    const QDateTime& at() const { return m_at; }

private:
    QDateTime m_at;
};
