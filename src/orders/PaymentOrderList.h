#pragma once

#include "orders/OrderListOrder.h"
#include "orders/OrderRecords.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <utility>
#include <vector>

// The payment order list's rules, the one place the order screens read them from: how a record
// reads (status, amounts in yuan and the cents they round to, refund, times, method and customer
// texts), which orders are takings, the newest-first order, the feature filter, the summary with
// its average-ticket exclusion, and the two column facts of the desktop table (customer name
// present, longest payment method text). A list is read once and kept; the page asks for rows by
// index.
//
// Records come from backends in many shapes, so every field is read over an alias list (the first
// present key wins: absent, null and the empty text are not present) and every value is read the
// way a script's Number() and String() read it: texts for numbers ("12.50", " 7 ", "0x10",
// "Infinity"), one-element arrays for their element, anything unreadable as the field's default.
class PaymentOrderList {
public:
    // One record as the list keeps it.
    struct Record {
        double sortMillis = 0; // newest first by this; 0 without a time
        double amountYuan = 0;
        double couponYuan = 0;
        double refundYuan = 0;
        double feeYuan = 0; // the order's fee as OrderTakings reads it, the workbook's
        double amountCents = 0; // pageYuanToCents of amountYuan, a whole number
        // 0, 1, 2 as read; statusOther for any other number, statusNone without a status.
        int status = statusNone;
        bool hasCustomerName = false;
        int methodTextLength = 0;
        // The order as the paid summary (summarizePaidOrders) counts it, read by the same takings
        // rule as the fee: paid or not, and amount less coupon and refund in cents (may be below 0).
        bool paid = false;
        qint64 netCents = 0;
        // The order's id as the page's orderIdFromRow reads it: the first present id key, as text.
        QString orderId;
    };
    static constexpr int statusOther = -1;
    static constexpr int statusNone = -2;

    // One record as an order screen shows it.
    struct Values {
        // A number as sent; 1 paid, 2 refunded, 0 pending when read from words; none otherwise.
        std::optional<double> status;
        double amountYuan = 0;
        double couponYuan = 0;
        double feeYuan = 0; // as in Record
        double refundYuan = 0;
        double sortMillis = 0;
        double createMillis = 0; // NaN without a creation time
        QString methodToken; // the method as sent, trimmed and lower case
        QString methodText;
        QString customerName;

        // A pending order left unpaid for half an hour is closed from then on; NaN for an order
        // that never closes so.
        double closesAtMillis() const;
        // Paid and refunded orders are takings; a pending, closed or failed one is not.
        bool effective() const;
        // What the customer paid after coupon and refund; nothing for a pending order.
        double netYuan() const;
        // What reaches the merchant after coupon, refund and fee; nothing unless effective.
        double receivableYuan() const;
    };

    // The feature filter of the payment kind; a bound below 0 is no bound.
    struct Filter {
        bool discountOnly = false;
        bool refundOnly = false;
        double minCents = -1;
        double maxCents = -1;

        bool narrows() const { return discountOnly || refundOnly || minCents >= 0 || maxCents >= 0; }
    };

    // The summary strip's figures in yuan, summed in row order.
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

        QVariantMap toVariantMap() const;
    };

    // The records of a list; long lists are read in parts on `threads` threads, this one included.
    static PaymentOrderList fromRecords(const QJsonArray& records, int threads = 1);
    static PaymentOrderList fromListJson(const QString& listJson);
    static Record readRecord(const QJsonValue& record);
    static Record readRecord(const QJsonValue& record, LocalHourStarts& hours);
    static Values readValues(const QJsonValue& record);

    qsizetype size() const { return qsizetype(m_records.size()); }
    const Record& record(qsizetype index) const { return m_records[size_t(index)]; }
    const QList<int>& newestFirst() const { return m_newestFirst; }
    // The row keys of newestFirst(), made with the reading so that a long list's first showing does
    // not make them on the GUI thread.
    const QStringList& newestFirstKeys() const { return m_newestFirstKeys; }
    // A row's key is its order id; a second row with the same id (or none) is told apart by its place
    // among those: "id", "id#1", "id#2".
    QStringList rowKeys(const QList<int>& rows) const;

    bool matches(const Record& record, const Filter& filter) const;
    // The newest-first indexes the filter keeps.
    QList<int> shownRows(const Filter& filter) const;
    Summary summary(const QList<int>& rows, const QList<double>& averageExcludeCents) const;
    // The summary of every record in list order.
    Summary summary(const QList<double>& averageExcludeCents) const;
    // The paid orders' count and net takings, as summarizePaidOrders gives them for the same records.
    PaidOrderSummary paidSummary() const;
    bool anyCustomerName(const QList<int>& rows) const;
    int longestMethodText(const QList<int>& rows) const;
    // Both column facts of every record: { customerName, methodTextLength }.
    QVariantMap columns() const;

    // Everything the page caches for one filter: "unfiltered" and "filtered" (row indexes,
    // "filtered" null when the filter keeps every row), "summary", and per list the column facts
    // "unfilteredColumns"/"filteredColumns" ({ customerName, methodTextLength }).
    QVariantMap pageRows(const Filter& filter, const QList<double>& averageExcludeCents) const;

    // Epoch milliseconds of an order time value, NaN for none. Numbers are epoch seconds, or
    // milliseconds from 1e11 on. Texts are local wall-clock times: "yyyy-MM-dd HH:mm:ss" ("/" and
    // "T" also taken), twelve digits "yyyyMMddHHmm", or a date with an optional "H:m[:s]" and
    // anything after it ignored; fields beyond their range roll over. Other texts are read as
    // ISO 8601 or RFC 2822 date-times.
    static double timeMillis(const QJsonValue& value);
    static double timeMillis(const QJsonValue& value, LocalHourStarts& hours);

    // Yuan to whole cents, half up with a small bias that keeps 1.005-style binary fractions on
    // the right side; the amount filter and the average-ticket exclusion compare these.
    static double pageYuanToCents(double yuan);
    // The average-ticket exclusion setting ("1000，2000;¥680元") as distinct cents, in order.
    static QList<double> averageExcludeCents(const QString& setting);
    static bool excludedFromAverage(double amountYuan, const QList<double>& excludeCents);
    // The script's list of excluded amounts in cents, as excludedFromAverage and summary take it.
    static QList<double> centsFrom(const QVariantList& values);
    static double averageTicket(double total, int count);
    // One amount filter text as cents; -1 (no bound) when blank, unreadable or negative.
    static double amountFilterCents(const QString& text);
    // Both bounds of the amount filter, the smaller first.
    static std::pair<double, double> amountFilterBounds(const QString& minText, const QString& maxText);
    static bool withinBounds(double amountYuan, double minCents, double maxCents);

private:
    std::vector<Record> m_records;
    QList<int> m_newestFirst;
    QStringList m_newestFirstKeys;
};
