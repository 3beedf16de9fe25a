#include "DemoRoutes.h"

#include "FakeBackend.h"

#include <QJsonObject>

namespace DemoRoutes {

void install(FakeBackend& backend)
{
    backend.enableAdminRoutes();
    backend.setHandler("POST", QStringLiteral("/user/login/client"), [](const RecordedRequest& request) {
        const QJsonObject body = request.json();
        if (body.value(QStringLiteral("username")).toString() != QLatin1String(account)
            || body.value(QStringLiteral("password")).toString() != QLatin1String(password)) {
            return FakeReply::json(QJsonObject {
                { QStringLiteral("code"), 1001 }, { QStringLiteral("msg"), QStringLiteral("账号或密码错误") } });
        }
        return FakeReply::json(
            QJsonObject { { QStringLiteral("code"), 0 }, { QStringLiteral("msg"), QStringLiteral("ok") },
                { QStringLiteral("data"),
                    QJsonObject { { QStringLiteral("accessToken"), QStringLiteral("demo-access-token") },
                        { QStringLiteral("refreshToken"), QStringLiteral("demo-refresh-token") } } } });
    });
    backend.setJsonRoute("GET", QStringLiteral("/user/info/client"),
        QJsonObject { { QStringLiteral("code"), 0 },
            { QStringLiteral("data"),
                QJsonObject { { QStringLiteral("username"), QLatin1String(account) },
                    { QStringLiteral("nickname"), QStringLiteral("演示商户") } } } });
}

} // namespace DemoRoutes
