#pragma once

#include <QCollator>
#include <QList>
#include <QObject>
#include <QStringList>

// Locale ordering for QML lists. Sorting in JavaScript calls localeCompare per
// comparison, which builds a collator each time; one QCollator here orders a whole
// list in one call. The collator uses the default locale, as localeCompare does.
class TextCollation : public QObject {
    Q_OBJECT
public:
    explicit TextCollation(QObject* parent = nullptr);

    // The row indexes in sorted order: by rank ascending, then by the first, second
    // and third text in locale order. Rows that compare equal keep their order.
    // Missing texts (a shorter list) count as empty; the row count is ranks.size().
    Q_INVOKABLE QList<int> sortedOrder(
        const QList<int>& ranks, const QStringList& first, const QStringList& second, const QStringList& third) const;

private:
    QCollator m_collator;
};
