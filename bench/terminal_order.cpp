// The cashier page's terminal chooser list: filteredTerminals() of the page (store order,
// locale sort, search) over a merchant's terminal records, against the same ordering and
// search written in C++ with QCollator.
#include "BenchTable.h"
#include "IdlePaymentControllers.h"
#include "PageBench.h"
#include "core/TextCollation.h"

#include <QCollator>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlContext>
#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int shopCount = 40;

// The records depend only on count, so every run sorts the same list. The shop cycle of 40 and the
// name cycle of 97 share no factor, so a pair of shop and name first repeats after 3880 records,
// more than the 2000 of a full run.
QVariantList terminalRecords(int count)
{
    QVariantList list;
    for (int i = 0; i < count; ++i) {
        // 7 and 40 share no factor, so each 40 records in a row visit shops 1 to 40 once, out of
        // order: 1, 8, 15, 22 and so on. 200 records give 5 terminals a shop.
        const int shop = (i * 7) % shopCount + 1;
        const QString shopName = u"门店%1"_s.arg(shop);
        const QString name = u"收银台%1"_s.arg((i * 13) % 97);
        list.append(
            QVariantMap { { u"id"_s, QString::number(1000 + i) }, { u"shopId"_s, shop }, { u"paymentType"_s, 1 },
                { u"name"_s, name }, { u"storeName"_s, shopName }, { u"displayName"_s, shopName + u" - "_s + name } });
    }
    return list;
}

// Shops 5, 3 and 1 are ordered; the rest come after them.
const QStringList storeOrder { u"shop:5"_s, u"shop:3"_s, u"shop:1"_s };

// One terminal with its sort keys taken out of the map beforehand, so that the comparator does no
// lookups. The name field holds the record's displayName.
struct Row {
    int store;
    QString shop;
    QString name;
    QString id;
    QString blob;
};

// Sorts all the records before it counts the matches: the order cannot change the count, but
// sorting is part of the work being timed.
int nativeFiltered(const QVariantList& records, const QString& keyword)
{
    QCollator collator;
    QList<Row> rows;
    rows.reserve(records.size());
    for (const QVariant& value : records) {
        const QVariantMap record = value.toMap();
        const QString key = u"shop:"_s + QString::number(record.value(u"shopId"_s).toInt());
        const qsizetype index = storeOrder.indexOf(key);
        const QString id = record.value(u"id"_s).toString();
        const QString name = record.value(u"name"_s).toString();
        const QString display = record.value(u"displayName"_s).toString();
        const QString store = record.value(u"storeName"_s).toString();
        // A shop missing from storeOrder ranks after the listed ones: shop 3 gets 1, shop 8 gets
        // 1000000. The spaces keep the end of one field from running into the next in a search.
        rows.append(Row { index < 0 ? 1000000 : int(index), store, display, id,
            (u" "_s + id + u" "_s + name + u" "_s + display + u" "_s + store).toLower() });
    }
    std::stable_sort(rows.begin(), rows.end(), [&collator](const Row& a, const Row& b) {
        if (a.store != b.store)
            return a.store < b.store;
        // Decides between the unlisted shops, which all share one rank; two rows of the same
        // listed shop tie here and go on to the display name.
        if (int order = collator.compare(a.shop, b.shop))
            return order < 0;
        if (int order = collator.compare(a.name, b.name))
            return order < 0;
        return collator.compare(a.id, b.id) < 0;
    });
    // Trimmed, " 门店1 " matches shops 1 and 10 to 19, which is 55 of 200 records or 550 of 2000.
    // With its spaces it would match shop 1 alone.
    const QString wanted = keyword.trimmed().toLower();
    int kept = 0;
    for (const Row& row : rows)
        kept += wanted.isEmpty() || row.blob.contains(wanted) ? 1 : 0;
    return kept;
}

} // namespace

int main(int argc, char** argv)
{
    bench::useSoftwareRendering();
    QGuiApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    const int count = options.quick ? 200 : 2000;

    // Declared before pageBench so that it is destroyed after it: a context property keeps a bare
    // pointer and does not own the object.
    TextCollation textCollation;
    bench::PageBench pageBench;
    // The same keys in the same order as storeOrder; change both together, or the two sides sort
    // differently.
    pageBench.settings().insert(u"storeOrderKeys"_s, u"[\"shop:5\",\"shop:3\",\"shop:1\"]"_s);
    IdlePaymentControllers& idle = pageBench.publishIdlePaymentControllers();
    // Published as the station's start-up does.
    pageBench.context()->setContextProperty(u"textCollation"_s, &textCollation);
    QObject* page = pageBench.createPage();

    // The page reads its terminals from the controller's JSON text, as on the station.
    const QVariantList records = terminalRecords(count);
    idle.payment.insert(u"terminalsJson"_s,
        QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(records)).toJson(QJsonDocument::Compact)));
    QMetaObject::invokeMethod(page, "refreshTerminals");

    const auto pageFiltered = [page](const QString& keyword) {
        page->setProperty("terminalSearchText", keyword);
        QVariant result;
        QMetaObject::invokeMethod(page, "filteredTerminals", Q_RETURN_ARG(QVariant, result));
        return result.toList().size();
    };
    // Compares how many terminals each side keeps, not their order, before anything is timed.
    if (pageFiltered(QString()) != count || pageFiltered(u"门店1"_s) != nativeFiltered(records, u"门店1"_s))
        qFatal("the page and the C++ ordering disagree on what they keep");

    const auto [ours, peer] = bench::measureInTurns(
        { u"page filteredTerminals()"_s, u"ms"_s, {}, false },
        [&] {
            // One sample is the sum of both calls, and includes setting the search text and
            // turning the result into a list.
            const double start = bench::nowSeconds();
            pageFiltered(QString());
            pageFiltered(u" 门店1 "_s);
            return (bench::nowSeconds() - start) * 1000.0;
        },
        { u"C++ QCollator"_s, u"ms"_s, {}, false },
        [&] {
            const double start = bench::nowSeconds();
            nativeFiltered(records, QString());
            nativeFiltered(records, u" 门店1 "_s);
            return (bench::nowSeconds() - start) * 1000.0;
        },
        options.repetitions);
    bench::printTable(u"Terminal chooser over %1 terminals (unfiltered + search)"_s.arg(count), ours, peer,
        u"at most 10x the C++ time"_s);
    return 0;
}
