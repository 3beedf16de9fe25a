/*
 * Turns loosely typed JSON from the service into text, integers, flags and a key. A missing or
 * wrongly typed member mostly yields an empty value or a default, while a reply that is not an
 * envelope yields nothing at all. The functions keep no state, so they can be called in any order.
 * The session check builds on the identifier and key readers, and the page readers on the integer
 * and identifier ones.
 */
#include "ReminderRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QVariant>

#include <cmath>
#include <limits>

namespace {

QString numberText(const QJsonValue& value)
{
    // Whole numbers that fit 64 bits arrive as integers; the rest as doubles, written without exponent.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return QString::number(variant.toLongLong());
    // For example, 1e20 becomes "100000000000000000000" and 0.5 stays "0.5".
    return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
}

// A fraction is cut towards zero, so 2.7 gives 2; a number sent as a string gives the fallback.
qint64 integerOr(const QJsonValue& value, qint64 fallback)
{
    if (!value.isDouble())
        return fallback;
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    // The bound lies just below the largest 64-bit integer, about 9.223e18; converting a double
    // beyond that range would be undefined.
    if (!std::isfinite(number) || std::abs(number) >= 9.2e18)
        return fallback;
    return qint64(number);
}

QString trimmedStringMember(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString().trimmed() : QString();
}

} // namespace

QString reminderIdTextUntrimmed(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return numberText(value);
    return {};
}

QString reminderIdText(const QJsonValue& value)
{
    return reminderIdTextUntrimmed(value).trimmed();
}

std::optional<ReminderEnvelope> readReminderEnvelope(const QByteArray& body, int httpStatus)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue code = object.value(QLatin1StringView("code"));
    if (!code.isDouble())
        return std::nullopt;

    ReminderEnvelope envelope;
    const double number = code.toDouble();
    // Range and wholeness are tested before the conversion to int, which is undefined for a value
    // that does not fit. A code of 3.5 thus becomes 0 on status 200 and 1 on status 500.
    const bool usable = std::isfinite(number) && std::trunc(number) == number
        && number >= double(std::numeric_limits<qint32>::min()) && number <= double(std::numeric_limits<qint32>::max());
    const bool success = httpStatus >= 200 && httpStatus <= 299;
    envelope.code = usable ? int(number) : (success ? 0 : 1);
    envelope.errorCode = trimmedStringMember(object, QLatin1StringView("errorCode"));
    // Each pass overwrites the message, so the loop must stop at the first one with text: a blank
    // errMsg followed by the msg "busy" gives "busy".
    for (QLatin1StringView key :
        { QLatin1StringView("errMsg"), QLatin1StringView("msg"), QLatin1StringView("message") }) {
        envelope.message = trimmedStringMember(object, key);
        if (!envelope.message.isEmpty())
            break;
    }
    envelope.data = object.value(QLatin1StringView("data"));
    return envelope;
}

bool isMissingOrderAnswer(int httpStatus, const QString& message)
{
    return httpStatus >= 200 && httpStatus <= 299
        && (message.contains(u"不存在") || message.contains(QLatin1StringView("not exist"), Qt::CaseInsensitive)
            || message.contains(QLatin1StringView("not found"), Qt::CaseInsensitive));
}

QByteArray reminderIdentityKey(const QJsonObject& sessionContext)
{
    const QJsonValue text = sessionContext.value(QLatin1StringView("identityHmacKey"));
    if (!text.isString())
        return {};
    // With the abort option a foreign character fails the decoding instead of being skipped. A
    // 32-byte key takes 43 characters, or 44 with padding.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        text.toString().trimmed().toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok || decoded.decoded.size() != 32)
        return {};
    return decoded.decoded;
}

bool isUsableReminderSession(const QJsonObject& sessionContext)
{
    // Numbers count as present here, since reminderIdText turns them into text; a string of blanks
    // does not.
    for (QLatin1StringView key :
        { QLatin1StringView("tenantId"), QLatin1StringView("subjectId"), QLatin1StringView("scopeFingerprint") }) {
        if (reminderIdText(sessionContext.value(key)).isEmpty())
            return false;
    }
    const QJsonValue stores = sessionContext.value(QLatin1StringView("allowedStores"));
    return stores.isArray() && !stores.toArray().isEmpty() && !reminderIdentityKey(sessionContext).isEmpty();
}

ReminderTaskPageInfo readReminderTaskPageInfo(const QJsonObject& page)
{
    ReminderTaskPageInfo info;
    // Each default set by the struct is passed as its own fallback, so it survives a missing or
    // non-numeric member.
    info.total = integerOr(page.value(QLatin1StringView("total")), info.total);
    info.pageSize = integerOr(page.value(QLatin1StringView("pageSize")), info.pageSize);
    info.page = integerOr(page.value(QLatin1StringView("page")), info.page);
    return info;
}

ReminderSyncPageInfo readReminderSyncPageInfo(const QJsonObject& page)
{
    ReminderSyncPageInfo info;
    // Only a JSON true counts: 1 or "true" reads as false.
    info.fullResyncRequired = page.value(QLatin1StringView("fullResyncRequired")).toBool(false);
    info.hasMore = page.value(QLatin1StringView("hasMore")).toBool(false);
    info.nextCursor = reminderIdText(page.value(QLatin1StringView("nextCursor")));
    return info;
}
