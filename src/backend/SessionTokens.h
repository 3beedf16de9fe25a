#pragma once

#include <QJsonValue>
#include <QString>

// The tokens of a login or refresh answer's data: a bare token string, or an object with
// "accessToken" (else "token") and "refreshToken" (else the access token).
struct SessionTokens {
    QString accessToken;
    QString refreshToken;

    bool isEmpty() const { return accessToken.isEmpty(); }
};

// Empty tokens when the data carries none; values that are not strings count as empty.
SessionTokens readSessionTokens(const QJsonValue& data);
