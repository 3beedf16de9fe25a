// A spoken statistics question over a 10,000-order "transaction/list" answer: end to end from
// the transcript through the fake merchant backend to the queued sentence, and the aggregation
// alone over the parsed records, each beside QJsonDocument parsing the same answer body. Then a
// busy merchant's month, 100,000 orders, end to end with its peak memory, each side in a process of
// its own beside a bare fetch and parse of the same answer from the same fake backend.

#include "BenchTable.h"
#include "BenchWaits.h"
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
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Orders as the backend lists them: three channels, a few pending, refunded and discounted ones.
QByteArray transactionListAnswer(int count)
{
    // Channel and terminal both follow i % 3, so an order paid by wechat is at terminal 1001,
    // alipay at 1002 and unionpay at 1003.
    static const QString channels[] = { u"wechat"_s, u"alipay"_s, u"unionpay"_s };
    QJsonArray records;
    for (int i = 0; i < count; ++i) {
        // Amounts run from 1.00 to 100.75 yuan in steps of 0.25 and start over after 400 orders:
        // order 5 costs 1 + 5 * 0.25 = 2.25. Everything derives from i, so the same count gives
        // the same bytes in the parent and in each child.
        QJsonObject order { { u"id"_s, qint64(1765600000000) + i }, { u"terminalId"_s, 1001 + i % 3 },
            { u"amount"_s, 1 + (i % 400) * 0.25 }, { u"fee"_s, 0.01 * (i % 7) }, { u"status"_s, i % 23 == 0 ? 0 : 1 },
            { u"payType"_s, channels[i % 3] }, { u"payTime"_s, u"2026-12-13 12:%1:00"_s.arg(i % 60, 2, 10, u'0') },
            { u"terminalName"_s, u"前台"_s }, { u"cashier"_s, u"张三"_s }, { u"nativeId"_s, u"WX%1"_s.arg(i) },
            { u"remarks"_s, QString() } };
        // insert replaces the status set above, so an order whose index divides by both 17 and 23,
        // such as 0 or 391, ends up with status 2 and not 0. The refund of 0.5 stays below the
        // smallest amount, 1.
        if (i % 17 == 0) {
            order.insert(u"status"_s, 2);
            order.insert(u"refundAmount"_s, 0.5);
        }
        if (i % 5 == 0)
            order.insert(u"couponAmount"_s, 0.2);
        records.append(order);
    }
    // The orders sit under data.list, the path that the size checks of both parse sides follow.
    const QJsonObject envelope { { u"code"_s, 0 }, { u"message"_s, u"ok"_s },
        { u"data"_s, QJsonObject { { u"list"_s, records } } } };
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

// One side over `orders` orders in a process of its own: prints "sample <ms>" per repetition, then
// "peak <MB>" and the station's "sentence <text>". The station answers the question end to end; the
// floor fetches the same answer over HTTP/1.1 and parses it with QJsonDocument.
int runChild(int& argc, char** argv, bool station, int orders, int repetitions)
{
    // QCoreApplication keeps a reference to argc, so the caller's variable has to outlive this
    // object; main passes a local of its own that does.
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"cashier.*.info=false"_s);
    FakeBackend server;
    if (!server.start())
        qFatal("fake backend did not start");
    server.setRecording(false);
    {
        // The block drops this local reply before anything is timed, so it holds no reference to
        // the large body during the run.
        FakeReply answer;
        answer.body = transactionListAnswer(orders);
        server.setRoute("GET", u"/api/transaction/list"_s, answer);
    }
    // The trailing slash matters: resolving "transaction/list" replaces whatever follows the last
    // slash, so this gives /api/transaction/list, the route set above. With "/api" it would give
    // /transaction/list.
    QUrl base = server.baseUrl();
    base.setPath(u"/api/"_s);

    // The station's objects are made for the floor side as well, so the two children share their
    // set-up, fake backend included, and differ in what once() does. The folder is declared first
    // and so removed last, after the settings objects using files in it are gone.
    QTemporaryDir folder;
    QSettings legacy(folder.filePath(u"legacy.ini"_s), QSettings::IniFormat);
    SettingsStore store(&legacy, folder.filePath(u"config.json"_s));
    SettingsController settings(&store, store.load(defaultSettings()));
    settings.setAiVoiceAssistantEnabled(true);
    TokenStore tokens(&legacy);
    tokens.setTokens(u"bench-access"_s, u"bench-refresh"_s);
    QtHttpClient plain(base);
    AuthenticatedHttpClient client(&plain, &tokens);
    TransactionRepository transactions(&client);
    VoiceAssistantController assistant(&settings, nullptr, &transactions, nullptr, nullptr, nullptr, nullptr);
    QNetworkAccessManager network;
    QUrl floorUrl = base.resolved(QUrl(u"transaction/list"_s));
    // The fake backend answers with its fixed body: although the query names terminal 1001 alone,
    // the check in once() expects the orders of all three terminals.
    floorUrl.setQuery(u"timeType=0&terminalList=1001&fetchUserForm=true"_s);

    QString sentence;
    const auto once = [&] {
        const double start = bench::nowSeconds();
        if (station) {
            // The sentence is read straight after the call with no event loop in between, so the
            // measurement relies on handleTranscript having fetched and answered by the time it
            // returns.
            if (!assistant.handleTranscript(u"今天收了多少钱"_s))
                qFatal("question not taken");
            // last() must not be called on an empty list, hence the fallback to the last message.
            sentence = assistant.replyQueue().isEmpty() ? assistant.lastMessage() : assistant.replyQueue().last();
        } else {
            QNetworkRequest request(floorUrl);
            request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
            QNetworkReply* reply = network.get(request);
            // The reply finishes through this thread's event loop, so the loop has to run while
            // waiting. A failed request also ends the wait; its missing list then fails the size
            // check below.
            while (!reply->isFinished())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
            reply->deleteLater();
            if (document.object().value(u"data"_s).toObject().value(u"list"_s).toArray().size() != orders)
                qFatal("the floor read the wrong answer");
        }
        return (bench::nowSeconds() - start) * 1000.0;
    };
    once(); // opens the connection
    // The line prefixes printed from here on are what runSide looks for, so the two have to change
    // together.
    for (int i = 0; i < repetitions; ++i)
        std::printf("sample %.3f\n", once());
    std::printf("peak %.1f\n", bench::peakMegabytes());
    // runSide reads line by line, so the sentence has to stay on one line to arrive whole.
    if (station)
        std::printf("sentence %s\n", sentence.toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

// What the parent gathers about one side over all its children: a sample from each, the highest
// peak and the latest sentence.
struct ChildResult {
    QList<double> samples;
    double peak = 0;
    QString sentence;
};

// Runs one side once in a child; the peak is the highest of the side's children.
void runSide(ChildResult& result, bool station, int orders)
{
    QProcess child;
    // One repetition per child gives one sample per process; the child's unmeasured first round
    // comes on top of it.
    child.start(QCoreApplication::applicationFilePath(),
        { u"--child"_s, station ? u"station"_s : u"floor"_s, QString::number(orders), u"1"_s });
    // The wait ends after ten minutes, and also returns false when the child could not start. The
    // exit code means something only after a normal exit, so the exit status is checked before it.
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        // The end of the child's error output holds its fatal message, so the last 4000 bytes are
        // passed on before this process aborts.
        std::fprintf(stderr, "%s\n", child.readAllStandardError().right(4000).constData());
        qFatal("the %s run at %d orders failed", station ? "station" : "floor", orders);
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        // The offsets are the prefix lengths: "sample 12.345" loses 7 characters and gives 12.345.
        // Other lines, such as the empty piece after the final newline, match no prefix and are
        // skipped.
        if (line.startsWith("sample "))
            result.samples.append(line.mid(7).toDouble());
        else if (line.startsWith("peak "))
            result.peak = std::max(result.peak, line.mid(5).toDouble());
        else if (line.startsWith("sentence "))
            result.sentence = QString::fromUtf8(line.mid(9));
    }
}

} // namespace

// The parent measures three things in turn: the spoken question against a parse in this process,
// the aggregation alone against the same parse, and the month's load in child processes. Failed
// checks end the program through qFatal, so a normal exit means that the sentences were checked
// too.
int main(int argc, char** argv)
{
    // A child never starts children of its own, whatever else its arguments say.
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        // The five are the program's name, --child, the side, the orders and the repetitions, as
        // runSide passes them.
        if (argc != 5)
            qFatal("usage: --child station|floor <orders> <repetitions>");
        // Qt is shown the program's name alone. The variable lives in main's frame, so it outlasts
        // the application object that runChild makes.
        int childArgc = 1;
        return runChild(childArgc, argv, std::strcmp(argv[2], "station") == 0, std::atoi(argv[3]), std::atoi(argv[4]));
    }
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    // The station's log lines are not part of what is measured.
    QLoggingCategory::setFilterRules(u"cashier.*.info=false"_s);
    const int orders = options.quick ? 1000 : 10000;

    FakeBackend server;
    if (!server.start())
        qFatal("fake backend did not start");
    server.setRecording(false);
    // Kept for the whole run: the backend serves these bytes and runParse parses the same ones.
    const QByteArray body = transactionListAnswer(orders);
    FakeReply answer;
    answer.body = body;
    server.setRoute("GET", u"/api/transaction/list"_s, answer);

    // From here on each object is declared after those it points to, so destruction in reverse
    // order takes the assistant first and the folder last.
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
        // The clock stops before the reply is picked out, so reading the queue is not counted.
        const double ms = timer.nsecsElapsed() / 1e6;
        lastReply = assistant.replyQueue().isEmpty() ? assistant.lastMessage() : assistant.replyQueue().last();
        return ms;
    };
    const auto runParse = [&] {
        QElapsedTimer timer;
        timer.start();
        const QJsonDocument document = QJsonDocument::fromJson(body);
        // Taken before the check below, so neither walking the document nor freeing it counts as
        // parsing.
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
    // The ratio is the parse time over the station's: 30 ms beside a 10 ms parse gives 0.33, which
    // is the limit of three times.
    bench::printTable(
        u"Spoken takings over %1 orders (%2 KiB answer), end to end"_s.arg(orders).arg(body.size() / 1024), endToEnd,
        parseBeside, u"<= 3x parse (ratio >= 0.33)"_s);
    bench::printNote(u"sentence: %1"_s.arg(lastReply));

    // Parsed once outside the timing, so runAggregate measures the aggregation and not the JSON
    // parser.
    const QJsonArray records = extractRecordsArray(QJsonDocument::fromJson(body).object().value(u"data"_s));
    // Of these two amounts only 1 occurs in the generated orders, at each index divisible by 400,
    // which is 25 of 10,000. The assistant works from the default settings, and the check further
    // down needs both to reach the same net.
    const QList<qint64> excluded = parseExcludedAmounts(u"0.01, 1"_s);
    // Declared outside the lambda so that the last round's result is still there for the note and
    // the check.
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
    // The net must appear in the sentence exactly as yuanText writes it, so a change to the spoken
    // number format fails here as well as a wrong sum.
    if (stats.count <= 0 || !lastReply.contains(yuanText(stats.netCents)))
        qFatal("the sentence and the aggregation disagree");

    // A month of a busy merchant, each load in a fresh process so that the peak is this size's.
    const int month = options.quick ? 2000 : 100000;
    ChildResult station;
    ChildResult floor;
    for (int i = 0; i < options.repetitions; ++i) {
        // The sides alternate, so a slow spell of the machine falls on both and not on one side's
        // samples alone.
        runSide(station, true, month);
        runSide(floor, false, month);
    }
    // Built again only for its size; the children make their own copies of the same answer.
    const qsizetype monthKiB = transactionListAnswer(month).size() / 1024;
    bench::printTable(
        u"Spoken takings over %1 orders (%2 KiB answer), end to end, a process each"_s.arg(month).arg(monthKiB),
        bench::Figure { u"transcript -> backend -> sentence"_s, u"ms"_s, station.samples, false },
        bench::Figure { u"fetch + QJsonDocument parse"_s, u"ms"_s, floor.samples, false },
        u"<= 3x the floor (ratio >= 0.33)"_s);
    // The sentence is filled in last, so a percent sign with a digit in it cannot be taken for a
    // placeholder. Without a floor peak the factor prints as 0.00 instead of dividing by zero.
    bench::printNote(u"peak memory at %1 orders: station %2 MB, floor %3 MB (%4x); sentence: %5"_s.arg(month)
                         .arg(station.peak, 0, 'f', 1)
                         .arg(floor.peak, 0, 'f', 1)
                         .arg(floor.peak > 0 ? station.peak / floor.peak : 0.0, 0, 'f', 2)
                         .arg(station.sentence));
    // The parent has no aggregated net for this load, so it only asks that the sentence names an
    // amount in yuan.
    if (!station.sentence.contains(u"元"_s))
        qFatal("the month's takings were not spoken");
    return 0;
}
