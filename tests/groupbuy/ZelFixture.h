/*
 * Runs a GroupBuyRepository against a fake store platform, with its settings file and protection
 * key in the test's own folder. The fixture publishes the platform's origin through an environment
 * variable, makeRepository() builds on the shared settings, protection and clock, and start()
 * sends a request and hands back the record its callback fills. Repositories made from one fixture
 * share that state through pointers to its members, so they must be destroyed before it.
 */
#pragma once

#include "FakeClock.h"
#include "FakeMachineIdentity.h"
#include "FakeStorePlatform.h"
#include "TestFolders.h"
#include "backend/QtHttpClient.h"
#include "groupbuy/GroupBuyRepository.h"
#include "platform/LinuxDataProtection.h"

#include <QFile>
#include <QSettings>
#include <QTest>

#include <memory>

// One call's outcome as its callback saw it.
struct CallOutcome {
    // A count rather than a flag, so a test can tell a callback that ran twice from one that ran
    // once.
    int calls = 0;
    ApiResult result;
    // Sampled inside the callback, because the answer may differ by the time the test looks.
    bool pendingWritesInCallback = false;
};

// Forwards to a real client on the fake platform and notes what was sent and answered, in order.
class RecordingStoreClient : public HttpClient {
public:
    explicit RecordingStoreClient(const QUrl& base)
        : inner(base)
    {
    }
    quint64 sessionGeneration() const override { return 0; }
    ApiResult send(const ApiRequest& request) override { return inner.send(request); }
    // The path is noted before forwarding, so sentPaths keeps send order even when answers
    // overtake each other. The answer is counted before the callback runs, so the callback already
    // sees itself in answered. The lambda holds this, so the client must outlive its open
    // requests. Calls through send() are not recorded.
    void sendAsync(const ApiRequest& request, QObject* context, Callback callback) override
    {
        sentPaths.append(request.path);
        inner.sendAsync(request, context, [this, callback = std::move(callback)](ApiResult result) {
            ++answered;
            callback(std::move(result));
        });
    }

    QtHttpClient inner;
    QStringList sentPaths;
    int answered = 0;
};

// A store platform on a real socket, an organisation settings file, user-bound data protection
// with its key file on disk and a clock the test moves.
class ZelFixture {
public:
    ZelFixture()
    {
        m_started = platform.start();
        // The variable belongs to the whole process, so two fixtures alive at once would overwrite
        // each other's origin.
        qputenv("NORVALY_STORE_PLATFORM_URL", platform.origin().toString().toUtf8());
        settings = std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
        platform.addAccount(QStringLiteral("alice"), QStringLiteral("pw"));
        platform.setOpenRoute("GET", QStringLiteral("api/open/v1/orders"),
            FakeReply::json(FakeStorePlatform::ok(QJsonObject { { QStringLiteral("total"), 3 } })));
        platform.setOpenRoute("POST", QStringLiteral("api/open/v1/orders"), FakeReply::json(FakeStorePlatform::ok()));
    }
    ~ZelFixture() { qunsetenv("NORVALY_STORE_PLATFORM_URL"); }

    // The constructor cannot return a failure, so a test checks this before relying on the
    // platform or the folder.
    bool isValid() const { return m_started && folders.isValid(); }
    QString settingsPath() const { return folders.root() + QStringLiteral("/organisation.ini"); }
    ProtectionPlatform protectionPlatform() { return { &protection, &machine }; }

    GroupBuyRepository::Options options()
    {
        GroupBuyRepository::Options o;
        o.protection = protectionPlatform();
        o.hostName = [] { return QStringLiteral("till-7"); };
        o.clock = &clock;
        return o;
    }
    std::unique_ptr<GroupBuyRepository> makeRepository(HttpClient* storeClient = nullptr)
    {
        return std::make_unique<GroupBuyRepository>(nullptr, settings.get(), storeClient, options());
    }

    // Syncs first, then reads the raw bytes from disk, so a test sees what was really written and
    // not the values QSettings holds in memory. A file that cannot be opened gives the same empty
    // result as an empty one.
    QByteArray settingsFileText()
    {
        settings->sync();
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static ApiRequest get(const QString& path = QStringLiteral("api/open/v1/orders"), int timeoutMs = 60000)
    {
        ApiRequest request;
        request.path = path;
        request.timeoutMs = timeoutMs;
        return request;
    }
    static ApiRequest post(const QJsonObject& body = {})
    {
        ApiRequest request;
        request.method = ApiRequest::Post;
        request.path = QStringLiteral("api/open/v1/orders");
        request.body = body;
        return request;
    }

    // Returns without waiting, so calls may still be 0. The callback shares ownership of the
    // outcome, so a late answer still writes to live memory even if the test dropped its copy. The
    // repository is held only by plain pointer and must be alive when the callback runs.
    static std::shared_ptr<CallOutcome> start(GroupBuyRepository& repository, const ApiRequest& request,
        const QString& account = QStringLiteral("alice"), const QString& password = QStringLiteral("pw"),
        QObject* context = nullptr)
    {
        auto outcome = std::make_shared<CallOutcome>();
        GroupBuyRepository* repo = &repository;
        repository.sendZelAuthenticatedAsync(request, account, password, context, [outcome, repo](ApiResult result) {
            ++outcome->calls;
            outcome->result = std::move(result);
            outcome->pendingWritesInCallback = repo->hasPendingZelWrites();
        });
        return outcome;
    }

    // Must stay ahead of protection, whose initialiser reads root(), and of settings, which writes
    // pending changes when destroyed and needs the folder until then.
    TestFolders folders;
    FakeStorePlatform platform;
    LinuxDataProtection protection { folders.root() + QStringLiteral("/data-protection.key") };
    FakeMachineIdentity machine;
    FakeClock clock;
    std::unique_ptr<QSettings> settings;

private:
    bool m_started = false;
};

// The platform's paths the tests script or count.
inline const QString loginPath = QStringLiteral("api/open/v1/auth/login");
inline const QString logoutPath = QStringLiteral("api/open/v1/auth/logout");
inline const QString switchPath = QStringLiteral("api/open/v1/auth/switch-store");
inline const QString registerPath = QStringLiteral("api/open/v1/push/devices/register");
inline const QString ordersPath = QStringLiteral("api/open/v1/orders");

// Short names of the requests the platform saw, in arrival order.
inline QStringList seen(const FakeStorePlatform& platform)
{
    QStringList names;
    // Keeps only the last segment, so "api/open/v1/auth/switch-store" becomes "switch-store";
    // paths that differ only earlier look the same.
    for (const QString& path : platform.requestedApiPaths())
        names.append(path.section(QLatin1Char('/'), -1));
    return names;
}
