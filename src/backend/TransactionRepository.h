#pragma once

#include "HttpClient.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <utility>

class QObject;

// The backend's transaction API: payment creation for the chosen collection terminal, the terminal
// list, and reading, refunding and maintaining orders. Every answer reaches the caller unchanged.
class TransactionRepository {
public:
    // The client is not owned. The terminal id and share flag matter only to payment creation.
    explicit TransactionRepository(HttpClient* client, qint64 terminalId = 0, bool needShare = false);

    qint64 terminalId() const { return m_terminalId; }
    void setTerminalId(qint64 id) { m_terminalId = id; }
    bool needShare() const { return m_needShare; }
    // The client the requests go through; callers read its session generation to drop late answers.
    HttpClient* client() const { return m_client; }

    // Payment creation: amounts in cents, sent as yuan. Chooses the first terminal when none is set.
    ApiResult createBarcodePayment(int amountCents, const QString& code, const QStringList& goodsTags);
    ApiResult createQrCodePayment(int amountCents, const QStringList& goodsTags);
    ApiResult createLakalaMisPayment(int amountCents, int misType);

    // Terminal list.
    ApiResult loadTerminals();
    void loadTerminalsAsync(QObject* context, HttpClient::Callback callback);

    // Orders.
    ApiResult fetchTransaction(qint64 orderId);
    ApiResult listTransactions(const QList<qint64>& terminalIds, int timeType, const QString& start, const QString& end,
        const QString& orderId);
    ApiResult listTransactionsForTerminal(qint64 terminalId);
    void listTransactionsAsync(const QList<qint64>& terminalIds, int timeType, const QString& start, const QString& end,
        const QString& orderId, QObject* context, HttpClient::Callback callback);
    ApiResult listTransactionsByOpenId(qint64 orderId, int type);
    void listShopTransactionsAsync(
        qint64 shopId, const QString& start, const QString& end, QObject* context, HttpClient::Callback callback);
    ApiResult refundTransaction(qint64 orderId, double amountYuan, const QString& remark);
    ApiResult syncTransaction(qint64 orderId);
    ApiResult updateTransaction(qint64 orderId);

    // One query item; a null value is written as the bare key.
    using QueryItem = std::pair<QString, QString>;
    static QList<QueryItem> transactionListQuery(const QList<qint64>& terminalIds, int timeType, const QString& start,
        const QString& end, const QString& orderId, bool fetchUserForm);
    // Path + "?" + the fully percent-encoded items, or the bare path when there are none.
    static QString appendQuery(const QString& path, const QList<QueryItem>& items);
    static QString noTerminalText();

private:
    ApiResult ensureTerminalId();
    ApiResult createPayment(const QString& path, QJsonObject body, const QStringList* goodsTags);

    HttpClient* m_client = nullptr;
    qint64 m_terminalId = 0;
    bool m_needShare = false;
};
