#pragma once

#include <QString>
#include <QStringList>

// Transcript clean-up and wake-word lists: every recogniser's text and every
// wake-word setting goes through these before anything is compared.
namespace TranscriptText {

QStringList builtInPaymentWakeWords();
QStringList builtInCouponWakeWords();
QStringList personaCouponWakeWords();
inline QString defaultPaymentWakeWord()
{
    return QStringLiteral("你好小铃");
}
inline QString defaultCouponWakeWord()
{
    return QStringLiteral("小铃团购核销");
}

// No white space, none of the recognisers' punctuation, full-width digits as ASCII.
// "." and "．" stay: the amount grammar reads them as decimal points.
QString normalizeTranscript(const QString& text);
QString normalizeOrDefault(const QString& text, const QString& fallback);
// Appends the normalised word unless it is empty or already listed.
void appendWakeWord(QStringList& list, const QString& word);
QStringList buildPaymentWakeWords(const QString& primary);
QStringList buildCouponWakeWords(const QString& primary, const QStringList& customWords);
// The first word of the list (list order, not text position) the text contains; empty when none.
QString firstWakeWord(const QString& text, const QStringList& list);
QString textAfterWakeWord(const QString& text, const QString& word);
// Words that a screen reader speaks while the microphone listens ("按钮", "键盘已关闭" …).
QString stripScreenReaderWords(const QString& text);
bool containsAny(const QString& text, const QStringList& words);
// The words of a custom wake-word setting: "，" or "," between them, white space removed, empty ones dropped.
QStringList splitWakeWordList(const QString& text);

} // namespace TranscriptText
