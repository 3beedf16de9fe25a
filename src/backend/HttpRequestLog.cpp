/*
 * Writes two log lines for an HTTP request, one when it begins and one when it ends, each a short
 * text followed by compact JSON. The constructor stores the request id, method and redacted URL in
 * m_fields, starts the timer and writes the begin line. Every ending goes through writeEnd, which
 * adds the same fields, so the two lines can be matched, and lets only the first ending through.
 * Values, path segments and key names are shown only when they match a list or pattern here; the
 * rest is replaced by a placeholder, mostly with its size.
 */
#include "HttpRequestLog.h"

#include "BackendLogging.h"
#include "QtHttpClient.h"

#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>
#include <QUuid>

namespace {

// Limits query pairs and top-level body keys alike; the number left out is logged as _omitted.
constexpr int maxLoggedKeys = 16;
// Counted on the encoded URL, so the cut may fall inside a percent escape.
constexpr int maxUrlChars = 512;
// A failed answer larger than this is not parsed again, and its end line then has neither
// responseIsJsonObject nor serverCode.
constexpr qsizetype maxReparsedBodyBytes = 16384;

// Keys whose values may be written as they are when the value itself looks harmless.
const QSet<QString>& shownKeys()
{
    // Entries must be in lower case: redactLogValue lowers the key before looking it up, so
    // "orderId" finds "orderid", while an entry with a capital would never match.
    static const QSet<QString> keys {
        QStringLiteral("shopid"),
        QStringLiteral("storeid"),
        QStringLiteral("terminalid"),
        QStringLiteral("terminallist"),
        QStringLiteral("orderid"),
        QStringLiteral("orderno"),
        QStringLiteral("transactionid"),
        QStringLiteral("recordid"),
        QStringLiteral("verifyrecordid"),
        QStringLiteral("amount"),
        QStringLiteral("refundamount"),
        QStringLiteral("fee"),
        QStringLiteral("quantity"),
        QStringLiteral("count"),
        QStringLiteral("page"),
        QStringLiteral("pagesize"),
        QStringLiteral("limit"),
        QStringLiteral("offset"),
        QStringLiteral("timetype"),
        QStringLiteral("stime"),
        QStringLiteral("etime"),
        QStringLiteral("from"),
        QStringLiteral("to"),
        QStringLiteral("verifiedfrom"),
        QStringLiteral("verifiedto"),
        QStringLiteral("type"),
        QStringLiteral("method"),
        QStringLiteral("status"),
        QStringLiteral("paystatus"),
        QStringLiteral("verifystatus"),
        QStringLiteral("deliverytype"),
        QStringLiteral("fetchuserform"),
    };
    return keys;
}

// Path segments that are API words, never identifiers; everything else in a path is redacted.
const QSet<QString>& shownSegments()
{
    // Compared with case, unlike the keys above, so "qrCode" is shown and "qrcode" is not. The
    // word of a new endpoint is logged as redacted until it is added here.
    static const QSet<QString> segments {
        QStringLiteral("api"),
        QStringLiteral("open"),
        QStringLiteral("v1"),
        QStringLiteral("user"),
        QStringLiteral("login"),
        QStringLiteral("client"),
        QStringLiteral("password"),
        QStringLiteral("refresh-token"),
        QStringLiteral("info"),
        QStringLiteral("auth"),
        QStringLiteral("logout"),
        QStringLiteral("wechat"),
        QStringLiteral("qr"),
        QStringLiteral("status"),
        QStringLiteral("switch-store"),
        QStringLiteral("terminal"),
        QStringLiteral("list"),
        QStringLiteral("transaction"),
        QStringLiteral("barcode"),
        QStringLiteral("qrCode"),
        QStringLiteral("lakalaMis"),
        QStringLiteral("sync"),
        QStringLiteral("update"),
        QStringLiteral("refund"),
        QStringLiteral("share-list"),
        QStringLiteral("list-by-openid"),
        QStringLiteral("gdpk"),
        QStringLiteral("use"),
        QStringLiteral("revoke"),
        QStringLiteral("revoke-ext"),
        QStringLiteral("history"),
        QStringLiteral("manage-history"),
        QStringLiteral("fixed-qr"),
        QStringLiteral("manage-info"),
        QStringLiteral("bind"),
        QStringLiteral("stores"),
        QStringLiteral("orders"),
        QStringLiteral("verify"),
        QStringLiteral("query"),
        QStringLiteral("confirm"),
        QStringLiteral("verify-records"),
        QStringLiteral("verify-revoke-records"),
        QStringLiteral("products"),
        QStringLiteral("lookup"),
        QStringLiteral("member-code"),
        QStringLiteral("rights-card"),
        QStringLiteral("resolve"),
        QStringLiteral("cashier"),
        QStringLiteral("quote"),
        QStringLiteral("pay"),
        QStringLiteral("refunds"),
        QStringLiteral("refund-verification"),
        QStringLiteral("after-sales"),
        QStringLiteral("appointments"),
        QStringLiteral("quick"),
        QStringLiteral("inventory"),
        QStringLiteral("purchases"),
        QStringLiteral("push"),
        QStringLiteral("events"),
        QStringLiteral("ack"),
        QStringLiteral("devices"),
        QStringLiteral("register"),
        QStringLiteral("complaint"),
        QStringLiteral("detail"),
        QStringLiteral("image"),
        QStringLiteral("reply"),
        QStringLiteral("complete"),
        QStringLiteral("need-reply"),
    };
    return segments;
}

const QRegularExpression& safeKeyPattern()
{
    // One letter and up to 47 more characters, so 48 at most. \z, unlike $, does not accept a line
    // break at the end.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z][A-Za-z0-9_-]{0,47}\\z"));
    return pattern;
}

const QRegularExpression& safeValuePattern()
{
    // The whole value must fit: "2024-01-01 10:00:00" does, a value with a quote, a line break or
    // a 97th character does not. An empty value matches too.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_.:, /+\\-]{0,96}\\z"));
    return pattern;
}

const QRegularExpression& serverCodePattern()
{
    // Takes a number of up to ten digits or an upper-case word such as "ORDER_NOT_FOUND". Free
    // text such as "Order not found" fails, so a message put in the code field stays out of the
    // log.
    static const QRegularExpression pattern(QStringLiteral("\\A(?:-?[0-9]{1,10}|[A-Z][A-Z0-9_]{0,63})\\z"));
    return pattern;
}

QString jsonTypeName(const QJsonValue& value)
{
    // There is no default label, so a compiler that checks enum switches can point out a type not
    // handled here.
    switch (value.type()) {
    case QJsonValue::Array:
        return QStringLiteral("array");
    case QJsonValue::Object:
        return QStringLiteral("object");
    case QJsonValue::String:
        return QStringLiteral("string");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::Bool:
        return QStringLiteral("boolean");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("undefined");
}

void writeLine(QtMsgType level, const char* text, const QJsonObject& fields)
{
    const QString json = QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact));
    // Only the warning level is told apart; anything else is written as info. Without noquote the
    // JSON would be put in quotes and its own quotes escaped.
    if (level == QtWarningMsg)
        qCWarning(lcBackend).noquote() << text << json;
    else
        qCInfo(lcBackend).noquote() << text << json;
}

} // namespace

HttpRequestLog::HttpRequestLog(const ApiRequest& request, const QUrl& url, bool asynchronous)
{
    // Requests may overlap, so their lines can mix in the log; this id pairs a begin with its end.
    m_fields.insert(QStringLiteral("requestId"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_fields.insert(QStringLiteral("method"), ApiRequest::methodName(request.method));
    m_fields.insert(QStringLiteral("url"), redactedUrl(url));
    // elapsedMs counts from here and so includes the time taken to write the begin line.
    m_timer.start();

    // A copy, so that the mode, query, body and timeouts added below are not repeated on the end
    // line.
    QJsonObject begin = m_fields;
    begin.insert(QStringLiteral("mode"), asynchronous ? QStringLiteral("async") : QStringLiteral("sync"));
    begin.insert(QStringLiteral("query"), redactedQuery(url));
    begin.insert(QStringLiteral("body"), redactedBody(request.body));
    begin.insert(QStringLiteral("requestedTimeoutMs"), request.timeoutMs);
    begin.insert(QStringLiteral("timeoutMs"), QtHttpClient::effectiveTimeoutMs(request.timeoutMs));
    writeLine(QtInfoMsg, "HTTP begin", begin);
}

HttpRequestLog::~HttpRequestLog()
{
    // A request dropped before its answer still gets an end line, so no begin line is left without
    // one.
    if (!m_finished)
        finishWithOutcome(QStringLiteral("cancelled_client_destroyed"));
}

void HttpRequestLog::finish(
    const ApiResult& result, const QNetworkReply* reply, bool timedOut, const QByteArray& body, bool tooLarge)
{
    QString outcome;
    // The order decides when several hold: a timed-out request that also has a network error is
    // logged as "timeout", and the API code counts only when nothing before it applies.
    if (timedOut)
        outcome = QStringLiteral("timeout");
    else if (tooLarge)
        outcome = QStringLiteral("response_too_large");
    else if (!result.networkError.isEmpty())
        outcome = QStringLiteral("network_error");
    else if (result.code != 0)
        outcome = QStringLiteral("api_error");
    else
        outcome = QStringLiteral("success");

    // Without a reply the code is 0, which is Qt's NoError. valueToKey returns null for a number
    // the enum does not have, and the name is then logged empty.
    const int errorCode = reply ? int(reply->error()) : 0;
    const char* errorName = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(errorCode);
    const QJsonValue data = result.data();

    QJsonObject end;
    end.insert(QStringLiteral("outcome"), outcome);
    end.insert(QStringLiteral("httpStatus"), result.httpStatus);
    end.insert(QStringLiteral("apiCode"), result.code);
    end.insert(QStringLiteral("networkErrorCode"), errorCode);
    end.insert(QStringLiteral("networkErrorName"), errorName ? QString::fromLatin1(errorName) : QString());
    end.insert(QStringLiteral("timedOut"), timedOut);
    end.insert(QStringLiteral("responseBytes"), qint64(body.size()));
    end.insert(QStringLiteral("dataType"), jsonTypeName(data));

    // Only the number of items is logged, never their contents.
    if (data.isArray()) {
        end.insert(QStringLiteral("itemCount"), qint64(data.toArray().size()));
    } else if (data.isObject()) {
        const QJsonObject object = data.toObject();
        static const char* const listKeys[] = { "list", "items", "records", "rows", "orders", "events" };
        // The first key that holds an array wins: with 3 entries in "list" and 5 in "items",
        // itemCount is 3. A key holding something else is passed over.
        for (const char* key : listKeys) {
            const QJsonValue list = object.value(QLatin1String(key));
            if (list.isArray()) {
                end.insert(QStringLiteral("itemCount"), qint64(list.toArray().size()));
                break;
            }
        }
    }

    const bool success = result.isSuccess();
    // An empty or malformed body gives a null document, whose object is empty:
    // responseIsJsonObject is then false and no serverCode is added.
    if (!success && body.size() <= maxReparsedBodyBytes) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        end.insert(QStringLiteral("responseIsJsonObject"), document.isObject());
        const QJsonValue code = document.object().value(QLatin1String("code"));
        if (code.isString() && serverCodePattern().match(code.toString()).hasMatch())
            end.insert(QStringLiteral("serverCode"), code.toString());
    }

    // The condition reads as (success or refusal), since || binds tighter than ?:. A refusal is
    // therefore logged as info even though its outcome is not "success".
    writeEnd(end, success || result.isRefusal() ? QtInfoMsg : QtWarningMsg);
}

void HttpRequestLog::finishWithOutcome(const QString& outcome)
{
    // For endings that have no ApiResult: the line holds just the outcome, the shared fields and
    // the elapsed time, as a warning.
    writeEnd(QJsonObject { { QStringLiteral("outcome"), outcome } }, QtWarningMsg);
}

void HttpRequestLog::writeEnd(QJsonObject endFields, QtMsgType level)
{
    // The first ending wins. Once finish has run, a later call, the destructor's included, writes
    // nothing.
    if (m_finished)
        return;
    m_finished = true;
    // insert replaces a field of the same name, so the values from the begin line would win over
    // an ending's own.
    for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it)
        endFields.insert(it.key(), it.value());
    endFields.insert(QStringLiteral("elapsedMs"), m_timer.elapsed());
    writeLine(level, "HTTP end", endFields);
}

QString HttpRequestLog::redactedUrl(const QUrl& url)
{
    QUrl copy = url;
    // Credentials in the URL and its fragment are dropped altogether; the query is logged
    // separately by redactedQuery.
    copy.setUserInfo(QString());
    copy.setQuery(QString());
    copy.setFragment(QString());

    // Decoding comes before the split, so an encoded slash also separates segments and each part
    // is checked by itself. The empty parts are kept because the leading slash comes back from
    // them in the join.
    QStringList segments = copy.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::KeepEmptyParts);
    for (QString& segment : segments) {
        // "/api/v1/orders/12345" becomes "/api/v1/orders/<redacted:5>"; the encoding below then
        // writes the angle brackets as %3C and %3E.
        if (!segment.isEmpty() && !shownSegments().contains(segment))
            segment = QStringLiteral("<redacted:%1>").arg(segment.size());
    }
    copy.setPath(segments.join(QLatin1Char('/')), QUrl::DecodedMode);
    return copy.toString(QUrl::FullyEncoded).left(maxUrlChars);
}

QJsonArray HttpRequestLog::redactedQuery(const QUrl& url)
{
    // An array rather than an object, so that repeated names and the order of the pairs are kept.
    QJsonArray items;
    const auto pairs = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto& pair : pairs) {
        // Reached only when a further pair exists: 16 pairs are logged whole, 20 give 16 entries
        // and an _omitted of 4.
        if (items.size() == maxLoggedKeys) {
            items.append(QJsonObject { { QStringLiteral("_omitted"), qint64(pairs.size() - maxLoggedKeys) } });
            break;
        }
        // The value is judged by its original name, not by the "<field>" that may be logged in its
        // place.
        items.append(QJsonObject { { QStringLiteral("name"), safeLogKey(pair.first) },
            { QStringLiteral("value"), redactLogValue(pair.first, QJsonValue(pair.second)) } });
    }
    return items;
}

QJsonObject HttpRequestLog::redactedBody(const QJsonObject& body)
{
    QJsonObject logged;
    // Counts the keys read, not the entries written: keys logged as "<field>" share one entry, so
    // the size of the result could be smaller.
    int written = 0;
    for (auto it = body.constBegin(); it != body.constEnd() && written < maxLoggedKeys; ++it, ++written)
        logged.insert(safeLogKey(it.key()), redactLogValue(it.key(), it.value()));
    if (body.size() > maxLoggedKeys)
        logged.insert(QStringLiteral("_omitted"), qint64(body.size() - maxLoggedKeys));
    return logged;
}

QJsonValue HttpRequestLog::redactLogValue(const QString& key, const QJsonValue& value)
{
    // A listed key is not enough. A string must also fit the value pattern, and an array or object
    // falls through to its size below, so nested values are never written.
    if (shownKeys().contains(key.toLower())) {
        if (value.isDouble() || value.isBool() || value.isNull())
            return value;
        if (value.isString() && safeValuePattern().match(value.toString()).hasMatch())
            return value;
    }
    switch (value.type()) {
    case QJsonValue::String:
        // The length still tells an empty value, chars=0, from a filled one.
        return QStringLiteral("<redacted:chars=%1>").arg(value.toString().size());
    case QJsonValue::Array:
        return QStringLiteral("<array:count=%1>").arg(value.toArray().size());
    case QJsonValue::Object:
        return QStringLiteral("<object:keys=%1>").arg(value.toObject().size());
    default:
        return QStringLiteral("<redacted>");
    }
}

QString HttpRequestLog::safeLogKey(const QString& key)
{
    // A key can itself carry data, so one that does not fit, such as "12ab" with its leading
    // digit, is replaced whole.
    return safeKeyPattern().match(key).hasMatch() ? key : QStringLiteral("<field>");
}
