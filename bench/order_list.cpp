// An order list of 1k, 5k, 20k and 100k orders (a busy merchant's month) from the fake merchant
// backend to the controller's published records and paid summary, beside the floor: a bare
// QNetworkAccessManager fetch of the same answer parsed by QJsonDocument. The floor works on one
// thread, so the station is measured on one too (its reading of a long list kept to this thread);
// the station as it runs, reading a long list on two threads, is printed beside. The goal is set
// at 20k orders.

#include "BenchTable.h"
#include "FakeBackend.h"
#include "backend/ApiResultJson.h"
#include "backend/QtHttpClient.h"
#include "backend/TransactionRepository.h"
#include "orders/OrderController.h"
#include "orders/OrderRecords.h"
#include "orders/PaymentOrderList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString listPath = u"/api/transaction/list"_s;

QJsonObject listAnswer(int orders)
{
    static const char* const methods[] = { "wechat", "alipay", "微信支付", "lakala_pos", "unionpay" };
    QJsonArray records;
    for (int i = 0; i < orders; ++i) {
        QJsonObject order { { u"id"_s, 1765600000000LL + i }, { u"terminalId"_s, 1001 + i % 7 },
            { u"amount"_s, (i % 5000 + 1) / 100.0 }, { u"status"_s, i % 11 == 0 ? 0 : (i % 13 == 0 ? 2 : 1) },
            { u"payType"_s, QString::fromUtf8(methods[i % 5]) }, { u"payTime"_s, u"2026-12-13 12:00:00"_s },
            { u"terminalName"_s, u"一号收款台"_s }, { u"openid"_s, u"o-%1"_s.arg(i % 97) } };
        if (i % 13 == 0)
            order.insert(u"refundAmount"_s, 0.5);
        if (i % 17 == 0)
            order.insert(u"couponAmount"_s, 0.3);
        records.append(order);
    }
    return { { u"code"_s, 0 }, { u"message"_s, u"ok"_s }, { u"data"_s, records } };
}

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
    const QList<int> sizes = options.quick ? QList<int> { 1000 } : QList<int> { 1000, 5000, 20000, 100000 };

    FakeBackend server;
    if (!server.start())
        qFatal("fake backend did not start");
    QUrl base = server.baseUrl();
    base.setPath(u"/api/"_s);
    QtHttpClient client(base);
    TransactionRepository repository(&client);
    OrderController orders(&repository, nullptr);
    QNetworkAccessManager network;
    QUrl floorUrl = server.baseUrl();
    floorUrl.setPath(listPath);
    floorUrl.setQuery(u"timeType=3&stime=&etime=&terminalList=1001&fetchUserForm=true"_s);

    for (int size : sizes) {
        const QByteArray body = QJsonDocument(listAnswer(size)).toJson(QJsonDocument::Compact);
        FakeReply reply;
        reply.body = body;
        server.setRoute("GET", listPath, reply);

        int summaryCount = 0;
        const auto runOurs = [&](int threads) {
            orders.setListReadThreads(threads);
            double ms = -1;
            QString summary;
            QElapsedTimer timer;
            // The clock stops as the list and its summary are out, as the floor's stops once its parse
            // is read: the parsed answer each lets go afterwards is outside both.
            const QMetaObject::Connection connection
                = QObject::connect(&orders, &OrderController::ordersLoadFinished, &orders, [&] {
                      summaryCount = orders.orderCount();
                      summary = orders.summaryText();
                      ms = timer.nsecsElapsed() / 1e6;
                  });
            timer.start();
            orders.loadOrdersForTerminalsAsync({ 1001 });
            spinUntil([&ms] { return ms >= 0; });
            QObject::disconnect(connection);
            if (orders.orderRecords().size() != size || summary.isEmpty())
                qFatal("order list not published");
            return ms;
        };
        const auto runFloor = [&] {
            QElapsedTimer timer;
            timer.start();
            QNetworkRequest request(floorUrl);
            // The same HTTP/1.1 exchange the station's client makes.
            request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
            QNetworkReply* answer = network.get(request);
            spinUntil([answer] { return answer->isFinished(); });
            const QJsonDocument document = QJsonDocument::fromJson(answer->readAll());
            const qsizetype records = document.object().value(u"data"_s).toArray().size();
            const double ms = timer.nsecsElapsed() / 1e6;
            answer->deleteLater();
            if (records != size)
                qFatal("floor read the wrong answer");
            return ms;
        };
        const auto runClient = [&] {
            bool done = false;
            QElapsedTimer timer;
            timer.start();
            repository.listTransactionsAsync(
                { 1001 }, 3, QString(), QString(), QString(), &orders, [&done](const ApiResult&) { done = true; });
            spinUntil([&done] { return done; });
            return timer.nsecsElapsed() / 1e6;
        };
        // One unmeasured round opens the connections and warms the allocator for every side; the
        // measured rounds then take turns, so a busy moment of the machine falls on all sides alike.
        runOurs(1);
        runOurs(2);
        runFloor();
        runClient();
        bench::Figure ours { u"answer -> records + summary, 1 thread"_s, u"ms"_s, {}, false };
        bench::Figure station { u"the same, 2 threads (the station)"_s, u"ms"_s, {}, false };
        bench::Figure floor { u"fetch + QJsonDocument, 1 thread"_s, u"ms"_s, {}, false };
        bench::Figure client { u"client fetch + envelope"_s, u"ms"_s, {}, false };
        for (int i = 0; i < options.repetitions; ++i) {
            ours.samples.append(runOurs(1));
            station.samples.append(runOurs(2));
            floor.samples.append(runFloor());
            client.samples.append(runClient());
        }
        bench::printTable(
            u"Order list of %1 orders (%2 KiB answer), one thread each"_s.arg(size).arg(body.size() / 1024), ours,
            floor, size == 20000 ? u"<= 2x floor (ratio >= 0.5)"_s : u"(<= 2x floor at 20k)"_s);
        bench::printNote(u"station over floor by repetition (min, median, max): %1; the station as it runs, on two "
                         u"threads: %2 ms median (%3 to %4), %5"_s.arg(bench::ratioSpread(ours, floor))
                             .arg(station.median(), 0, 'f', 2)
                             .arg(station.min(), 0, 'f', 2)
                             .arg(station.max(), 0, 'f', 2)
                             .arg(bench::ratioSpread(station, floor)));
        // Where the controller's time goes, on the already parsed answer (medians, like the table).
        const ApiResult parsedAnswer = parseApiResponse(body);
        const QJsonArray records = recordsArray(parsedAnswer.data());
        const auto timed = [&options](const std::function<void()>& piece) {
            return bench::measure(QString(), u"ms"_s, false, options.repetitions, [&piece] {
                const double start = bench::nowSeconds();
                piece();
                return (bench::nowSeconds() - start) * 1000.0;
            }).median();
        };
        QString text;
        QString writtenText;
        PaidOrderSummary summary;
        QJsonDocument parsed;
        const double serialiseMs = timed([&] { text = recordsArrayJson(parsedAnswer); });
        const double writeMs = timed([&] { writtenText = compactJsonArrayText(records); });
        // The rows and the summary come from one read of the records, on two threads in the station.
        const double summaryMs = timed([&] { summary = PaymentOrderList::fromRecords(records).paidSummary(); });
        const double parseMs = timed([&] { parsed = QJsonDocument::fromJson(body); });
        // Each side lets its parsed answer go after its clock stops; a list that replaces another lets
        // the old one go while the station's clock runs.
        const double freeMs = bench::measure(QString(), u"ms"_s, false, options.repetitions, [&body] {
            QJsonDocument document = QJsonDocument::fromJson(body);
            const double start = bench::nowSeconds();
            document = QJsonDocument();
            return (bench::nowSeconds() - start) * 1000.0;
        }).median();
        bench::printNote(u"of which: client fetch + envelope parse %1 ms; parse %2 ms, rows and summary read on one "
                         u"thread %5 ms; the list text, written only when read: %3 ms (from the values: %4 ms); "
                         u"letting a parsed answer go %7 ms, after both clocks here (medians); paid orders counted: "
                         u"%6"_s.arg(client.median(), 0, 'f', 2)
                             .arg(parseMs, 0, 'f', 2)
                             .arg(serialiseMs, 0, 'f', 2)
                             .arg(writeMs, 0, 'f', 2)
                             .arg(summaryMs, 0, 'f', 2)
                             .arg(summaryCount)
                             .arg(freeMs, 0, 'f', 2));
        if (text != writtenText || text != orders.ordersJson() || summary != summarizePaidOrders(records)
            || summary.count != summaryCount || parsed.isNull())
            qFatal("pieces disagree");
    }
    return 0;
}
