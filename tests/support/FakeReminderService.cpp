/*
 * Scripts the service's answers by turning each API path into a full route path and registering a
 * fixed reply or a handler on the fake backend.
 */
#include "FakeReminderService.h"

#include <memory>

FakeReminderService::FakeReminderService(QObject* parent)
    : ReminderServiceServer(std::make_unique<FakeBackend>(), parent)
{
}

void FakeReminderService::setEnvelope(
    const QByteArray& method, const QString& apiPath, const QJsonObject& envelope, int status, int delayMs)
{
    backend().setJsonRoute(method, path(apiPath), envelope, status, delayMs);
}

void FakeReminderService::setRawReply(const QByteArray& method, const QString& apiPath, const FakeReply& reply)
{
    backend().setRoute(method, path(apiPath), reply);
}

void FakeReminderService::setEnvelopeSequence(
    const QByteArray& method, const QString& apiPath, const QList<FakeReply>& replies)
{
    // Shared ownership keeps the list alive after this call, and copies of the handler advance the
    // same sequence.
    auto remaining = std::make_shared<QList<FakeReply>>(replies);
    backend().setHandler(method, path(apiPath), [remaining](const RecordedRequest&) {
        // With A then B, the first request takes A and later ones get B; an empty list gives a
        // default FakeReply.
        return remaining->size() > 1 ? remaining->takeFirst() : remaining->value(0);
    });
}
