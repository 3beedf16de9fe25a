#pragma once

#include "FakeBackend.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrl>

// The reminder service of the tests: a FakeBackend of its own (own port) serving
// "/cashier-reminders/api/v1/". Routes answer scripted envelopes with a status and a delay, and
// every request is recorded; paths are given below the base ("tasks", "tasks/42/notes").
class FakeReminderService : public QObject {
    Q_OBJECT
public:
    explicit FakeReminderService(QObject* parent = nullptr);

    bool start(quint16 port = 0);
    QUrl origin() const; // http://127.0.0.1:<port>
    QUrl baseUrl() const; // origin + "/cashier-reminders/api/v1/"
    FakeBackend& backend() { return m_backend; }

    // A later script for the same route replaces the earlier one.
    void setEnvelope(const QByteArray& method, const QString& apiPath, const QJsonObject& envelope, int status = 200,
        int delayMs = 0);
    void setRawReply(const QByteArray& method, const QString& apiPath, const FakeReply& reply);
    // The answers of a route in turn, the last one kept for later requests.
    void setEnvelopeSequence(const QByteArray& method, const QString& apiPath, const QList<FakeReply>& replies);

    QList<RecordedRequest> requestsTo(const QString& apiPath) const;
    QList<RecordedRequest> requests() const { return m_backend.requests(); }

    static QString path(const QString& apiPath) { return QStringLiteral("/cashier-reminders/api/v1/") + apiPath; }
    // {"code": 0, "data": data} (no data member when undefined).
    static QJsonObject ok(const QJsonValue& data = QJsonValue::Undefined);
    // {"code": code, "errorCode": errorCode, "msg": message}, members left out when empty.
    static QJsonObject failure(int code, const QString& errorCode = QString(), const QString& message = QString());

private:
    FakeBackend m_backend;
};
