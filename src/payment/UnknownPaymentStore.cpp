#include "UnknownPaymentStore.h"

#include "PaymentLogging.h"

#include "core/JsonInteger.h"
#include "core/Money.h"
#include "settings/SavedAccountStore.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

const QString paymentsKey = u"payments"_s;

QJsonObject toJson(const UnknownPayment& payment)
{
    // The terminal as text: an id of more than 53 bits stays exact for any reader.
    return { { u"account"_s, payment.account.trimmed() }, { u"terminalId"_s, QString::number(payment.terminalId) },
        { u"amountCents"_s, payment.amountCents }, { u"method"_s, payment.method },
        { u"startedAt"_s, payment.startedAt.toUTC().toString(Qt::ISODateWithMs) } };
}

std::optional<UnknownPayment> fromJson(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    UnknownPayment payment;
    payment.account = object.value(u"account"_s).toString().trimmed();
    payment.terminalId = jsonValueToInteger(object.value(u"terminalId"_s));
    const qint64 cents = jsonValueToInteger(object.value(u"amountCents"_s));
    payment.amountCents = Money::isPaymentAmount(cents) ? int(cents) : 0;
    payment.method = object.value(u"method"_s).toString().trimmed();
    payment.startedAt = QDateTime::fromString(object.value(u"startedAt"_s).toString(), Qt::ISODateWithMs);
    if (!payment.isValid())
        return std::nullopt;
    return payment;
}

} // namespace

bool UnknownPayment::isValid() const
{
    return !account.trimmed().isEmpty() && terminalId > 0 && Money::isPaymentAmount(amountCents) && startedAt.isValid();
}

UnknownPaymentStore::UnknownPaymentStore(const QString& filePath)
    : m_filePath(filePath)
{
    if (m_filePath.isEmpty()) {
        m_filePath = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                         .filePath(u"unknown-payments.json"_s);
    }
}

QList<UnknownPayment> UnknownPaymentStore::readAll() const
{
    QString error;
    const QJsonObject root = readJsonFile(m_filePath, &error);
    if (!error.isEmpty())
        qCWarning(lcPayment).noquote() << "Unknown payment store unreadable:" << error;
    QList<UnknownPayment> payments;
    for (const QJsonValue& value : root.value(paymentsKey).toArray()) {
        if (const std::optional<UnknownPayment> payment = fromJson(value))
            payments.append(*payment);
    }
    return payments;
}

bool UnknownPaymentStore::writeAll(const QList<UnknownPayment>& payments)
{
    if (payments.isEmpty() && !QFile::exists(m_filePath))
        return true;
    QJsonArray list;
    for (const UnknownPayment& payment : payments)
        list.append(toJson(payment));
    QString error;
    if (!writeJsonFileAtomically(m_filePath, { { u"version"_s, 1 }, { paymentsKey, list } }, &error)) {
        qCWarning(lcPayment).noquote() << "Unknown payment store not written:" << error;
        return false;
    }
    return true;
}

std::optional<UnknownPayment> UnknownPaymentStore::find(const QString& account) const
{
    if (account.trimmed().isEmpty())
        return std::nullopt;
    for (const UnknownPayment& payment : readAll()) {
        if (sameMerchantAccount(payment.account, account))
            return payment;
    }
    return std::nullopt;
}

bool UnknownPaymentStore::save(const UnknownPayment& payment)
{
    if (!payment.isValid())
        return false;
    QList<UnknownPayment> payments = readAll();
    payments.removeIf(
        [&payment](const UnknownPayment& kept) { return sameMerchantAccount(kept.account, payment.account); });
    payments.append(payment);
    return writeAll(payments);
}

bool UnknownPaymentStore::remove(const QString& account)
{
    QList<UnknownPayment> payments = readAll();
    if (payments.removeIf([&account](const UnknownPayment& kept) { return sameMerchantAccount(kept.account, account); })
        == 0)
        return true;
    return writeAll(payments);
}
