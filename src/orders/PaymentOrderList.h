#pragma once

#include "orders/OrderListOrder.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

// What the order screens read from one payment order list, worked out once per list in C++ so a
// long list needs no script pass before it shows: the newest-first order, the rows kept by the
// feature filter, the summary figures and the two column facts of the desktop table (customer
// name present, longest payment method text).
//
// The readers follow the page's own (OrderValues.js, OrderFields.js, PageValues.js) value for
// value: amounts are the yuan numbers the script reads (Number() of the first present alias),
// summed in the same order, and the amount filter compares whole cents by the page's rounding.
// A value whose script reading is not certain here (an array where a number is read, a number
// written as text in a foreign layout, a time the page reads by its own pattern) makes the whole
// list nullopt: the page then runs its own readers.
class PaymentOrderList {
public:
    // One record as the page reads it.
    struct Record {
        double sortMillis = 0; // newest first by this; 0 without a time
        double amountYuan = 0;
        double couponYuan = 0;
        double refundYuan = 0;
        double feeYuan = 0;
        double amountCents = 0; // the page's yuanToCents of amountYuan, a whole number
        // 0, 1, 2 as read; statusOther for any other number, statusNone without a status.
        int status = statusNone;
        bool hasCustomerName = false;
        int methodTextLength = 0;
    };
    static constexpr int statusOther = -1;
    static constexpr int statusNone = -2;

    // The feature filter of the payment kind; a bound below 0 is no bound.
    struct Filter {
        bool discountOnly = false;
        bool refundOnly = false;
        double minCents = -1;
        double maxCents = -1;

        bool narrows() const { return discountOnly || refundOnly || minCents >= 0 || maxCents >= 0; }
    };

    // The summary strip's figures, yuan as the page sums them.
    struct Summary {
        int count = 0;
        double total = 0;
        int refundCount = 0;
        double refundTotal = 0;
        double feeTotal = 0;
        int discountCount = 0;
        double discountTotal = 0;
        double receivableTotal = 0;
        int averageCount = 0;
        double averageTotal = 0;
        double averageTicket = 0;
    };

    // The records of a list (the page's parseRecords of its text); nullopt when the page must read it.
    // Long lists are read in parts on `threads` threads, this one included.
    static std::optional<PaymentOrderList> fromRecords(const QJsonArray& records, int threads = 1);
    static std::optional<PaymentOrderList> fromListJson(const QString& listJson);
    // One record alone; nullopt as above.
    static std::optional<Record> readRecord(const QJsonValue& record);
    static std::optional<Record> readRecord(const QJsonValue& record, LocalHourStarts& hours);

    qsizetype size() const { return qsizetype(m_records.size()); }
    const Record& record(qsizetype index) const { return m_records[size_t(index)]; }
    const QList<int>& newestFirst() const { return m_newestFirst; }

    bool matches(const Record& record, const Filter& filter) const;
    // The newest-first indexes the filter keeps.
    QList<int> shownRows(const Filter& filter) const;
    Summary summary(const QList<int>& rows, const QList<double>& averageExcludeCents) const;
    bool anyCustomerName(const QList<int>& rows) const;
    int longestMethodText(const QList<int>& rows) const;

    // Everything the page caches for one filter, as it reads it: "unfiltered" and "filtered" (row
    // indexes, "filtered" null when the filter keeps every row), "summary", and per list the column
    // facts "unfilteredColumns"/"filteredColumns" ({ customerName, methodTextLength }).
    QVariantMap pageRows(const Filter& filter, const QList<double>& averageExcludeCents) const;

    // The page's yuanToCents: half up with a small bias, in binary floating point as the script does it.
    static double pageYuanToCents(double yuan);

private:
    std::vector<Record> m_records;
    QList<int> m_newestFirst;
};
