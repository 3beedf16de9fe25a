#include "ZelRetailUnknownPayStore.h"

#include "GroupBuyLogging.h"

#include "core/Money.h"
#include "platform/PlatformFactory.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString payKey = u"pay"_s;

// What identifies the customer or pays for the sale: a payment code is good for one charge, a member
// code draws on a balance. None is written down; the platform finds a pay it knows by its key.
const QLatin1StringView customerKeys[] = { "paymentCode"_L1, "memberCode"_L1, "rightsCode"_L1, "rightsPhone"_L1 };

QJsonObject withoutCustomer(QJsonObject body)
{
    for (const QLatin1StringView key : customerKeys)
        body.remove(key);
    return body;
}

QJsonObject toJson(const ZelRetailUnknownPay& pay)
{
    QJsonObject kept { { u"body"_s, withoutCustomer(pay.body) },
        { u"startedAt"_s, KeptRecordFile::timeText(pay.startedAt) } };
    if (Money::isPaymentAmount(pay.amountCents))
        kept.insert("amountCents"_L1, pay.amountCents);
    return { { payKey, kept } };
}

} // namespace

QString ZelRetailUnknownPay::idempotencyKey() const
{
    return body.value("idempotencyKey"_L1).toString().trimmed();
}

bool ZelRetailUnknownPay::isValid() const
{
    return !idempotencyKey().isEmpty() && !body.value("storeId"_L1).toString().trimmed().isEmpty()
        && !body.value("items"_L1).toArray().isEmpty() && KeptRecordFile::isKeepableTime(startedAt);
}

ZelRetailUnknownPayStore::ZelRetailUnknownPayStore(const QString& filePath)
    : ZelRetailUnknownPayStore(PlatformFactory::systemDataFiles(), filePath)
{
}

ZelRetailUnknownPayStore::ZelRetailUnknownPayStore(DataFiles& files, const QString& filePath)
    : m_file(files, filePath, u"zel-retail-unknown-pay.json"_s, lcGroupBuy(), u"ZEL retail unknown pay store"_s)
{
}

ZelRetailUnknownPayStore::Contents ZelRetailUnknownPayStore::read() const
{
    Contents contents;
    const auto damaged = [this, &contents](const char* reason) {
        m_file.noteDamage(reason, contents.pay ? u"yes"_s : u"no"_s);
        contents.damaged = true;
        return contents;
    };
    const KeptRecordFile::Read file = m_file.read();
    contents.damaged = file.damaged;
    if (!file.root)
        return contents;
    // A store with nothing kept holds its version alone.
    const QJsonValue keptValue = file.root->value(payKey);
    if (keptValue.isUndefined())
        return contents;
    if (!keptValue.isObject())
        return damaged("unknown-layout");
    const QJsonObject kept = keptValue.toObject();
    ZelRetailUnknownPay pay;
    pay.body = withoutCustomer(kept.value("body"_L1).toObject());
    pay.startedAt = KeptRecordFile::readTime(kept.value("startedAt"_L1)).value_or(QDateTime());
    if (!pay.isValid())
        return damaged("no-usable-pay");
    contents.pay = pay;
    // The pay can still be looked up; an amount that names no sale is left out, never shown.
    const QJsonValue amount = kept.value("amountCents"_L1);
    if (amount.isUndefined())
        return contents;
    const std::optional<qint64> cents = KeptRecordFile::readPaymentCents(amount);
    if (!cents)
        return damaged("unusable-amount");
    contents.pay->amountCents = *cents;
    return contents;
}

QString ZelRetailUnknownPayStore::setAsideDamagedFile()
{
    const Contents contents = read();
    // A pay that could be read stays kept where the station looks for it.
    return m_file.setAsideDamaged(contents.damaged, contents.pay ? std::optional(toJson(*contents.pay)) : std::nullopt);
}

bool ZelRetailUnknownPayStore::write(const std::optional<ZelRetailUnknownPay>& pay)
{
    return m_file.write(pay ? toJson(*pay) : QJsonObject());
}

std::optional<ZelRetailUnknownPay> ZelRetailUnknownPayStore::load() const
{
    return read().pay;
}

bool ZelRetailUnknownPayStore::save(const ZelRetailUnknownPay& pay)
{
    if (!pay.isValid())
        return false;
    if (read().damaged && !m_file.setAside())
        return false;
    return write(pay);
}

bool ZelRetailUnknownPayStore::remove()
{
    const Contents contents = read();
    if (m_file.missing())
        return true;
    if (contents.damaged && !m_file.setAside())
        return false;
    return write(std::nullopt);
}
