#include "LogRedaction.h"

#include <QRegularExpression>

#include <functional>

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

    if (!message.contains(QLatin1Char(':')) && !message.contains(QLatin1Char('=')))
        return message;
    QString text = message;
    text.replace(userInfo, QStringLiteral("\\1"));
    text.replace(query, QStringLiteral("\\1"));
    text.replace(bearer, QStringLiteral("\\1 ") + redacted);
    text.replace(protectedValue, QStringLiteral("\\1:") + redacted);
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

QString loggableUrl(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}
