/*
 * Takes a plate from its link to a finished binding over three requests in turn. A lookup turns
 * the link into an identifier, fetches the plate's information and then the terminal list, and
 * sets m_ready only at the end; bind then posts that information back with the chosen name, shop
 * and terminal. Each request remembers the generation and token it was sent with, and acceptReply
 * drops a reply that no longer matches them. Steps that change state take a Snapshot first and
 * compare afterwards, so one changed signal covers the whole step.
 */
#include "FixedQrController.h"

#include "PaymentLogging.h"
#include "backend/ApiRequest.h"
#include "backend/HttpClient.h"
#include "core/JsonRead.h"
#include "settings/TokenStore.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <QVariantMap>

#include <cmath>

namespace {

// Applies to each request on its own; a lookup sends two in a row, so it may stay busy for up to
// twice this.
const int requestTimeoutMs = 60000;

QString notPlateText()
{
    return QStringLiteral("该二维码不是有效的收款码牌");
}

QString notLoggedInText()
{
    return QStringLiteral("请先登录Tillmoro账号");
}

QString sessionChangedText()
{
    return QStringLiteral("登录状态已变化，请重新查询码牌");
}

QString unbindableTerminalText()
{
    return QStringLiteral("请选择该门店下可绑定的收款终端，固码终端不能绑定");
}

// Returns every id in the query, so a repeated one can be noticed. Decoding comes first, so an
// escaped "%2F" reaches the caller's checks as a plain slash.
QStringList idValuesOf(const QUrl& url)
{
    return QUrlQuery(url).allQueryItemValues(QStringLiteral("id"), QUrl::FullyDecoded);
}

// An element that is not an object comes back as an empty one, which has no identifiers and is
// therefore skipped by the loops over the terminal list.
QJsonObject objectAt(const QJsonArray& array, qsizetype index)
{
    return array.at(index).toObject();
}

} // namespace

FixedQrController::FixedQrController(HttpClient* client, TokenStore* tokens, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_tokens(tokens)
{
}

QString FixedQrController::initialName() const
{
    return m_plateInfo.value(QLatin1String("name")).toString();
}

// A plate without a shop may carry 0 here: the number 0 already gives an empty text, and the
// string "0" is turned down by isUsableIdentifier.
QString FixedQrController::initialShopId() const
{
    const QString id = identifierText(m_plateInfo.value(QLatin1String("shopId")));
    return isUsableIdentifier(id) ? id : QString();
}

QString FixedQrController::initialTerminalId() const
{
    const QString id = identifierText(m_plateInfo.value(QLatin1String("terminalId")));
    return isUsableIdentifier(id) ? id : QString();
}

// Works by elimination: each check returns an empty text, which lookup reports as not being a
// plate link. What passes can go into manageInfoPath as a single path segment.
QString FixedQrController::validatePlateLink(const QString& link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return {};

    // The query proper takes precedence; the fragment is read only if no id was found there. For
    // the fragment "/plate?id=X1", parsing it as a relative URL makes "id=X1" its query. It is
    // taken still encoded so that the value is decoded just once, in idValuesOf.
    QStringList values = idValuesOf(url);
    // Some plates carry their query inside the fragment ("…/#/plate?id=X1").
    if (values.isEmpty() && url.hasFragment())
        values = idValuesOf(QUrl(url.fragment(QUrl::FullyEncoded), QUrl::TolerantMode));
    // Two ids, as in "?id=A&id=B", are refused as well, because nothing tells which one is meant.
    if (values.size() != 1)
        return {};

    // Percent-encoding leaves dots alone, so "." and ".." would reach the path as navigation
    // steps; they are refused here by exact comparison.
    const QString id = values.constFirst();
    if (id.isEmpty() || id.size() > 256 || id == QLatin1String(".") || id == QLatin1String(".."))
        return {};
    // The identifier becomes a path segment: nothing that could leave or split it.
    static const QRegularExpression forbidden(QStringLiteral("[/\\\\\\s\\x00-\\x1f\\x7f?#]"));
    if (id.contains(forbidden))
        return {};
    return id;
}

// Gives strings and numbers one common form, so that 12, 12.0 and " 12 " all become "12" and can
// be compared as text throughout the class. Fractions such as 1.5 and numbers of 0 or below give
// an empty text.
QString FixedQrController::identifierText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().trimmed();
    if (!value.isDouble())
        return {};
    const double number = value.toDouble();
    // 2^63 is the first double beyond the signed 64-bit range.
    if (!std::isfinite(number) || std::floor(number) != number || number <= 0 || number >= 9223372036854775808.0)
        return {};
    return QString::number(JsonRead::numberToInt64(value));
}

bool FixedQrController::isUsableIdentifier(const QString& text)
{
    return !text.isEmpty() && text != QLatin1String("0");
}

// Works on the text form of the id, so 1200 is refused whether it arrives as a number or a string,
// while 1201 goes on to the name check. A terminal without a usable shop is refused too, which
// terminalsForShop and bind rely on.
bool FixedQrController::isBindableTerminal(const QJsonObject& terminal)
{
    const QString id = identifierText(terminal.value(QLatin1String("id")));
    if (!isUsableIdentifier(id) || !isUsableIdentifier(identifierText(terminal.value(QLatin1String("shopId")))))
        return false;
    if (id.endsWith(QLatin1String("00")))
        return false;
    return !terminal.value(QLatin1String("name")).toString().trimmed().contains(QStringLiteral("固码"));
}

QString FixedQrController::manageInfoPath(const QString& plateId)
{
    // toPercentEncoding leaves exactly the unreserved characters (letters, digits, "-._~") as they are.
    return QStringLiteral("fixed-qr/%1/manage-info").arg(QString::fromLatin1(QUrl::toPercentEncoding(plateId)));
}

// The values are listed in the order of Snapshot's members, since they are matched by position; a
// new property needs its place in both. The initial values are derived from m_plateInfo, so
// replacing that object shows up as a change.
FixedQrController::Snapshot FixedQrController::snapshot() const
{
    return { m_busy, m_submitting, m_ready, m_errorMessage, initialName(), initialShopId(), initialTerminalId(),
        m_shops };
}

// Has to run after the state is updated, with a snapshot taken before the first update; otherwise
// the comparison misses part of the change.
void FixedQrController::notifyChanged(const Snapshot& before)
{
    if (!(snapshot() == before))
        emit changed();
}

// A missing token store counts as being logged out, since callers treat an empty token that way.
QString FixedQrController::currentToken() const
{
    return m_tokens ? m_tokens->accessToken() : QString();
}

// Raising the generation is what cancels a request in flight: its reply still arrives, but
// acceptReply no longer takes it. No signal is sent from here, so the caller has to follow up with
// notifyChanged or fail.
void FixedQrController::clearState()
{
    ++m_requestGeneration;
    m_busy = false;
    m_submitting = false;
    m_ready = false;
    m_errorMessage.clear();
    m_lookupToken.clear();
    m_plateInfo = {};
    m_terminalRecords = {};
    m_shops.clear();
}

void FixedQrController::reset()
{
    const Snapshot before = snapshot();
    clearState();
    notifyChanged(before);
}

// Leaves m_ready and the loaded data as they are, so a bind refused for an empty name can be
// corrected and repeated without a new lookup. The failed signal is sent even if the same message
// was already showing and changed stays silent.
void FixedQrController::fail(const Snapshot& before, const QString& message)
{
    m_busy = false;
    m_submitting = false;
    m_errorMessage = message;
    notifyChanged(before);
    emit failed();
}

void FixedQrController::lookup(const QString& link)
{
    if (m_busy)
        return;
    // Taken before clearState, so that listeners get one signal for the step from the old plate to
    // the new busy state, not a second one for the cleared state between.
    const Snapshot before = snapshot();
    clearState();

    const QString token = currentToken();
    if (token.isEmpty()) {
        fail(before, notLoggedInText());
        return;
    }
    const QString plateId = validatePlateLink(link);
    if (plateId.isEmpty()) {
        qCInfo(lcPayment) << "Fixed QR lookup rejected: reason=not_plate_link";
        fail(before, notPlateText());
        return;
    }

    m_busy = true;
    m_lookupToken = token;
    notifyChanged(before);

    ApiRequest request;
    request.method = ApiRequest::Get;
    request.path = manageInfoPath(plateId);
    request.headers.insert(QStringLiteral("Authorization"), token);
    request.timeoutMs = requestTimeoutMs;
    // Read after clearState has raised it, so the reply matches this lookup and no earlier one.
    const qint64 generation = m_requestGeneration;
    m_client->sendAsync(request, this,
        [this, generation, token](const ApiResult& result) { handlePlateInfo(result, generation, token); });
}

// The generation is compared first: a stale reply must vanish silently, because clearing the state
// on its account would destroy a newer lookup. Only a current reply may go on to report that the
// session has changed.
bool FixedQrController::acceptReply(qint64 generation, const QString& token)
{
    if (generation != m_requestGeneration)
        return false;
    if (currentToken() != token) {
        qCInfo(lcPayment) << "Fixed QR reply dropped: reason=session_changed";
        const Snapshot before = snapshot();
        clearState();
        fail(before, sessionChangedText());
        return false;
    }
    return true;
}

// Success needs all three signs at once. Otherwise the message comes from the first level that
// failed: network, then HTTP status, then the answer's own code.
bool FixedQrController::checkReply(const Snapshot& before, const ApiResult& result, PlateCodes plateCodes)
{
    if (result.networkError.isEmpty() && result.code == 0 && result.httpStatus == 200)
        return true;

    QString message = result.networkError;
    if (message.isEmpty() && result.httpStatus != 200)
        message = QStringLiteral("服务器返回异常（HTTP %1），请稍后重新查询").arg(result.httpStatus);
    if (message.isEmpty()) {
        // An expired login is treated the same for every request. The state is settled by fail
        // before authenticationExpired goes out, so its listeners find the controller no longer
        // busy.
        if (result.code == -101) {
            fail(before, QStringLiteral("登录已失效，请重新登录"));
            emit authenticationExpired();
            return false;
        }
        // Codes 1 to 3 have these meanings only in answers about a plate; for the terminal list,
        // sent with Ignore, the server's own message is shown instead.
        if (plateCodes == PlateCodes::Read && result.code == 1)
            message = QStringLiteral("码牌不存在或已被他人绑定");
        else if (plateCodes == PlateCodes::Read && result.code == 2)
            message = QStringLiteral("二维码已被停用");
        else if (plateCodes == PlateCodes::Read && result.code == 3)
            message = QStringLiteral("该二维码不是码牌");
        else
            message = result.message;
    }
    if (message.trimmed().isEmpty())
        message = QStringLiteral("请求失败，请稍后重试");
    // A binding whose reply was lost may or may not have taken effect.
    if (m_submitting && !result.networkError.isEmpty())
        message += QStringLiteral("。绑定结果尚未确认，请重新查询码牌状态后再操作");

    qCWarning(lcPayment).nospace() << "Fixed QR request failed: code=" << result.code << " submitting=" << m_submitting;
    // Has to come last, as fail resets m_submitting, which both the unconfirmed-binding hint and
    // the log line above still read.
    fail(before, message);
    return false;
}

void FixedQrController::handlePlateInfo(const ApiResult& result, qint64 generation, const QString& token)
{
    if (!acceptReply(generation, token))
        return;
    const Snapshot before = snapshot();
    if (!checkReply(before, result, PlateCodes::Read))
        return;
    const QJsonValue data = result.data();
    // An empty object is refused as well, since bind builds its request from these members.
    if (!data.isObject() || data.toObject().isEmpty()) {
        fail(before, QStringLiteral("码牌信息不完整，请重新查询"));
        return;
    }
    // m_busy stays set across both requests, so listeners see the initial values now but cannot
    // start another lookup or a binding until the terminal list has been handled.
    m_plateInfo = data.toObject();
    notifyChanged(before);
    // Passing on the same generation and token makes both requests one lookup: a reset or a change
    // of login in between invalidates the second reply too.
    sendTerminalList(generation, token);
}

void FixedQrController::sendTerminalList(qint64 generation, const QString& token)
{
    ApiRequest request;
    request.method = ApiRequest::Get;
    request.path = QStringLiteral("terminal/list/client");
    request.headers.insert(QStringLiteral("Authorization"), token);
    request.timeoutMs = requestTimeoutMs;
    m_client->sendAsync(request, this,
        [this, generation, token](const ApiResult& result) { handleTerminalList(result, generation, token); });
}

void FixedQrController::handleTerminalList(const ApiResult& result, qint64 generation, const QString& token)
{
    if (!acceptReply(generation, token))
        return;
    const Snapshot before = snapshot();
    if (!checkReply(before, result, PlateCodes::Ignore))
        return;
    const QJsonValue data = result.data();
    if (!data.isArray()) {
        fail(before, QStringLiteral("门店终端数据格式异常，请重新查询"));
        return;
    }

    // Kept unfiltered, because terminalsForShop and bind apply their own conditions to it later.
    m_terminalRecords = data.toArray();
    QSet<QString> seenShops;
    int bindable = 0;
    for (qsizetype i = 0; i < m_terminalRecords.size(); ++i) {
        const QJsonObject terminal = objectAt(m_terminalRecords, i);
        const QString shopId = identifierText(terminal.value(QLatin1String("shopId")));
        if (!isUsableIdentifier(identifierText(terminal.value(QLatin1String("id")))) || !isUsableIdentifier(shopId))
            continue;
        // Shops keep the order in which they first appear, with the name from that first record. A
        // shop is listed even if none of its terminals can be bound: with 1201 in shop 5 and 1300
        // in shop 6 both shops appear, but terminalsForShop gives nothing for 6.
        if (!seenShops.contains(shopId)) {
            seenShops.insert(shopId);
            QString name = terminal.value(QLatin1String("shopName")).toString().trimmed();
            if (name.isEmpty())
                name = shopId;
            m_shops.append(QVariantMap { { QStringLiteral("id"), shopId }, { QStringLiteral("name"), name } });
        }
        if (isBindableTerminal(terminal))
            ++bindable;
    }

    // m_ready is still false from the start of the lookup, so bind stays refused although the
    // shops have been filled in.
    if (bindable == 0) {
        qCInfo(lcPayment).nospace() << "Fixed QR lookup found no bindable terminal: terminals="
                                    << m_terminalRecords.size() << " shops=" << m_shops.size();
        fail(before, QStringLiteral("当前账号没有可绑定的收款终端，固码终端不可用于绑定码牌"));
        return;
    }
    m_busy = false;
    m_ready = true;
    qCInfo(lcPayment).nospace() << "Fixed QR lookup succeeded: shops=" << m_shops.size()
                                << " bindableTerminals=" << bindable;
    notifyChanged(before);
    emit lookupSucceeded();
}

// Expects the shop id in the text form used in m_shops. An empty one finds nothing, because
// isBindableTerminal demands a usable shop. Of records with the same id the first one counts.
QVariantList FixedQrController::terminalsForShop(const QString& shopId) const
{
    QVariantList result;
    QSet<QString> seen;
    for (qsizetype i = 0; i < m_terminalRecords.size(); ++i) {
        const QJsonObject terminal = objectAt(m_terminalRecords, i);
        if (identifierText(terminal.value(QLatin1String("shopId"))) != shopId || !isBindableTerminal(terminal))
            continue;
        const QString id = identifierText(terminal.value(QLatin1String("id")));
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const QString name = terminal.value(QLatin1String("name")).toString().trimmed();
        // The id in the label keeps terminals of the same name apart.
        const QString label = name.isEmpty() ? id : QStringLiteral("%1（%2）").arg(name, id);
        result.append(QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("name"), label } });
    }
    return result;
}

void FixedQrController::bind(const QString& name, const QString& shopId, const QString& terminalId)
{
    if (m_busy)
        return;
    const Snapshot before = snapshot();
    if (!m_ready) {
        fail(before, QStringLiteral("请先扫描或输入码牌链接并获取信息"));
        return;
    }
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty()) {
        fail(before, QStringLiteral("请输入码牌名称"));
        return;
    }
    const QString token = currentToken();
    if (token.isEmpty()) {
        // The loaded data belongs to the login it was fetched under, so it is dropped here instead
        // of being kept for whoever logs in next.
        clearState();
        fail(before, notLoggedInText());
        return;
    }
    if (token != m_lookupToken) {
        qCInfo(lcPayment) << "Fixed QR binding refused: reason=session_changed";
        clearState();
        fail(before, sessionChangedText());
        return;
    }

    // The pair is searched again in the loaded records instead of being taken from the arguments,
    // so a terminal of another shop or one that cannot be bound is refused here too.
    QJsonObject terminal;
    bool found = false;
    for (qsizetype i = 0; i < m_terminalRecords.size() && !found; ++i) {
        const QJsonObject candidate = objectAt(m_terminalRecords, i);
        if (identifierText(candidate.value(QLatin1String("id"))) == terminalId
            && identifierText(candidate.value(QLatin1String("shopId"))) == shopId && isBindableTerminal(candidate)) {
            terminal = candidate;
            found = true;
        }
    }
    if (!found) {
        fail(before, unbindableTerminalText());
        return;
    }

    // Every key of the plate information goes back; the server identifies the plate by them.
    QJsonObject body = m_plateInfo;
    body.insert(QStringLiteral("name"), trimmedName);
    // Both ids are copied from the record, not from the arguments, so a number goes back to the
    // server as a number although the caller passed text.
    body.insert(QStringLiteral("shopId"), terminal.value(QLatin1String("shopId")));
    body.insert(QStringLiteral("terminalId"), terminal.value(QLatin1String("id")));

    m_busy = true;
    // Lets checkReply tell a lost binding reply, whose outcome is open, from a lost lookup reply.
    m_submitting = true;
    m_errorMessage.clear();
    notifyChanged(before);

    ApiRequest request;
    request.method = ApiRequest::Post;
    request.path = QStringLiteral("fixed-qr/bind");
    request.headers.insert(QStringLiteral("Authorization"), token);
    request.body = body;
    request.timeoutMs = requestTimeoutMs;
    // Still the lookup's generation, because bind does not clear the state before sending; a reset
    // while waiting makes the reply stale.
    const qint64 generation = m_requestGeneration;
    m_client->sendAsync(request, this,
        [this, generation, token](const ApiResult& result) { handleBinding(result, generation, token); });
}

void FixedQrController::handleBinding(const ApiResult& result, qint64 generation, const QString& token)
{
    if (!acceptReply(generation, token))
        return;
    const Snapshot before = snapshot();
    // After any answer the cashier has to query the plate again.
    m_ready = false;
    if (!checkReply(before, result, PlateCodes::Read))
        return;
    // Wipes the plate just bound before bound is emitted, so listeners can start the next lookup
    // at once.
    clearState();
    notifyChanged(before);
    qCInfo(lcPayment) << "Fixed QR binding succeeded";
    emit bound();
}
