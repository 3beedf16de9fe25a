#include "LogRedaction.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <initializer_list>

#include <functional>
#include <string_view>

namespace {

const QString redacted = QStringLiteral("<redacted>");

QString replaceEach(const QString& text, const QRegularExpression& pattern,
    const std::function<QString(const QRegularExpressionMatch&)>& replacement)
{
    QString result;
    qsizetype last = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        result += replacement(match);
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

// The message for finding the words the patterns need: ASCII letters in lower case, and the two other
// letters the patterns take without case (the Kelvin sign for k, the long s for s); every other
// character becomes a space, which no such word holds.
class Words {
public:
    explicit Words(QStringView message)
        : m_words(message.size())
    {
        char* out = m_words.data();
        for (const QChar c : message) {
            const char16_t u = c.unicode();
            if (u < 128)
                *out = char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
            else if (u == 0x212A)
                *out = 'k';
            else if (u == 0x017F)
                *out = 's';
            else
                *out = ' ';
            ++out;
        }
        find();
    }

    // Each pattern's words, as the pattern spells them (a separator it allows is one of these).
    bool address = false;
    bool scheme = false;
    bool protectedValue = false;
    bool keyName = false;

private:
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
            case 'b':
                scheme = scheme || startsWithAny(rest, { "bearer", "basic" });
                break;
            case 'd':
                protectedValue = protectedValue || startsWith(rest, "dpapi:");
                break;
            case 'l':
                protectedValue = protectedValue || startsWith(rest, "localv1:");
                break;
            case 't':
                keyName = keyName || startsWith(rest, "token");
                break;
            case 's':
                keyName = keyName || startsWith(rest, "secret");
                break;
            case 'a':
                keyName = keyName
                    || (startsWith(rest, "auth")
                        && startsWithAny(rest.substr(4), { "orization", "code", "_code", "-code" }))
                    || (startsWith(rest, "api") && startsWithAny(rest.substr(3), { "key", "_key", "-key" }));
                break;
            case 'p':
                keyName = keyName || startsWithAny(rest, { "passw", "pwd" })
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

bool hasSeparator(QStringView message)
{
    return message.contains(QLatin1Char(':')) || message.contains(QLatin1Char('='));
}

} // namespace

QString redactLogSecrets(const QString& message)
{
    static const QRegularExpression userInfo(QStringLiteral(R"(\b([a-zA-Z][a-zA-Z0-9+.-]*://)[^/\s@?#]+@)"));
    static const QRegularExpression query(QStringLiteral(R"(\b([a-zA-Z][a-zA-Z0-9+.-]*://[^\s?#"]*)\?[^\s#"]*)"));
    static const QRegularExpression bearer(
        QStringLiteral(R"(\b(Bearer|Basic)\s+[A-Za-z0-9._~+/=-]+)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression protectedValue(QStringLiteral(R"(\b(dpapi|localv1):[A-Za-z0-9_=:-]+)"));
    static const QRegularExpression keyValue(
        QStringLiteral(R"(\b((?:access|refresh|auth|id|bearer)?[_-]?token|password|passwd|pwd|secret|)"
                       R"(client[_-]?secret|api[_-]?key|authorization|(?:auth|payment|pay)[_-]?code))"
                       R"((\s*"?\s*[:=]\s*)("(?:[^"\\]|\\.)*"|[^\s",;&}]+))"),
        QRegularExpression::CaseInsensitiveOption);

    if (!hasSeparator(message))
        return message;
    // Each pattern runs only when the words it needs are in the message: most lines hold none of them,
    // and the patterns cost more than the rest of writing a line.
    const Words words(message);
    const bool address = words.address;
    QString text = message;
    if (address && message.contains(QLatin1Char('@')))
        text.replace(userInfo, QStringLiteral("\\1"));
    if (address && message.contains(QLatin1Char('?')))
        text.replace(query, QStringLiteral("\\1"));
    if (words.scheme)
        text.replace(bearer, QStringLiteral("\\1 ") + redacted);
    if (words.protectedValue)
        text.replace(protectedValue, QStringLiteral("\\1:") + redacted);
    if (!words.keyName)
        return text;
    // Markers that other code put there already (the request log's "<redacted:chars=8>",
    // "<array:count=3>") carry no secret, only useful sizes: they stay as they are.
    static const QRegularExpression marker(
        QStringLiteral(R"(^"?<(?:redacted(?::(?:chars=)?\d+)?|array:count=\d+|object:keys=\d+)>"?$)"));
    return replaceEach(text, keyValue, [](const QRegularExpressionMatch& match) -> QString {
        if (marker.match(match.captured(3)).hasMatch())
            return match.captured(0);
        const bool quoted = match.captured(3).startsWith(QLatin1Char('"'));
        return match.captured(1) + match.captured(2)
            + (quoted ? QLatin1Char('"') + redacted + QLatin1Char('"') : redacted);
    });
}

bool mayHoldLogSecrets(QStringView message)
{
    if (!hasSeparator(message))
        return false;
    const Words words(message);
    return (words.address && (message.contains(QLatin1Char('@')) || message.contains(QLatin1Char('?')))) || words.scheme
        || words.protectedValue || words.keyName;
}

QString loggableUrl(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}
