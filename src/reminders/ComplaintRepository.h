#pragma once

#include "backend/ApiResult.h"

#include <QJsonArray>
#include <QString>

class HttpClient;

// The backend's complaint API, one synchronous request per operation through the authenticated
// client. Holds nothing but the client.
class ComplaintRepository {
public:
    explicit ComplaintRepository(HttpClient* client);

    ApiResult list(int status, int pageNum);
    ApiResult detail(const QString& complaintId);
    ApiResult image(const QString& complaintId, const QString& url);
    ApiResult uploadImage(const QString& complaintId, const QString& imageBase64);
    ApiResult reply(const QString& complaintId, const QString& content, const QJsonArray& imageList);
    ApiResult complete(const QString& complaintId);
    ApiResult completeWithProcess(
        const QString& complaintId, const QString& content, const QString& processCode, const QJsonArray& imageList);
    ApiResult needReplyCount();

    // The id as one percent-encoded path segment; empty for "", "." and "..", which would name
    // another path. An operation with such an id sends nothing and fails without a message.
    static QString pathSegment(const QString& complaintId);

private:
    ApiResult send(int method, const QString& path, const QJsonObject& body = {});

    HttpClient* m_client = nullptr;
};
