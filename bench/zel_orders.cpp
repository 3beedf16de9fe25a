// Load more of the store-platform order list, from 0 to 5,000 orders: 50 pages of 100 from the fake
// store platform, each through the signing frame, the orders query and the controller into its
// published zelHistoryJson, timed page by page. Beside it the floor: the same growing array parsed
// and written again with QJsonDocument alone, page by page, the new page's answer parsed too.
#include "BenchTable.h"
#include "StorePlatformBench.h"

#include "FakeStorePlatform.h"
#include "StorePlatformSession.h"
#include "groupbuy/GroupBuyController.h"
#include "groupbuy/GroupBuyRepository.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int pageSize = 100;

// One order as the platform lists it: numbers, texts, one order line, one verification.
QJsonObject order(int index, int count)
{
    // Newest first across all pages, one minute apart.
    const QDateTime paid = QDateTime(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC).addSecs(-60LL * index);
    const QString paidText = paid.toString(Qt::ISODate);
    const QString no = u"ZO2026121300%1"_s.arg(count - index, 6, 10, QLatin1Char('0'));
    return QJsonObject { { u"id"_s, no }, { u"orderNo"_s, no }, { u"tillmoroOrderNo"_s, u"TM"_s + no },
        { u"productName"_s, u"双人下午茶套餐"_s }, { u"specName"_s, u"工作日"_s }, { u"quantity"_s, 2 },
        { u"verifiedQuantity"_s, index % 3 == 0 ? 1 : 0 }, { u"availableQuantity"_s, index % 3 == 0 ? 1 : 2 },
        { u"orderAmount"_s, u"198.00"_s }, { u"paidAmount"_s, 188.5 }, { u"discountAmount"_s, u"9.50"_s },
        { u"paymentMethod"_s, u"微信支付"_s }, { u"storeName"_s, u"演示一店"_s },
        { u"cashierAccount"_s, u"cashier01"_s }, { u"status"_s, u"paid"_s }, { u"statusText"_s, u"已支付"_s },
        { u"payStatus"_s, u"paid"_s }, { u"payStatusText"_s, u"支付成功"_s },
        { u"verifyStatus"_s, index % 3 == 0 ? u"partial_verified"_s : u"unverified"_s },
        { u"verifyStatusText"_s, index % 3 == 0 ? u"部分核销"_s : u"待核销"_s }, { u"deliveryMode"_s, u"ticket"_s },
        { u"deliveryModeText"_s, u"到店核销"_s }, { u"paidAt"_s, paidText },
        { u"paidAtText"_s, paid.toString(u"yyyy-MM-dd HH:mm:ss"_s) }, { u"createdAt"_s, paidText },
        { u"items"_s,
            QJsonArray { QJsonObject { { u"id"_s, u"SKU-1"_s }, { u"productName"_s, u"双人下午茶套餐"_s },
                { u"quantity"_s, 2 }, { u"price"_s, u"99.00"_s }, { u"totalAmount"_s, u"198.00"_s } } } },
        { u"verifyActions"_s,
            index % 3 == 0 ? QJsonArray { QJsonObject { { u"actionType"_s, u"verify"_s },
                { u"actionNo"_s, u"VER"_s + no }, { u"quantity"_s, 1 }, { u"verifiedAt"_s, paidText } } }
                           : QJsonArray() } };
}

// The platform's answer to one page, written once before anything is measured.
QByteArray pageAnswer(int page, int count)
{
    QJsonArray items;
    for (int i = (page - 1) * pageSize; i < page * pageSize && i < count; ++i)
        items.append(order(i, count));
    const QJsonObject data { { u"items"_s, items }, { u"total"_s, count }, { u"page"_s, page },
        { u"pageSize"_s, pageSize },
        { u"summary"_s,
            QJsonObject { { u"orderCount"_s, count }, { u"quantity"_s, 2 * count },
                { u"orderAmount"_s, QString::number(198.0 * count, 'f', 2) } } } };
    return QJsonDocument(FakeStorePlatform::ok(data)).toJson(QJsonDocument::Compact);
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    // The station's info lines (one per page) are not part of what is measured.
    QLoggingCategory::setFilterRules(u"cashier.*.info=false"_s);
    const int pages = options.quick ? 5 : 50;
    const int count = pages * pageSize;

    QTemporaryDir dir;
    FakeStorePlatform platform;
    if (!dir.isValid() || !platform.start())
        qFatal("no fake store platform");
    std::vector<QByteArray> answers;
    for (int page = 1; page <= pages; ++page)
        answers.push_back(pageAnswer(page, count));
    platform.setOrdersHandler([&answers](const RecordedRequest& request) {
        const int page = QUrlQuery(request.query).queryItemValue(u"page"_s).toInt();
        FakeReply reply;
        reply.body = answers.at(std::size_t(qBound(1, page, int(answers.size())) - 1));
        return reply;
    });

    StorePlatformBenchClient client(platform, dir);
    QSettings& settings = client.settings;
    GroupBuyRepository& repository = client.repository;
    GroupBuyController groupBuy(&repository, &settings);
    if (!signInToStorePlatform(platform, groupBuy, u"bench"_s, u"pw"_s, u"store-1"_s))
        qFatal("store-platform sign-in failed");

    // Login and device registration happen once, outside the samples.
    if (!groupBuy.fetchZelOrders())
        qFatal("first load failed");
    // The fake's own checks run in this process: the station is measured without them.
    platform.checkSignatures = false;
    platform.requireSignature = false;

    // One repetition: the first page, then load more until every order is listed; ms per page.
    const auto station = [&] {
        std::vector<double> perPage;
        double start = bench::nowSeconds();
        if (!groupBuy.fetchZelOrders())
            qFatal("first page failed");
        perPage.push_back((bench::nowSeconds() - start) * 1000.0);
        for (int page = 2; page <= pages; ++page) {
            start = bench::nowSeconds();
            if (!groupBuy.fetchMoreZelOrders())
                qFatal("load more failed");
            perPage.push_back((bench::nowSeconds() - start) * 1000.0);
        }
        const QJsonArray listed = QJsonDocument::fromJson(groupBuy.zelHistoryJson().toUtf8()).array();
        if (listed.size() != count || groupBuy.zelOrderHasMore())
            qFatal("the station did not list every order once");
        return perPage;
    };

    // The floor: the list text parsed, the page's answer parsed and appended, the list written again.
    const auto floor = [&] {
        std::vector<double> perPage;
        QByteArray history;
        for (int page = 1; page <= pages; ++page) {
            const double start = bench::nowSeconds();
            QJsonArray list = QJsonDocument::fromJson(history).array();
            const QJsonArray received
                = QJsonDocument::fromJson(answers.at(std::size_t(page - 1))).object()[u"data"_s][u"items"_s].toArray();
            for (const QJsonValue& item : received)
                list.append(item);
            history = QJsonDocument(list).toJson(QJsonDocument::Compact);
            perPage.push_back((bench::nowSeconds() - start) * 1000.0);
        }
        if (QJsonDocument::fromJson(history).array().size() != count)
            qFatal("the floor lost orders");
        return perPage;
    };

    std::vector<std::vector<double>> stationRuns;
    std::vector<std::vector<double>> floorRuns;
    const auto [ours, peer] = bench::measureInTurns(
        { u"load more, last page -> zelHistoryJson"_s, u"ms"_s, {}, false },
        [&] {
            stationRuns.push_back(station());
            return stationRuns.back().back();
        },
        { u"QJsonDocument parse + write, last page"_s, u"ms"_s, {}, false },
        [&] {
            floorRuns.push_back(floor());
            return floorRuns.back().back();
        },
        options.repetitions);
    bench::printTable(
        u"bench_zel_orders: load more from 0 to %1 orders, %2 pages of %3"_s.arg(count).arg(pages).arg(pageSize), ours,
        peer, u"last page at most 3x the floor's (ratio >= 0.33)"_s);

    // The query's own share of the last page: the request through the frame and the merge alone.
    const bench::Figure query
        = bench::measure(u"fetchZelOrders, last page"_s, u"ms"_s, false, options.repetitions, [&] {
              const double start = bench::nowSeconds();
              const ApiResult result = repository.fetchZelOrders(
                  QString(), QString(), QString(), u"store-1"_s, u"bench"_s, u"pw"_s, QJsonObject(), pages, pageSize);
              const double ms = (bench::nowSeconds() - start) * 1000.0;
              if (!result.isSuccess() || result.data()[u"items"_s].toArray().size() != pageSize)
                  qFatal("the query failed");
              return ms;
          });
    bench::printNote(u"of the last page, the orders query alone (request, merge, page answer): median %1 ms"_s.arg(
        query.median(), 0, 'f', 2));

    // Time per page, median over the repetitions.
    const auto pageMedian = [](const std::vector<std::vector<double>>& runs, int page) {
        std::vector<double> values;
        for (const std::vector<double>& run : runs)
            values.push_back(run.at(std::size_t(page - 1)));
        return medianOf(values);
    };
    QList<int> shown { 1, pages / 4, pages / 2, (3 * pages) / 4, pages };
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    bench::printNote(u"per page, median ms (orders listed after the page: station / floor / ratio):"_s);
    for (int page : shown) {
        if (page < 1)
            continue;
        const double station = pageMedian(stationRuns, page);
        const double floorMs = pageMedian(floorRuns, page);
        bench::printNote(u"  page %1 (%2 orders): %3 / %4 / %5x"_s.arg(page, 2)
                             .arg(page * pageSize, 5)
                             .arg(station, 0, 'f', 2)
                             .arg(floorMs, 0, 'f', 2)
                             .arg(floorMs > 0 ? station / floorMs : 0.0, 0, 'f', 2));
    }
    return 0;
}
