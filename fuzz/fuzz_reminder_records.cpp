// Fuzz program over the readers of the reminder service's answers: the envelope, the session
// context with its identity key, the page flags and the id members.
// libFuzzer: build-fuzz/bin/fuzz_reminder_records -max_total_time=60 fuzz/corpus/reminder_records
#include "FuzzHarness.h"
#include "core/JsonRead.h"
#include "reminders/ReminderRecords.h"

#include <QJsonArray>

namespace {

// The two id readers must agree up to outer blanks: if the untrimmed one gives " 42 ", the trimmed
// one has to give "42".
QString checkIdMember(const QJsonValue& value)
{
    const QString id = reminderIdText(value);
    if (id != id.trimmed())
        return QStringLiteral("an id with blanks around it");
    if (reminderIdTextUntrimmed(value).trimmed() != id)
        return QStringLiteral("the untrimmed id is another id");
    return {};
}

// Treats one object as session context, page information and a bag of ids in turn, whatever it was
// meant to be.
QString checkObject(const QJsonObject& object)
{
    const qsizetype keySize = reminderIdentityKey(object).size();
    // No key at all is allowed; a key of another length, say 31 bytes, is not.
    if (keySize != 0 && keySize != 32)
        return QStringLiteral("an identity key of %1 bytes").arg(keySize);
    // The test above lets an empty key pass, so a session called usable needs this stricter one.
    if (isUsableReminderSession(object) && keySize != 32)
        return QStringLiteral("a usable session without its key");
    readReminderTaskPageInfo(object);
    readReminderSyncPageInfo(object);
    // Every member is tried as an id, whatever its name, so numbers, nulls, arrays and nested
    // objects reach the id readers too.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (QString problem = checkIdMember(it.value()); !problem.isEmpty())
            return problem;
    }
    return {};
}

} // namespace

QString fuzzCheck(const QString& text)
{
    const QByteArray body = text.toUtf8();
    // The same body is read under a success, an unauthorized and a server error status, as the
    // reader takes the status along with the text.
    for (const int status : { 200, 401, 500 }) {
        const std::optional<ReminderEnvelope> envelope = readReminderEnvelope(body, status);
        // A body that gives no envelope breaks no promise; the next status is still tried.
        if (!envelope)
            continue;
        if (envelope->errorCode != envelope->errorCode.trimmed() || envelope->message != envelope->message.trimmed())
            return QStringLiteral("an envelope text with blanks around it");
        // Data that is null or no object becomes an empty object here, so the readers also meet a
        // record with nothing in it.
        if (QString problem = checkObject(envelope->data.toObject()); !problem.isEmpty())
            return problem;
    }
    // The text is also read as a bare object, so an input without an envelope around it still
    // reaches the session and page readers.
    return checkObject(JsonRead::jsonObjectFromText(text));
}

const FuzzInputs::Vocabulary& fuzzVocabulary()
{
    // The key text stands without its trailing = in the first whole input and with it among the
    // loose values, so both spellings occur. Numbers given as text, a page of -1 and padded ids
    // aim at the conversions and the trimming.
    static const FuzzInputs::Vocabulary vocabulary {
        { QStringLiteral(
              R"({"code":0,"data":{"tenantId":"t1","subjectId":" s1 ","scopeFingerprint":"f",)"
              R"("identityHmacKey":"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8","allowedStoreIds":["7"]}})"),
            QStringLiteral(R"({"code":"E1","errorCode":" BUSY ","errMsg":" 稍后 ","data":null})"),
            QStringLiteral(R"({"code":0,"data":{"total":"12","pageSize":0,"page":-1,"items":[{"id":42}]}})"),
            QStringLiteral(R"({"code":0,"data":{"fullResyncRequired":true,"hasMore":"yes","nextCursor":7}})") },
        { QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="), QStringLiteral("_-_-"),
            QStringLiteral(" 42 "), QStringLiteral("4.2e1"), QStringLiteral("1e400"), QStringLiteral("\\u0000"),
            QStringLiteral("true"), QStringLiteral("-0") },
        { QStringLiteral("code"), QStringLiteral("errorCode"), QStringLiteral("errMsg"), QStringLiteral("msg"),
            QStringLiteral("message"), QStringLiteral("data"), QStringLiteral("identityHmacKey"),
            QStringLiteral("tenantId"), QStringLiteral("subjectId"), QStringLiteral("scopeFingerprint"),
            QStringLiteral("allowedStoreIds"), QStringLiteral("storeIds"), QStringLiteral("total"),
            QStringLiteral("pageSize"), QStringLiteral("page"), QStringLiteral("fullResyncRequired"),
            QStringLiteral("hasMore"), QStringLiteral("nextCursor"), QStringLiteral("id"), QStringLiteral("status") },
    };
    return vocabulary;
}

CASHIER_FUZZ_ENTRY
