#include "ZelRetailUnknownPayStore.h"

#include "GroupBuyLogging.h"

#include "core/JsonRead.h"
#include "core/Money.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>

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

std::optional<ZelRetailUnknownPay> ZelRetailUnknownPayStore::load() const
{
    QString error;
    const QJsonObject root = readJsonFile(m_filePath, &error);
    if (!error.isEmpty())
        qCWarning(lcGroupBuy).noquote() << "ZEL retail unknown pay store unreadable:" << error;
    const QJsonObject kept = root.value(payKey).toObject();
    if (kept.isEmpty())
        return std::nullopt;
    ZelRetailUnknownPay pay;
    pay.body = withoutCustomer(kept.value("body"_L1).toObject());
    const std::optional<qint64> cents = JsonRead::toInt64(kept.value("amountCents"_L1));
    pay.amountCents = cents && Money::isPaymentAmount(*cents) ? *cents : -1;
    pay.startedAt = QDateTime::fromString(kept.value("startedAt"_L1).toString(), Qt::ISODateWithMs);
    if (!pay.isValid()) {
        qCWarning(lcGroupBuy).noquote() << "ZEL retail unknown pay store holds no usable pay:" << m_filePath;
        return std::nullopt;
    }
    return pay;
}

bool ZelRetailUnknownPayStore::save(const ZelRetailUnknownPay& pay)
{
    QJsonObject kept { { u"body"_s, withoutCustomer(pay.body) },
        { u"startedAt"_s, pay.startedAt.toUTC().toString(Qt::ISODateWithMs) } };
    if (Money::isPaymentAmount(pay.amountCents))
        kept.insert("amountCents"_L1, pay.amountCents);
    QString error;
    if (!writeJsonFileAtomically(m_filePath, { { u"version"_s, 1 }, { payKey, kept } }, &error)) {
        qCWarning(lcGroupBuy).noquote() << "ZEL retail unknown pay not kept on disk:" << error;
        return false;
    }
    return true;
}

bool ZelRetailUnknownPayStore::remove()
{
    if (!QFile::exists(m_filePath))
        return true;
    QString error;
    if (!writeJsonFileAtomically(m_filePath, { { u"version"_s, 1 } }, &error)) {
        qCWarning(lcGroupBuy).noquote() << "ZEL retail unknown pay not forgotten on disk:" << error;
        return false;
    }
    return true;
}
