/*
 * Wires a reminder controller to a repository, a cache file and two local servers, and lets a test
 * drive it as the running program would. The controller holds plain pointers to the repository and
 * the cache, and the repository one to the tokens, so they are built in that order and taken down
 * in reverse. A restart is `stop()` followed by `start()`: the servers, the tokens and the cache
 * file live on while the three objects are made anew. A test typically sets the session, signs in,
 * waits for the run to end and then reads the file through `sqlite()`.
 */
#pragma once

#include "FakeBackend.h"
#include "FakeDataProtection.h"
#include "FakeReminderService.h"
#include "ReminderCacheFixture.h"
#include "reminders/ReminderCache.h"
#include "reminders/ReminderController.h"
#include "reminders/ReminderRepository.h"
#include "settings/TokenStore.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A reminder controller over real sockets: the fake reminder service with state, the main API's
// fake backend for payment order lookups, and the cache in a temporary file.
struct ReminderControllerHarness {
    ReminderControllerHarness()
    {
        // Both servers start first, as their base URLs are read further down.
        service.start();
        mainApi.start();
        service.serveState();
        service.setSessionKey(reminderfixture::identityKey);
        tokens.setTokens(QStringLiteral("tok-A"), QStringLiteral("ref-A"));
        path = dir.filePath(QStringLiteral("reminders.sqlite3"));
        cache = std::make_unique<ReminderCache>(path, std::make_shared<FakeDataProtection>());
        repository = std::make_unique<ReminderRepository>(
            &tokens, QUrl(mainApi.baseUrl().toString() + QStringLiteral("/api/")), service.baseUrl());
        controller = std::make_unique<ReminderController>(repository.get(), cache.get());
        // Whatever range is asked for, the spread is 0, so chance does not shift what a test waits
        // for.
        controller->setRandomSpread([](int) { return 0; });
    }

    ~ReminderControllerHarness()
    {
        // After a `stop()` these pointers are already null and the resets do nothing.
        controller.reset();
        repository.reset();
        cache.reset();
    }

    // The station's objects gone, as when the program ends.
    void stop()
    {
        // From here until `start()` the controller is null, so `signIn()` and `waitForRunEnd()`
        // must not be called; `sqlite()` still works on the file.
        controller.reset();
        repository.reset();
        cache.reset();
    }

    // The program starts again on the same cache file.
    void start(std::shared_ptr<DataProtection> protection = std::make_shared<FakeDataProtection>())
    {
        // Needs a `stop()` before it: this assignment would otherwise destroy the old cache while
        // the old controller still points to it.
        cache = std::make_unique<ReminderCache>(path, std::move(protection));
        repository = std::make_unique<ReminderRepository>(
            &tokens, QUrl(mainApi.baseUrl().toString() + QStringLiteral("/api/")), service.baseUrl());
        controller = std::make_unique<ReminderController>(repository.get(), cache.get());
        controller->setRandomSpread([](int) { return 0; });
    }

    static QJsonArray stores(std::initializer_list<const char*> ids)
    {
        QJsonArray result;
        for (const char* id : ids)
            result.append(FakeReminderService::store(QString::fromLatin1(id)));
        return result;
    }

    void setSession(const QJsonArray& allowed, const QJsonArray& terminals = {})
    {
        service.setSession(FakeReminderService::sessionContext(reminderfixture::identityKey, allowed, terminals));
    }

    // Signs in with the feature on and waits for the session to be set up.
    bool signIn()
    {
        // `wait()` counts signals that arrive after it begins, so the session has to be set up
        // through the event loop. Since the signal alone does not tell success, `sessionReady()`
        // is asked as well.
        QSignalSpy session(controller.get(), &ReminderController::sessionChanged);
        controller->setFeatureOptions(true, false);
        controller->setSessionActive(true);
        return session.wait(10000) && controller->sessionReady();
    }

    // Waits for a sync run that is running (or about to run) to end.
    bool waitForRunEnd(int timeoutMs = 15000)
    {
        // A run that has already ended gives false too, so call this while one is under way.
        if (!controller->syncing())
            return false;
        QSignalSpy syncing(controller.get(), &ReminderController::syncingChanged);
        // A change signal may come while a run is still on, hence the loop. The timeout applies to
        // each wait, not to the whole.
        while (controller->syncing()) {
            if (!syncing.wait(timeoutMs))
                return false;
        }
        return true;
    }

    QString sqlite(const QString& statement) const { return reminderfixture::sqlite(path, statement); }

    // Declared first, so destroyed last: the directory is removed after the cache on it is gone.
    QTemporaryDir dir;
    QString path;
    FakeReminderService service;
    FakeBackend mainApi;
    TokenStore tokens { nullptr };
    std::unique_ptr<ReminderCache> cache;
    std::unique_ptr<ReminderRepository> repository;
    std::unique_ptr<ReminderController> controller;
};

// A task with fewer members than `reminderfixture::task()`: no store name and no identity tokens,
// with version and revision both 1.
inline QJsonObject storeTask(const QString& id, const QString& storeId = QStringLiteral("s1"),
    const QString& sourceOrderId = QStringLiteral("9001"), const QString& status = QStringLiteral("active"))
{
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("title"), QStringLiteral("常客") },
        { QStringLiteral("content"), QStringLiteral("记得加吸管") }, { QStringLiteral("status"), status },
        { QStringLiteral("scope"), QStringLiteral("store") },
        { QStringLiteral("createdStore"), QJsonObject { { QStringLiteral("id"), storeId } } },
        { QStringLiteral("sourceOrderId"), sourceOrderId }, { QStringLiteral("version"), 1 },
        { QStringLiteral("revision"), 1 } };
}
