#pragma once

#include "orders/PaymentOrderList.h"

#include <QAbstractListModel>
#include <QHash>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <climits>
#include <memory>
#include <optional>

// A payment order list as the order screens hold it: the order controller's records in the
// answer's order, or newest first and filtered, beside the payment list's one reading of them. A
// record becomes a script value only when a view or a script reads it, and is that same value in
// every list over the same answer from then on: a long list is never made into script values as a
// whole, which froze the window for seconds at 100,000 orders. A list never changes; a new list is
// a new object.
//
// The screens take it where they would take an array of records: it reads like one (length, at(i),
// slice()), it is a list model (role "modelData" the record, "rowKey" the row's key in the desktop
// table), and it answers the page's rules for its own rows.
class PaymentOrderRows : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int length READ length CONSTANT)

public:
    enum Role { RecordRole = Qt::UserRole + 1, RowKeyRole };

    // The records in their own order; `read` is the payment list's reading of the same records.
    PaymentOrderRows(
        const QJsonArray& records, std::shared_ptr<const PaymentOrderList> read, QObject* parent = nullptr);
    ~PaymentOrderRows() override;

    int length() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The record at a place, undefined outside the list.
    Q_INVOKABLE QJSValue at(int index) const;
    // The records from begin up to end as a plain array, as an array's slice() gives them.
    Q_INVOKABLE QJSValue slice(int begin = 0, int end = INT_MAX) const;
    // What the page caches of these rows for the feature filter: "filtered" (the rows it keeps) and
    // "unfiltered" (all rows), both newest first and lists of this kind, the "summary" of the kept
    // rows and the column facts of both lists ("filteredColumns", "unfilteredColumns").
    Q_INVOKABLE QVariantMap pageRows(bool discountOnly, bool refundOnly, double minCents, double maxCents,
        const QVariantList& averageExcludeCents) const;
    // The summary strip's figures of the rows in their order.
    Q_INVOKABLE QVariantMap summary(const QVariantList& averageExcludeCents) const;
    // The desktop table's column facts: { customerName, methodTextLength }.
    Q_INVOKABLE QVariantMap columns() const;
    // Every row's key (rowKey()) in the list's order, at once: a table that compares a new list's
    // keys with the old one's takes them so instead of row by row.
    Q_INVOKABLE QStringList rowKeyList() const;
    // The records as compact JSON text, in the list's order (what an export reads).
    Q_INVOKABLE QString json() const;

    QJsonValue record(int index) const;
    // A row's key is its order id; a second row with the same id (or none) is told apart by its place
    // among those: "id", "id#1", "id#2".
    QString rowKey(int index) const;

private:
    struct Source;

    PaymentOrderRows(std::shared_ptr<Source> source, QList<int> rows, QObject* parent = nullptr);
    // A list of the same records in another order, owned by the script that asked for it.
    PaymentOrderRows* rowsOf(QList<int> rows) const;
    const QStringList& rowKeys() const;

    std::shared_ptr<Source> m_source;
    QList<int> m_rows; // the record of each row
    mutable std::optional<QStringList> m_keys;
};
