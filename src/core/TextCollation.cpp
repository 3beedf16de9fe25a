#include "core/TextCollation.h"

#include <algorithm>
#include <numeric>

TextCollation::TextCollation(QObject* parent)
    : QObject(parent)
{
}

QList<int> TextCollation::sortedOrder(
    const QList<int>& ranks, const QStringList& first, const QStringList& second, const QStringList& third) const
{
    static const QString empty;
    const auto textAt = [](const QStringList& texts, int row) -> const QString& {
        return row < texts.size() ? texts.at(row) : empty;
    };
    QList<int> order(ranks.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (ranks.at(a) != ranks.at(b))
            return ranks.at(a) < ranks.at(b);
        for (const QStringList* texts : { &first, &second, &third }) {
            const QString& left = textAt(*texts, a);
            const QString& right = textAt(*texts, b);
            if (left == right)
                continue;
            if (const int sign = m_collator.compare(left, right))
                return sign < 0;
        }
        return false;
    });
    return order;
}
