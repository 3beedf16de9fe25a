/*
 * Reads a token pair from loosely shaped JSON; unusable data gives empty tokens rather than an
 * error.
 */
#include "SessionTokens.h"

#include <QJsonObject>

SessionTokens readSessionTokens(const QJsonValue& data)
{
    SessionTokens tokens;
    if (data.isString()) {
        tokens.accessToken = data.toString().trimmed();
        tokens.refreshToken = tokens.accessToken;
        return tokens;
    }
    if (!data.isObject())
        return tokens;
    const QJsonObject object = data.toObject();
    // toString() gives an empty text for every value that is not a string.
    tokens.accessToken = object.value(QStringLiteral("accessToken")).toString().trimmed();
    // Trimming comes first, so a blank "accessToken" falls back to "token" too.
    if (tokens.accessToken.isEmpty())
        tokens.accessToken = object.value(QStringLiteral("token")).toString().trimmed();
    tokens.refreshToken = object.value(QStringLiteral("refreshToken")).toString().trimmed();
    // Runs after the access token is settled, so the fallback also covers one read from "token".
    if (tokens.refreshToken.isEmpty())
        tokens.refreshToken = tokens.accessToken;
    return tokens;
}
