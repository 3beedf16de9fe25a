/*
 * Turns calls into ApiRequest objects and passes them to the shared HttpClient, either waiting for
 * the answer or handing over a callback. Payment methods build a body and go through
 * createPayment, which first makes sure a terminal id is known, if need be with one extra blocking
 * request. Transaction lists get their path from transactionListQuery and appendQuery and are sent
 * with a larger answer limit. The terminal id is the state these steps share: a lookup stores it
 * and later payments reuse it.
 */
#include "TransactionRepository.h"

#include "TerminalList.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>

#include <utility>

namespace {

// Covers list requests too, because makeListRequest starts from makeRequest.
constexpr int requestTimeoutMs = 60000;

ApiRequest makeRequest(int method, const QString& path, const QJsonObject& body = {})
{
    ApiRequest request;
    request.method = method;
    request.path = path;
    request.body = body;
    request.timeoutMs = requestTimeoutMs;
    return request;
}

// A list over a time range: a month of a busy merchant is far larger than any other answer.
ApiRequest makeListRequest(const QString& path)
{
    ApiRequest request = makeRequest(ApiRequest::Get, path);
    request.maxAnswerBytes = ApiRequest::ListMaxAnswerBytes;
    return request;
}

QString terminalListPath()
{
    return QStringLiteral("terminal/list/client");
}

// The pattern holds one %1 for the id: "transaction/%1/sync" with 42 gives "transaction/42/sync".
QString orderPath(const char* pattern, qint64 orderId)
{
    return QString::fromLatin1(pattern).arg(orderId);
}

// Trimmed, blanks dropped, exact duplicates dropped; the first occurrence keeps its place.
QStringList cleanGoodsTags(const QStringList& tags)
{
    QStringList cleaned;
    for (const QString& tag : tags) {
        const QString trimmed = tag.trimmed();
        // Compared after trimming and by case: " a", "a", "" and "A" leave "a" and "A".
        if (!trimmed.isEmpty() && !cleaned.contains(trimmed, Qt::CaseSensitive))
            cleaned.append(trimmed);
    }
    return cleaned;
}

// goodsTag is written in every case, as the tag itself when exactly one remains and as JSON null
// otherwise. goodsTags appears only when something remains. So one tag fills both fields, two tags
// give a null goodsTag and an array of two, and none gives just the null.
void applyGoodsTags(QJsonObject& body, const QStringList& tags)
{
    const QStringList cleaned = cleanGoodsTags(tags);
    body.insert(QStringLiteral("goodsTag"), cleaned.size() == 1 ? QJsonValue(cleaned.first()) : QJsonValue());
    if (!cleaned.isEmpty())
        body.insert(QStringLiteral("goodsTags"), QJsonArray::fromStringList(cleaned));
}

// Dividing by a floating-point 100.0 keeps the cents: 1234 becomes 12.34, not 12.
double centsToYuan(int amountCents)
{
    return double(amountCents) / 100.0;
}

} // namespace

TransactionRepository::TransactionRepository(HttpClient* client, qint64 terminalId, bool needShare)
    : m_client(client)
    , m_terminalId(terminalId)
    , m_needShare(needShare)
{
}

QString TransactionRepository::noTerminalText()
{
    return QStringLiteral("未配置收款终端");
}

// Callers go on only when networkError is empty and code is 0; any other result is meant to be
// returned to the user of the class as it is.
ApiResult TransactionRepository::ensureTerminalId()
{
    // Ids below 1 count as not set, which includes the constructor's default of 0. With an id
    // present no request is sent; a fixed success answer is parsed instead, so both ways out give
    // an ApiResult.
    if (m_terminalId >= 1)
        return parseApiResponse(QByteArrayLiteral("{\"code\":0,\"errMsg\":\"\",\"data\":null}"));

    ApiResult list = m_client->send(makeRequest(ApiRequest::Get, terminalListPath()));
    // A failed lookup leaves the id unset, so the next payment asks again.
    if (!list.networkError.isEmpty() || list.code != 0)
        return list;
    const qint64 id = firstTerminalId(normalizeTerminalList(list.data()));
    if (id >= 1) {
        // Kept for later payments, which then skip the lookup until setTerminalId stores a value
        // below 1.
        m_terminalId = id;
        return list;
    }
    // The list request itself succeeded here, so returning its answer would let createPayment
    // continue without a terminal. A failure is built in its place.
    ApiResult none;
    none.code = -1;
    none.networkError = noTerminalText();
    return none;
}

// The body is taken by value, so the common fields are added to a copy. A null goodsTags leaves
// out both tag fields, while a pointer to an empty list still sends goodsTag as null.
ApiResult TransactionRepository::createPayment(const QString& path, QJsonObject body, const QStringList* goodsTags)
{
    const ApiResult terminal = ensureTerminalId();
    if (!terminal.networkError.isEmpty() || terminal.code != 0)
        return terminal;
    // Read only after ensureTerminalId, which may just have changed the member.
    body.insert(QStringLiteral("terminalId"), m_terminalId);
    body.insert(QStringLiteral("needShare"), m_needShare);
    if (goodsTags)
        applyGoodsTags(body, *goodsTags);
    return m_client->send(makeRequest(ApiRequest::Post, path, body));
}

ApiResult TransactionRepository::createBarcodePayment(
    int amountCents, const QString& code, const QStringList& goodsTags)
{
    QJsonObject body { { QStringLiteral("amount"), centsToYuan(amountCents) }, { QStringLiteral("code"), code } };
    return createPayment(QStringLiteral("transaction/barcode"), body, &goodsTags);
}

ApiResult TransactionRepository::createQrCodePayment(int amountCents, const QStringList& goodsTags)
{
    QJsonObject body { { QStringLiteral("amount"), centsToYuan(amountCents) } };
    return createPayment(QStringLiteral("transaction/qrCode"), body, &goodsTags);
}

// Passes no tag list, so the body carries neither goodsTag nor goodsTags.
ApiResult TransactionRepository::createLakalaMisPayment(int amountCents, int misType)
{
    QJsonObject body { { QStringLiteral("amount"), centsToYuan(amountCents) }, { QStringLiteral("misType"), misType } };
    return createPayment(QStringLiteral("transaction/lakalaMis"), body, nullptr);
}

// Only reads the list; unlike ensureTerminalId it does not store a terminal id.
ApiResult TransactionRepository::loadTerminals()
{
    return m_client->send(makeRequest(ApiRequest::Get, terminalListPath()));
}

void TransactionRepository::loadTerminalsAsync(QObject* context, HttpClient::Callback callback)
{
    m_client->sendAsync(makeRequest(ApiRequest::Get, terminalListPath()), context, std::move(callback));
}

QList<TransactionRepository::QueryItem> TransactionRepository::transactionListQuery(const QList<qint64>& terminalIds,
    int timeType, const QString& start, const QString& end, const QString& orderId, bool fetchUserForm)
{
    QList<QueryItem> items;
    items.append({ QStringLiteral("timeType"), QString::number(timeType) });
    // Both times are written even when not given: a null string ends up as the bare key "stime",
    // an empty but non-null one as "stime=".
    items.append({ QStringLiteral("stime"), start });
    items.append({ QStringLiteral("etime"), end });
    for (qint64 id : terminalIds) {
        // The key repeats for each id and ids of 0 or less are left out: 3, 0, 7 gives
        // terminalList=3 and terminalList=7.
        if (id > 0)
            items.append({ QStringLiteral("terminalList"), QString::number(id) });
    }
    const QString trimmedId = orderId.trimmed();
    if (!trimmedId.isEmpty())
        items.append({ QStringLiteral("id"), trimmedId });
    // Left out when false, so a caller that needs an explicit "false" has to append it.
    if (fetchUserForm)
        items.append({ QStringLiteral("fetchUserForm"), QStringLiteral("true") });
    return items;
}

QString TransactionRepository::appendQuery(const QString& path, const QList<QueryItem>& items)
{
    // Every reserved character is escaped, "+" included, so a typed value cannot add items or
    // turn into a space on the server.
    QString query;
    for (const QueryItem& item : items) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += QString::fromLatin1(QUrl::toPercentEncoding(item.first));
        // Tests for null, not empty, because the two are written differently. The items (timeType,
        // "3") and (stime, null) on "transaction/list" give "transaction/list?timeType=3&stime".
        if (!item.second.isNull())
            query += QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(item.second));
    }
    return query.isEmpty() ? path : path + QLatin1Char('?') + query;
}

ApiResult TransactionRepository::fetchTransaction(qint64 orderId)
{
    return m_client->send(makeRequest(ApiRequest::Get, orderPath("transaction/%1", orderId)));
}

ApiResult TransactionRepository::listTransactions(
    const QList<qint64>& terminalIds, int timeType, const QString& start, const QString& end, const QString& orderId)
{
    const QString path = appendQuery(
        QStringLiteral("transaction/list"), transactionListQuery(terminalIds, timeType, start, end, orderId, true));
    return m_client->send(makeListRequest(path));
}

// An id of 0 or less sends no terminalList item at all. For id 5 the query is
// timeType=3&stime&etime&terminalList=5&fetchUserForm=true.
ApiResult TransactionRepository::listTransactionsForTerminal(qint64 terminalId)
{
    QList<qint64> ids;
    if (terminalId > 0)
        ids.append(terminalId);
    const QString path = appendQuery(
        QStringLiteral("transaction/list"), transactionListQuery(ids, 3, QString(), QString(), QString(), true));
    return m_client->send(makeListRequest(path));
}

void TransactionRepository::listTransactionsAsync(const QList<qint64>& terminalIds, int timeType, const QString& start,
    const QString& end, const QString& orderId, QObject* context, HttpClient::Callback callback)
{
    const QString path = appendQuery(
        QStringLiteral("transaction/list"), transactionListQuery(terminalIds, timeType, start, end, orderId, true));
    m_client->sendAsync(makeListRequest(path), context, std::move(callback));
}

// Uses makeRequest, so the raised answer limit of the other lists does not apply here.
ApiResult TransactionRepository::listTransactionsByOpenId(qint64 orderId, int type)
{
    const QString path = appendQuery(QStringLiteral("transaction/list-by-openid"),
        { { QStringLiteral("id"), QString::number(orderId) }, { QStringLiteral("type"), QString::number(type) } });
    return m_client->send(makeRequest(ApiRequest::Get, path));
}

void TransactionRepository::listShopTransactionsAsync(
    qint64 shopId, const QString& start, const QString& end, QObject* context, HttpClient::Callback callback)
{
    QList<QueryItem> items = transactionListQuery({}, 0, start, end, QString(), false);
    items.append({ QStringLiteral("shopId"), QString::number(shopId) });
    // transactionListQuery was called with false and wrote no such item, so this is its single
    // occurrence.
    items.append({ QStringLiteral("fetchUserForm"), QStringLiteral("false") });
    m_client->sendAsync(
        makeListRequest(appendQuery(QStringLiteral("transaction/list"), items)), context, std::move(callback));
}

// The amount is already in yuan and is sent as given, unlike the payment methods, which take
// cents. No terminal lookup takes place.
ApiResult TransactionRepository::refundTransaction(qint64 orderId, double amountYuan, const QString& remark)
{
    const QJsonObject body {
        { QStringLiteral("transactionId"), orderId },
        { QStringLiteral("amount"), amountYuan },
        { QStringLiteral("remark"), remark },
    };
    return m_client->send(makeRequest(ApiRequest::Post, QStringLiteral("transaction/refund"), body));
}

// The path alone names the order; the posted body is an empty object.
ApiResult TransactionRepository::syncTransaction(qint64 orderId)
{
    return m_client->send(makeRequest(ApiRequest::Post, orderPath("transaction/%1/sync", orderId), QJsonObject()));
}

ApiResult TransactionRepository::updateTransaction(qint64 orderId)
{
    return m_client->send(makeRequest(ApiRequest::Post, orderPath("transaction/%1/update", orderId), QJsonObject()));
}
