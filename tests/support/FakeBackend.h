#pragma once

#include "MerchantBackendServer.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

// The tests know the server core's request and answer by these names.
using RecordedRequest = ServerRequest;
using FakeReply = ServerReply;

// The merchant backend as the tests script it: the server core, with every request recorded and
// the next answer of a path droppable, stallable, cut or replaced.
class FakeBackend : public MerchantBackendServer {
    Q_OBJECT
public:
    explicit FakeBackend(QObject* parent = nullptr);

    // The next request to the path is recorded and handled as usual (its handler runs and acts),
    // but its connection is closed instead of answered: a backend that did the work and then lost
    // the connection before the first answer byte. Later requests are answered again.
    void dropNextAnswer(const QString& path) { m_dropNextAnswer.insert(path); }
    // The same, but the answer starts (its status line and half its body) and then stops, the
    // connection held open: only the client's own timeout ends the exchange.
    void stallNextAnswer(const QString& path) { m_stallNextAnswer.insert(path); }
    // The same, but the answer comes without a Content-Length and the connection closes after half
    // its body.
    void cutNextAnswer(const QString& path) { m_cutNextAnswer.insert(path); }
    // The same, but the given answer goes back in the route's place: what a reverse proxy sends
    // (its 502 or 504 page, an HTML page with status 200) after the backend took the request.
    void replaceNextAnswer(const QString& path, const FakeReply& reply) { m_replacedNextAnswer.insert(path, reply); }

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString& path) const;
    void clearRequests() { m_requests.clear(); }
    // Off: nothing is kept (requestReceived is still emitted).
    void setRecording(bool recording) { m_recording = recording; }

    QList<QUrl> webSocketRequestUrls() const { return m_webSocketUrls; }
    QStringList receivedWebSocketMessages() const { return m_webSocketMessages; }

protected:
    void filterAnswer(const RecordedRequest& request, Responder& respond) override;

private:
    QSet<QString> m_dropNextAnswer;
    QSet<QString> m_stallNextAnswer;
    QSet<QString> m_cutNextAnswer;
    QHash<QString, FakeReply> m_replacedNextAnswer;
    QList<RecordedRequest> m_requests;
    QList<QUrl> m_webSocketUrls;
    QStringList m_webSocketMessages;
    bool m_recording = true;
};
