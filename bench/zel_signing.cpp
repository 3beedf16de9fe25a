// Signed store-platform requests through the repository's frame (token, device signature,
// canonical body hash) against the fake store platform, which checks every signature, beside the
// same requests sent by a bare QtHttpClient with the same token (the floor: no frame, no signing).
// The fake answers from a thread of its own, as a platform elsewhere does: Qt's server reads a
// request a byte at a time, and what it spends on the signature's five headers is not the station's.
#include "BenchTable.h"
#include "StorePlatformBench.h"

#include "FakeStorePlatform.h"
#include "groupbuy/GroupBuyRepository.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>
#include <time.h>

#include <functional>
#include <memory>

namespace {

// A body of about 2 KiB with nested keys, as an order with its items.
QJsonObject postBody()
{
    QJsonArray items;
    for (int i = 0; i < 24; ++i)
        items.append(QJsonObject { { QStringLiteral("sku"), QStringLiteral("SKU-%1").arg(i, 6, 10, QLatin1Char('0')) },
            { QStringLiteral("name"), QStringLiteral("商品名称 %1").arg(i) }, { QStringLiteral("quantity"), i % 3 + 1 },
            { QStringLiteral("price"), 12.5 + i } });
    return QJsonObject { { QStringLiteral("storeId"), QStringLiteral("store-1") },
        { QStringLiteral("requestId"), QStringLiteral("bench-request") }, { QStringLiteral("items"), items } };
}

ApiRequest request(bool post)
{
    ApiRequest r;
    r.method = post ? ApiRequest::Post : ApiRequest::Get;
    r.path = QStringLiteral("api/open/v1/orders");
    if (post)
        r.body = postBody();
    return r;
}

// The whole process's CPU time, and nothing of another program's turn on the same cores.
double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The fake store platform living in a thread of its own; every use of it runs there.
class PlatformThread {
public:
    PlatformThread()
    {
        m_thread.start();
        m_anchor->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_anchor, &QObject::deleteLater);
        run([this] {
            platform = std::make_unique<FakeStorePlatform>();
            started = platform->start();
        });
    }
    ~PlatformThread()
    {
        run([this] { platform.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    void run(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(m_anchor, work, Qt::BlockingQueuedConnection);
    }
    double cpuSeconds()
    {
        double seconds = 0;
        run([&seconds] { seconds = threadCpuSeconds(); });
        return seconds;
    }

    std::unique_ptr<FakeStorePlatform> platform;
    bool started = false;

private:
    QThread m_thread;
    QObject* m_anchor = new QObject;
};

PlatformThread* platformThread = nullptr;

// CPU microseconds per request of the latest run: the client's (the process without the fake's thread).
double lastCpuMicroseconds = 0;

// Starts count requests at once through send, waits for every answer, returns requests per second.
double run(int count, const std::function<void(const ApiRequest&, std::function<void(ApiResult)>)>& send, bool post)
{
    const double cpuStart = processCpuSeconds() - platformThread->cpuSeconds();
    const ApiRequest r = request(post);
    int answered = 0;
    int failed = 0;
    QEventLoop loop;
    const double start = bench::nowSeconds();
    for (int i = 0; i < count; ++i) {
        send(r, [&](ApiResult result) {
            if (!result.isSuccess())
                ++failed;
            if (++answered == count)
                loop.quit();
        });
    }
    if (answered < count)
        loop.exec();
    const double seconds = bench::nowSeconds() - start;
    lastCpuMicroseconds = (processCpuSeconds() - platformThread->cpuSeconds() - cpuStart) * 1e6 / count;
    if (failed > 0)
        qFatal("%d of %d requests failed", failed, count);
    return count / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    const int count = options.quick ? 50 : 1000;
    QTemporaryDir dir;
    PlatformThread fake;
    platformThread = &fake;
    if (!dir.isValid() || !fake.started)
        qFatal("no fake store platform");
    FakeStorePlatform& platform = *fake.platform;
    fake.run([&platform] {
        platform.addAccount(QStringLiteral("bench"), QStringLiteral("pw"));
        platform.setOpenRoute("GET", QStringLiteral("api/open/v1/orders"), FakeReply::json(FakeStorePlatform::ok()));
        platform.setOpenRoute("POST", QStringLiteral("api/open/v1/orders"), FakeReply::json(FakeStorePlatform::ok()));
    });

    StorePlatformBenchClient client(platform, dir);
    GroupBuyRepository& repository = client.repository;
    QObject context;
    const auto viaFrame = [&](const ApiRequest& r, std::function<void(ApiResult)> done) {
        repository.sendZelAuthenticatedAsync(
            r, QStringLiteral("bench"), QStringLiteral("pw"), &context, std::move(done));
    };
    // Login and device registration happen once, outside the samples.
    if (!repository.sendZelAuthenticated(request(false), QStringLiteral("bench"), QStringLiteral("pw")).isSuccess())
        qFatal("first call failed");
    QString token;
    fake.run([&] {
        token = QString::fromUtf8(
            platform.requestsTo(QStringLiteral("api/open/v1/orders")).constLast().header("authorization"));
    });

    QtHttpClient bare(platform.apiBaseUrl());
    const auto viaBareClient = [&](ApiRequest r, std::function<void(ApiResult)> done) {
        r.headers.insert(QStringLiteral("Authorization"), token);
        bare.sendAsync(r, &context, std::move(done));
    };

    // The fake's own checks run in this process: both sides are measured without them, and one
    // checked batch afterwards shows that what was measured is accepted.
    fake.run([&platform] {
        platform.checkSignatures = false;
        platform.requireSignature = false;
    });
    for (const bool post : { false, true }) {
        const QString what = post ? QStringLiteral("signed 2 KiB POSTs") : QStringLiteral("signed GETs");
        QList<double> ourCpu;
        QList<double> floorCpu;
        const auto [ours, floor] = bench::measureInTurns(
            { QStringLiteral("sendZelAuthenticatedAsync"), QStringLiteral("requests/s"), {}, true },
            [&] {
                const double rate = run(count, viaFrame, post);
                ourCpu << lastCpuMicroseconds;
                return rate;
            },
            { QStringLiteral("bare QtHttpClient, same token"), QStringLiteral("requests/s"), {}, true },
            [&] {
                const double rate = run(count, viaBareClient, post);
                floorCpu << lastCpuMicroseconds;
                return rate;
            },
            options.repetitions);
        bench::printTable(
            QStringLiteral("bench_zel_signing: %1 %2 against the fake store platform").arg(count).arg(what), ours,
            floor, QStringLiteral("at most 1.2x the floor's time"));
        const double times = floor.median() / ours.median();
        bench::printNote(QStringLiteral("time against the floor: %1x (goal <= 1.2x: %2)")
                             .arg(times, 0, 'f', 2)
                             .arg(times <= 1.2 ? QStringLiteral("met") : QStringLiteral("missed")));
        // Wall time on a busy machine moves with other programs' turns; CPU time moves much less.
        const double ourCpuMedian = bench::percentile(ourCpu, 0.5);
        const double floorCpuMedian = bench::percentile(floorCpu, 0.5);
        bench::printNote(QStringLiteral(
            "client CPU per request, the fake's thread left out (median): %1 us against the floor's %2 us: %3x")
                             .arg(ourCpuMedian, 0, 'f', 1)
                             .arg(floorCpuMedian, 0, 'f', 1)
                             .arg(ourCpuMedian / floorCpuMedian, 0, 'f', 2));
    }
    int acceptedBefore = 0;
    fake.run([&] {
        platform.checkSignatures = true;
        platform.requireSignature = true;
        acceptedBefore = platform.acceptedSignatures();
    });
    run(count, viaFrame, false);
    run(count, viaFrame, true);
    int acceptedAfter = 0;
    fake.run([&] { acceptedAfter = platform.acceptedSignatures(); });
    bench::printNote(QStringLiteral("checked batch: %1 of %2 signatures accepted by the fake")
                         .arg(acceptedAfter - acceptedBefore)
                         .arg(2 * count));
    return 0;
}
