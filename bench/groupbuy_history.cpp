// The verification history of 5 shops × 2,000 records from the fake merchant backend, loaded one
// shop after the other by the group-buy controller and filtered by a search text into its
// published history, beside the floor: the same five answers fetched one after the other by a bare
// QNetworkAccessManager, parsed by QJsonDocument and merged into one compact array.

#include "BenchTable.h"
#include "FakeBackend.h"
#include "backend/ApiResultJson.h"
#include "backend/AuthenticatedHttpClient.h"
#include "backend/QtHttpClient.h"
#include "groupbuy/GroupBuyController.h"
#include "groupbuy/GroupBuyRepository.h"
#include "settings/TokenStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The fake server's handler and the floor's URL share this path, so both sides are answered by the
// same handler.
const QString historyPath = u"/api/gdpk/history"_s;
// The controller's shop list in main spells out the ids 1 to 5 by hand, so a change here has to be
// made there too, or the final record count stops the run.
constexpr int shopCount = 5;

// Builds one shop's answer as the envelope that both readers unpack, with the records under
// data.records. For shop 2, record 7 gets Id 2000007, OrderId GB2-7 and Code MT200000007. Ids stay
// distinct between shops as long as count is at most 1,000,000.
QByteArray historyAnswer(qint64 shopId, int count)
{
    QJsonArray records;
    for (int i = 0; i < count; ++i) {
        records.append(
            QJsonObject { { u"Id"_s, shopId * 1000000 + i }, { u"OrderId"_s, u"GB%1-%2"_s.arg(shopId).arg(i) },
                { u"Code"_s, u"MT%1%2"_s.arg(shopId).arg(i, 8, 10, QLatin1Char('0')) }, { u"Type"_s, 1 + i % 2 },
                { u"DealTitle"_s, u"双人下午茶套餐"_s }, { u"Count"_s, 1 }, { u"OrderAmount"_s, 99.0 },
                { u"PayAmount"_s, 79.9 }, { u"Status"_s, 0 }, { u"UseTime"_s, u"2026-12-13 12:00:00"_s },
                { u"ShopId"_s, shopId } });
    }
    const QJsonObject envelope { { u"code"_s, 0 }, { u"message"_s, u"ok"_s },
        { u"data"_s, QJsonObject { { u"records"_s, records } } } };
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

// Network replies and signals arrive while this thread runs its events, so waiting has to pump
// them. The condition is tested first, so one that already holds returns at once. There is no time
// limit: a condition that stays false keeps the loop going.
void spinUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    // The station's request log lines are not part of what is measured.
    QLoggingCategory::setFilterRules(u"cashier.*.info=false"_s);
    const int perShop = options.quick ? 200 : 2000;

    FakeBackend server;
    if (!server.start())
        qFatal("fake backend did not start");
    // Keyed by the shop id as decimal text, the form in which the handler reads it back from the
    // query.
    QHash<QString, QByteArray> bodies;
    qsizetype totalBytes = 0;
    for (int shop = 1; shop <= shopCount; ++shop) {
        bodies.insert(QString::number(shop), historyAnswer(shop, perShop));
        totalBytes += bodies.value(QString::number(shop)).size();
    }
    // The handler holds bodies by reference, so the hash must stay alive while requests come in.
    // It looks at shopId alone: the time range and search text do not change the answer, and an
    // unknown id gets an empty body.
    server.setHandler("GET", historyPath, [&bodies](const RecordedRequest& request) {
        FakeReply reply;
        reply.body = bodies.value(QUrlQuery(request.query).queryItemValue(u"shopId"_s));
        return reply;
    });

    // Settings and tokens go to an ini file in a temporary folder, so a run leaves the user's own
    // settings untouched. The folder is declared before the settings, so it is removed after they
    // are destroyed.
    QTemporaryDir folder;
    QSettings settings(folder.filePath(u"bench.ini"_s), QSettings::IniFormat);
    TokenStore tokens(&settings);
    tokens.setTokens(u"bench-access"_s, u"bench-refresh"_s);
    QUrl base = server.baseUrl();
    base.setPath(u"/api/"_s);
    // From here each object is handed pointers to earlier ones. Locals are destroyed in reverse
    // order, so the users go before what they point to.
    QtHttpClient plain(base);
    AuthenticatedHttpClient client(&plain, &tokens);
    GroupBuyRepository repository(&client, &settings);
    GroupBuyController controller(&repository, &settings);
    const QVariantList shops { 1, 2, 3, 4, 5 };
    // Every record's order number holds "GB", so the filter keeps all of them and publishes them all.
    const QString search = u"gb"_s;

    const auto runOurs = [&] {
        bool finished = false;
        // Connected before the load starts, so that its end cannot be missed.
        const QMetaObject::Connection connection = QObject::connect(
            &controller, &GroupBuyController::historyLoadFinished, &controller, [&finished](bool success) {
                if (!success)
                    qFatal("history load failed");
                finished = true;
            });
        QElapsedTimer timer;
        timer.start();
        controller.fetchHistoryForShopsAsync(shops, 0, u"202612010000"_s, u"202612132359"_s, search);
        spinUntil([&finished] { return finished; });
        const double ms = timer.nsecsElapsed() / 1e6;
        // The lambda refers to this round's local flag, so the connection must go before the round
        // returns, or the next round's signal would write to a variable that no longer exists.
        QObject::disconnect(connection);
        // A loose check outside the timed part. The title takes 21 bytes in UTF-8 but 7 units in a
        // QString, so the published text is shorter than the byte count even with nothing lost.
        // The exact record count is checked at the end of main.
        if (controller.historyJson().size() < totalBytes / 2)
            qFatal("history not published");
        return ms;
    };

    QNetworkAccessManager network;
    const auto runFloor = [&] {
        QElapsedTimer timer;
        timer.start();
        QJsonArray merged;
        for (int shop = 1; shop <= shopCount; ++shop) {
            QUrl url = server.baseUrl();
            url.setPath(historyPath);
            url.setQuery(u"timeType=0&stime=202612010000&etime=202612132359&shopId=%1&id=gb"_s.arg(shop));
            QNetworkReply* answer = network.get(QNetworkRequest(url));
            // Waiting here before the next request keeps the fetches one after the other, as the
            // station's load does.
            spinUntil([answer] { return answer->isFinished(); });
            // A failed fetch or unreadable JSON falls through these calls as an empty array, and
            // the count check below then ends the run.
            const QJsonArray records = QJsonDocument::fromJson(answer->readAll())
                                           .object()
                                           .value(u"data"_s)
                                           .toObject()
                                           .value(u"records"_s)
                                           .toArray();
            // Deletion waits for the event loop, and the records are already held by their own
            // array.
            answer->deleteLater();
            for (const QJsonValue& record : records)
                merged.append(record);
        }
        // Turning the merged array into text belongs to the timed work, because the controller
        // publishes text too.
        const QByteArray text = QJsonDocument(merged).toJson(QJsonDocument::Compact);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (merged.size() != shopCount * perShop || text.isEmpty())
            qFatal("floor read the wrong answers");
        return ms;
    };

    // One unmeasured round of each opens the connections; the measured rounds then take turns, so
    // that a load spike falls on both.
    runOurs();
    runFloor();
    // The false in both figures goes with milliseconds, where lower is better; the benches that
    // report rates pass true.
    const auto [ours, floor]
        = bench::measureInTurns(bench::Figure { u"5 answers -> filtered historyJson"_s, u"ms"_s, {}, false }, runOurs,
            bench::Figure { u"5 fetches + QJsonDocument merge"_s, u"ms"_s, {}, false }, runFloor, options.repetitions);
    bench::printTable(
        u"Group-buy history of %1 shops x %2 records (%3 KiB of answers)"_s.arg(shopCount).arg(perShop).arg(
            totalBytes / 1024),
        ours, floor, u"<= 2x floor (ratio >= 0.5)"_s);
    // Where the controller's time goes, on the five bodies already in memory.
    double start = bench::nowSeconds();
    // These steps run once on bodies in memory, without network or controller, so they explain the
    // station's figure rather than add up to it.
    QJsonArray gathered;
    for (int shop = 1; shop <= shopCount; ++shop) {
        const QJsonArray records = recordsArray(parseApiResponse(bodies.value(QString::number(shop))).data());
        for (const QJsonValue& record : records)
            gathered.append(record);
    }
    const double parseMs = (bench::nowSeconds() - start) * 1000.0;
    start = bench::nowSeconds();
    const QJsonArray filtered = filterHistoryRecords(gathered, search);
    const double filterMs = (bench::nowSeconds() - start) * 1000.0;
    start = bench::nowSeconds();
    const QString text = compactJsonArrayText(filtered);
    const double textMs = (bench::nowSeconds() - start) * 1000.0;
    bench::printNote(u"of which, once, cold: envelope parse and merge %1 ms, filter %2 ms, history text %3 ms"_s
                         .arg(parseMs, 0, 'f', 2)
                         .arg(filterMs, 0, 'f', 2)
                         .arg(textMs, 0, 'f', 2));
    // Using the text here also keeps the timed conversion from being work without a result.
    if (text.isEmpty())
        qFatal("pieces disagree");
    // Reads what the controller published in its last round. The full run must hold 5 x 2000 =
    // 10000 records and the quick run 1000, so a filter that loses a single one is caught.
    const QJsonArray published = QJsonDocument::fromJson(controller.historyJson().toUtf8()).array();
    bench::printNote(u"records published: %1"_s.arg(published.size()));
    if (published.size() != shopCount * perShop)
        qFatal("the filter dropped records");
    return 0;
}
