/*
 * Brings transcripts and wake words into one normal form and then finds the words by substring
 * search. appendWakeWord normalises and de-duplicates every word that the two build functions put
 * in their lists. firstWakeWord and textAfterWakeWord do no clean-up themselves, so their text
 * must already have been through normalizeTranscript or a spaced or punctuated wake word is
 * missed.
 */
#include "TranscriptText.h"

namespace TranscriptText {

namespace {

// Brackets are not listed and stay in the text, unlike in normalizeAssistantTranscript.
bool isTranscriptPunctuation(QChar c)
{
    switch (c.unicode()) {
    case 0xFF0C: // ，
    case 0x3002: // 。
    case 0xFF01: // ！
    case 0xFF1F: // ？
    case u',':
    case u'!':
    case u'?':
    case 0x3001: // 、
    case 0xFF1A: // ：
    case u':':
    case 0xFF1B: // ；
    case u';':
    case 0x201C: // “
    case 0x201D: // ”
    case u'"':
    case u'\'':
    case u'`':
        return true;
    default:
        return false;
    }
}

QString removeWhiteSpace(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            out.append(c);
    }
    return out;
}

} // namespace

QStringList builtInPaymentWakeWords()
{
    return { QStringLiteral("你好小铃"), QStringLiteral("掌柜收款"), QStringLiteral("掌柜收银"),
        QStringLiteral("小铃收款") };
}

QStringList builtInCouponWakeWords()
{
    return { QStringLiteral("团购核销"), QStringLiteral("团购买单"), QStringLiteral("团购券核销") };
}

QStringList personaCouponWakeWords()
{
    return { QStringLiteral("小铃核销"), QStringLiteral("小铃团购核销") };
}

QString normalizeTranscript(const QString& text)
{
    const QString trimmed = text.trimmed();
    QString out;
    out.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        const char16_t u = c.unicode();
        // The distance from full-width zero is added to '0': "３" is 0xFF13, so 3 is added and '3'
        // comes out.
        if (u >= 0xFF10 && u <= 0xFF19)
            out.append(QChar(u'0' + (u - 0xFF10)));
        else if (c.isSpace() || isTranscriptPunctuation(c))
            continue;
        else
            out.append(c);
    }
    return out;
}

QString normalizeOrDefault(const QString& text, const QString& fallback)
{
    const QString normalized = normalizeTranscript(text);
    // The fallback is returned as it was passed, without being normalised.
    return normalized.isEmpty() ? fallback : normalized;
}

void appendWakeWord(QStringList& list, const QString& word)
{
    const QString normalized = normalizeTranscript(word);
    // The comparison uses the normalised form, so "小铃 核销" and "小铃核销" take one place in the list.
    if (!normalized.isEmpty() && !list.contains(normalized))
        list.append(normalized);
}

QStringList buildPaymentWakeWords(const QString& primary)
{
    QStringList list;
    // The primary word goes in first because firstWakeWord follows list order; a built-in word
    // equal to it is then dropped.
    appendWakeWord(list, primary);
    for (const QString& word : builtInPaymentWakeWords())
        appendWakeWord(list, word);
    return list;
}

QStringList buildCouponWakeWords(const QString& primary, const QStringList& customWords)
{
    QStringList list;
    appendWakeWord(list, primary);
    for (const QStringList& words : { builtInCouponWakeWords(), personaCouponWakeWords(), customWords }) {
        for (const QString& word : words)
            appendWakeWord(list, word);
    }
    return list;
}

QString firstWakeWord(const QString& text, const QStringList& list)
{
    for (const QString& word : list) {
        if (!word.isEmpty() && text.contains(word))
            return word;
    }
    return {};
}

QString textAfterWakeWord(const QString& text, const QString& word)
{
    // An empty word would be found at position 0 and return the whole text.
    if (word.isEmpty())
        return {};
    const qsizetype at = text.indexOf(word);
    return at < 0 ? QString() : text.mid(at + word.size());
}

QString stripScreenReaderWords(const QString& text)
{
    // Longer phrases first, so "键盘已关闭" goes whole instead of leaving "键盘" behind.
    static const QStringList phrases { QStringLiteral("按钮"), QStringLiteral("编辑框"), QStringLiteral("可编辑文本"),
        QStringLiteral("文本框"), QStringLiteral("键盘已关闭"), QStringLiteral("键盘已打开"), QStringLiteral("文本"),
        QStringLiteral("已关闭"), QStringLiteral("已开启") };
    // Normalising first joins phrases that were broken by spaces or punctuation, so the removal
    // below can find them.
    QString out = normalizeTranscript(text);
    for (const QString& phrase : phrases)
        out.remove(phrase);
    return out;
}

bool containsAny(const QString& text, const QStringList& words)
{
    for (const QString& word : words) {
        if (!word.isEmpty() && text.contains(word))
            return true;
    }
    return false;
}

QStringList splitWakeWordList(const QString& text)
{
    QString unified = text;
    unified.replace(QChar(0xFF0C), QLatin1Char(','));
    QStringList words;
    for (const QString& part : unified.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Only white space goes here; punctuation and repeats are dealt with when the words pass
        // through appendWakeWord.
        const QString word = removeWhiteSpace(part);
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

} // namespace TranscriptText
