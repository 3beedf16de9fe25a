#pragma once

#include "backend/ApiResult.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantList>

class HttpClient;
class TokenStore;

// Binds a fixed payment QR plate, under a name, to one of the merchant's shops and terminals.
class FixedQrController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QString initialName READ initialName NOTIFY changed)
    Q_PROPERTY(QString initialShopId READ initialShopId NOTIFY changed)
    Q_PROPERTY(QString initialTerminalId READ initialTerminalId NOTIFY changed)
    Q_PROPERTY(QVariantList shops READ shops NOTIFY changed)
public:
    // Neither the client nor the token store is owned; both must outlive this object.
    FixedQrController(HttpClient* client, TokenStore* tokens, QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    bool submitting() const { return m_submitting; }
    bool ready() const { return m_ready; }
    QString errorMessage() const { return m_errorMessage; }
    QString initialName() const;
    QString initialShopId() const;
    QString initialTerminalId() const;
    QVariantList shops() const { return m_shops; }

    Q_INVOKABLE void reset();
    Q_INVOKABLE void lookup(const QString& link);
    Q_INVOKABLE QVariantList terminalsForShop(const QString& shopId) const;
    Q_INVOKABLE void bind(const QString& name, const QString& shopId, const QString& terminalId);

    // The plate identifier carried by an http(s) plate link; empty when the link is not one.
    static QString validatePlateLink(const QString& link);
    // A trimmed string, or the digits of a whole number above 0; empty for anything else.
    static QString identifierText(const QJsonValue& value);
    static bool isUsableIdentifier(const QString& text);
    // Terminals numbered "…00" and fixed-code terminals never carry a plate.
    static bool isBindableTerminal(const QJsonObject& terminal);
    // The relative path of a plate's management information, the identifier percent-encoded.
    static QString manageInfoPath(const QString& plateId);

signals:
    void changed();
    void lookupSucceeded();
    void failed();
    void bound();
    void authenticationExpired();

private:
    // The values the properties show, to emit `changed` only when one of them moved.
    struct Snapshot {
        bool busy = false;
        bool submitting = false;
        bool ready = false;
        QString errorMessage;
        QString initialName;
        QString initialShopId;
        QString initialTerminalId;
        QVariantList shops;
        bool operator==(const Snapshot& other) const = default;
    };
    enum class PlateCodes { Read, Ignore };

    Snapshot snapshot() const;
    void notifyChanged(const Snapshot& before);
    QString currentToken() const;
    void clearState();
    void fail(const Snapshot& before, const QString& message);
    // False when the reply belongs to an older request or another session; the latter fails the form.
    bool acceptReply(qint64 generation, const QString& token);
    // False (after failing) unless the result is a success.
    bool checkReply(const Snapshot& before, const ApiResult& result, PlateCodes plateCodes);
    void sendTerminalList(qint64 generation, const QString& token);
    void handlePlateInfo(const ApiResult& result, qint64 generation, const QString& token);
    void handleTerminalList(const ApiResult& result, qint64 generation, const QString& token);
    void handleBinding(const ApiResult& result, qint64 generation, const QString& token);

    HttpClient* m_client = nullptr;
    TokenStore* m_tokens = nullptr;
    qint64 m_requestGeneration = 0;
    bool m_busy = false;
    bool m_submitting = false;
    bool m_ready = false;
    QString m_errorMessage;
    QString m_lookupToken;
    QJsonObject m_plateInfo;
    QJsonArray m_terminalRecords;
    QVariantList m_shops;
};
