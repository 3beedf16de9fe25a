#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>

// Tolerant reading of server JSON: one field may arrive under several key
// spellings, as a number or as text, at the top level or inside a wrapper
// object. These primitives never fail; a value they do not accept moves the
// search on to the next key, and an exhausted search gives the default.
namespace JsonRead {

// An ordered list of alias keys. Built from a braced list (lives until the end
// of the full expression) or from a static std::array table.
class Keys {
public:
    // Keys views the braced list without owning it; the list outlives every call that takes Keys by value.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winit-list-lifetime"
#endif
    constexpr Keys(std::initializer_list<QLatin1StringView> keys) noexcept
        : m_begin(keys.begin())
        , m_size(keys.size())
    {
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    template <std::size_t N>
    constexpr Keys(const std::array<QLatin1StringView, N>& keys) noexcept
        : m_begin(keys.data())
        , m_size(N)
    {
    }
    constexpr Keys(const QLatin1StringView* begin, std::size_t size) noexcept
        : m_begin(begin)
        , m_size(size)
    {
    }
    constexpr const QLatin1StringView* begin() const noexcept
    {
        return m_begin;
    }
    constexpr const QLatin1StringView* end() const noexcept
    {
        return m_begin + m_size;
    }
    constexpr std::size_t size() const noexcept
    {
        return m_size;
    }

private:
    const QLatin1StringView* m_begin;
    std::size_t m_size;
};

// The keys one object holds. A reader that tries many alias lists on an object that holds few of their
// keys asks here instead of looking every alias up in the object (a binary search each).
class KeySet {
public:
    KeySet() = default;
    explicit KeySet(const QJsonObject& object);
    // For a reader that walks the object's members anyway: each key added as it passes.
    void insert(QString key);
    bool contains(QLatin1StringView key) const
    {
        // Most absent keys differ from every held one in size or end characters.
        const qsizetype size = key.size();
        if (size > 0 && !(m_bits & bitOf(size, uchar(key.data()[0]), uchar(key.data()[size - 1]))))
            return false;
        return containsExactly(key);
    }

private:
    static quint64 bitOf(qsizetype size, char16_t first, char16_t last)
    {
        return quint64(1) << ((quint64(size) + first * 5u + last * 3u) & 63u);
    }
    bool containsExactly(QLatin1StringView key) const;

    QVarLengthArray<QString, 16> m_keys;
    quint64 m_bits = 0;
};

// The aliases of a list that the object holds, in list order: every alias when no set is given.
// Searching these gives what searching the whole list gives, as a missing key never yields a value.
class HeldKeys {
public:
    HeldKeys(const KeySet* held, Keys aliases);
    operator Keys() const { return Keys(m_keys.constData(), std::size_t(m_keys.size())); }
    const QLatin1StringView* begin() const { return m_keys.constData(); }
    const QLatin1StringView* end() const { return m_keys.constData() + m_keys.size(); }

private:
    QVarLengthArray<QLatin1StringView, 32> m_keys;
};

// Recursive searches through wrapper objects stop this many levels down, so a
// hostile, deeply nested payload cannot exhaust the stack.
inline constexpr int MaxNestingDepth = 16;

// --- single values ---------------------------------------------------------

// Base-10 integer text: optional sign, digits only, after trimming. Out of range fails.
std::optional<qint64> parseInt64Text(QStringView text);
std::optional<qint32> parseInt32Text(QStringView text);
// Decimal text in the C locale (point, optional exponent), after trimming; finite values only.
std::optional<double> parseDecimalText(QStringView text);

// A double truncated toward zero, saturated to the 64-bit range; NaN gives 0.
qint64 truncateToInt64(double value);
// A JSON number truncated toward zero; integers beyond 2^53 keep every digit.
qint64 numberToInt64(const QJsonValue& value);

// A number (truncated) or integer text; nothing for any other value.
std::optional<qint64> toInt64(const QJsonValue& value);
// A number or decimal text; nothing for any other value.
std::optional<double> toDouble(const QJsonValue& value);
// A boolean, the numbers 0 and 1, or the texts true/false (any case), 1 and 0.
std::optional<bool> toBool(const QJsonValue& value);
// The trimmed string of a string value; empty for every other kind.
QString trimmedString(const QJsonValue& value);

// --- alias lookups ---------------------------------------------------------

// The first converted value that the converter accepts (returns an engaged optional).
template <typename Convert>
auto firstAccepted(const QJsonObject& object, Keys keys, Convert convert) -> decltype(convert(QJsonValue()))
{
    for (QLatin1StringView key : keys) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull())
            continue;
        if (auto converted = convert(value))
            return converted;
    }
    return {};
}

// First number (truncated) or integer text; 0 when none.
qint64 readInt64(const QJsonObject& object, Keys keys);
// First number or decimal text; 0.0 when none.
double readDouble(const QJsonObject& object, Keys keys);
// First boolean-like value; fallback when none.
bool readBool(const QJsonObject& object, Keys keys, bool fallback = false);
// First string that is not blank, trimmed; numbers and other kinds count as empty.
QString readNonEmptyString(const QJsonObject& object, Keys keys);
// Like readNonEmptyString, but a number also counts, written as its truncated integer.
QString readText(const QJsonObject& object, Keys keys);
// First value that is an object; an empty object when none.
QJsonObject readObjectAny(const QJsonObject& object, Keys keys);
// Whether any alias is present, whatever its value (null included).
bool containsAnyKey(const QJsonObject& object, Keys keys);
// readNonEmptyString, else the same search inside each wrapper object in order (depth first).
QString readNestedText(const QJsonObject& object, Keys keys, Keys wrappers);

// --- documents -------------------------------------------------------------

// The object of a JSON text; an empty object for anything else.
QJsonObject jsonObjectFromText(const QString& text);
// Copies every source value that is neither missing nor null into the target.
void mergeJsonObject(QJsonObject& target, const QJsonObject& source);

} // namespace JsonRead
