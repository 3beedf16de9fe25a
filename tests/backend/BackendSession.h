#pragma once

#include "FakeBackend.h"
#include "FakeDataProtection.h"
#include "FakeMachineIdentity.h"
#include "TestFolders.h"
#include "backend/BackendClock.h"
#include "backend/QtHttpClient.h"
#include "settings/TokenStore.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTest>

#include <memory>
#include <optional>
#include <utility>

// A fake merchant backend on a real socket, a plain client on its "/api/" base that feeds the
// station's backend clock, and a token store persisted to an INI file inside temporary user folders.
class BackendSession {
public:
    BackendSession()
    {
        m_started = backend.start();
        settings = std::make_unique<QSettings>(iniPath(), QSettings::IniFormat);
        tokens = std::make_unique<TokenStore>(settings.get(), platform());
        QUrl base = backend.baseUrl();
        base.setPath(QStringLiteral("/api/"));
        client = std::make_unique<QtHttpClient>(base);
        client->setBackendClock(&backendClock);
    }

    bool isValid() const { return m_started && folders.isValid(); }
    QString iniPath() const { return folders.root() + QStringLiteral("/session.ini"); }
    ProtectionPlatform platform() { return { &protection, &machine }; }

    // The tokens as a fresh store reads them back from the settings file.
    std::pair<QString, QString> persistedTokens()
    {
        settings->sync();
        QSettings again(iniPath(), QSettings::IniFormat);
        const TokenStore reread(&again, platform());
        return { reread.accessToken(), reread.refreshToken() };
    }

    static QString apiPath(const QString& path) { return QStringLiteral("/api/") + path; }

    static QJsonObject ok(const QJsonValue& data = QJsonValue::Undefined)
    {
        QJsonObject body { { QStringLiteral("code"), 0 }, { QStringLiteral("message"), QStringLiteral("ok") } };
        if (!data.isUndefined())
            body.insert(QStringLiteral("data"), data);
        return body;
    }

    static QJsonObject expired()
    {
        return { { QStringLiteral("code"), -101 }, { QStringLiteral("message"), QStringLiteral("token expired") } };
    }

    // A paid order as the push link delivers it, made at createdAtMs (epoch milliseconds; now when 0).
    static QJsonObject paidOrder(
        qint64 orderId, qint64 terminalId, int amountCents, const QString& payType = {}, qint64 createdAtMs = 0)
    {
        QJsonObject order { { QStringLiteral("id"), orderId }, { QStringLiteral("terminalId"), terminalId },
            { QStringLiteral("status"), 1 }, { QStringLiteral("amount"), amountCents / 100.0 },
            { QStringLiteral("createTime"),
                orderTimeText(createdAtMs != 0 ? createdAtMs : QDateTime::currentMSecsSinceEpoch()) } };
        if (!payType.isEmpty())
            order.insert(QStringLiteral("payType"), payType);
        return order;
    }

    // A time as the backend writes an order's: on China's clock (UTC+8), to the second, no zone.
    static QString orderTimeText(qint64 epochMs)
    {
        return backendWallTime(epochMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    // An instant as the backend's own clock face shows it.
    static QDateTime backendWallTime(qint64 epochMs)
    {
        return QDateTime::fromMSecsSinceEpoch(epochMs, Qt::OffsetFromUTC, 8 * 3600);
    }

    // A push frame's text as the link sends it.
    static QString frameText(const QJsonObject& frame)
    {
        return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
    }

    // A paid order's notice as the push link sends it.
    static QString orderNotifyFrame(const QString& requestId, const QJsonObject& order)
    {
        return frameText({ { QStringLiteral("_type"), QStringLiteral("orderNotify") },
            { QStringLiteral("_requestId"), requestId }, { QStringLiteral("order"), order } });
    }

    TestFolders folders; // first, so every store below lives in it
    FakeBackend backend;
    FakeDataProtection protection;
    FakeMachineIdentity machine;
    // The station's one backend clock, as start-up builds it; the client below feeds it.
    BackendClock backendClock;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<TokenStore> tokens;
    std::unique_ptr<QtHttpClient> client;

private:
    bool m_started = false;
};
