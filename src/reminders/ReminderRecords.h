#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Readers of the records the reminder service sends. The records themselves stay generic JSON
// objects (stored and forwarded whole, so members nobody reads survive); these read the few
// members the station acts on.

// An identifier member (id, status, scope, storeId, tenantId …): a string as sent, a number as its
// decimal text (42, not 42.0 or 4.2e1), anything else empty; trimmed.
QString reminderIdText(const QJsonValue& value);
// The same text untrimmed (the cache keeps a task's store id as sent).
QString reminderIdTextUntrimmed(const QJsonValue& value);

// The outer object of every reply. Only a body whose "code" is a JSON number is an envelope.
struct ReminderEnvelope {
    int code = 0;
    QString errorCode; // trimmed; empty on success
    QString message; // the first non-blank of errMsg, msg, message, trimmed
    QJsonValue data = QJsonValue::Undefined; // undefined when the member is absent
};
// A code that is not a whole number or does not fit 32 bits counts as 0 on a 2xx status and as 1
// otherwise.
std::optional<ReminderEnvelope> readReminderEnvelope(const QByteArray& body, int httpStatus);

// The main API's own answer to a payment order lookup that it has no such order ("订单不存在"): its
// envelope, on a 2xx status, refusing in words that say the order does not exist. A gateway's page,
// a busy answer or a refused sign-in is not one.
bool isMissingOrderAnswer(int httpStatus, const QString& message);

// The 32-byte identity key of a session context ("identityHmacKey", Base64url, padding optional);
// empty when it is missing, not Base64url or decodes to any other length.
QByteArray reminderIdentityKey(const QJsonObject& sessionContext);
// A session context the station can work with: its identity key, tenantId, subjectId and
// scopeFingerprint, and at least one allowed store.
bool isUsableReminderSession(const QJsonObject& sessionContext);

// The page numbers of a task list payload, with their defaults.
struct ReminderTaskPageInfo {
    qint64 total = 0;
    qint64 pageSize = 50;
    qint64 page = 1;
};
ReminderTaskPageInfo readReminderTaskPageInfo(const QJsonObject& page);

// The flags of a sync page; a missing hasMore ends the run.
struct ReminderSyncPageInfo {
    bool fullResyncRequired = false;
    bool hasMore = false;
    QString nextCursor;
};
ReminderSyncPageInfo readReminderSyncPageInfo(const QJsonObject& page);
