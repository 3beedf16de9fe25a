#include "ApiResultJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLatin1StringView>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

constexpr std::array<QLatin1StringView, 8> recordsKeys { QLatin1StringView("records"), QLatin1StringView("list"),
    QLatin1StringView("items"), QLatin1StringView("rows"), QLatin1StringView("Records"), QLatin1StringView("List"),
    QLatin1StringView("Items"), QLatin1StringView("Rows") };

// Checks JSON text that QJsonDocument has already read and accepts it only when it is, byte for
// byte, the compact text QJsonDocument writes back for it: no white space, the keys of an object in
// the writer's order and never repeated, strings escaped and numbers printed as the writer does.
// Such text can be reused as it came instead of being written again. Anything unusual is refused;
// the caller then writes the text from the parsed values.
class CompactJsonCheck {
public:
    struct Member {
        QByteArrayView key; // as written; a checked key holds no escapes
        QByteArrayView value;
    };

    explicit CompactJsonCheck(QByteArrayView text)
        : m_pos(text.data())
        , m_end(text.data() + text.size())
    {
    }

    // The whole text is one object; its members are listed in order. When arrayText is given, the
    // member named arrayKey, if it is an array, is also converted to it on the way (one pass, not two).
    bool object(QList<Member>& members, QByteArrayView arrayKey = {}, QString* arrayText = nullptr)
    {
        m_arrayKey = arrayKey;
        m_arrayText = arrayText;
        return m_pos < m_end && *m_pos == '{' && objectAt(0, &members) && m_pos == m_end;
    }

private:
    static constexpr int maxDepth = 256;

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool value(int depth)
    {
        if (m_pos >= m_end)
            return false;
        switch (*m_pos) {
        case '"':
            return string(false);
        case '{':
            return objectAt(depth + 1, nullptr);
        case '[':
            return array(depth + 1);
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }

    bool word(const char* text)
    {
        const qsizetype length = qsizetype(std::strlen(text));
        if (m_end - m_pos < length || std::memcmp(m_pos, text, size_t(length)) != 0)
            return false;
        m_pos += length;
        return true;
    }

    bool array(int depth)
    {
        if (depth > maxDepth)
            return false;
        ++m_pos;
        if (m_pos < m_end && *m_pos == ']') {
            ++m_pos;
            return true;
        }
        while (value(depth)) {
            if (m_pos >= m_end)
                return false;
            const char next = *m_pos++;
            if (next == ']')
                return true;
            if (next != ',')
                return false;
        }
        return false;
    }

    bool objectAt(int depth, QList<Member>* members)
    {
        if (depth > maxDepth)
            return false;
        ++m_pos;
        if (m_pos < m_end && *m_pos == '}') {
            ++m_pos;
            return true;
        }
        QByteArrayView previous;
        bool first = true;
        while (m_pos < m_end && *m_pos == '"') {
            const char* keyStart = m_pos + 1;
            if (!string(true))
                return false;
            const QByteArrayView key(keyStart, m_pos - 1 - keyStart);
            // The writer sorts keys and keeps one of each: a repeat or a step back is not its text.
            if (!first && !keyBefore(previous, key))
                return false;
            first = false;
            previous = key;
            if (m_pos >= m_end || *m_pos != ':')
                return false;
            const char* valueStart = ++m_pos;
            const bool convert = members && m_arrayText && key == m_arrayKey && m_pos < m_end && *m_pos == '[';
            if (convert) {
                m_arrayText->reserve(m_end - m_pos); // UTF-16 never needs more units than UTF-8 has bytes
                m_converting = true;
                m_copied = m_pos;
            }
            if (!value(depth))
                return false;
            if (convert) {
                widen(m_pos);
                m_converting = false;
            }
            if (members)
                members->append({ key, QByteArrayView(valueStart, m_pos - valueStart) });
            if (m_pos >= m_end)
                return false;
            const char next = *m_pos++;
            if (next == '}')
                return true;
            if (next != ',')
                return false;
        }
        return false;
    }

    // Byte order of UTF-8 is the writer's UTF-16 order for keys below U+E000, the only ones let through.
    static bool keyBefore(QByteArrayView a, QByteArrayView b)
    {
        const int order = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
        return order < 0 || (order == 0 && a.size() < b.size());
    }

    bool string(bool key)
    {
        ++m_pos;
        while (m_pos < m_end) {
            const uchar c = uchar(*m_pos);
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (c == '\\') {
                if (key || !escape())
                    return false;
            } else if (c < 0x20) {
                return false;
            } else if (c < 0x80) {
                ++m_pos;
            } else {
                if (key && c >= 0xEE)
                    return false;
                const int length = utf8Length();
                if (length == 0)
                    return false;
                if (m_converting)
                    convertCharacter(length);
                m_pos += length;
            }
        }
        return false;
    }

    // The writer's escapes: the short forms, and \u00xx in lower case for other control characters.
    bool escape()
    {
        if (m_end - m_pos < 2)
            return false;
        switch (m_pos[1]) {
        case '"':
        case '\\':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            m_pos += 2;
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        if (m_end - m_pos < 6 || m_pos[2] != '0' || m_pos[3] != '0' || (m_pos[4] != '0' && m_pos[4] != '1'))
            return false;
        const char low = m_pos[5];
        int code = (m_pos[4] - '0') * 16;
        if (isDigit(low))
            code += low - '0';
        else if (low >= 'a' && low <= 'f')
            code += low - 'a' + 10;
        else
            return false;
        if (code == 0x08 || code == 0x09 || code == 0x0a || code == 0x0c || code == 0x0d)
            return false;
        m_pos += 6;
        return true;
    }

    // The length of one well-formed UTF-8 character that the writer gives back unchanged; 0 for any other.
    int utf8Length() const
    {
        const auto* s = reinterpret_cast<const uchar*>(m_pos);
        const qsizetype left = m_end - m_pos;
        const auto follows = [s, left](int n) {
            for (int i = 1; i < n; ++i) {
                if (i >= left || (s[i] & 0xC0) != 0x80)
                    return false;
            }
            return true;
        };
        if (s[0] < 0xC2)
            return 0;
        if (s[0] < 0xE0)
            return follows(2) ? 2 : 0;
        if (s[0] < 0xF0) {
            if (!follows(3))
                return 0;
            const uint code = (uint(s[0] & 0x0F) << 12) | (uint(s[1] & 0x3F) << 6) | uint(s[2] & 0x3F);
            const bool usable = code >= 0x800 && (code < 0xD800 || code > 0xDFFF) && (code < 0xFDD0 || code > 0xFDEF)
                && code < 0xFFFE;
            return usable ? 3 : 0;
        }
        if (s[0] < 0xF5) {
            if (!follows(4))
                return 0;
            const uint code
                = (uint(s[0] & 0x07) << 18) | (uint(s[1] & 0x3F) << 12) | (uint(s[2] & 0x3F) << 6) | uint(s[3] & 0x3F);
            return code >= 0x10000 && code <= 0x10FFFF && (code & 0xFFFE) != 0xFFFE ? 4 : 0;
        }
        return 0;
    }

    // Everything but the characters above U+007F is ASCII in checked text, copied as it is.
    void widen(const char* to)
    {
        m_arrayText->append(QLatin1StringView(m_copied, to - m_copied));
        m_copied = to;
    }

    void convertCharacter(int length)
    {
        widen(m_pos);
        const auto* s = reinterpret_cast<const uchar*>(m_pos);
        uint code = 0;
        if (length == 2)
            code = (uint(s[0] & 0x1F) << 6) | uint(s[1] & 0x3F);
        else if (length == 3)
            code = (uint(s[0] & 0x0F) << 12) | (uint(s[1] & 0x3F) << 6) | uint(s[2] & 0x3F);
        else
            code = (uint(s[0] & 0x07) << 18) | (uint(s[1] & 0x3F) << 12) | (uint(s[2] & 0x3F) << 6) | uint(s[3] & 0x3F);
        if (code >= 0x10000) {
            const QChar pair[] = { QChar(QChar::highSurrogate(code)), QChar(QChar::lowSurrogate(code)) };
            m_arrayText->append(pair, 2);
        } else {
            m_arrayText->append(QChar(char16_t(code)));
        }
        m_copied = m_pos + length;
    }

    bool number()
    {
        const char* start = m_pos;
        const char* p = m_pos;
        if (p < m_end && *p == '-')
            ++p;
        if (p >= m_end || !isDigit(*p))
            return false;
        if (*p == '0')
            ++p;
        else {
            while (p < m_end && isDigit(*p))
                ++p;
        }
        const qsizetype integerDigits = p - start - (*start == '-' ? 1 : 0);
        bool plain = true;
        if (p < m_end && *p == '.') {
            plain = false;
            ++p;
            if (p >= m_end || !isDigit(*p))
                return false;
            while (p < m_end && isDigit(*p))
                ++p;
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            plain = false;
            ++p;
            if (p < m_end && (*p == '+' || *p == '-'))
                ++p;
            if (p >= m_end || !isDigit(*p))
                return false;
            while (p < m_end && isDigit(*p))
                ++p;
        }
        m_pos = p;
        // A whole number that surely fits 64 bits is kept as an integer and printed with the same digits.
        if (plain && integerDigits <= 18)
            return !(start[0] == '-' && start[1] == '0');
        const QByteArray literal = QByteArray::fromRawData(start, p - start);
        bool ok = false;
        if (plain) {
            const qlonglong whole = literal.toLongLong(&ok);
            if (ok)
                return QByteArray::number(whole) == literal;
        }
        const double real = literal.toDouble(&ok);
        return ok && std::isfinite(real) && QByteArray::number(real, 'g', QLocale::FloatingPointShortest) == literal;
    }

    const char* m_pos;
    const char* m_end;
    QByteArrayView m_arrayKey;
    QString* m_arrayText = nullptr;
    bool m_converting = false;
    const char* m_copied = nullptr; // the checked text up to here is converted
};

// The text of the answer's "data" when the answer is already in the writer's compact form.
std::optional<QByteArrayView> compactDataText(const ApiResult& result)
{
    const QByteArray& answer = result.answer();
    if (answer.isEmpty())
        return std::nullopt;
    QList<CompactJsonCheck::Member> members;
    if (!CompactJsonCheck(answer).object(members))
        return std::nullopt;
    for (const CompactJsonCheck::Member& member : members) {
        if (member.key == QByteArrayView("data"))
            return member.value;
    }
    return std::nullopt;
}

// The records array text inside compact object text, by the order of recordsArray.
std::optional<QByteArrayView> compactRecordsText(QByteArrayView objectText)
{
    QList<CompactJsonCheck::Member> members;
    if (!CompactJsonCheck(objectText).object(members))
        return std::nullopt;
    for (QLatin1StringView key : recordsKeys) {
        for (const CompactJsonCheck::Member& member : members) {
            if (member.key == QByteArrayView(key.data(), key.size()) && member.value.startsWith('['))
                return member.value;
        }
    }
    return std::nullopt;
}

} // namespace

QString apiResultDataJson(const ApiResult& result)
{
    if (const std::optional<QByteArrayView> text = compactDataText(result)) {
        if (text->startsWith('[') || text->startsWith('{'))
            return QString::fromUtf8(*text);
    }
    const QJsonValue data = result.data();
    if (data.isArray())
        return QString::fromUtf8(QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact));
    if (data.isObject())
        return QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact));
    return QStringLiteral("{}");
}

QJsonArray recordsArray(const QJsonValue& value)
{
    if (value.isArray())
        return value.toArray();
    if (!value.isObject())
        return {};
    const QJsonObject object = value.toObject();
    for (QLatin1StringView key : recordsKeys) {
        const QJsonValue records = object.value(key);
        if (records.isArray())
            return records.toArray();
    }
    return {};
}

QString compactJsonArrayText(const QJsonArray& array)
{
    // Element by element into one buffer sized up front: the same text as QJsonDocument writes, without
    // regrowing (and copying) a buffer of megabytes for a long order list.
    QByteArray text;
    text.append('[');
    qsizetype index = 0;
    for (const QJsonValue& element : array) {
        if (index > 0)
            text.append(',');
        if (element.isObject()) {
            text.append(QJsonDocument(element.toObject()).toJson(QJsonDocument::Compact));
        } else if (element.isArray()) {
            text.append(QJsonDocument(element.toArray()).toJson(QJsonDocument::Compact));
        } else {
            const QByteArray wrapped = QJsonDocument(QJsonArray { element }).toJson(QJsonDocument::Compact);
            text.append(wrapped.constData() + 1, wrapped.size() - 2);
        }
        if (index == 0)
            text.reserve(qsizetype(double(text.size() + 1) * double(array.size()) * 1.25) + 16);
        ++index;
    }
    text.append(']');
    return QString::fromUtf8(text);
}

QString recordsArrayJson(const ApiResult& result)
{
    QList<CompactJsonCheck::Member> members;
    QString dataArrayText;
    if (!result.answer().isEmpty()
        && CompactJsonCheck(result.answer()).object(members, QByteArrayView("data"), &dataArrayText)) {
        for (const CompactJsonCheck::Member& member : members) {
            if (member.key != QByteArrayView("data"))
                continue;
            if (member.value.startsWith('['))
                return dataArrayText;
            if (member.value.startsWith('{')) {
                if (const std::optional<QByteArrayView> records = compactRecordsText(member.value))
                    return QString::fromUtf8(*records);
            }
        }
    }
    return compactJsonArrayText(recordsArray(result.data()));
}

QString apiErrorText(const ApiResult& result, const QString& fallback)
{
    if (!result.message.isEmpty())
        return result.message;
    if (!result.networkError.isEmpty())
        return result.networkError;
    return fallback;
}

QString writeErrorText(const ApiResult& result, const QString& lostText, const QString& fallback)
{
    return result.writeOutcome() == ApiResult::WriteOutcome::Unknown ? lostText : apiErrorText(result, fallback);
}

QList<qlonglong> uniqueShopIds(const QVariantList& ids)
{
    QList<qlonglong> unique;
    for (const QVariant& item : ids) {
        bool ok = false;
        const qlonglong id = item.toLongLong(&ok);
        if (ok && id > 0 && !unique.contains(id))
            unique.append(id);
    }
    return unique;
}

QJsonArray recordsArrayFromJsonText(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isArray())
        return document.array();
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    const QJsonArray records = recordsArray(object);
    if (records.isEmpty() && (object.contains(QLatin1StringView("id")) || object.contains(QLatin1StringView("Id"))))
        return QJsonArray { object };
    return records;
}
