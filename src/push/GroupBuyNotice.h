#pragma once

#include "core/ReceiptRecords.h"

#include <QJsonArray>
#include <QString>
#include <QtGlobal>

// One group-buy verification as its list of verified-coupon records tells it (pushed by the link or
// verified at this station), read once where it enters the pipeline.
struct GroupBuyNotice {
    // The records as they came: the external push body reads its own fields from them.
    QJsonArray records;
    qint64 useRecordId = 0; // the first record's id; 0 when none
    qint32 verifiedCount = 0; // coupons verified in the action
    QString verifyNo; // the store platform's verification number of the first record; empty for others
    // The records condensed for the receipt; its store name is theirs, the station's comes at printing.
    GroupBuyReceiptData receipt;
};

GroupBuyNotice readGroupBuyNotice(const QJsonArray& records);

// The receipt of the notice under the station's store name: a name given wins over the records' own.
GroupBuyReceiptData groupBuyReceiptForStore(const GroupBuyNotice& notice, const QString& storeName);
