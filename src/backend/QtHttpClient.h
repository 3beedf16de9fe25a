#pragma once

#include "HttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <utility>

class BackendClock;
class QThreadPool;

// Sends JSON requests below one base URL, with timeouts, path checks and a redacted request log.
class QtHttpClient : public HttpClient {
public:
    explicit QtHttpClient(const QUrl& baseUrl);
    ~QtHttpClient() override;

    QtHttpClient(const QtHttpClient&) = delete;
    QtHttpClient& operator=(const QtHttpClient&) = delete;

    quint64 sessionGeneration() const override { return 0; }
    ApiResult send(const ApiRequest& request) override;
    void sendAsync(const ApiRequest& request, QObject* context, Callback callback) override;
    bool isBlockingSendInFlight() const override { return m_busy; }
    void whenBlockingSendEnds(QObject* context, std::function<void()> callback) override;

    QUrl baseUrl() const { return m_baseUrl; }
    QUrl apiUrl(const QString& path) const;

    // No exchange waits longer than this, whatever its request asks (0, the default: no limit).
    // Tests end an answer that stalls with it instead of waiting out a real timeout.
    void setTimeoutLimitMs(int ms) { m_timeoutLimitMs = ms; }
    // An asynchronous answer this long or longer is read (its envelope parsed) on the pool, off the
    // GUI thread: a month of orders would hold it for a second. longReadPool() unless set.
    void setAnswerReadPool(QThreadPool* pool) { m_answerReadPool = pool; }
    static constexpr qint64 PooledAnswerBytes = 1024 * 1024;
    // Where the Date of every answer the backend itself sent goes; null: nowhere. Not owned.
    void setBackendClock(BackendClock* clock) { m_backendClock = clock; }

    static bool isValidRelativeApiPath(const QString& path);
    static int effectiveTimeoutMs(int requestedMs);
    static QString networkErrorMessage(
        QNetworkReply::NetworkError error, const QString& errorText, bool timedOut, const QUrl& url);
    // What a caller is told of an answer refused for passing its request's bound.
    static QString tooLargeMessage(qint64 maxBytes);

private:
    QNetworkReply* start(const ApiRequest& request, const QNetworkRequest& networkRequest);
    QNetworkRequest buildRequest(const ApiRequest& request) const;
    int timeoutFor(const ApiRequest& request) const;
    static bool isCompleteAnswer(const QNetworkReply* reply, int httpStatus);
    static void limitResponseSize(QNetworkReply* reply, qint64 maxBytes);
    static bool isTooLarge(const QNetworkReply* reply);
    // The transport's part of a finished reply: status, body, error, whether the answer came whole.
    // False when the answer was refused for its size: there is no envelope to read then.
    static bool readTransport(
        QNetworkReply* reply, bool timedOut, const QUrl& url, qint64 maxBytes, ApiResult& result, QByteArray& body);
    // The envelope in the body; a write's answer counts as whole only when it is the envelope.
    static void readEnvelope(const QByteArray& body, bool write, ApiResult& result);
    void wakeBlockingSendWaiters();
    // The Date of an answer as it arrived, for the backend clock once its body is known to be the
    // backend's own.
    struct AnswerDate {
        QByteArray header;
        qint64 monotonicMs = 0;
        qint64 stationMs = 0;
    };
    AnswerDate answerDate(const QNetworkReply* reply) const;
    static void noteBackendTime(BackendClock* clock, const AnswerDate& date, const ApiResult& result);

    QUrl m_baseUrl;
    QNetworkAccessManager m_manager;
    int m_timeoutLimitMs = 0;
    QThreadPool* m_answerReadPool = nullptr;
    BackendClock* m_backendClock = nullptr;
    bool m_busy = false;
    // Callers that wait for the blocking send in flight to end.
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_blockingSendWaiters;
};
