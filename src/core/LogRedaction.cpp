#include "LogRedaction.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

namespace {

const QString redacted = QStringLiteral("<redacted>");

constexpr char16_t kelvinSign = 0x212A; // taken as K, as a case-blind match would
constexpr char16_t longS = 0x017F; // taken as s
constexpr char16_t fullWidthColon = 0xFF1A;
constexpr char16_t fullWidthEquals = 0xFF1D;

// The character a JSON escape "\uXXXX" at `at` stands for, or 0 when no such escape starts there.
char16_t escapedCharAt(QStringView text, qsizetype at)
{
    if (at + 6 > text.size() || text[at + 1].unicode() != 'u')
        return 0;
    char16_t value = 0;
    for (qsizetype k = at + 2; k < at + 6; ++k) {
        const char16_t c = text[k].unicode();
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            digit = (c | 0x20) - 'a' + 10;
        else
            return 0;
        value = char16_t(value * 16 + digit);
    }
    return value;
}

// ASCII as the words take it: letters in lower case, everything else as it is.
constexpr std::array<char, 128> asciiWords = [] {
    std::array<char, 128> table {};
    for (int c = 0; c < 128; ++c)
        table[std::size_t(c)] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return table;
}();

// The message for finding the words the patterns need: ASCII letters in lower case, a JSON escape as
// the character it stands for, the two other letters a key may spell without case (the Kelvin sign
// for k, the long s for s) and the full-width separators as their ASCII ones; every other character
// becomes a space, which no such word holds.
class Words {
public:
    explicit Words(QStringView message)
        : m_words(message.size())
    {
        char* out = m_words.data();
        const char16_t* const text = message.utf16();
        const qsizetype size = message.size();
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t u = text[i];
            char c = ' ';
            if (u < 128) {
                c = asciiWords[u];
                if (c == '\\') [[unlikely]] {
                    // An escaped character is a letter of a key at most, never a separator.
                    if (const char16_t escaped = escapedCharAt(message, i)) {
                        i += 5;
                        c = escaped < 128 && escaped != ':' && escaped != '=' ? asciiWords[escaped] : ' ';
                        if (escaped == kelvinSign || escaped == longS)
                            c = escaped == kelvinSign ? 'k' : 's';
                    }
                }
            } else if (u == kelvinSign) {
                c = 'k';
            } else if (u == longS) {
                c = 's';
            } else if (u == fullWidthColon) {
                c = ':';
            } else if (u == fullWidthEquals) {
                c = '=';
            } else if (u >= 0x4E00 && u <= 0x9FFF) {
                cjk = true;
                // The last characters of the Chinese secret names: only these can end one.
                chineseKeyEnd = chineseKeyEnd || u == u'码' || u == u'令' || u == u'牌' || u == u'钥' || u == u'号';
            } else if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(text[i + 1])) {
                *out++ = c;
                ++i;
            } else if (QChar::isSurrogate(u)) {
                loneSurrogate = true;
            }
            *out++ = c;
        }
        m_words.resize(out - m_words.data());
        const std::string_view words(m_words.constData(), std::size_t(m_words.size()));
        separator = words.find(':') != std::string_view::npos || words.find('=') != std::string_view::npos;
        find();
    }

    // Each pattern's words, as the pattern spells them (a separator it allows is one of these).
    bool separator = false;
    bool address = false;
    bool bearer = false;
    bool basic = false;
    bool authorization = false;
    bool protectedValue = false;
    bool keyName = false;
    bool encodedSeparator = false; // "%3D" or "%3A": a key and value of URL-encoded text
    bool token = false; // "eyJ": a JSON web token may start there
    bool digitGroups = false; // four digits and a blank or dash before more: a card number may be there
    bool cjk = false; // a Chinese key may be there
    bool chineseKeyEnd = false; // a character that ends a Chinese secret name
    bool element = false; // "</": a markup element's value may be there
    bool phoneNumber = false; // eleven digits alone, as a mobile number is written
    // A surrogate without its pair (a JSON reader makes one of an escaped half): the pattern
    // library refuses a text that holds one, so the patterns run on a copy without it.
    bool loneSurrogate = false;

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isWordCharacter(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || c == '_' || c == '.'; }
    // A mobile number alone: "1", then 3 to 9, then nine digits, no word character or dot either side.
    static bool isPhoneNumberAt(std::string_view words, std::size_t at)
    {
        if (words[at] != '1' || (at > 0 && isWordCharacter(words[at - 1])))
            return false;
        const std::string_view rest = words.substr(at);
        if (rest.size() < 11 || rest[1] < '3' || rest[1] > '9')
            return false;
        for (std::size_t k = 2; k < 11; ++k) {
            if (!isDigit(rest[k]))
                return false;
        }
        return rest.size() == 11 || !isWordCharacter(rest[11]);
    }
    // Compared in place: most places differ at their second letter, long before a call would pay off.
    static bool startsWith(std::string_view text, std::string_view word)
    {
        if (text.size() < word.size())
            return false;
        for (std::size_t k = 0; k < word.size(); ++k) {
            if (text[k] != word[k])
                return false;
        }
        return true;
    }
    static bool startsWithAny(std::string_view text, std::initializer_list<std::string_view> words)
    {
        return std::any_of(
            words.begin(), words.end(), [text](std::string_view word) { return startsWith(text, word); });
    }

    // One pass over the words, however many the patterns need.
    void find()
    {
        const std::string_view words(m_words.constData(), std::size_t(m_words.size()));
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string_view rest = words.substr(i);
            switch (words[i]) {
            case ':':
                address = address || startsWith(rest, "://");
                break;
            case '<':
                element = element || startsWith(rest, "</");
                break;
            case 'o':
                keyName = keyName || startsWithAny(rest, { "openid", "open_id", "open-id" });
                break;
            case 'r':
                keyName = keyName || startsWith(rest, "rights");
                break;
            case 'b':
                bearer = bearer || startsWith(rest, "bearer");
                basic = basic || startsWith(rest, "basic");
                break;
            case 'd':
                protectedValue = protectedValue || startsWith(rest, "dpapi:");
                break;
            case 'l':
                protectedValue = protectedValue || startsWith(rest, "localv1:");
                break;
            case 't':
                keyName = keyName || startsWithAny(rest, { "token", "ticket" });
                break;
            case 'e':
                token = token || startsWith(rest, "eyj");
                break;
            case 'q':
                keyName = keyName || startsWith(rest, "qr");
                break;
            case '%':
                encodedSeparator = encodedSeparator || startsWithAny(rest, { "%3d", "%3a" });
                break;
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                digitGroups = digitGroups
                    || (rest.size() >= 6 && isDigit(rest[1]) && isDigit(rest[2]) && isDigit(rest[3])
                        && (rest[4] == ' ' || rest[4] == '-') && isDigit(rest[5]));
                phoneNumber = phoneNumber || isPhoneNumberAt(words, i);
                break;
            case 's':
                keyName = keyName || startsWithAny(rest, { "secret", "sign", "session", "sms" });
                break;
            case 'c':
                keyName = keyName || startsWithAny(rest, { "card", "cookie", "cvv", "cvc", "code", "credential" });
                break;
            case 'm':
                keyName = keyName || startsWithAny(rest, { "mobile", "member" });
                break;
            case 'a':
                if (startsWith(rest, "auth")) {
                    authorization = authorization || startsWith(rest.substr(4), "orization");
                    keyName = true;
                }
                keyName
                    = keyName || (startsWith(rest, "api") && startsWithAny(rest.substr(3), { "key", "_key", "-key" }));
                break;
            case 'p':
                keyName = keyName || startsWithAny(rest, { "passw", "passp", "pwd", "pin", "phone", "private" })
                    || (startsWith(rest, "pay")
                        && startsWithAny(
                            rest.substr(3), { "code", "_code", "-code", "mentcode", "ment_code", "ment-code" }));
                break;
            default:
                break;
            }
        }
    }

    // Most lines are short: their words need no allocation.
    QVarLengthArray<char, 512> m_words;
};

// Which patterns a message needs.
struct Needs {
    bool userInfo = false;
    bool query = false;
    bool scheme = false;
    bool protectedValue = false;
    bool keyValue = false;
    bool encodedKeyValue = false;
    bool token = false;
    bool cardNumber = false;
    bool element = false;
    bool phoneNumber = false;
    bool chineseKeyBlankValue = false;

    bool any() const
    {
        return userInfo || query || scheme || protectedValue || keyValue || encodedKeyValue || token || cardNumber
            || element || phoneNumber || chineseKeyBlankValue;
    }
};

// Names of secrets in Chinese, as a key before a separator ("密码=", "验证码："); the last two are
// card and phone numbers, shown by their last four.
constexpr std::u16string_view chineseSecretKeys[]
    = { u"密码", u"口令", u"令牌", u"密钥", u"验证码", u"付款码", u"支付码", u"授权码", u"卡号", u"手机号" };
constexpr std::size_t chineseLastFourFrom = 8;

bool holdsChineseSecretKey(QStringView message)
{
    return std::any_of(std::begin(chineseSecretKeys), std::end(chineseSecretKeys), [message](std::u16string_view key) {
        return message.contains(QStringView(key.data(), qsizetype(key.size())));
    });
}

Needs needsOf(QStringView message, const Words& words)
{
    Needs needs;
    // Without a separator only a scheme's credentials can be there ("Authorization Bearer x"); a
    // lone "basic" is an ordinary word, unless the message names the authorization.
    needs.scheme = words.bearer || (words.basic && (words.separator || words.authorization));
    needs.token = words.token;
    needs.cardNumber = words.digitGroups;
    needs.encodedKeyValue = words.encodedSeparator && words.keyName;
    needs.element = words.element && words.keyName;
    needs.phoneNumber = words.phoneNumber;
    const bool chineseKey = words.chineseKeyEnd && holdsChineseSecretKey(message);
    // "付款码 134567890123456789": a Chinese name needs no separator before its value.
    needs.chineseKeyBlankValue = chineseKey;
    if (!words.separator)
        return needs;
    needs.userInfo = words.address && message.contains(QLatin1Char('@'));
    needs.query = words.address && message.contains(QLatin1Char('?'));
    needs.protectedValue = words.protectedValue;
    needs.keyValue = words.keyName || chineseKey;
    return needs;
}

// The names a secret goes by: a key holds a secret when one of its parts is, or ends in, one of them.
constexpr std::string_view secretWords[] = { "password", "passwd", "passphrase", "pwd", "secret", "token",
    "authorization", "cookie", "sessionid", "credential", "credentials" };
// Parts that are a secret only as the whole part (a card's PIN and check digits, not "pinyin").
constexpr std::string_view secretParts[] = { "pin", "cvv", "cvc", "auth" };
// Names that are a secret only as the key's last one or two parts; QR payloads are a payment's too, and
// so are a member's and a rights code; a payer's openid names a person.
constexpr std::string_view secretEndings[] = { "apikey", "authcode", "paycode", "paymentcode", "privatekey", "sign",
    "signature", "ticket", "smscode", "sessionid", "qrcode", "qrimage", "qrimg", "openid", "membercode", "rightscode" };
// Names of a card number or a phone number, as the key's last one or two parts: shown by their last four.
constexpr std::string_view lastFourEndings[]
    = { "cardno", "cardnumber", "phone", "mobile", "phoneno", "phonenumber", "mobileno" };

bool endsWith(std::string_view text, std::string_view word)
{
    return text.size() >= word.size() && text.substr(text.size() - word.size()) == word;
}

bool partHoldsSecret(std::string_view part)
{
    return std::any_of(std::begin(secretWords), std::end(secretWords),
               [part](std::string_view word) { return endsWith(part, word); })
        || std::any_of(
            std::begin(secretParts), std::end(secretParts), [part](std::string_view word) { return part == word; });
}

template <std::size_t N>
bool endsAs(const std::string& last, const std::string& lastTwo, const std::string_view (&endings)[N])
{
    return std::any_of(std::begin(endings), std::end(endings),
        [&last, &lastTwo](std::string_view ending) { return last == ending || lastTwo == ending; });
}

} // namespace

// Whether a key names a secret. The key is cut into its parts as it is written: at '_', '-' and any
// other character that is no ASCII letter or digit, where a capital follows a small letter or a digit
// (userPassword), where a capital that a small letter follows ends a run of capitals (APIKey), and
// between letters and digits.
LogSecret logSecretOfKey(QStringView key)
{
    enum class Kind { None, Lower, Upper, Digit };
    const auto kindOf = [](char16_t c) {
        if (c >= 'a' && c <= 'z')
            return Kind::Lower;
        if (c >= 'A' && c <= 'Z')
            return Kind::Upper;
        if (c >= '0' && c <= '9')
            return Kind::Digit;
        return Kind::None;
    };
    // The key's characters with JSON escapes read, the Kelvin sign as K and the long s as s.
    QVarLengthArray<char16_t, 64> chars;
    for (qsizetype i = 0; i < key.size(); ++i) {
        char16_t c = key[i].unicode();
        if (c == '\\') {
            if (const char16_t escaped = escapedCharAt(key, i)) {
                c = escaped;
                i += 5;
            }
        }
        chars.append(c == kelvinSign ? u'K' : c == longS ? u's' : c);
    }

    QVarLengthArray<char, 64> part;
    std::string previous;
    const auto endPart = [&part, &previous]() {
        if (part.isEmpty())
            return false;
        const std::string_view text(part.constData(), std::size_t(part.size()));
        if (partHoldsSecret(text))
            return true;
        previous.assign(text);
        part.clear();
        return false;
    };
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const Kind kind = kindOf(chars[i]);
        if (kind == Kind::None) {
            if (endPart())
                return LogSecret::Whole;
            continue;
        }
        const Kind before = i > 0 ? kindOf(chars[i - 1]) : Kind::None;
        const Kind after = i + 1 < chars.size() ? kindOf(chars[i + 1]) : Kind::None;
        const bool starts = (kind == Kind::Upper && (before == Kind::Lower || before == Kind::Digit))
            || (kind == Kind::Upper && before == Kind::Upper && after == Kind::Lower)
            || (kind == Kind::Digit && (before == Kind::Lower || before == Kind::Upper))
            || (kind != Kind::Digit && before == Kind::Digit);
        if (starts && endPart())
            return LogSecret::Whole;
        part.append(char(kind == Kind::Upper ? chars[i] + ('a' - 'A') : chars[i]));
    }
    // The last part, alone or with the one before it.
    const std::string last(part.constData(), std::size_t(part.size()));
    if (partHoldsSecret(last))
        return LogSecret::Whole;
    if (previous.empty() && last == "code")
        return LogSecret::Code;
    const std::string lastTwo = previous + last;
    if (endsAs(last, lastTwo, secretEndings))
        return LogSecret::Whole;
    return endsAs(last, lastTwo, lastFourEndings) ? LogSecret::LastFour : LogSecret::None;
}

namespace {

// A backend's result code ("0", "40001", "SUCCESS", "ACQ.TRADE_NOT_EXIST"), never a payment code of
// 16 digits or more, nor a QR payload.
bool isResultCode(QStringView value)
{
    if (value.isEmpty() || value.size() > 32)
        return false;
    const auto digits = std::count_if(value.begin(), value.end(), [](QChar c) { return c.isDigit(); });
    return digits <= 6 && std::all_of(value.begin(), value.end(), [](QChar c) {
        return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.');
    });
}

} // namespace

QString maskedLogValue(LogSecret secret, QStringView value)
{
    if (secret == LogSecret::Code && isResultCode(value))
        return value.toString();
    constexpr qsizetype shown = 4;
    if (secret == LogSecret::LastFour && value.size() > 2 * shown)
        return redacted + value.right(shown).toString();
    return redacted;
}

namespace {

// A value that carries no secret: a marker that other code put there (the request log's
// "<redacted:chars=8>", "<array:count=3>"), which keeps a useful size, or a flag.
bool isHarmlessValue(QStringView value)
{
    // Most values are neither: they are told by their first letter.
    const qsizetype at = value.startsWith(QLatin1Char('"')) ? 1 : 0;
    const QChar first = at < value.size() ? value.at(at) : QChar();
    if (!QStringView(u"<tTfFnN").contains(first))
        return false;
    static const QRegularExpression harmless(
        QStringLiteral(
            R"re(^"?(?:<(?:redacted(?::(?:chars=)?\d+)?|array:count=\d+|object:keys=\d+)>|true|false|null)"?$)re"),
        QRegularExpression::CaseInsensitiveOption);
    return harmless.match(value).hasMatch();
}

bool isKeyCharacter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == kelvinSign || c == longS;
}

bool isBlank(char16_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isSeparator(char16_t c)
{
    return c == ':' || c == '=' || c == fullWidthColon || c == fullWidthEquals;
}

// Where the key that ends before `end` starts: key characters and JSON escapes, as far back as they go.
qsizetype keyStart(QStringView text, qsizetype end)
{
    qsizetype start = end;
    for (;;) {
        while (start > 0 && isKeyCharacter(text[start - 1].unicode()))
            --start;
        // "\u0074oken": the walk stopped at the escape's backslash.
        if (start > 0 && start < end && text[start - 1].unicode() == '\\' && escapedCharAt(text, start - 1)
            && start + 5 <= end)
            --start;
        else
            return start;
    }
}

// How many characters open the quoted value at `at`: 1 for a quote, n + 1 for a quote escaped by n
// backslashes (a value of JSON text held in a string field), 0 for a value without quotes.
qsizetype openingQuoteLength(QStringView text, qsizetype at)
{
    qsizetype quote = at;
    while (quote < text.size() && text[quote].unicode() == '\\')
        ++quote;
    return quote < text.size() && text[quote].unicode() == '"' ? quote - at + 1 : 0;
}

// Where the value that starts at `at` ends: a quoted text with its escapes (a line cut inside it ends
// with it), one quoted inside a string up to its quote escaped as often as the opening one, or a run up
// to a blank or one of `",;&}` (with `toLineEnd`, up to the line's end or a quote); `at` itself when
// there is none.
qsizetype valueEnd(QStringView text, qsizetype at, bool toLineEnd)
{
    const qsizetype size = text.size();
    const qsizetype opening = openingQuoteLength(text, at);
    if (opening == 1) {
        for (qsizetype i = at + 1; i < size; ++i) {
            const char16_t c = text[i].unicode();
            if (c == '\\')
                ++i;
            else if (c == '"')
                return i + 1;
        }
        return size;
    }
    if (opening > 1) {
        const qsizetype backslashes = opening - 1;
        qsizetype run = 0;
        for (qsizetype i = at + opening; i < size; ++i) {
            const char16_t c = text[i].unicode();
            if (c == '"' && run == backslashes)
                return i + 1;
            run = c == '\\' ? run + 1 : 0;
        }
        return size;
    }
    qsizetype end = at;
    while (end < size) {
        const char16_t c = text[end].unicode();
        if (toLineEnd ? (c == '\n' || c == '\r' || c == '"')
                      : (isBlank(c) || c == '"' || c == ',' || c == ';' || c == '&' || c == '}'))
            break;
        ++end;
    }
    return end;
}

// The secret a Chinese key ending at `end` names ("登录密码："), with where it starts; None when none does.
LogSecret chineseSecretBefore(QStringView text, qsizetype end, qsizetype from, qsizetype* start)
{
    for (std::size_t k = 0; k < std::size(chineseSecretKeys); ++k) {
        const QStringView key(chineseSecretKeys[k].data(), qsizetype(chineseSecretKeys[k].size()));
        if (end - from >= key.size() && text.sliced(from, end - from).endsWith(key)) {
            *start = end - key.size();
            return k >= chineseLastFourFrom ? LogSecret::LastFour : LogSecret::Whole;
        }
    }
    return LogSecret::None;
}

// Masks the values of secret keys in URL-encoded text: "token%3Dabc", and JSON encoded into a query
// ("%22token%22%3A%22abc%22"). A value ends at an encoded quote, ampersand, comma, brace or blank.
QString redactEncodedKeyValues(const QString& text)
{
    static const QRegularExpression pair(QStringLiteral(
        R"((?<=^|[^A-Za-z0-9_-]|%[0-9A-Fa-f]{2})([A-Za-z][A-Za-z0-9_-]*)((?:%22)?%3[DdAa](?:%20|\+)*(?:%22)?))"
        R"(((?:[^\s&",;}%]|%(?!22|26|2[Cc]|7[Dd]|20)[0-9A-Fa-f]{2})*))"));
    QString result;
    qsizetype last = 0;
    QRegularExpressionMatchIterator matches = pair.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const LogSecret secret = logSecretOfKey(match.capturedView(1));
        const QStringView value = match.capturedView(3);
        if (secret == LogSecret::None || value.isEmpty() || isHarmlessValue(value))
            continue;
        const QString masked = maskedLogValue(secret, value);
        if (masked == value)
            continue;
        result += QStringView(text).sliced(last, match.capturedStart(3) - last);
        result += masked;
        last = match.capturedEnd(3);
    }
    if (last == 0)
        return text;
    result += QStringView(text).sliced(last);
    return result;
}

// A card number written in groups ("6222 0212 3456 7890 123", dashes too): 13 to 19 digits in groups of
// one separator, shown by its last four. Order ids and times are never written so.
QString redactGroupedCardNumbers(const QString& text)
{
    static const QRegularExpression grouped(
        QStringLiteral(R"((?<![\w.-])\d{4}([ -])\d{3,6}(?:\1\d{2,6}){1,4}(?![\w-]))"));
    QString result;
    qsizetype last = 0;
    QRegularExpressionMatchIterator matches = grouped.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        QString digits = match.captured(0);
        digits.remove(match.captured(1).at(0));
        if (digits.size() < 13 || digits.size() > 19)
            continue;
        result += QStringView(text).sliced(last, match.capturedStart(0) - last);
        result += maskedLogValue(LogSecret::LastFour, digits);
        last = match.capturedEnd(0);
    }
    if (last == 0)
        return text;
    result += QStringView(text).sliced(last);
    return result;
}

// Masks the values of secret keys: "key=value", "key: value", "\"key\":\"value\"", full-width
// separators too, and keys of JSON text held in a string ("extra":"{\"token\":\"x\"}"). A key that
// names no secret is passed over up to its value, so that a key inside that value ("path=/a?token=x",
// "note":"token=x") is still looked at.
QString redactKeyValues(const QString& text)
{
    const QStringView view(text);
    const qsizetype size = view.size();
    QString result;
    qsizetype last = 0;
    for (qsizetype at = 0; at < size; ++at) {
        if (!isSeparator(view[at].unicode()))
            continue;
        // Back over blanks, a closing quote (escaped or not) and blanks to the key's end.
        qsizetype keyEnd = at;
        while (keyEnd > last && isBlank(view[keyEnd - 1].unicode()))
            --keyEnd;
        if (keyEnd > last && view[keyEnd - 1].unicode() == '"') {
            --keyEnd;
            while (keyEnd > last && view[keyEnd - 1].unicode() == '\\')
                --keyEnd;
        }
        while (keyEnd > last && isBlank(view[keyEnd - 1].unicode()))
            --keyEnd;
        qsizetype start = keyStart(view, keyEnd);
        LogSecret secret = LogSecret::None;
        if (start == keyEnd)
            secret = chineseSecretBefore(view, keyEnd, last, &start);
        if (start == keyEnd || start < last)
            continue;
        const QStringView key = view.sliced(start, keyEnd - start);
        if (secret == LogSecret::None)
            secret = logSecretOfKey(key);
        if (secret == LogSecret::None)
            continue;
        qsizetype valueStart = at + 1;
        while (valueStart < size && isBlank(view[valueStart].unicode()))
            ++valueStart;
        // A cookie header's value is the rest of its line: "a=1; b=2" is one secret.
        const qsizetype end = valueEnd(view, valueStart, key.endsWith(u"cookie", Qt::CaseInsensitive));
        const QStringView value = view.sliced(valueStart, end - valueStart);
        const qsizetype quote = openingQuoteLength(view, valueStart);
        const QStringView opening = value.first(std::min(quote, value.size()));
        QStringView inner = value.sliced(opening.size());
        if (quote > 0 && inner.size() >= quote && inner.endsWith(opening))
            inner.chop(quote);
        if (value.isEmpty() || isHarmlessValue(inner))
            continue;
        result += view.sliced(last, valueStart - last);
        result += opening;
        result += maskedLogValue(secret, inner);
        result += opening;
        last = end;
        at = end - 1;
    }
    if (last == 0)
        return text;
    result += view.sliced(last);
    return result;
}

// A markup element named as a secret key: "<secret>x</secret>", "<auth_code><![CDATA[x]]></auth_code>".
QString redactSecretElements(const QString& text)
{
    static const QRegularExpression element(
        QStringLiteral(R"(<([A-Za-z][A-Za-z0-9_.:-]*)>(?:<!\[CDATA\[((?:(?!\]\]>)[^<])*)\]\]>|([^<]*))</\1>)"));
    QString result;
    qsizetype last = 0;
    QRegularExpressionMatchIterator matches = element.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const int group = match.capturedStart(2) >= 0 ? 2 : 3;
        const QStringView value = match.capturedView(group);
        const LogSecret secret = logSecretOfKey(match.capturedView(1));
        if (secret == LogSecret::None || value.trimmed().isEmpty() || isHarmlessValue(value))
            continue;
        const QString masked = maskedLogValue(secret, value);
        if (masked == value)
            continue;
        result += QStringView(text).sliced(last, match.capturedStart(group) - last);
        result += masked;
        last = match.capturedEnd(group);
    }
    if (last == 0)
        return text;
    result += QStringView(text).sliced(last);
    return result;
}

// A Chinese secret name with its value after blanks or straight after it, no separator between:
// "付款码 134567890123456789". Only a value of ASCII letters and digits is taken: the name in a sentence
// ("验证码已发送") is followed by words.
QString redactChineseKeyBlankValues(const QString& text)
{
    const QStringView view(text);
    struct Value {
        qsizetype start = 0;
        qsizetype end = 0;
        LogSecret secret = LogSecret::None;
    };
    QVarLengthArray<Value, 4> values;
    for (std::size_t k = 0; k < std::size(chineseSecretKeys); ++k) {
        const QStringView key(chineseSecretKeys[k].data(), qsizetype(chineseSecretKeys[k].size()));
        for (qsizetype at = view.indexOf(key); at >= 0; at = view.indexOf(key, at + key.size())) {
            qsizetype start = at + key.size();
            while (start < view.size() && isBlank(view[start].unicode()))
                ++start;
            qsizetype end = start;
            while (end < view.size() && view[end].unicode() < 128 && isKeyCharacter(view[end].unicode()))
                ++end;
            if (end > start && !isHarmlessValue(view.sliced(start, end - start)))
                values.append({ start, end, k >= chineseLastFourFrom ? LogSecret::LastFour : LogSecret::Whole });
        }
    }
    if (values.isEmpty())
        return text;
    std::sort(values.begin(), values.end(), [](const Value& a, const Value& b) { return a.start < b.start; });
    QString result;
    qsizetype last = 0;
    for (const Value& value : values) {
        if (value.start < last)
            continue;
        result += view.sliced(last, value.start - last);
        result += maskedLogValue(value.secret, view.sliced(value.start, value.end - value.start));
        last = value.end;
    }
    result += view.sliced(last);
    return result;
}

// A text without a surrogate that has no pair: each such becomes U+FFFD, as its UTF-8 would.
QString withoutLoneSurrogates(const QString& message)
{
    QString text = message;
    QChar* const chars = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (chars[i].isHighSurrogate() && i + 1 < size && chars[i + 1].isLowSurrogate())
            ++i;
        else if (chars[i].isSurrogate())
            chars[i] = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace

QString redactLogSecrets(const QString& message)
{
    static const QRegularExpression userInfo(QStringLiteral(R"(\b([a-zA-Z][a-zA-Z0-9+.-]*://)[^/\s@?#]+@)"));
    static const QRegularExpression query(QStringLiteral(R"(\b([a-zA-Z][a-zA-Z0-9+.-]*://[^\s?#"]*)\?[^\s#"]*)"));
    static const QRegularExpression scheme(
        QStringLiteral(R"(\b(Bearer|Basic)\s+[A-Za-z0-9._~+/=-]+)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression protectedValue(QStringLiteral(R"(\b(dpapi|localv1):[A-Za-z0-9_=:-]+)"));
    // A JSON web token alone, without a key before it: header and payload are encoded JSON objects.
    static const QRegularExpression token(
        QStringLiteral(R"(\beyJ[A-Za-z0-9_-]{8,}\.eyJ[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]*)"));
    // A mainland mobile number alone in the text.
    static const QRegularExpression phoneNumber(QStringLiteral(R"((?<![\w.])1[3-9]\d{9}(?![\w.]))"));

    // Each pattern runs only when the words it needs are in the message: most lines hold none of them,
    // and the patterns cost more than the rest of writing a line.
    const Words words(message);
    const Needs needs = needsOf(message, words);
    if (!needs.any())
        return message;
    QString text = words.loneSurrogate ? withoutLoneSurrogates(message) : message;
    if (needs.userInfo)
        text.replace(userInfo, QStringLiteral("\\1"));
    if (needs.query)
        text.replace(query, QStringLiteral("\\1"));
    if (needs.scheme)
        text.replace(scheme, QStringLiteral("\\1 ") + redacted);
    if (needs.protectedValue)
        text.replace(protectedValue, QStringLiteral("\\1:") + redacted);
    if (needs.token)
        text.replace(token, redacted);
    if (needs.cardNumber)
        text = redactGroupedCardNumbers(text);
    if (needs.encodedKeyValue)
        text = redactEncodedKeyValues(text);
    if (needs.element)
        text = redactSecretElements(text);
    if (needs.keyValue)
        text = redactKeyValues(text);
    if (needs.chineseKeyBlankValue)
        text = redactChineseKeyBlankValues(text);
    // Last: a number the passes above showed by its last four is no longer eleven digits alone.
    if (needs.phoneNumber) {
        QString masked;
        qsizetype last = 0;
        QRegularExpressionMatchIterator matches = phoneNumber.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            masked += QStringView(text).sliced(last, match.capturedStart(0) - last);
            masked += maskedLogValue(LogSecret::LastFour, match.capturedView(0));
            last = match.capturedEnd(0);
        }
        if (last > 0) {
            masked += QStringView(text).sliced(last);
            text = std::move(masked);
        }
    }
    return text;
}

bool mayHoldLogSecrets(QStringView message)
{
    return needsOf(message, Words(message)).any();
}

QString loggableUrl(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}
