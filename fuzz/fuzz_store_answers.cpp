// Fuzz program over the store platform's answers as the station reads them: the envelope and its
// data handed to the screens (after-sales, appointments and refunds go on as the data's JSON text),
// the order readers of the order screens, receipts and export, and the retail cart and rights-card
// inputs.
// libFuzzer: build-fuzz/bin/fuzz_store_answers -max_total_time=60 fuzz/corpus/store_answers
#include "FuzzHarness.h"
#include "backend/ApiResult.h"
#include "backend/ApiResultJson.h"
#include "groupbuy/ZelOrderReaders.h"
#include "groupbuy/ZelRetailItems.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// Judged by the parse error and not by the document's content, so empty objects and arrays count
// as JSON.
bool isJsonText(const QString& text)
{
    QJsonParseError error;
    QJsonDocument::fromJson(text.toUtf8(), &error);
    return error.error == QJsonParseError::NoError;
}

// Runs the order readers over one object, which may be empty or no order at all. Two results are
// checked; the other calls only have to return.
QString checkOrder(const QJsonObject& order)
{
    const QString number = zelOrderNo(order);
    if (number != number.trimmed())
        return QStringLiteral("an order number with blanks around it");
    readZelOrderItems(order);
    zelProductDisplayName(order);
    zelItemSummaryText(order);
    mergeZelVerifyActions(order);
    const QJsonObject normalized = normalizeZelOrderVerifyStatus(order);
    // The question is put to the order as it came, the status is read from the normalized copy. A
    // missing status reads as an empty string, so it fails as surely as a wrong one: the word
    // "none" has to be there.
    if (zelOrderNeedsNoVerification(order)
        && normalized.value(QStringLiteral("verifyStatus")).toString() != QStringLiteral("none"))
        return QStringLiteral("an order with nothing to verify keeps a verify status");
    // The second argument has blanks on both sides to exercise a padded key.
    zelOrderLookupKey(order, QStringLiteral(" 42 "));
    readZelVerifyRecords(order);
    readZelRevokeRecords(order);
    return {};
}

} // namespace

// Reads the same text three ways: as a platform answer, as a retail cart and as rights-card input.
QString fuzzCheck(const QString& text)
{
    const ApiResult result = parseApiResponse(text.toUtf8());
    const QString data = apiResultDataJson(result);
    // Empty data is allowed and has to be let through first, as empty text does not parse as JSON.
    if (!data.isEmpty() && !isJsonText(data))
        return QStringLiteral("the data handed on is no JSON text");
    const QString records = recordsArrayJson(result);
    // Stricter than the data above: an answer without records must still give an array, so empty
    // text fails here.
    if (!QJsonDocument::fromJson(records.toUtf8()).isArray())
        return QStringLiteral("the records handed on are no JSON array");
    // An element that is no object becomes an empty one and still goes through the readers.
    for (const QJsonValue& record : recordsArray(result.data())) {
        if (QString problem = checkOrder(record.toObject()); !problem.isEmpty())
            return problem;
    }
    // The data as a whole is tried as an order too, which covers an answer that carries a single
    // order instead of a list.
    if (QString problem = checkOrder(result.data().toObject()); !problem.isEmpty())
        return problem;

    for (const QJsonValue& item : normalizeZelRetailItems(text)) {
        const QJsonObject object = item.toObject();
        // A product may be named by text or by number: "p1" and 7 pass, while blanks or a missing
        // member fail.
        if (object.value(QStringLiteral("productId")).toString().trimmed().isEmpty()
            && !object.value(QStringLiteral("productId")).isDouble())
            return QStringLiteral("a cart item without its product");
        // A missing or non-numeric quantity reads as 0 and so fails along with 0 and 0.5; the
        // vocabulary's cart offers both a 0 and a missing one.
        if (object.value(QStringLiteral("quantity")).toDouble() < 1)
            return QStringLiteral("a cart item of quantity %1")
                .arg(object.value(QStringLiteral("quantity")).toDouble());
    }
    // A scanned code is a card code unless a whole mobile number is in it.
    static const QRegularExpression mobile(QStringLiteral("^1[0-9]{10}$"));
    const ZelRightsIdentity scanned = parseZelRightsIdentity(text, true);
    // A value not marked as a code has to be exactly eleven digits starting with 1; ten digits, or
    // a number still surrounded by other text, is reported.
    if (!scanned.isCode && !mobile.match(scanned.value).hasMatch())
        return QStringLiteral("a scanned code read as a mobile number that is none");
    // The typed form of the same text carries no promise here beyond returning.
    parseZelRightsIdentity(text, false);
    return {};
}

const FuzzInputs::Vocabulary& fuzzVocabulary()
{
    // The first answer has a 21-digit order number, too large for a qint64 and beyond what a
    // double holds exactly, and its items are JSON text inside a string, so they need a second
    // parse. The loose values include a mobile number one digit short, next to a whole one.
    static const FuzzInputs::Vocabulary vocabulary {
        { QStringLiteral(R"({"code":200,"data":{"records":[{"orderNo":123456789012345678901,"items":"[{\"name\":)"
                         R"(\"冰红茶\",\"spec\":\"大\",\"quantity\":2}]","verifyRecords":[{"id":"V1","revokeRecords":)"
                         R"([{"id":"R1"}]}],"deliveryType":"express"}],"total":1}})"),
            QStringLiteral(R"({"code":0,"msg":"ok","data":{"list":[{"requestId":"A1","status":"PENDING"}]}})"),
            QStringLiteral(R"([{"productId":"p1","specId":"s1","quantity":0},{"productId":7},{"quantity":3}])"),
            QStringLiteral("扫码 13800138000 会员"), QStringLiteral("ZELMC_DEMO01") },
        { QStringLiteral("express"), QStringLiteral("codes"), QStringLiteral("till"), QStringLiteral("none"),
            QStringLiteral("无需核销"), QStringLiteral("13800138000"), QStringLiteral("1380013800"),
            QStringLiteral("9999999999999999999999"), QStringLiteral("-1"), QStringLiteral("1e9") },
        { QStringLiteral("code"), QStringLiteral("msg"), QStringLiteral("data"), QStringLiteral("records"),
            QStringLiteral("list"), QStringLiteral("orderNo"), QStringLiteral("OrderNo"), QStringLiteral("id"),
            QStringLiteral("items"), QStringLiteral("name"), QStringLiteral("spec"), QStringLiteral("quantity"),
            QStringLiteral("productId"), QStringLiteral("specId"), QStringLiteral("verifyRecords"),
            QStringLiteral("revokeRecords"), QStringLiteral("verifyActions"), QStringLiteral("deliveryType"),
            QStringLiteral("verifyStatus"), QStringLiteral("payment"), QStringLiteral("paymentNo") },
    };
    return vocabulary;
}

CASHIER_FUZZ_ENTRY
