/*
 * Turns the voice settings into JSON and back. Reading takes a field only if it has the expected
 * JSON kind, then fills the gaps, so both wake word lists end up with at least one entry. A single
 * wake word and its list are kept in step: the word goes to the front of the list if it is not
 * there yet.
 */
#include "VoiceWorkerSettings.h"

#include "SherpaOnnxConfig.h"

#include <QJsonArray>

namespace {

// Blank entries are dropped, but duplicates stay; readWordList removes those.
QJsonArray wordArray(const QStringList& words)
{
    QJsonArray array;
    for (const QString& word : words) {
        const QString trimmed = word.trimmed();
        if (!trimmed.isEmpty())
            array.append(trimmed);
    }
    return array;
}

// The string of a value, or empty for any other kind.
QString stringValue(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

// A value that is not an array gives an empty list. Words are trimmed before they are compared, so
// "a" and " a " count as one, at the place of the first.
QStringList readWordList(const QJsonValue& value)
{
    QStringList words;
    const QJsonArray array = value.toArray();
    for (const QJsonValue& element : array) {
        const QString word = stringValue(element).trimmed();
        if (!word.isEmpty() && !words.contains(word))
            words.append(word);
    }
    return words;
}

} // namespace

QJsonObject VoiceWorkerSettings::toJson() const
{
    return {
        { QStringLiteral("microphoneName"), microphoneName },
        { QStringLiteral("paymentWakeWord"), paymentWakeWord },
        { QStringLiteral("paymentWakeWords"), wordArray(paymentWakeWords) },
        { QStringLiteral("couponWakeWord"), couponWakeWord },
        { QStringLiteral("couponWakeWords"), wordArray(couponWakeWords) },
        { QStringLiteral("commandRecognition"), commandRecognition },
        { QStringLiteral("farFieldEnabled"), farFieldEnabled },
        { QStringLiteral("sensitivity"), sensitivity },
    };
}

VoiceWorkerSettings readWorkerSettings(const QJsonObject& json)
{
    VoiceWorkerSettings settings;
    settings.microphoneName = stringValue(json.value(QLatin1String("microphoneName"))).trimmed();
    settings.paymentWakeWord = stringValue(json.value(QLatin1String("paymentWakeWord"))).trimmed();
    settings.couponWakeWord = stringValue(json.value(QLatin1String("couponWakeWord"))).trimmed();

    // A missing value or one of another kind is treated as "cloud".
    const QJsonValue recognition = json.value(QLatin1String("commandRecognition"));
    settings.commandRecognition
        = normalizeCommandRecognition(recognition.isString() ? recognition.toString() : QStringLiteral("cloud"));

    const QJsonValue farField = json.value(QLatin1String("farFieldEnabled"));
    // Only a JSON true switches it on; the string "true" or the number 1 does not.
    settings.farFieldEnabled = farField.isBool() && farField.toBool();

    const QJsonValue sensitivity = json.value(QLatin1String("sensitivity"));
    settings.sensitivity
        = (sensitivity.isString() ? sensitivity.toString() : QStringLiteral("normal")).trimmed().toLower();

    settings.paymentWakeWords = readWordList(json.value(QLatin1String("paymentWakeWords")));
    // The word "A" with the list ["B"] gives ["A", "B"].
    if (!settings.paymentWakeWord.isEmpty() && !settings.paymentWakeWords.contains(settings.paymentWakeWord))
        settings.paymentWakeWords.prepend(settings.paymentWakeWord);
    // The default enters the list only when both the word and the list were blank, and
    // paymentWakeWord itself stays empty.
    if (settings.paymentWakeWords.isEmpty())
        settings.paymentWakeWords = QStringList { QStringLiteral("你好小铃") };

    settings.couponWakeWords = readWordList(json.value(QLatin1String("couponWakeWords")));
    // Here the single word gets the default before the list is completed, so a list of ["B"]
    // without a single word still gains the default in front.
    if (settings.couponWakeWord.isEmpty())
        settings.couponWakeWord = QStringLiteral("小铃团购核销");
    if (!settings.couponWakeWords.contains(settings.couponWakeWord))
        settings.couponWakeWords.prepend(settings.couponWakeWord);

    // Runs on the lower-case, trimmed text, so " HIGH " counts as "high" and anything unknown
    // becomes "normal".
    if (settings.sensitivity != QLatin1String("high"))
        settings.sensitivity = QStringLiteral("normal");
    return settings;
}
