/*
 * Turns loosely typed JSON into definite C++ values: strict converters at the bottom, forgiving
 * searches on top. A converter answers with an empty optional for a value it refuses, and the
 * alias readers built on it then try the next key, ending in a default when the list runs out.
 * Text is checked character by character before Qt converts it. KeySet and HeldKeys cut an alias
 * list down beforehand for an object that holds few of its keys. Nothing here keeps state between
 * calls.
 */
#include "JsonRead.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <limits>

namespace JsonRead {

namespace {

// QChar::isDigit would also accept the digits of other scripts; the parsers take 0 to 9 alone.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The object's own keys win over anything inside a wrapper, and one wrapper is searched to its
// full depth before the next is tried. Counting starts at 0, so an object at depth 16 still has
// its own keys read but its wrappers are not entered.
QString nestedText(const QJsonObject& object, Keys keys, Keys wrappers, int depth)
{
    QString text = readNonEmptyString(object, keys);
    if (!text.isEmpty() || depth >= MaxNestingDepth)
        return text;
    for (QLatin1StringView wrapper : wrappers) {
        const QJsonValue value = object.value(wrapper);
        if (!value.isObject())
            continue;
        text = nestedText(value.toObject(), keys, wrappers, depth + 1);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

} // namespace

std::optional<qint64> parseInt64Text(QStringView text)
{
    text = text.trimmed();
    qsizetype start = 0;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        start = 1;
    // Empty text and a lone sign both end here: "-" has size 1 and start 1.
    if (start >= text.size())
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (!isAsciiDigit(text[i]))
            return std::nullopt;
    }
    // The digit check says nothing about size: "9223372036854775808", one above the maximum,
    // passes it and is refused here through ok.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// Parsing at 64 bits first lets the range test see the true value: "2147483648" is read whole and
// then refused instead of being narrowed to a different number.
std::optional<qint32> parseInt32Text(QStringView text)
{
    const std::optional<qint64> value = parseInt64Text(text);
    if (!value || *value < std::numeric_limits<qint32>::min() || *value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(*value);
}

std::optional<double> parseDecimalText(QStringView text)
{
    text = text.trimmed();
    // Strict shape check first: no group separators, no "inf"/"nan", no hex.
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    // Digits on both sides of the point share one count, so "5." and ".5" pass while "." and "+"
    // do not.
    qsizetype digits = 0;
    while (i < n && isAsciiDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isAsciiDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        // An exponent mark needs at least one digit after it: "1e5" passes, "1e" and "1e+" do not.
        qsizetype exponentDigits = 0;
        while (i < n && isAsciiDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    // Well-formed text can still be too large for a double, such as "1e999"; it is refused rather
    // than passed on as infinity.
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

qint64 truncateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; every double below it truncates into range.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    // Exactly -2^63 is not caught here: it is the smallest 64-bit value, and the cast below holds
    // it.
    if (value < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

qint64 numberToInt64(const QJsonValue& value)
{
    // The double chooses the branch but need not supply the result: 9007199254740993 rounds to
    // 9007199254740992 as a double, yet toInteger returns the original digits. A fraction such as
    // 3.7 skips that branch and is truncated to 3.
    const double asDouble = value.toDouble();
    // Integers parsed from the text are held exactly; toInteger keeps digits a double would lose.
    if (std::isfinite(asDouble) && std::trunc(asDouble) == asDouble && std::fabs(asDouble) < 9223372036854775808.0)
        return value.toInteger(truncateToInt64(asDouble));
    return truncateToInt64(asDouble);
}

// Numbers and text are not treated alike: the number 12.5 gives 12, but the text "12.5" is
// refused.
std::optional<qint64> toInt64(const QJsonValue& value)
{
    if (value.isDouble())
        return numberToInt64(value);
    if (value.isString())
        return parseInt64Text(value.toString());
    return std::nullopt;
}

std::optional<double> toDouble(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return parseDecimalText(value.toString());
    return std::nullopt;
}

// Other numbers and words, such as 2 or "yes", are refused rather than taken as true, so readBool
// goes on to the next alias.
std::optional<bool> toBool(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number == 0.0)
            return false;
        if (number == 1.0)
            return true;
        return std::nullopt;
    }
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (text == u"0" || text.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
    }
    return std::nullopt;
}

QString trimmedString(const QJsonValue& value)
{
    return value.isString() ? value.toString().trimmed() : QString();
}

// A result of 0 can be a real zero or mean that no alias held a usable value; toInt64 with
// firstAccepted keeps the two apart.
qint64 readInt64(const QJsonObject& object, Keys keys)
{
    return firstAccepted(object, keys, [](const QJsonValue& value) { return toInt64(value); }).value_or(0);
}

double readDouble(const QJsonObject& object, Keys keys)
{
    return firstAccepted(object, keys, [](const QJsonValue& value) { return toDouble(value); }).value_or(0.0);
}

bool readBool(const QJsonObject& object, Keys keys, bool fallback)
{
    return firstAccepted(object, keys, [](const QJsonValue& value) { return toBool(value); }).value_or(fallback);
}

QString readNonEmptyString(const QJsonObject& object, Keys keys)
{
    for (QLatin1StringView key : keys) {
        QString text = trimmedString(object.value(key));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// The first number ends the search, zero included: 0 gives "0" and 3.9 gives "3".
QString readText(const QJsonObject& object, Keys keys)
{
    for (QLatin1StringView key : keys) {
        const QJsonValue value = object.value(key);
        if (value.isDouble())
            return QString::number(numberToInt64(value));
        QString text = trimmedString(value);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QJsonObject readObjectAny(const QJsonObject& object, Keys keys)
{
    for (QLatin1StringView key : keys) {
        const QJsonValue value = object.value(key);
        if (value.isObject())
            return value.toObject();
    }
    return {};
}

bool containsAnyKey(const QJsonObject& object, Keys keys)
{
    for (QLatin1StringView key : keys) {
        if (object.contains(key))
            return true;
    }
    return false;
}

QString readNestedText(const QJsonObject& object, Keys keys, Keys wrappers)
{
    return nestedText(object, keys, wrappers, 0);
}

QJsonObject jsonObjectFromText(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.trimmed().toUtf8(), &error);
    // A top-level array is valid JSON but also gives the empty object, so the caller cannot tell
    // bad text from "{}".
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object();
}

// The merge is shallow: a nested object replaces the target's value under that key as a whole. A
// null in the source leaves the target's value standing.
void mergeJsonObject(QJsonObject& target, const QJsonObject& source)
{
    for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
        if (it.value().isUndefined() || it.value().isNull())
            continue;
        target.insert(it.key(), it.value());
    }
}

KeySet::KeySet(const QJsonObject& object)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        insert(it.key());
}

// Size and end characters must be read before the key is moved away. An empty key has no end
// characters and sets no bit, which is why contains skips the filter for it. For "id" the sum is 2
// + 105*5 + 100*3 = 827, and 827 & 63 sets bit 59.
void KeySet::insert(QString key)
{
    if (!key.isEmpty())
        m_bits |= bitOf(key.size(), key.front().unicode(), key.back().unicode());
    m_keys.append(std::move(key));
}

// Different keys can share a filter bit, so a set bit proves nothing and the full comparison
// decides.
bool KeySet::containsExactly(QLatin1StringView key) const
{
    return std::any_of(m_keys.begin(), m_keys.end(), [key](const QString& held) { return held == key; });
}

// Keeps views of the aliases, not copies, so their characters must outlive this object.
HeldKeys::HeldKeys(const KeySet* held, Keys aliases)
{
    for (QLatin1StringView key : aliases) {
        if (!held || held->contains(key))
            m_keys.append(key);
    }
}

} // namespace JsonRead
