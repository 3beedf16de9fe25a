/*
 * Finds a value under any of several key spellings, at any level down to a depth limit, and
 * converts it leniently. firstValueAt() tries the keys on the object itself, then
 * firstMemberValue() goes into its members by calling firstJsonValue() one level deeper. The typed
 * readers build on that search. What cannot be found or converted ends as 0, an empty text, an
 * empty array or an empty object, so callers cannot tell it from a real zero or empty value.
 */
#include "TolerantJson.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// A plain cast would wrap: 3000000000 gives 2147483647 here, not a negative number.
int saturateToInt(qint64 value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Half away from zero, saturated to 64 bits; NaN gives 0.
qint64 roundAwayFromZero(double value)
{
    if (std::isnan(value))
        return 0;
    // 2.5 becomes 3.0 and then 3; -2.5 becomes -3.0 and then -3.
    return JsonRead::truncateToInt64(value >= 0 ? value + 0.5 : value - 0.5);
}

} // namespace

// Decides when a search stops. Zero and false count as found; null, blank text and empty
// containers let it go on to the next key or member.
bool isMeaningfulJsonValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return !value.toString().trimmed().isEmpty();
    case QJsonValue::Array:
        return !value.toArray().isEmpty();
    case QJsonValue::Object:
        return !value.toObject().isEmpty();
    case QJsonValue::Double:
    case QJsonValue::Bool:
        return true;
    default:
        return false;
    }
}

namespace {

// Depth first through the member objects and the objects inside member arrays, in member-name order.
QJsonValue firstMemberValue(const QJsonObject& object, JsonRead::Keys keys, int depth)
{
    // The object's own keys were already tried by firstValueAt(); the limit only stops the
    // descent, which bounds the recursion on deeply nested input.
    if (depth >= MaxJsonSearchDepth)
        return QJsonValue::Null;
    // One member's whole subtree is searched before the next member. Looking for "id" in {"a":
    // {"x": {"id": 1}}, "b": {"id": 2}} gives 1, although 2 lies less deep.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonValue member = it.value();
        if (member.isObject()) {
            const QJsonValue found = firstJsonValue(member.toObject(), keys, depth + 1);
            if (isMeaningfulJsonValue(found))
                return found;
        } else if (member.isArray()) {
            const QJsonArray elements = member.toArray();
            for (const QJsonValue& element : elements) {
                // Arrays directly inside arrays are not entered.
                if (!element.isObject())
                    continue;
                const QJsonValue found = firstJsonValue(element.toObject(), keys, depth + 1);
                if (isMeaningfulJsonValue(found))
                    return found;
            }
        }
    }
    return QJsonValue::Null;
}

QJsonValue firstValueAt(const QJsonObject& object, JsonRead::Keys keys, JsonRead::Keys levelKeys, int depth)
{
    // On one level the order of the keys decides, and a blank value under the first key gives way
    // to a filled one under the second.
    for (QLatin1StringView key : levelKeys) {
        const auto it = object.constFind(key);
        if (it != object.constEnd() && isMeaningfulJsonValue(it.value()))
            return it.value();
    }
    return firstMemberValue(object, keys, depth);
}

} // namespace

QJsonValue firstJsonValue(const QJsonObject& object, JsonRead::Keys keys, int depth)
{
    return firstValueAt(object, keys, keys, depth);
}

QJsonValue firstJsonValue(const QJsonObject& object, JsonRead::Keys keys, const JsonRead::KeySet& held)
{
    // The held keys narrow only the lookup on this object; the levels below are searched with the
    // full key list.
    return firstValueAt(object, keys, JsonRead::HeldKeys(&held, keys), 0);
}

int jsonIntValue(const QJsonObject& object, JsonRead::Keys keys)
{
    const QJsonValue value = firstJsonValue(object, keys);
    // Cuts the fraction off, where jsonInt64Value() rounds: 12.9 gives 12 here and 13 there.
    if (value.isDouble())
        return saturateToInt(JsonRead::truncateToInt64(value.toDouble()));
    if (!value.isString())
        return 0;
    const QString text = value.toString().trimmed();
    if (const auto whole = JsonRead::parseInt64Text(text))
        return saturateToInt(*whole);
    if (const auto decimal = JsonRead::parseDecimalText(text))
        return saturateToInt(JsonRead::truncateToInt64(*decimal));
    return 0;
}

double jsonDoubleValue(const QJsonObject& object, JsonRead::Keys keys)
{
    const QJsonValue value = firstJsonValue(object, keys);
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return JsonRead::parseDecimalText(value.toString().trimmed()).value_or(0);
    return 0;
}

QJsonArray jsonArrayValue(const QJsonObject& object, JsonRead::Keys keys)
{
    // The first meaningful value is final. If it is a number, say, the result is empty and no
    // other key is tried.
    const QJsonValue value = firstJsonValue(object, keys);
    if (value.isArray())
        return value.toArray();
    if (value.isString()) {
        // An array may arrive as text: "[1,2]" gives two elements. Text that does not parse leaves
        // a document that is no array, and the result is empty.
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().trimmed().toUtf8());
        if (document.isArray())
            return document.array();
    }
    return {};
}

qint64 jsonInt64Value(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // A whole number is converted from the JSON value, not from its double, because Qt can
        // hold integers that a double cannot, such as 9007199254740993. Infinity and NaN fail the
        // test and go to the rounding.
        if (std::isfinite(number) && std::trunc(number) == number)
            return JsonRead::numberToInt64(value);
        return roundAwayFromZero(number);
    }
    if (!value.isString())
        return 0;
    const QString text = value.toString().trimmed();
    // Whole text is tried before decimal text, so long integers do not lose digits in a double.
    if (const auto whole = JsonRead::parseInt64Text(text))
        return *whole;
    if (const auto decimal = JsonRead::parseDecimalText(text))
        return roundAwayFromZero(*decimal);
    return 0;
}

QString jsonValueText(const QJsonValue& value, bool allowCompound)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().trimmed();
    case QJsonValue::Double:
        // Fifteen significant digits hide binary noise: 0.30000000000000004 becomes "0.3".
        return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Object:
        return allowCompound ? QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact))
                             : QString();
    case QJsonValue::Array:
        return allowCompound ? QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact))
                             : QString();
    default:
        return {};
    }
}

QJsonObject parseEmbeddedJsonObject(const QString& text)
{
    QString working = text.trimmed();
    // Each pass parses once and, on failure, takes off one layer of quoting or escaping. Text
    // still not readable at the third parse gives an empty object.
    for (int pass = 0; pass < 3; ++pass) {
        if (working.isEmpty())
            return {};
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(working.toUtf8(), &error);
        if (document.isObject())
            return document.object();
        // The return type is an object, so a bare array is handed back under this one key.
        if (document.isArray())
            return QJsonObject { { u"certificates"_s, document.array() } };
        QString candidate;
        if (working.size() >= 2 && working.startsWith(u'"') && working.endsWith(u'"')) {
            // QJsonDocument takes only an object or array at the root, so the quoted text is
            // parsed as the single element of an array. That lets the parser undo the escapes:
            // "{\"a\":1}" in its quotes becomes {"a":1}, which the next pass reads.
            const QJsonDocument wrapped = QJsonDocument::fromJson('[' + working.toUtf8() + ']');
            const QJsonArray elements = wrapped.array();
            if (!elements.isEmpty() && elements.at(0).isString())
                candidate = elements.at(0).toString().trimmed();
        }
        // Handles escaped text without outer quotes: {\"a\":1} becomes {"a":1}.
        if (candidate.isEmpty() && error.error != QJsonParseError::NoError) {
            candidate = working;
            candidate.replace(u"\\\""_s, u"\""_s);
            candidate.replace(u"\\/"_s, u"/"_s);
        }
        // An unchanged text would only fail in the same way again.
        if (candidate.isEmpty() || candidate == working)
            return {};
        working = candidate;
    }
    return {};
}
