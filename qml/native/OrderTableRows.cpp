/*
 * Turns each newly given list into the smallest single block of row removals and insertions, found
 * by comparing keys from both ends. Keys are held here and decide the row count, while records
 * stay in the source and are fetched by row on request. During a swap the two briefly disagree,
 * and a row offset bridges them.
 */
#include "OrderTableRows.h"

#include <algorithm>

OrderTableRows::OrderTableRows(QObject* parent)
    : QAbstractListModel(parent)
{
}

int OrderTableRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant OrderTableRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return QVariant();
    if (role == RowKeyRole)
        return m_keys.at(index.row());
    if (role != RecordRole)
        return QVariant();
    // Old keys A, B and new X, A, B give m_shiftFrom 0 and m_shift 1: until X is inserted, row 0
    // is still A and reads new record 1.
    const int row = index.row() < m_shiftFrom ? index.row() : index.row() + m_shift;
    if (m_model)
        return m_model->data(m_model->index(row, 0), m_modelRecordRole);
    if (m_rows.isArray())
        return QVariant::fromValue(m_rows.property(quint32(row)));
    return QVariant();
}

QHash<int, QByteArray> OrderTableRows::roleNames() const
{
    return { { RecordRole, "record" }, { RowKeyRole, "rowKey" } };
}

void OrderTableRows::show(const QJSValue& rows, const QStringList& keys)
{
    QStringList next;
    QAbstractItemModel* model = qobject_cast<QAbstractItemModel*>(rows.toQObject());
    int recordRole = -1;
    if (model) {
        const QHash<int, QByteArray> roles = model->roleNames();
        recordRole = roles.key("modelData", -1);
        const int keyRole = roles.key("rowKey", -1);
        if (recordRole < 0 || keyRole < 0) {
            model = nullptr;
        } else if (model->metaObject()->indexOfMethod("rowKeyList()") >= 0) {
            // A long list gives its keys at once, made when it was read; row by row, 100,000 orders
            // held the GUI thread for tens of milliseconds.
            QMetaObject::invokeMethod(model, "rowKeyList", Qt::DirectConnection, Q_RETURN_ARG(QStringList, next));
        } else {
            const int rowCount = model->rowCount();
            next.reserve(rowCount);
            for (int row = 0; row < rowCount; ++row)
                next.append(model->data(model->index(row, 0), keyRole).toString());
        }
    } else if (rows.isArray()) {
        // Keys past the array's length are dropped, and records without a key get no row.
        next = keys.mid(0, std::max(0, rows.property(QStringLiteral("length")).toInt()));
    }

    const qsizetype oldCount = m_keys.size();
    qsizetype head = 0;
    while (head < oldCount && head < next.size() && m_keys.at(head) == next.at(head))
        ++head;
    // The bounds stop the tail from counting head rows twice: A, A becoming A has head 1 and tail
    // 0, so one row is removed and added stays 0 rather than negative.
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < next.size() - head
        && m_keys.at(oldCount - 1 - tail) == next.at(next.size() - 1 - tail))
        ++tail;
    const qsizetype removed = oldCount - head - tail;
    const qsizetype added = next.size() - head - tail;

    // The records are the new list's from here on; the rows after the changed part stand where the
    // new rows will be inserted.
    m_rows = model || rows.isArray() ? rows : QJSValue();
    m_model = model;
    m_modelRecordRole = recordRole;
    // Set before any row signal, since a view may call data() while handling one.
    m_shiftFrom = int(head);
    m_shift = int(added);
    if (removed > 0) {
        beginRemoveRows(QModelIndex(), int(head), int(head + removed - 1));
        m_keys.remove(head, removed);
        endRemoveRows();
    }
    if (added > 0) {
        beginInsertRows(QModelIndex(), int(head), int(head + added - 1));
        m_keys = next;
        // The new rows now exist, so the offset must end before endInsertRows() lets views read
        // them.
        m_shiftFrom = INT_MAX;
        m_shift = 0;
        endInsertRows();
    } else {
        m_keys = next;
    }
    m_shiftFrom = INT_MAX;
    m_shift = 0;
    // An unchanged key can carry a changed record, so kept rows are refreshed too.
    if (!m_keys.isEmpty())
        emit dataChanged(index(0), index(int(m_keys.size()) - 1), { RecordRole });
    if (m_keys.size() != oldCount)
        emit countChanged();
}
