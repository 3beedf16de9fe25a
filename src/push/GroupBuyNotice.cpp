/*
 * Reads a list of coupon records into one notice, with the ids taken from the first record, and
 * later puts the station's store name on a copy of its receipt.
 */
#include "GroupBuyNotice.h"

#include "GroupBuyReceiptBuilder.h"
#include "ZelEventReaders.h"
#include "core/JsonRead.h"

using namespace Qt::Literals::StringLiterals;

GroupBuyNotice readGroupBuyNotice(const QJsonArray& records)
{
    GroupBuyNotice notice;
    notice.records = records;
    // An empty list or a first element that is no object gives an empty object, so the id readers
    // find no keys.
    const QJsonObject first = records.isEmpty() ? QJsonObject() : records.first().toObject();
    notice.useRecordId = JsonRead::readInt64(first, { "Id"_L1, "id"_L1, "UseRecordId"_L1, "useRecordId"_L1 });
    notice.verifiedCount = readVerifiedCount(records);
    notice.verifyNo = ZelEventReaders::readVerifyNo(first);
    // The empty store name lets the builder take the records' own.
    notice.receipt = buildGroupBuyReceiptData(records, QString());
    return notice;
}

GroupBuyReceiptData groupBuyReceiptForStore(const GroupBuyNotice& notice, const QString& storeName)
{
    GroupBuyReceiptData receipt = notice.receipt;
    // A blank name never replaces a filled one: given "", a receipt naming "A" keeps "A".
    if (!storeName.trimmed().isEmpty() || receipt.storeName.trimmed().isEmpty())
        receipt.storeName = storeName;
    return receipt;
}
