#include "ZelRetailUnknownPayStore.h"

#include "GroupBuyLogging.h"

#include "core/JsonRead.h"
#include "core/Money.h"
#include "platform/DataFiles.h"
#include "settings/OwnerOnlyFiles.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString payKey = u"pay"_s;
constexpr int fileVersion = 1;

// What identifies the customer or pays for the sale: a payment code is good for one charge, a member
// code draws on a balance. None is written down; the platform finds a pay it knows by its key.
const QLatin1StringView customerKeys[] = { "paymentCode"_L1, "memberCode"_L1, "rightsCode"_L1, "rightsPhone"_L1 };

QJsonObject withoutCustomer(QJsonObject body)
{
    for (const QLatin1StringView key : customerKeys)
        body.remove(key);
    return body;
}

} // namespace

QString ZelRetailUnknownPay::idempotencyKey() const
{
    return body.value("idempotencyKey"_L1).toString().trimmed();
}

bool ZelRetailUnknownPay::isValid() const
{
    return !idempotencyKey().isEmpty() && !body.value("storeId"_L1).toString().trimmed().isEmpty()
        && !body.value("items"_L1).toArray().isEmpty();
}

ZelRetailUnknownPayStore::ZelRetailUnknownPayStore(const QString& filePath)
    : m_filePath(filePath)
{
    if (m_filePath.isEmpty()) {
        m_filePath = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                         .filePath(u"zel-retail-unknown-pay.json"_s);
    }
}

ZelRetailUnknownPayStore::Contents ZelRetailUnknownPayStore::read() const
{
    Contents contents;
    const auto damaged = [this, &contents](const char* reason) {
        qCWarning(lcGroupBuy).noquote() << "ZEL retail unknown pay store damaged: reason=" + QLatin1String(reason)
                + " readable=" + (contents.pay ? u"yes"_s : u"no"_s) + " path=" + m_filePath;
        contents.damaged = true;
        return contents;
    };
    const DataFileObject file = readDataFileObject(m_filePath, maxSettingsFileBytes);
    if (file.outcome == DataFileObject::Outcome::Missing)
        return contents;
    if (file.outcome == DataFileObject::Outcome::Damaged)
        return damaged(file.damage);
    const QJsonObject& root = file.object;
    if (root.value("version"_L1) != QJsonValue(fileVersion))
        return damaged("unknown-layout");
    // A store with nothing kept holds its version alone.
    const QJsonValue keptValue = root.value(payKey);
    if (keptValue.isUndefined())
        return contents;
    if (!keptValue.isObject())
        return damaged("unknown-layout");
    const QJsonObject kept = keptValue.toObject();
    ZelRetailUnknownPay pay;
    pay.body = withoutCustomer(kept.value("body"_L1).toObject());
    pay.startedAt = QDateTime::fromString(kept.value("startedAt"_L1).toString(), Qt::ISODateWithMs);
    if (!pay.isValid())
        return damaged("no-usable-pay");
    contents.pay = pay;
    // The pay can still be looked up; an amount that names no sale is left out, never shown.
    const QJsonValue amount = kept.value("amountCents"_L1);
    if (amount.isUndefined())
        return contents;
    const std::optional<qint64> cents = JsonRead::toInt64(amount);
    if (!amount.isDouble() || !cents || !Money::isPaymentAmount(*cents))
        return damaged("unusable-amount");
    contents.pay->amountCents = *cents;
    return contents;
}

QString ZelRetailUnknownPayStore::setAsideDamagedFile()
{
    const Contents contents = read();
    if (!contents.damaged)
        return {};
    QString keptPath;
    if (!setAside(contents, &keptPath))
        return {};
    // A pay that could be read stays kept where the station looks for it.
    if (contents.pay)
        write(contents.pay);
    return keptPath;
}

bool ZelRetailUnknownPayStore::setAside(const Contents& contents, QString* keptPath)
{
    return !contents.damaged
        || setDamagedStoreFileAside(m_filePath, lcGroupBuy(), u"ZEL retail unknown pay store"_s, keptPath);
}

bool ZelRetailUnknownPayStore::write(const std::optional<ZelRetailUnknownPay>& pay)
{
    QJsonObject root { { u"version"_s, fileVersion } };
    if (pay) {
        QJsonObject kept { { u"body"_s, withoutCustomer(pay->body) },
            { u"startedAt"_s, pay->startedAt.toUTC().toString(Qt::ISODateWithMs) } };
        if (Money::isPaymentAmount(pay->amountCents))
            kept.insert("amountCents"_L1, pay->amountCents);
        root.insert(payKey, kept);
    }
    QString error;
    if (!writeJsonFileAtomically(m_filePath, root, &error)) {
        qCWarning(lcGroupBuy).noquote() << "ZEL retail unknown pay store not written:" << error;
        return false;
    }
    return true;
}

std::optional<ZelRetailUnknownPay> ZelRetailUnknownPayStore::load() const
{
    return read().pay;
}

bool ZelRetailUnknownPayStore::save(const ZelRetailUnknownPay& pay)
{
    if (!setAside(read()))
        return false;
    return write(pay);
}

bool ZelRetailUnknownPayStore::remove()
{
    const Contents contents = read();
    if (dataFilePlace(m_filePath) == DataFilePlace::Missing)
        return true;
    if (!setAside(contents))
        return false;
    return write(std::nullopt);
}
