/*
 * Keeps at most one unsettled payment per merchant account as a JSON array under a single key,
 * going to the file on each call and caching nothing in between. Reading turns each entry into a
 * payment or counts it as unreadable, and one unreadable entry marks the whole file damaged while
 * its readable neighbours are still returned. Saving and removing read everything, move a damaged
 * file aside, then write the full list back. That order matters: the readable payments must be in
 * memory before the file is moved.
 */
#include "UnknownPaymentStore.h"

#include "PaymentLogging.h"

#include "core/JsonInteger.h"
#include "core/Money.h"
#include "platform/PlatformFactory.h"
#include "settings/SavedAccountStore.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

const QString paymentsKey = u"payments"_s;

QJsonObject toJson(const UnknownPayment& payment)
{
    // The terminal as text: an id of more than 53 bits stays exact for any reader.
    return { { u"account"_s, payment.account.trimmed() }, { u"terminalId"_s, QString::number(payment.terminalId) },
        { u"amountCents"_s, payment.amountCents }, { u"method"_s, payment.method },
        { u"startedAt"_s, KeptRecordFile::timeText(payment.startedAt) } };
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
    const QJsonValue method = object.value(u"method"_s);
    // Types are checked first because toString() on a wrong type would quietly give an empty text.
    // A missing method is allowed and becomes empty; the terminal may be text or a number.
    if (!account.isString() || !(terminal.isString() || terminal.isDouble())
        || !(method.isString() || method.isUndefined()))
        return std::nullopt;
    const std::optional<qint64> cents = KeptRecordFile::readPaymentCents(object.value(u"amountCents"_s));
    const std::optional<qint64> terminalId = jsonWholeInteger(terminal);
    const std::optional<QDateTime> startedAt = KeptRecordFile::readTime(object.value(u"startedAt"_s));
    if (!cents || !terminalId || !startedAt)
        return std::nullopt;
    UnknownPayment payment;
    payment.account = account.toString().trimmed();
    payment.terminalId = *terminalId;
    payment.amountCents = int(*cents);
    payment.method = method.toString().trimmed();
    payment.startedAt = *startedAt;
    // Right types are not enough: an entry with terminal "0" or a blank account ends here and
    // counts as unreadable.
    if (!payment.isValid())
        return std::nullopt;
    return payment;
}

} // namespace

// The same rule guards both directions: save() refuses what fails it, and fromJson() rejects it on
// reading.
bool UnknownPayment::isValid() const
{
    return !account.trimmed().isEmpty() && terminalId > 0 && Money::isPaymentAmount(amountCents)
        && KeptRecordFile::isKeepableTime(startedAt);
}

UnknownPaymentStore::UnknownPaymentStore(const QString& filePath)
    : UnknownPaymentStore(PlatformFactory::systemDataFiles(), filePath)
{
}

UnknownPaymentStore::UnknownPaymentStore(DataFiles& files, const QString& filePath)
    : m_file(files, filePath, u"unknown-payments.json"_s, lcPayment(), u"Unknown payment store"_s)
{
}

UnknownPaymentStore::Contents UnknownPaymentStore::read() const
{
    Contents contents;
    const KeptRecordFile::Read file = m_file.read();
    contents.damaged = file.damaged;
    // Without a root object the list stays empty, and only the damaged flag tells an unusable file
    // from an absent one.
    if (!file.root)
        return contents;
    const QJsonValue list = file.root->value(paymentsKey);
    if (!list.isArray()) {
        m_file.noteDamage("unknown-layout", u"0"_s);
        contents.damaged = true;
        return contents;
    }
    int unreadable = 0;
    for (const QJsonValue& value : list.toArray()) {
        // Entries are judged one by one: of three with one bad, two are returned, damaged is set
        // and the note below carries "2", the number read.
        if (const std::optional<UnknownPayment> payment = fromJson(value))
            contents.payments.append(*payment);
        else
            ++unreadable;
    }
    if (unreadable > 0) {
        m_file.noteDamage("unreadable-entry", QString::number(contents.payments.size()));
        contents.damaged = true;
    }
    return contents;
}

QString UnknownPaymentStore::setAsideDamagedFile()
{
    const Contents contents = read();
    // The other accounts' payments that could be read stay kept where they belong.
    QJsonArray list;
    for (const UnknownPayment& payment : contents.payments)
        list.append(toJson(payment));
    // With no readable payment, nullopt is passed in place of an empty list.
    return m_file.setAsideDamaged(
        contents.damaged, list.isEmpty() ? std::nullopt : std::optional(QJsonObject { { paymentsKey, list } }));
}

bool UnknownPaymentStore::writeAll(const QList<UnknownPayment>& payments)
{
    // Nothing to keep and no file is already the wanted state, so no file is created. An existing
    // file is instead rewritten with an empty array.
    if (payments.isEmpty() && m_file.missing())
        return true;
    QJsonArray list;
    for (const UnknownPayment& payment : payments)
        list.append(toJson(payment));
    return m_file.write({ { paymentsKey, list } });
}

std::optional<UnknownPayment> UnknownPaymentStore::find(const QString& account) const
{
    if (account.trimmed().isEmpty())
        return std::nullopt;
    // The range-for keeps the temporary Contents alive until the loop ends. The damaged flag is
    // ignored, so a readable payment is found in a damaged file too.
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
    if (contents.damaged && !m_file.setAside())
        return false;
    // Drops every match, so duplicates in the file also shrink to one: A, B with a new A becomes
    // B, A.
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
    // A damaged file goes on even when nothing matched, since the account's payment may be among
    // the unreadable entries.
    if (removed == 0 && !contents.damaged)
        return true;
    if (contents.damaged && !m_file.setAside())
        return false;
    return writeAll(contents.payments);
}
