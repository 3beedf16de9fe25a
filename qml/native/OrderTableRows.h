#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QJSValue>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <climits>

// The rows an order table shows, kept across new lists. A new list removes and inserts only the
// rows whose keys differ at their place (a new order at the top inserts one row), and the rows that
// stay take their new records in place: their delegates are kept, and a screen reader is not told
// of a list made anew. A list is a script array with one key per row, or a list model with the
// roles "rowKey" and "modelData" that gives its own keys; a record is read only for a row a view
// shows, so a long list of the second kind is never read as a whole.
class OrderTableRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { RecordRole = Qt::UserRole + 1, RowKeyRole };

    explicit OrderTableRows(QObject* parent = nullptr);

    int count() const { return int(m_keys.size()); }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Shows `rows` in place of the list shown so far; `keys` go with a script array, one per row.
    // Anything that is neither kind of list shows no rows.
    Q_INVOKABLE void show(const QJSValue& rows, const QStringList& keys = QStringList());

signals:
    void countChanged();

private:
    QStringList m_keys;
    QJSValue m_rows; // the list shown, kept alive while it is
    QPointer<QAbstractItemModel> m_model; // the list when it is a model
    int m_modelRecordRole = -1;
    // While a new list replaces the old one, the rows from m_shiftFrom on are its rows m_shift
    // places further on: the rows it brings in are not inserted yet.
    int m_shiftFrom = INT_MAX;
    int m_shift = 0;
};
