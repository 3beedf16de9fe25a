#pragma once

#include "ApiRequest.h"
#include "ApiResult.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QtGlobal>

class QNetworkReply;

// The begin and end lines of one HTTP call, with every URL, query and body value redacted
// unless its key and its text are known to be harmless. Used only by QtHttpClient.
class HttpRequestLog {
public:
    HttpRequestLog(const ApiRequest& request, const QUrl& url, bool asynchronous);
    ~HttpRequestLog();

    HttpRequestLog(const HttpRequestLog&) = delete;
    HttpRequestLog& operator=(const HttpRequestLog&) = delete;

    // tooLarge: the answer passed the client's size limit and was aborted unread.
    void finish(const ApiResult& result, const QNetworkReply* reply, bool timedOut, const QByteArray& body,
        bool tooLarge = false);
    void finishWithOutcome(const QString& outcome);

    static QString redactedUrl(const QUrl& url);
    static QJsonArray redactedQuery(const QUrl& url);
    static QJsonObject redactedBody(const QJsonObject& body);
    static QJsonValue redactLogValue(const QString& key, const QJsonValue& value);
    static QString safeLogKey(const QString& key);

private:
    void writeEnd(QJsonObject endFields, QtMsgType level);

    QJsonObject m_fields; // requestId, method, url
    QElapsedTimer m_timer;
    bool m_finished = false;
};
