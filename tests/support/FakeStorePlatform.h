#pragma once

#include "FakeBackend.h"
#include "StorePlatformServer.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

// The store platform as the tests script it: the platform on a FakeBackend (every request
// recorded), with answers of a path scripted, held or dropped ahead of its own.
class FakeStorePlatform : public StorePlatformServer {
    Q_OBJECT
public:
    explicit FakeStorePlatform(QObject* parent = nullptr);

    // The core it serves on is the FakeBackend handed in at construction.
    FakeBackend& backend() { return static_cast<FakeBackend&>(StorePlatformServer::backend()); }
    const FakeBackend& backend() const { return static_cast<const FakeBackend&>(StorePlatformServer::backend()); }

    // The platform's refusal, as a scripted reply.
    static FakeReply rejection(const QString& message, int httpStatus = 200)
    {
        return StorePlatformServer::rejection(message, httpStatus);
    }

    // The next answers of a path, in order, whatever the request (checks are skipped).
    void scriptReply(const QString& apiPath, const FakeReply& reply);
    void scriptRejection(const QString& apiPath, const QString& message, int httpStatus = 200);
    // The next answers of a path, in order, in place of what its route answered: the route still
    // handles the request first (a pay is charged), and this goes back instead.
    void answerAfterHandling(const QString& apiPath, const FakeReply& reply) { m_afterScripts[apiPath].append(reply); }
    // Keeps the answers of a path until released (a silent route until then).
    void holdRoute(const QString& apiPath) { m_heldPaths.insert(apiPath); }
    // Every request to the path loses its connection without an answer, however often the
    // client asks again, until stopDropping.
    void dropRoute(const QString& apiPath) { m_droppedPaths.insert(apiPath); }
    void stopDropping() { m_droppedPaths.clear(); }
    int heldCount() const { return int(m_held.size()); }
    void releaseHeld();

    QList<RecordedRequest> requestsTo(const QString& apiPath) const;
    QStringList requestedApiPaths() const; // every request in arrival order
    // The query items of the orders GETs, in arrival order, each as "key=value&…" decoded.
    QStringList orderQueries() const;

protected:
    bool filterAnswer(const QString& apiPath, const RecordedRequest& request, Responder& respond) override;

private:
    QHash<QString, QList<FakeReply>> m_scripts;
    QHash<QString, QList<FakeReply>> m_afterScripts;
    QSet<QString> m_heldPaths;
    QSet<QString> m_droppedPaths;
    QList<std::pair<FakeReply, Responder>> m_held;
};
