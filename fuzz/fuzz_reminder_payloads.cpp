// Fuzz program over the sealed records of the reminder cache: whatever a damaged or hostile row
// holds opens only when it was sealed whole under the cache's key and partition; every record
// sealed opens again as it was, and not under another partition or with a byte changed.
// libFuzzer: build-fuzz/bin/fuzz_reminder_payloads -max_total_time=60 fuzz/corpus/reminder_payloads
#include "FuzzHarness.h"
#include "core/Crypto.h"
#include "reminders/ReminderPayload.h"

namespace {

const Aes256Gcm& cacheCipher()
{
    static const Aes256Gcm cipher(QByteArray(Aes256Gcm::keySize, '\x5c'));
    return cipher;
}

const QString partition = QStringLiteral("tenant|subject|scope|store-7");

} // namespace

QString fuzzCheck(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Only a seal of this key opens; the fuzzer cannot forge a tag.
    if (ReminderPayload::open(cacheCipher(), partition, bytes))
        return QStringLiteral("a payload nobody sealed opened");

    const QByteArray sealed = ReminderPayload::seal(cacheCipher(), partition, bytes);
    if (bytes.isEmpty())
        return sealed.isEmpty() ? QString() : QStringLiteral("an empty record was sealed");
    if (!ReminderPayload::isSealed(sealed))
        return QStringLiteral("a record was not sealed");
    if (ReminderPayload::open(cacheCipher(), partition, sealed) != bytes)
        return QStringLiteral("a sealed record does not open as it was");
    if (ReminderPayload::open(cacheCipher(), partition + u'x', sealed))
        return QStringLiteral("a record opened under another partition");
    QByteArray changed = sealed;
    const qsizetype at = qsizetype(qHash(bytes) % quint64(changed.size()));
    changed[at] = char(changed.at(at) ^ 0x01);
    if (ReminderPayload::open(cacheCipher(), partition, changed))
        return QStringLiteral("a record with byte %1 changed opened").arg(at);
    if (ReminderPayload::open(cacheCipher(), partition, sealed.left(sealed.size() - 1)))
        return QStringLiteral("a record cut short opened");
    return {};
}

const FuzzInputs::Vocabulary& fuzzVocabulary()
{
    static const FuzzInputs::Vocabulary vocabulary {
        { QStringLiteral(R"({"id":"42","storeId":"7","title":"回头客","content":"记得送小菜"})"),
            QStringLiteral("XRM2"), QStringLiteral("XRM2") + QString(28, u'\0') },
        { QStringLiteral("XRM2"), QStringLiteral("XRM1"), QStringLiteral("\\u0000") },
        { QStringLiteral("id"), QStringLiteral("storeId"), QStringLiteral("payload") },
    };
    return vocabulary;
}

CASHIER_FUZZ_ENTRY
