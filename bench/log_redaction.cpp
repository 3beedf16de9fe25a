// The log redaction on the logging path: the quick look every line gets before it is written
// (mayHoldLogSecrets), beside one pass over each line for a separator, and the redaction of the lines
// that hold secrets (redactLogSecrets), beside their UTF-8 encoding, which writing them costs anyway.
// The lines are a day's kinds, 1 in 50 with a secret.
#include "BenchTable.h"

#include "core/LogRedaction.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iterator>

namespace {

// Chosen in turn by line number, so adding or removing an entry shifts the mix and the figures
// with it. One entry names a token but gives just a flag, and some hold Chinese text.
const char* const plainLines[] = {
    "Transaction subscription websocket connected: connection= 7",
    "Transaction subscription send: ping",
    "Payment poll start: orderId=20260412000123 state=polling",
    "Payment success feedback: orderId=20260412000123 amountCents=1250 method=wechat",
    "Startup milestone: services-built elapsedMs= 83",
    "Group-buy refund request succeeded: recordId=88123",
    "Reminder sync stopped: 提醒任务同步失败 pages= 3",
    "Transaction subscription subscribe order count: 12",
    "Update manifest request failed: error=Connection refused",
    "session hasToken= true generation= 3",
    "Fixed QR reply dropped: reason=session_changed",
    "AI voice restart check: listening=false reason=idle",
    "ZEL order refresh skipped because previous refresh is still active",
    "Local network reachability is unavailable; requests remain enabled",
    "HTTP end: {\"method\":\"GET\",\"path\":\"/api/orders\",\"status\":200,\"elapsedMs\":41}",
    "Feedback announcement: 微信收款 12.50 元",
    "Payment notice: {\"orderNo\":\"NV20260412000123\",\"amountCents\":1250,\"payType\":\"wechat\","
    "\"storeName\":\"诺瓦利小店\",\"paymentMethodCode\":\"WX\"}",
    "Application state changed: active",
    "printer offline queue=receipts",
    "Voice payment stats: today=1250 count=3",
};

// The secrets sit in different shapes: a key with a space before its value, nested JSON with a
// space inside the password, a URL's user part and query, a bearer header and a bare number. The
// figure therefore does not rest on one shape.
const char* const secretLines[] = {
    "login ok token= abcDEF123 user= 7",
    "HTTP begin: {\"body\":{\"password\":\"p@ss w0rd\",\"account\":\"demo\"}}",
    "GET https://user:pw@api.example.invalid/v1/orders?page=2&sign=abc done",
    "Authorization: Bearer eyJhbGciOi.x-y",
    "scan authCode=134567890123456789",
};

// Builds the same list for the same count, without chance. 1000 lines hold 20 secret ones, 4 of
// each kind; 20000 hold 400, 80 of each.
QStringList dayOfLines(int count)
{
    QStringList lines;
    lines.reserve(count);
    const int plainCount = int(std::size(plainLines));
    const int secretCount = int(std::size(secretLines));
    for (int i = 0; i < count; ++i) {
        const QString line = i % 50 == 49 ? QString::fromUtf8(secretLines[(i / 50) % secretCount])
                                          : QString::fromUtf8(plainLines[i % plainCount]);
        // Each line a text of its own, as a message is.
        lines.append(line + QStringLiteral(" n=") + QString::number(i));
    }
    return lines;
}

// Lines a second, of fn over every line.
template <typename Fn> double linesPerSecond(const QStringList& lines, int rounds, Fn fn)
{
    // Adds up what fn returns, a bool or a size, so the sum cannot be negative and the print below
    // stays silent.
    qsizetype kept = 0;
    const double start = bench::nowSeconds();
    for (int r = 0; r < rounds; ++r) {
        for (const QString& line : lines)
            kept += fn(line);
    }
    const double elapsed = bench::nowSeconds() - start;
    // Kept so the compiler cannot drop the work.
    if (kept == -1)
        std::printf("%lld\n", static_cast<long long>(kept));
    // The conversion comes first so that the product is computed as a double. 20000 lines in 40
    // rounds taking 0.5 s give 1.6 million lines a second.
    return double(lines.size()) * rounds / elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    const int rounds = options.quick ? 2 : 40;
    const QStringList lines = dayOfLines(options.quick ? 1000 : 20000);
    // Picked by the quick look itself and not by the table, so a plain line that it lets through
    // is redacted and timed as well. The second table's title prints how many there were.
    QStringList secrets;
    for (const QString& line : lines) {
        if (mayHoldLogSecrets(line))
            secrets.append(line);
    }

    const auto quickLook = bench::measureInTurns(
        bench::Figure { QStringLiteral("mayHoldLogSecrets"), QStringLiteral("lines/s"), {}, true },
        [&] { return linesPerSecond(lines, rounds, [](const QString& line) { return mayHoldLogSecrets(line); }); },
        bench::Figure { QStringLiteral("one pass for ':' or '='"), QStringLiteral("lines/s"), {}, true },
        [&] {
            // Each search stops at its first hit, and '=' is looked for when no ':' was found. The
            // cost of a line thus depends on where its first separator stands.
            return linesPerSecond(lines, rounds,
                [](const QString& line) { return line.contains(QLatin1Char(':')) || line.contains(QLatin1Char('=')); });
        },
        options.repetitions);
    bench::printTable(QStringLiteral("Quick look at %1 lines of a day, %2 rounds").arg(lines.size()).arg(rounds),
        quickLook.first, quickLook.second, QStringLiteral("none"));

    // The lines left for redaction are a small part of the day, so they get more rounds to keep
    // the timed stretch long enough: 800 in place of 40. The 400 secret lines alone then make
    // 320000 calls.
    const int secretRounds = rounds * 20;
    const auto redaction = bench::measureInTurns(
        bench::Figure { QStringLiteral("redactLogSecrets"), QStringLiteral("lines/s"), {}, true },
        [&] {
            // Returning the size makes the sum depend on the redacted text, so the call is not
            // dropped as unused.
            return linesPerSecond(
                secrets, secretRounds, [](const QString& line) { return redactLogSecrets(line).size(); });
        },
        bench::Figure { QStringLiteral("UTF-8 encoding"), QStringLiteral("lines/s"), {}, true },
        [&] { return linesPerSecond(secrets, secretRounds, [](const QString& line) { return line.toUtf8().size(); }); },
        options.repetitions);
    bench::printTable(QStringLiteral("Redaction of the %1 lines the quick look passes on, %2 rounds")
                          .arg(secrets.size())
                          .arg(secretRounds),
        redaction.first, redaction.second, QStringLiteral("none"));
    return 0;
}
