// The store platform's offline retail calls: product lookup, member code, rights card, quote,
// payment and its state, retail returns, quick products and inventory restock.
#include "GroupBuyRepository.h"
#include "QueryPath.h"

#include <QJsonObject>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString retailNoStoreText = u"Zelmart门店范围为空，请重新登录Zelmart账号"_s;

} // namespace

// Guesses whether typed or scanned text is a barcode. It needs 6 to 128 characters, at least one
// digit, and nothing but letters, digits, "-" and "_". Any other character, such as a space, ends
// the test at once.
bool looksLikeZelRetailBarcode(const QString& text)
{
    if (text.size() < 6 || text.size() > 128)
        return false;
    bool hasDigit = false;
    bool hasLetter = false;
    for (const QChar c : text) {
        // These tests go by Unicode, so Chinese characters count as letters.
        if (c.isDigit())
            hasDigit = true;
        else if (c.isLetter())
            hasLetter = true;
        else if (c != u'-' && c != u'_')
            return false;
    }
    // Digits alone are enough from 6 characters on, while text with letters needs 8. "690123" is a
    // barcode, "A12345" is not, "AB-12345" is, and "cola-zero" is not for want of a digit.
    return hasDigit && (!hasLetter || text.size() >= 8);
}

ApiResult GroupBuyRepository::lookupZelRetailProducts(
    const QString& storeId, const QString& text, const QString& account, const QString& password)
{
    const QString store = storeId.trimmed();
    // Trimmed before the barcode test, which a stray space at either end would fail.
    const QString trimmed = text.trimmed();
    if (store.isEmpty())
        return localErrorResult(retailNoStoreText);
    if (trimmed.isEmpty())
        return localErrorResult(u"请输入商品名称或条码"_s);
    // The text is sent under exactly one of the two names, so a wrong guess is not followed by a
    // second search under the other.
    const QString key = looksLikeZelRetailBarcode(trimmed) ? u"barcode"_s : u"keyword"_s;
    const QString path = pathWithQuery(u"api/open/v1/products/lookup"_s, { { u"storeId"_s, store }, { key, trimmed } });
    return sendZelAuthenticated(storePlatformRequest(ApiRequest::Get, path), account, password);
}

ApiResult GroupBuyRepository::resolveZelRetailMemberCode(
    const QString& storeId, const QString& code, const QString& account, const QString& password)
{
    const QString store = storeId.trimmed();
    const QString trimmed = code.trimmed();
    // The store is checked before the code, so with both blank the user is told to sign in again,
    // not to enter a code.
    if (store.isEmpty())
        return localErrorResult(retailNoStoreText);
    if (trimmed.isEmpty())
        return localErrorResult(u"请输入会员码"_s);
    const QJsonObject body { { u"operatorAccount"_s, account.trimmed() }, { u"storeId"_s, store },
        { u"code"_s, trimmed } };
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Post, u"api/open/v1/member-code/resolve"_s, body), account, password);
}

// One identity serves both ways of finding the card: isCode sends it as "code", otherwise it goes
// as "phone". The caller must know which it holds, as the text is not examined.
ApiResult GroupBuyRepository::resolveZelRetailRights(
    const QString& storeId, const QString& identity, bool isCode, const QString& account, const QString& password)
{
    const QString store = storeId.trimmed();
    const QString trimmed = identity.trimmed();
    // A missing store and a missing identity share one message here, unlike in the member code
    // call.
    if (store.isEmpty() || trimmed.isEmpty())
        return localErrorResult(u"请输入或扫描权益卡身份"_s);
    const QJsonObject body { { u"operatorAccount"_s, account.trimmed() }, { u"storeId"_s, store },
        { isCode ? u"code"_s : u"phone"_s, trimmed } };
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Post, u"api/open/v1/rights-card/resolve"_s, body), account, password);
}

// Passes the caller's body on unchanged, with no local check of store or items; what is wrong in
// it shows only in the platform's answer.
ApiResult GroupBuyRepository::quoteZelRetailOrder(
    const QJsonObject& body, const QString& account, const QString& password)
{
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Post, u"api/open/v1/cashier/quote"_s, body), account, password);
}

// Returns the first answer to the payment without interpreting it. The state of the order can then
// be asked for with pollZelRetailPayment.
ApiResult GroupBuyRepository::payZelRetailOrder(
    const QJsonObject& body, const QString& account, const QString& password)
{
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Post, u"api/open/v1/cashier/pay"_s, body), account, password);
}

// Asks once per call; the waiting between polls and the decision to stop are the caller's.
ApiResult GroupBuyRepository::pollZelRetailPayment(
    const QString& orderId, const QString& account, const QString& password)
{
    const QString id = pathSegment(orderId);
    if (id.isEmpty())
        return localErrorResult(u"线下收银订单号无效"_s);
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Get, u"api/open/v1/cashier/orders/%1"_s.arg(id)), account, password);
}

// Returns goods of a cashier order through the cashier route. Orders handled by createZelRefund
// use a different route, so the two are not interchangeable.
ApiResult GroupBuyRepository::refundZelRetailOrder(
    const QString& orderId, const QJsonObject& body, const QString& account, const QString& password)
{
    const QString id = pathSegment(orderId);
    if (id.isEmpty())
        return localErrorResult(u"Zelmart线下订单号无效"_s);
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Post, u"api/open/v1/cashier/orders/%1/refunds"_s.arg(id), body), account,
        password);
}

// No field is filled in or checked here, so the body must be complete when it arrives.
ApiResult GroupBuyRepository::createZelRetailProduct(
    const QJsonObject& body, const QString& account, const QString& password)
{
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Post, u"api/open/v1/products/quick"_s, body), account, password);
}

ApiResult GroupBuyRepository::fetchZelInventoryProducts(
    const QString& storeId, const QString& keyword, const QString& account, const QString& password)
{
    const QString store = storeId.trimmed();
    if (store.isEmpty())
        return localErrorResult(retailNoStoreText);
    // The store is required but the keyword is not: a blank one is left out, and the request then
    // names only the store. The product lookup above refuses blank text instead.
    QueryItems items { { u"storeId"_s, store } };
    const QString trimmed = keyword.trimmed();
    if (!trimmed.isEmpty())
        items.append({ u"keyword"_s, trimmed });
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Get, pathWithQuery(u"api/open/v1/inventory/products"_s, items)), account,
        password);
}

// The restock's store has to be in the body, since this method takes none and does not look for
// one.
ApiResult GroupBuyRepository::purchaseZelInventory(
    const QJsonObject& body, const QString& account, const QString& password)
{
    return sendZelAuthenticated(
        storePlatformRequest(ApiRequest::Post, u"api/open/v1/inventory/purchases"_s, body), account, password);
}
