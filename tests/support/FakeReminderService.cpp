#include "FakeReminderService.h"

#include <memory>

FakeReminderService::FakeReminderService(QObject* parent)
    : QObject(parent)
{
}

bool FakeReminderService::start(quint16 port)
{
    return m_backend.start(port);
}

QUrl FakeReminderService::origin() const
{
    return m_backend.baseUrl();
}

QUrl FakeReminderService::baseUrl() const
{
    return QUrl(origin().toString() + path(QString()));
}

void FakeReminderService::setEnvelope(
    const QByteArray& method, const QString& apiPath, const QJsonObject& envelope, int status, int delayMs)
{
    m_backend.setJsonRoute(method, path(apiPath), envelope, status, delayMs);
}

void FakeReminderService::setRawReply(const QByteArray& method, const QString& apiPath, const FakeReply& reply)
{
    m_backend.setRoute(method, path(apiPath), reply);
}

void FakeReminderService::setEnvelopeSequence(
    const QByteArray& method, const QString& apiPath, const QList<FakeReply>& replies)
{
    auto remaining = std::make_shared<QList<FakeReply>>(replies);
    m_backend.setHandler(method, path(apiPath), [remaining](const RecordedRequest&) {
        return remaining->size() > 1 ? remaining->takeFirst() : remaining->value(0);
    });
}

QList<RecordedRequest> FakeReminderService::requestsTo(const QString& apiPath) const
{
    return m_backend.requestsTo(path(apiPath));
}

QJsonObject FakeReminderService::ok(const QJsonValue& data)
{
    QJsonObject envelope { { QStringLiteral("code"), 0 } };
    if (!data.isUndefined())
        envelope.insert(QStringLiteral("data"), data);
    return envelope;
}

QJsonObject FakeReminderService::failure(int code, const QString& errorCode, const QString& message)
{
    QJsonObject envelope { { QStringLiteral("code"), code } };
    if (!errorCode.isEmpty())
        envelope.insert(QStringLiteral("errorCode"), errorCode);
    if (!message.isEmpty())
        envelope.insert(QStringLiteral("msg"), message);
    return envelope;
}
