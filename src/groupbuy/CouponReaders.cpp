/*
 * Reads coupon answers whose fields come under varying names and turns them into counts, display
 * texts and record ids. The key lists at the top name the spellings accepted for each value, and
 * the functions below hold no state of their own. availableCouponCount gives the number that a
 * caller can pass on as count to couponDetailJson, which adds display fields to the detail, and to
 * couponSummaryText, which words the same data as lines. In both, type 1 stands for 美团, 2 for 抖音
 * and 3 for the zel form.
 */
#include "CouponReaders.h"

#include "backend/TolerantJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <array>

using namespace Qt::Literals::StringLiterals;
using JsonRead::Keys;

namespace {

constexpr std::array explicitCountKeys { "AvailableQuantity"_L1, "availableQuantity"_L1, "AvailableCount"_L1,
    "availableCount"_L1, "CanUseCount"_L1, "canUseCount"_L1, "UseCount"_L1, "useCount"_L1, "Count"_L1, "count"_L1,
    "Quantity"_L1, "quantity"_L1, "Num"_L1, "num"_L1 };
constexpr std::array rawResponseKeys { "OriginalResponse"_L1, "originalResponse"_L1, "original_response"_L1 };
constexpr std::array codeListKeys { "CouponCodes"_L1, "couponCodes"_L1, "coupon_codes"_L1, "Codes"_L1, "codes"_L1 };
// The first name is one that couponDetailJson itself writes, so a detail that already went through
// it can be read again; the same holds for "_dealTitle" and "_couponProvider" below.
constexpr std::array platformTextKeys { "_platformText"_L1, "TypeStr"_L1, "typeStr"_L1, "Platform"_L1, "platform"_L1,
    "Source"_L1, "source"_L1 };
constexpr std::array platformTypeKeys { "Type"_L1, "type"_L1 };
constexpr std::array titleKeys { "_dealTitle"_L1, "DealTitle"_L1, "dealTitle"_L1, "deal_title"_L1,
    "ProductDisplayName"_L1, "productDisplayName"_L1, "ProductName"_L1, "productName"_L1, "product_name"_L1,
    "GoodsName"_L1, "goodsName"_L1, "goods_name"_L1, "PackageName"_L1, "packageName"_L1, "ItemName"_L1, "itemName"_L1,
    "Title"_L1, "title"_L1, "Name"_L1, "name"_L1 };
constexpr std::array couponKindKeys { "CouponType"_L1, "couponType"_L1, "coupon_type"_L1 };
constexpr std::array dealValueKeys { "DealValue"_L1, "dealValue"_L1, "deal_value"_L1 };
constexpr std::array buyAmountKeys { "BuyAmount"_L1, "buyAmount"_L1, "buy_amount"_L1 };
constexpr std::array endTimeKeys { "CouponEndTime"_L1, "couponEndTime"_L1, "coupon_end_time"_L1 };
constexpr std::array serviceKindKeys { "orderTypeText"_L1, "deliveryModeText"_L1, "serviceModeText"_L1 };
constexpr std::array orderAmountKeys { "orderAmount"_L1, "amount"_L1 };
constexpr std::array discountKeys { "discountAmount"_L1 };
constexpr std::array usedQuantityKeys { "usedQuantity"_L1, "verifiedQuantity"_L1 };
constexpr std::array providerKeys { "_couponProvider"_L1 };
constexpr std::array certificateKeys { "certificates"_L1, "Certificates"_L1 };
constexpr std::array timeCardKeys { "time_card"_L1, "timeCard"_L1 };
constexpr std::array timesCountKeys { "times_count"_L1, "timesCount"_L1 };
constexpr std::array timesUsedKeys { "times_used"_L1, "timesUsed"_L1 };
constexpr std::array certificateIdKeys { "verify_token"_L1, "verifyToken"_L1, "certificate_id"_L1, "certificateId"_L1,
    "encrypted_code"_L1, "encryptedCode"_L1, "sku_id"_L1, "skuId"_L1 };
// extractUseRecordId tries these in order, so the specific names must stay ahead of the general
// ones: {"id":5,"useRecordId":9} gives 9. Order numbers come last.
constexpr std::array paymentRecordIdKeys { "useRecordId"_L1, "UseRecordId"_L1, "use_record_id"_L1, "recordId"_L1,
    "RecordId"_L1, "record_id"_L1, "verifyId"_L1, "VerifyId"_L1, "verify_id"_L1, "id"_L1, "Id"_L1, "ID"_L1,
    "orderId"_L1, "OrderId"_L1, "order_id"_L1, "orderNo"_L1, "OrderNo"_L1, "order_no"_L1 };
constexpr std::array zelRecordIdKeys { "id"_L1, "Id"_L1, "recordId"_L1, "RecordId"_L1 };
// Searched before the object's own keys, so {"id":7,"data":{"id":9}} gives 9, the id of the inner
// record and not that of the envelope.
constexpr std::array recordContainerKeys { "data"_L1, "record"_L1, "records"_L1, "result"_L1, "list"_L1,
    "useRecords"_L1 };

const QString zelPlatformText = u"NorvalyZelmart"_s;

QString textOf(const QJsonObject& object, Keys keys)
{
    return jsonValueText(firstJsonValue(object, keys));
}

// The fields hold cents: 1250 becomes "12.50".
QString centsText(const QJsonObject& object, Keys keys)
{
    return QString::number(jsonDoubleValue(object, keys) / 100.0, 'f', 2);
}

bool isDouyinLink(const QString& code)
{
    return code.startsWith(u"http"_s, Qt::CaseInsensitive);
}

// The certificates of a parsed raw response: an array, or an array held as JSON text.
QJsonArray certificatesOf(const QJsonObject& root)
{
    return jsonArrayValue(root, certificateKeys);
}

bool isZelForm(const QString& code, int type)
{
    return type == 3 || isZelCouponCode(code);
}

} // namespace

// Blanks inside the code go as well as those around it, so a code typed in groups equals the same
// code scanned in one piece.
QString normalizeCouponCode(const QString& text)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    QString code = text.trimmed();
    code.remove(blanks);
    return code;
}

// Takes 818 followed by exactly 12 letters or digits, in either case and with blanks: "818 abcd
// 1234 efgh" counts as 818ABCD1234EFGH.
bool isZelCouponCode(const QString& text)
{
    static const QRegularExpression ticket(u"^818[A-Z0-9]{12}$"_s);
    return ticket.match(normalizeCouponCode(text).toUpper()).hasMatch();
}

// Tells a mistyped ticket from a code of another platform: "818ABC" is malformed, while "123456"
// is simply not of this kind and gives false.
bool isMalformedZelCouponCode(const QString& text)
{
    return normalizeCouponCode(text).toUpper().startsWith(u"818"_s) && !isZelCouponCode(text);
}

// Accepts a JSON array, an array held as text, or a plain list: "A1, B2；C3" gives 3. Values of
// another type and blank text give 0.
int countCodesValue(const QJsonValue& value)
{
    if (value.isArray())
        return int(value.toArray().size());
    if (!value.isString())
        return 0;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return 0;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isArray())
        return int(document.array().size());
    static const QRegularExpression separators(u"[,，;；\\r\\n\\t ]+"_s);
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    // Text that is not blank counts as at least one code, even if splitting leaves no part.
    return parts.size() < 2 ? 1 : int(parts.size());
}

int couponCodesCount(const QJsonObject& object)
{
    return countCodesValue(firstJsonValue(object, codeListKeys));
}

QString rawResponseText(const QJsonObject& detail)
{
    return jsonValueText(firstJsonValue(detail, rawResponseKeys), true);
}

// Adds up the uses left over all certificates. A card with 5 uses of which 2 are spent gives 3,
// and a second certificate without use counts but with two codes brings the sum to 5. Text that
// yields no JSON object gives 0.
int douyinCertificateCount(const QString& text)
{
    const QJsonObject root = parseEmbeddedJsonObject(text);
    if (root.isEmpty())
        return 0;
    const QJsonArray certificates = certificatesOf(root);
    int sum = 0;
    for (const QJsonValue& element : certificates) {
        if (!element.isObject())
            continue;
        const QJsonObject certificate = element.toObject();
        const QJsonValue timeCard = firstJsonValue(certificate, timeCardKeys);
        // The use counts sit either in a nested time card or directly on the certificate.
        const QJsonObject card = timeCard.isObject() ? timeCard.toObject() : certificate;
        const int granted = jsonIntValue(card, timesCountKeys);
        const int used = jsonIntValue(card, timesUsedKeys);
        if (granted > 0) {
            if (granted - used > 0)
                sum += granted - used;
        } else if (const int codes = couponCodesCount(certificate); codes > 0) {
            sum += codes;
        }
    }
    if (sum > 0)
        return sum;
    // Without a certificate list the answer itself may be the card: 10 granted and 4 used leave 6.
    if (certificates.isEmpty()) {
        const int granted = jsonIntValue(root, timesCountKeys);
        const int left = granted - jsonIntValue(root, timesUsedKeys);
        return granted > 0 && left > 0 ? left : 0;
    }
    // The certificates carry neither use counts nor codes of their own, so each stands for one.
    return int(certificates.size());
}

// A single certificate may come without a list, so a meaningful id or token on the root object is
// enough.
bool hasDouyinCertificates(const QString& text)
{
    const QJsonObject root = parseEmbeddedJsonObject(text);
    if (root.isEmpty())
        return false;
    if (!certificatesOf(root).isEmpty())
        return true;
    return isMeaningfulJsonValue(firstJsonValue(root, certificateIdKeys));
}

// Never returns less than 1. The certificates in the raw response come first, whatever the type,
// as they are the only source here that subtracts spent uses.
int availableCouponCount(const QJsonObject& detail, const QString& code, int type)
{
    if (const int certificates = douyinCertificateCount(rawResponseText(detail)); certificates > 0)
        return certificates;
    const int explicitCount = jsonIntValue(detail, explicitCountKeys);
    const int codes = couponCodesCount(detail);
    const bool douyin = type == 2 || (type == 0 && isDouyinLink(code));
    // For 抖音 the code list outranks the stated count, for the others it is the reverse: with two
    // codes and a count of 5, type 2 gives 2 and type 1 gives 5.
    if (douyin && codes > 0)
        return codes;
    if (explicitCount > 0)
        return explicitCount;
    return codes > 0 ? codes : 1;
}

// Goes from the surest sign to the weakest: a platform text in the detail, the numeric type, the
// form of the code, and last the certificates in the raw response. With none of these the answer
// is 美团.
QString couponPlatformText(const QJsonObject& detail, const QString& code, int type)
{
    if (const QString text = textOf(detail, platformTextKeys); !text.isEmpty())
        return text;
    // Only a caller without a type of its own falls back to the detail's: type 0 with {"Type":2}
    // gives 抖音.
    if (type < 1)
        type = jsonIntValue(detail, platformTypeKeys);
    if (type == 2)
        return u"抖音"_s;
    if (type == 1)
        return u"美团"_s;
    if (type == 3 || isZelCouponCode(code) || textOf(detail, providerKeys) == u"zel"_s)
        return zelPlatformText;
    if (isDouyinLink(code))
        return u"抖音"_s;
    return hasDouyinCertificates(rawResponseText(detail)) ? u"抖音"_s : u"美团"_s;
}

QString couponDealTitle(const QJsonObject& detail)
{
    return textOf(detail, titleKeys);
}

// Only kind 1 is a package coupon; any other value present counts as a voucher, and a missing one
// is shown as 暂无.
QString couponTypeText(const QJsonObject& detail)
{
    const QString kind = textOf(detail, couponKindKeys);
    if (kind == u"1"_s)
        return u"套餐券"_s;
    return kind.isEmpty() ? u"暂无"_s : u"代金券"_s;
}

// Works on its own copy of the detail, so the caller's object stays unchanged. The original fields
// are kept beside the added ones, except that the zel form overwrites "TypeStr". A count below 1
// is shown as 1.
QString couponDetailJson(QJsonObject detail, const QString& code, int type, int count)
{
    const int shown = count < 2 ? 1 : count;
    if (!detail.contains(u"code"_s) && !detail.contains(u"Code"_s))
        detail.insert(u"code"_s, code);
    if (isZelForm(code, type)) {
        const QString serviceKind = textOf(detail, serviceKindKeys);
        // Taken over as it stands; only the amounts of the other branch are converted from cents.
        const QString amount = textOf(detail, orderAmountKeys);
        detail.insert(u"_couponProvider"_s, u"zel"_s);
        detail.insert(u"_couponCode"_s, code);
        detail.insert(u"_platformText"_s, zelPlatformText);
        detail.insert(u"TypeStr"_s, zelPlatformText);
        detail.insert(u"_dealTitle"_s, couponDealTitle(detail));
        detail.insert(u"_availableCount"_s, shown);
        detail.insert(u"_couponTypeText"_s, serviceKind.isEmpty() ? u"商品券"_s : serviceKind);
        detail.insert(u"_dealValueText"_s, amount);
        detail.insert(u"_buyAmountText"_s, amount);
    } else {
        // All values are read before the first insert, because the readers also look at names that
        // are written here, such as "_platformText" and "_dealTitle".
        const QString platform = couponPlatformText(detail, code, type);
        const QString title = couponDealTitle(detail);
        const QString kind = couponTypeText(detail);
        const QString dealValue = centsText(detail, dealValueKeys);
        const QString buyAmount = centsText(detail, buyAmountKeys);
        const QString endTime = textOf(detail, endTimeKeys);
        detail.insert(u"_platformText"_s, platform);
        detail.insert(u"_dealTitle"_s, title);
        detail.insert(u"_availableCount"_s, shown);
        detail.insert(u"_couponTypeText"_s, kind);
        detail.insert(u"_dealValueText"_s, dealValue);
        detail.insert(u"_buyAmountText"_s, buyAmount);
        detail.insert(u"_couponEndTime"_s, endTime);
    }
    return QString::fromUtf8(QJsonDocument(detail).toJson(QJsonDocument::Compact));
}

QString couponSummaryText(const QJsonObject& detail, const QString& code, int type, int count)
{
    const int shown = count < 2 ? 1 : count;
    const QString title = couponDealTitle(detail);
    const QString titleShown = title.isEmpty() ? u"暂无"_s : title;
    QStringList lines;
    // The provider mark counts too, so a detail that couponDetailJson marked as zel is worded that
    // way even if type and code do not show it.
    if (type == 3 || textOf(detail, providerKeys) == u"zel"_s || isZelCouponCode(code)) {
        lines << u"卡券来源：NorvalyZelmart"_s << u"商品名称：%1"_s.arg(titleShown)
              << u"订单价格：%1"_s.arg(textOf(detail, orderAmountKeys))
              << u"优惠金额：%1"_s.arg(textOf(detail, discountKeys))
              << u"已核销数量：%1"_s.arg(jsonIntValue(detail, usedQuantityKeys)) << u"可使用数量：%1"_s.arg(shown);
    } else {
        lines << u"团购平台：%1"_s.arg(couponPlatformText(detail, code, type)) << u"项目名称：%1"_s.arg(titleShown)
              << u"券面值：%1"_s.arg(centsText(detail, dealValueKeys))
              << u"券购买价格：%1"_s.arg(centsText(detail, buyAmountKeys))
              << u"券类型：%1"_s.arg(couponTypeText(detail)) << u"券码有效期：%1"_s.arg(textOf(detail, endTimeKeys))
              << u"可核销张数：%1"_s.arg(shown);
    }
    return lines.join(u'\n');
}

// Equal shop, type and trimmed code give equal keys, such as "7:2:ABC". The code is filled in
// last, so percent signs in a link are not taken for placeholders.
QString couponInFlightKey(qint64 shopId, int type, const QString& code)
{
    return u"%1:%2:%3"_s.arg(shopId).arg(type).arg(code.trimmed());
}

// Searches depth first and returns the first positive id; 0 means that none was found. Zero and
// negative ids count as missing, and the search goes on past them.
qint64 extractUseRecordId(const QJsonValue& value, Keys keys)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (QLatin1StringView container : recordContainerKeys) {
            // A container that is absent or holds a plain value is neither object nor array, so
            // the nested call returns 0 and the next name is tried.
            if (const qint64 id = extractUseRecordId(object.value(container), keys); id > 0)
                return id;
        }
        for (QLatin1StringView key : keys) {
            if (const qint64 id = jsonInt64Value(object.value(key)); id > 0)
                return id;
        }
    } else if (value.isArray()) {
        const QJsonArray elements = value.toArray();
        for (const QJsonValue& element : elements) {
            // Elements are searched in their order, so of several records the first one with an id
            // decides.
            if (const qint64 id = extractUseRecordId(element, keys); id > 0)
                return id;
        }
    }
    return 0;
}

Keys paymentUseRecordIdKeys()
{
    return paymentRecordIdKeys;
}

// Narrower than the payment list: an answer that carries only an order number yields 0 with these
// keys, where the payment keys would accept it.
Keys zelUseRecordIdKeys()
{
    return zelRecordIdKeys;
}
