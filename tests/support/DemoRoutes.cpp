/*
 * Scripts a demo merchant account onto a FakeBackend. install() registers the HTTP answers for
 * login, user info and the terminal list, and hands pushAnswer over for the push channel. The two
 * sides meet in the access token: the login route gives it out, and the push login accepts that
 * same constant.
 */
#include "DemoRoutes.h"

#include "FakeBackend.h"

#include <QJsonArray>
#include <QJsonObject>

namespace DemoRoutes {

namespace {

// Every answer names the message it answers by its type and request id.
QJsonObject pushAnswer(const QJsonObject& message)
{
    const QString type = message.value(QStringLiteral("_type")).toString();
    // The request id is copied as the JSON value it came as, number or string; a message without
    // one gets an answer without the key, since Qt drops undefined values on insert.
    QJsonObject answer { { QStringLiteral("_type"), type },
        { QStringLiteral("_requestId"), message.value(QStringLiteral("_requestId")) } };
    if (type == QLatin1String("login")) {
        const bool known = message.value(QStringLiteral("token")).toString() == QLatin1String(accessToken);
        answer.insert(QStringLiteral("code"), known ? 0 : -1);
        answer.insert(QStringLiteral("msg"), known ? QStringLiteral("ok") : QStringLiteral("登录已失效"));
        return answer;
    }
    // No state is kept between messages, so a subscription gets code 0 whether or not a login came
    // before it.
    if (type == QLatin1String("orderSubscribe")) {
        // Nothing is kept back for a station that was away: the backlog is always empty.
        answer.insert(QStringLiteral("code"), 0);
        answer.insert(QStringLiteral("data"), QJsonObject { { QStringLiteral("orderList"), QJsonArray() } });
        return answer;
    }
    if (type == QLatin1String("heartbeat")) {
        answer.insert(QStringLiteral("code"), 0);
        return answer;
    }
    return {}; // acknowledgements of notices and anything else need no answer
}

} // namespace

void install(FakeBackend& backend)
{
    backend.enableAdminRoutes();
    // A missing or non-string field reads as an empty string, which matches neither constant, so
    // an incomplete body is refused like a wrong password.
    backend.setHandler("POST", QStringLiteral("/user/login/client"), [](const RecordedRequest& request) {
        const QJsonObject body = request.json();
        if (body.value(QStringLiteral("username")).toString() != QLatin1String(account)
            || body.value(QStringLiteral("password")).toString() != QLatin1String(password)) {
            // The refusal goes out with json()'s default HTTP status 200; only code 1001 in the
            // body tells it from a success.
            return FakeReply::json(QJsonObject {
                { QStringLiteral("code"), 1001 }, { QStringLiteral("msg"), QStringLiteral("账号或密码错误") } });
        }
        return FakeReply::json(
            QJsonObject { { QStringLiteral("code"), 0 }, { QStringLiteral("msg"), QStringLiteral("ok") },
                { QStringLiteral("data"),
                    QJsonObject { { QStringLiteral("accessToken"), QLatin1String(accessToken) },
                        { QStringLiteral("refreshToken"), QLatin1String(refreshToken) } } } });
    });
    backend.setJsonRoute("GET", QStringLiteral("/user/info/client"),
        QJsonObject { { QStringLiteral("code"), 0 },
            { QStringLiteral("data"),
                QJsonObject { { QStringLiteral("username"), QLatin1String(account) },
                    { QStringLiteral("nickname"), QStringLiteral("演示商户") } } } });
    backend.setJsonRoute("GET", QStringLiteral("/terminal/list/client"),
        QJsonObject { { QStringLiteral("code"), 0 },
            { QStringLiteral("data"),
                QJsonArray { QJsonObject { { QStringLiteral("id"), terminalId },
                    { QStringLiteral("name"), QStringLiteral("演示收银台") }, { QStringLiteral("shopId"), 1 },
                    { QStringLiteral("shopName"), QStringLiteral("演示门店") } } } } });
    backend.setPushAnswer(pushAnswer);
}

} // namespace DemoRoutes
