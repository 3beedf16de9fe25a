#pragma once

#include "FakeBackend.h"
#include "ReminderServiceServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The reminder service as the tests script it: the service on a FakeBackend (every request
// recorded), with routes answering scripted envelopes with a status and a delay.
class FakeReminderService : public ReminderServiceServer {
    Q_OBJECT
public:
    explicit FakeReminderService(QObject* parent = nullptr);

    // The core it serves on is the FakeBackend handed in at construction.
    FakeBackend& backend() { return static_cast<FakeBackend&>(ReminderServiceServer::backend()); }
    const FakeBackend& backend() const { return static_cast<const FakeBackend&>(ReminderServiceServer::backend()); }

    // A later script for the same route replaces the earlier one.
    void setEnvelope(const QByteArray& method, const QString& apiPath, const QJsonObject& envelope, int status = 200,
        int delayMs = 0);
    void setRawReply(const QByteArray& method, const QString& apiPath, const FakeReply& reply);
    // The answers of a route in turn, the last one kept for later requests.
    void setEnvelopeSequence(const QByteArray& method, const QString& apiPath, const QList<FakeReply>& replies);

    QList<RecordedRequest> requestsTo(const QString& apiPath) const { return backend().requestsTo(path(apiPath)); }
    QList<RecordedRequest> requests() const { return backend().requests(); }
};
