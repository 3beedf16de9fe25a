// A spoken statistics question over a 10,000-order "transaction/list" answer: end to end from
// the transcript through the fake merchant backend to the queued sentence, and the aggregation
// alone over the parsed records, each beside QJsonDocument parsing the same answer body.

#include "BenchTable.h"
#include "FakeBackend.h"
#include "backend/AuthenticatedHttpClient.h"
#include "backend/QtHttpClient.h"
#include "backend/TransactionRepository.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"
#include "settings/TokenStore.h"
#include "voice/AssistantStats.h"
#include "voice/OrderRecordReaders.h"
#include "voice/VoiceAssistantController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Orders as the backend lists them: three channels, a few pending, refunded and discounted ones.
QByteArray transactionListAnswer(int count)
{
    static const QString channels[] = { u"wechat"_s, u"alipay"_s, u"unionpay"_s };
    QJsonArray records;
    for (int i = 0; i < count; ++i) {
        QJsonObject order { { u"id"_s, qint64(1765600000000) + i }, { u"terminalId"_s, 1001 + i % 3 },
            { u"amount"_s, 1 + (i % 400) * 0.25 }, { u"fee"_s, 0.01 * (i % 7) }, { u"status"_s, i % 23 == 0 ? 0 : 1 },
            { u"payType"_s, channels[i % 3] }, { u"payTime"_s, u"2026-12-13 12:%1:00"_s.arg(i % 60, 2, 10, u'0') },
            { u"terminalName"_s, u"前台"_s }, { u"cashier"_s, u"张三"_s }, { u"nativeId"_s, u"WX%1"_s.arg(i) },
            { u"remarks"_s, QString() } };
        if (i % 17 == 0) {
            order.insert(u"status"_s, 2);
            order.insert(u"refundAmount"_s, 0.5);
        }
        if (i % 5 == 0)
            order.insert(u"couponAmount"_s, 0.2);
        records.append(order);
    }
    const QJsonObject envelope { { u"code"_s, 0 }, { u"message"_s, u"ok"_s },
        { u"data"_s, QJsonObject { { u"list"_s, records } } } };
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    // The station's log lines are not part of what is measured.
    QLoggingCategory::setFilterRules(u"cashier.*.info=false"_s);
    const int orders = options.quick ? 1000 : 10000;

    FakeBackend server;
    if (!server.start())
        qFatal("fake backend did not start");
    server.setRecording(false);
    const QByteArray body = transactionListAnswer(orders);
    FakeReply answer;
    answer.body = body;
    server.setRoute("GET", u"/api/transaction/list"_s, answer);

    QTemporaryDir folder;
    QSettings legacy(folder.filePath(u"legacy.ini"_s), QSettings::IniFormat);
    SettingsStore store(&legacy, folder.filePath(u"config.json"_s));
    SettingsController settings(&store, store.load(defaultSettings()));
    settings.setAiVoiceAssistantEnabled(true);
    TokenStore tokens(&legacy);
    tokens.setTokens(u"bench-access"_s, u"bench-refresh"_s);
    QUrl base = server.baseUrl();
    base.setPath(u"/api/"_s);
    QtHttpClient plain(base);
    AuthenticatedHttpClient client(&plain, &tokens);
    TransactionRepository transactions(&client);
    VoiceAssistantController assistant(&settings, nullptr, &transactions, nullptr, nullptr, nullptr, nullptr);

    const QString question = u"今天收了多少钱"_s;
    QString lastReply;
    const auto runEndToEnd = [&] {
        QElapsedTimer timer;
        timer.start();
        if (!assistant.handleTranscript(question))
            qFatal("question not taken");
        const double ms = timer.nsecsElapsed() / 1e6;
        lastReply = assistant.replyQueue().isEmpty() ? assistant.lastMessage() : assistant.replyQueue().last();
        return ms;
    };
    const auto runParse = [&] {
        QElapsedTimer timer;
        timer.start();
        const QJsonDocument document = QJsonDocument::fromJson(body);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (document.object().value(u"data"_s).toObject().value(u"list"_s).toArray().size() != orders)
            qFatal("parse read the wrong answer");
        return ms;
    };

    // One unmeasured round opens the connection.
    runEndToEnd();
    const auto [endToEnd, parseBeside] = bench::measureInTurns(
        bench::Figure { u"transcript -> backend -> sentence"_s, u"ms"_s, {}, false }, runEndToEnd,
        bench::Figure { u"QJsonDocument parse of the answer"_s, u"ms"_s, {}, false }, runParse, options.repetitions);
    bench::printTable(
        u"Spoken takings over %1 orders (%2 KiB answer), end to end"_s.arg(orders).arg(body.size() / 1024), endToEnd,
        parseBeside, u"<= 3x parse (ratio >= 0.33)"_s);
    bench::printNote(u"sentence: %1"_s.arg(lastReply));

    const QJsonArray records = extractRecordsArray(QJsonDocument::fromJson(body).object().value(u"data"_s));
    const QList<qint64> excluded = parseExcludedAmounts(u"0.01, 1"_s);
    PaymentStats stats;
    const auto runAggregate = [&] {
        QElapsedTimer timer;
        timer.start();
        stats = aggregatePaymentStats(records, QString(), excluded);
        return timer.nsecsElapsed() / 1e6;
    };
    const auto [aggregate, parseAlone] = bench::measureInTurns(
        bench::Figure { u"aggregatePaymentStats"_s, u"ms"_s, {}, false }, runAggregate,
        bench::Figure { u"QJsonDocument parse of the answer"_s, u"ms"_s, {}, false }, runParse, options.repetitions);
    bench::printTable(
        u"Aggregation of %1 parsed orders"_s.arg(orders), aggregate, parseAlone, u"<= parse (ratio >= 1)"_s);
    bench::printNote(u"orders counted: %1, net %2 yuan"_s.arg(stats.count).arg(yuanText(stats.netCents)));
    if (stats.count <= 0 || !lastReply.contains(yuanText(stats.netCents)))
        qFatal("the sentence and the aggregation disagree");
    return 0;
}
