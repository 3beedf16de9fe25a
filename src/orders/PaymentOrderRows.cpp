#include "orders/PaymentOrderRows.h"

#include "backend/ApiResultJson.h"
#include "core/PooledWork.h"

#include <QJSEngine>
#include <QThreadPool>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

// What every list over one answer shares.
struct PaymentOrderRows::Source {
    QJsonArray records;
    std::shared_ptr<const PaymentOrderList> read;
    // The records read so far as script values, at their index in the answer: an array of the
    // engine that read the first one, with holes where nothing was read.
    QJSValue values;
};

PaymentOrderRows::PaymentOrderRows(
    const QJsonArray& records, std::shared_ptr<const PaymentOrderList> read, QObject* parent)
    : QAbstractListModel(parent)
    , m_source(std::make_shared<Source>(Source { records, std::move(read), QJSValue() }))
{
    m_rows.resize(records.size());
    std::iota(m_rows.begin(), m_rows.end(), 0);
}

PaymentOrderRows::PaymentOrderRows(std::shared_ptr<Source> source, QList<int> rows, QObject* parent)
    : QAbstractListModel(parent)
    , m_source(std::move(source))
    , m_rows(std::move(rows))
{
}

PaymentOrderRows::~PaymentOrderRows()
{
    // The last list over a long answer takes the answer's records and their reading with it, which
    // at 100,000 orders held the GUI thread longer than the new list's showing: they are freed on a
    // pool thread, the one that read them (the script values stay here, with their engine).
    constexpr qsizetype freedElsewhereFrom = 2000;
    if (m_source && m_source.use_count() == 1 && m_source->records.size() >= freedElsewhereFrom) {
        m_source->values = QJSValue();
        longReadPool()->start([source = std::move(m_source)]() mutable { source.reset(); });
    }
}

int PaymentOrderRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : length();
}

QVariant PaymentOrderRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= length())
        return QVariant();
    if (role == RowKeyRole)
        return rowKey(index.row());
    if (role != RecordRole)
        return QVariant();
    // Without a script engine (a list read from C++ only) the record goes as it is.
    if (!qjsEngine(this))
        return QVariant(record(index.row()));
    return QVariant::fromValue(at(index.row()));
}

QHash<int, QByteArray> PaymentOrderRows::roleNames() const
{
    return { { RecordRole, "modelData" }, { RowKeyRole, "rowKey" } };
}

QJSValue PaymentOrderRows::at(int index) const
{
    QJSEngine* engine = qjsEngine(this);
    if (index < 0 || index >= length() || !engine)
        return QJSValue(QJSValue::UndefinedValue);
    Source& source = *m_source;
    if (!source.values.isArray())
        source.values = engine->newArray(uint(source.records.size()));
    const auto recordIndex = quint32(m_rows.at(index));
    QJSValue value = source.values.property(recordIndex);
    if (value.isUndefined()) {
        value = engine->toScriptValue(source.records.at(recordIndex));
        source.values.setProperty(recordIndex, value);
    }
    return value;
}

QJSValue PaymentOrderRows::slice(int begin, int end) const
{
    QJSEngine* engine = qjsEngine(this);
    if (!engine)
        return QJSValue(QJSValue::UndefinedValue);
    // Negative bounds count from the end, as an array's slice() reads them.
    const auto bound = [this](int value) { return std::clamp(value < 0 ? length() + value : value, 0, length()); };
    const int first = bound(begin);
    const int last = std::max(first, bound(end));
    QJSValue array = engine->newArray(uint(last - first));
    for (int i = first; i < last; ++i)
        array.setProperty(quint32(i - first), at(i));
    return array;
}

QVariantMap PaymentOrderRows::pageRows(
    bool discountOnly, bool refundOnly, double minCents, double maxCents, const QVariantList& averageExcludeCents) const
{
    const PaymentOrderList& read = *m_source->read;
    QList<int> newestFirst;
    std::optional<QStringList> newestFirstKeys;
    if (m_rows.size() == read.size() && std::is_sorted(m_rows.begin(), m_rows.end())) {
        // The answer's own order, whose newest-first order and its keys the reading has made already.
        newestFirst = read.newestFirst();
        newestFirstKeys = read.newestFirstKeys();
    } else {
        newestFirst = m_rows;
        std::stable_sort(newestFirst.begin(), newestFirst.end(),
            [&read](int a, int b) { return read.record(a).sortMillis > read.record(b).sortMillis; });
    }
    const PaymentOrderList::Filter filter { discountOnly, refundOnly, minCents, maxCents };
    QList<int> kept;
    if (filter.narrows()) {
        for (const int index : std::as_const(newestFirst)) {
            if (read.matches(read.record(index), filter))
                kept.append(index);
        }
    } else {
        kept = newestFirst;
    }
    PaymentOrderRows* unfiltered = rowsOf(newestFirst);
    unfiltered->m_keys = std::move(newestFirstKeys);
    // A filter that keeps every row gives the same list twice: a list never changes.
    PaymentOrderRows* filtered = filter.narrows() ? rowsOf(kept) : unfiltered;
    const QVariantMap unfilteredColumns = unfiltered->columns();
    return QVariantMap {
        { u"unfiltered"_s, QVariant::fromValue<QObject*>(unfiltered) },
        { u"filtered"_s, QVariant::fromValue<QObject*>(filtered) },
        { u"unfilteredColumns"_s, unfilteredColumns },
        { u"filteredColumns"_s, filter.narrows() ? filtered->columns() : unfilteredColumns },
        { u"summary"_s, read.summary(kept, PaymentOrderList::centsFrom(averageExcludeCents)).toVariantMap() },
    };
}

QVariantMap PaymentOrderRows::summary(const QVariantList& averageExcludeCents) const
{
    return m_source->read->summary(m_rows, PaymentOrderList::centsFrom(averageExcludeCents)).toVariantMap();
}

QVariantMap PaymentOrderRows::columns() const
{
    const PaymentOrderList& read = *m_source->read;
    return QVariantMap { { u"customerName"_s, read.anyCustomerName(m_rows) },
        { u"methodTextLength"_s, read.longestMethodText(m_rows) } };
}

QString PaymentOrderRows::json() const
{
    QJsonArray records;
    for (const int index : m_rows)
        records.append(m_source->records.at(index));
    return compactJsonArrayText(records);
}

QJsonValue PaymentOrderRows::record(int index) const
{
    return index >= 0 && index < length() ? m_source->records.at(m_rows.at(index)) : QJsonValue();
}

QStringList PaymentOrderRows::rowKeyList() const
{
    return rowKeys();
}

QString PaymentOrderRows::rowKey(int index) const
{
    return index >= 0 && index < length() ? rowKeys().at(index) : QString();
}

const QStringList& PaymentOrderRows::rowKeys() const
{
    if (!m_keys)
        m_keys = m_source->read->rowKeys(m_rows);
    return *m_keys;
}

PaymentOrderRows* PaymentOrderRows::rowsOf(QList<int> rows) const
{
    auto* list = new PaymentOrderRows(m_source, std::move(rows));
    QJSEngine::setObjectOwnership(list, QJSEngine::JavaScriptOwnership);
    return list;
}
