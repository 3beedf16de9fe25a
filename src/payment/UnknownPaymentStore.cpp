#include "UnknownPaymentStore.h"

#include "PaymentLogging.h"

#include "core/JsonInteger.h"
#include "core/Money.h"
#include "platform/DataFiles.h"
#include "settings/OwnerOnlyFiles.h"
#include "settings/SavedAccountStore.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

const QString paymentsKey = u"payments"_s;
constexpr int fileVersion = 1;

QJsonObject toJson(const UnknownPayment& payment)
{
    // The terminal as text: an id of more than 53 bits stays exact for any reader.
    return { { u"account"_s, payment.account.trimmed() }, { u"terminalId"_s, QString::number(payment.terminalId) },
        { u"amountCents"_s, payment.amountCents }, { u"method"_s, payment.method },
        { u"startedAt"_s, payment.startedAt.toUTC().toString(Qt::ISODateWithMs) } };
}

// Only what this store writes is taken: a value of another type or out of its range makes the entry
// unreadable (and the file damaged), never a payment of another amount or time.
std::optional<UnknownPayment> fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue account = object.value(u"account"_s);
    const QJsonValue terminal = object.value(u"terminalId"_s);
    const QJsonValue amount = object.value(u"amountCents"_s);
    const QJsonValue method = object.value(u"method"_s);
    const QJsonValue startedAt = object.value(u"startedAt"_s);
    if (!account.isString() || !(terminal.isString() || terminal.isDouble()) || !amount.isDouble()
        || !(method.isString() || method.isUndefined()) || !startedAt.isString())
        return std::nullopt;
    const double cents = amount.toDouble();
    if (cents != double(qint64(cents)) || !Money::isPaymentAmount(qint64(cents)))
        return std::nullopt;
    UnknownPayment payment;
    payment.account = account.toString().trimmed();
    payment.terminalId = jsonValueToInteger(terminal);
    payment.amountCents = int(cents);
    payment.method = method.toString().trimmed();
    payment.startedAt = QDateTime::fromString(startedAt.toString(), Qt::ISODateWithMs);
    if (!payment.isValid())
        return std::nullopt;
    return payment;
}

} // namespace

bool UnknownPayment::isValid() const
{
    // A time outside the years the file's text can spell would be written back empty.
    const int year = startedAt.isValid() ? startedAt.toUTC().date().year() : 0;
    return !account.trimmed().isEmpty() && terminalId > 0 && Money::isPaymentAmount(amountCents) && year >= 1
        && year <= 9999;
}

UnknownPaymentStore::UnknownPaymentStore(const QString& filePath)
    : m_filePath(filePath)
{
    if (m_filePath.isEmpty()) {
        m_filePath = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                         .filePath(u"unknown-payments.json"_s);
    }
}

UnknownPaymentStore::Contents UnknownPaymentStore::read() const
{
    Contents contents;
    const auto damaged = [this, &contents](const char* reason) {
        qCWarning(lcPayment).noquote() << "Unknown payment store damaged: reason=" + QLatin1String(reason)
                + " readable=" + QString::number(contents.payments.size()) + " path=" + m_filePath;
        contents.damaged = true;
        return contents;
    };
    const DataFileObject file = readDataFileObject(m_filePath, maxSettingsFileBytes);
    if (file.outcome == DataFileObject::Outcome::Missing)
        return contents;
    if (file.outcome == DataFileObject::Outcome::Damaged)
        return damaged(file.damage);
    const QJsonObject& root = file.object;
    const QJsonValue list = root.value(paymentsKey);
    if (root.value(u"version"_s) != QJsonValue(fileVersion) || !list.isArray())
        return damaged("unknown-layout");
    int unreadable = 0;
    for (const QJsonValue& value : list.toArray()) {
        if (const std::optional<UnknownPayment> payment = fromJson(value))
            contents.payments.append(*payment);
        else
            ++unreadable;
    }
    if (unreadable > 0)
        return damaged("unreadable-entry");
    return contents;
}

QString UnknownPaymentStore::setAsideDamagedFile()
{
    const Contents contents = read();
    if (!contents.damaged)
        return {};
    QString keptPath;
    if (!setAside(contents, &keptPath))
        return {};
    // The other accounts' payments that could be read stay kept where they belong.
    if (!contents.payments.isEmpty())
        writeAll(contents.payments);
    return keptPath;
}

bool UnknownPaymentStore::setAside(const Contents& contents, QString* keptPath)
{
    return !contents.damaged || setDamagedStoreFileAside(m_filePath, lcPayment(), u"Unknown payment store"_s, keptPath);
}

bool UnknownPaymentStore::writeAll(const QList<UnknownPayment>& payments)
{
    if (payments.isEmpty() && dataFilePlace(m_filePath) == DataFilePlace::Missing)
        return true;
    QJsonArray list;
    for (const UnknownPayment& payment : payments)
        list.append(toJson(payment));
    QString error;
    if (!writeJsonFileAtomically(m_filePath, { { u"version"_s, fileVersion }, { paymentsKey, list } }, &error)) {
        qCWarning(lcPayment).noquote() << "Unknown payment store not written:" << error;
        return false;
    }
    return true;
}

std::optional<UnknownPayment> UnknownPaymentStore::find(const QString& account) const
{
    if (account.trimmed().isEmpty())
        return std::nullopt;
    for (const UnknownPayment& payment : read().payments) {
        if (sameMerchantAccount(payment.account, account))
            return payment;
    }
    return std::nullopt;
}

bool UnknownPaymentStore::save(const UnknownPayment& payment)
{
    if (!payment.isValid())
        return false;
    Contents contents = read();
    if (!setAside(contents))
        return false;
    contents.payments.removeIf(
        [&payment](const UnknownPayment& kept) { return sameMerchantAccount(kept.account, payment.account); });
    contents.payments.append(payment);
    return writeAll(contents.payments);
}

bool UnknownPaymentStore::remove(const QString& account)
{
    Contents contents = read();
    const qsizetype removed = contents.payments.removeIf(
        [&account](const UnknownPayment& kept) { return sameMerchantAccount(kept.account, account); });
    if (removed == 0 && !contents.damaged)
        return true;
    if (!setAside(contents))
        return false;
    return writeAll(contents.payments);
}
