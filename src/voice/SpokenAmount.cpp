/*
 * Turns transcript text such as "三块五" into whole cents, and coupon commands into a count.
 * parseAmountCents drops filler words, then tries a decimal amount, an amount below one yuan, a
 * bare number and finally the parts on either side of a yuan unit. Digits written in ASCII are
 * read by readArabicNumber and spoken numerals by parseChineseNumeral, with parseIntegerText
 * choosing between them. Amounts below one cent or above kMaxCents are refused, and a failed parse
 * leaves the caller's output untouched. Nothing is kept between calls but constant patterns and
 * word lists.
 */
#include "SpokenAmount.h"

#include "TranscriptText.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace SpokenAmount {

namespace {

constexpr char16_t kFullWidthStop = 0xFF0E; // ．

int unitValue(QChar c)
{
    switch (c.unicode()) {
    case u'十':
    case u'拾':
        return 10;
    case u'百':
    case u'佰':
        return 100;
    case u'千':
    case u'仟':
        return 1000;
    case u'万':
        return 10000;
    default:
        return 0;
    }
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A Chinese numeral character: a digit word or a unit, not an ASCII digit.
bool isChineseNumeralChar(QChar c)
{
    return (digitValue(c) >= 0 && !isAsciiDigit(c)) || unitValue(c) > 0;
}

// Gives -1 past the end as well as for a character that is no digit, so callers can look at a
// second digit without checking the length.
int digitAt(const QString& text, qsizetype index)
{
    return index >= 0 && index < text.size() ? digitValue(text.at(index)) : -1;
}

const QRegularExpression& arabicNumberPattern()
{
    static const QRegularExpression pattern(QStringLiteral("([0-9]+(?:\\.[0-9]+)?)"));
    return pattern;
}

const QRegularExpression& couponCountPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("([0-9一二两三四五六七八九壹贰叁肆伍陆柒捌玖十拾]+)(?:份|张|次)"));
    return pattern;
}

QString withAsciiDecimalPoints(const QString& text)
{
    QString copy = text;
    copy.replace(QStringLiteral("点"), QStringLiteral("."));
    copy.replace(QChar(kFullWidthStop), QLatin1Char('.'));
    return copy;
}

// The first run of ASCII digits (with an optional decimal part) as written. A run that
// touches a Chinese numeral ("三百5") is part of that numeral, not a number of its own.
struct ArabicNumber {
    double value = 0;
    QString integerDigits;
};

// Looks at the first run only: "12.5元" gives 12.5 with integerDigits "12". In "5万" the run touches
// 万, so the call fails and the numeral parser reads the text as 50000. integerDigits keeps the
// leading zeros that value loses.
bool readArabicNumber(const QString& text, ArabicNumber* number)
{
    const QString copy = withAsciiDecimalPoints(text);
    const QRegularExpressionMatch match = arabicNumberPattern().match(copy);
    if (!match.hasMatch())
        return false;
    const qsizetype start = match.capturedStart(1);
    const qsizetype end = match.capturedEnd(1);
    if ((start > 0 && isChineseNumeralChar(copy.at(start - 1)))
        || (end < copy.size() && isChineseNumeralChar(copy.at(end))))
        return false;
    bool ok = false;
    const QString captured = match.captured(1);
    const double value = captured.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    number->value = value;
    number->integerDigits = captured.section(QLatin1Char('.'), 0, 0);
    return true;
}

// Cuts the fraction off (12.9 gives 12); the negated comparison also refuses NaN, which fails
// every ordering test.
bool truncateToLimit(double value, qint64* out)
{
    if (!(value >= 0) || value > double(kMaxCents))
        return false;
    *out = qint64(value);
    return true;
}

bool roundCents(double yuan, qint64* cents)
{
    // Adding 0.5 before floor rounds to the nearest cent: 0.29 * 100 lies just below 29 in binary
    // and would otherwise be cut to 28. Less than half a cent, such as 0.004, gives 0 and is
    // refused.
    const double scaled = std::floor(yuan * 100.0 + 0.5);
    if (!(scaled >= 1) || scaled > double(kMaxCents))
        return false;
    *cents = qint64(scaled);
    return true;
}

// A whole number: the written digits when they stand alone, else the spoken numeral.
bool readWholeNumber(const QString& text, qint64* value)
{
    ArabicNumber number;
    if (readArabicNumber(text, &number))
        return truncateToLimit(number.value, value);
    return parseIntegerText(text, value);
}

// One sub-unit digit of a cents part; unreadable pieces count 0.
int readSubUnitDigit(const QString& piece)
{
    if (piece.isEmpty())
        return 0;
    qint64 value = 0;
    if (!readWholeNumber(piece, &value))
        return 0;
    return int(std::clamp<qint64>(value, 0, 9));
}

// Only two digits count and nothing is rounded: "5" gives 50, "05" gives 5 and "567" gives 56.
bool parseTwoDigitFraction(const QString& text, int* value)
{
    const QString t = stripCurrencyWords(text);
    const int a = digitAt(t, 0);
    if (a < 0)
        return false;
    const int b = digitAt(t, 1);
    *value = b < 0 ? a * 10 : a * 10 + b;
    return true;
}

bool finishAmount(qint64 yuan, qint64 cents, qint64* out)
{
    // Tested before the multiplication, so yuan * 100 cannot overflow; an amount of zero is
    // refused below.
    if (yuan > kMaxCents / 100)
        return false;
    const qint64 amount = yuan * 100 + cents;
    if (amount < 1 || amount > kMaxCents)
        return false;
    if (out)
        *out = amount;
    return true;
}

qsizetype firstOf(const QString& text, std::initializer_list<QString> marks)
{
    qsizetype found = -1;
    for (const QString& mark : marks) {
        const qsizetype at = text.indexOf(mark);
        if (at >= 0 && (found < 0 || at < found))
            found = at;
    }
    return found;
}

} // namespace

// Since 0 is a valid digit, a character that is none gives -1. ASCII digits are included so that
// the numeral parser can read mixed text such as "3百" as 300.
int digitValue(QChar c)
{
    switch (c.unicode()) {
    case u'0':
    case u'〇':
    case u'零':
        return 0;
    case u'1':
    case u'一':
    case u'壹':
    case u'幺':
        return 1;
    case u'2':
    case u'二':
    case u'两':
    case u'俩':
    case u'贰':
        return 2;
    case u'3':
    case u'三':
    case u'叁':
        return 3;
    case u'4':
    case u'四':
    case u'肆':
        return 4;
    case u'5':
    case u'五':
    case u'伍':
        return 5;
    case u'6':
    case u'六':
    case u'陆':
        return 6;
    case u'7':
    case u'七':
    case u'柒':
        return 7;
    case u'8':
    case u'八':
    case u'捌':
        return 8;
    case u'9':
    case u'九':
    case u'玖':
        return 9;
    default:
        return -1;
    }
}

// Digits wait in pending until a unit multiplies them into section, and 万 moves the section into
// total. "一万二千三百零五" goes: total 10000, section 2000 and then 2300, pending 5, sum 12305. Empty
// text fails, and so does a character that is neither digit nor unit.
bool parseChineseNumeral(const QString& text, qint64* value)
{
    const QString t = TranscriptText::normalizeTranscript(text);
    if (t.isEmpty())
        return false;
    qint64 total = 0;
    qint64 section = 0;
    qint64 pending = 0;
    for (const QChar c : t) {
        const int digit = digitValue(c);
        if (digit >= 0) {
            // Two digits in a row: the later one counts ("二五" is 5).
            pending = digit;
            continue;
        }
        switch (unitValue(c)) {
        case 10:
            // A 十 without a digit before it counts as one ten, so "十五" is 15.
            section += (pending == 0 ? 1 : pending) * 10;
            break;
        case 100:
            section += pending * 100;
            break;
        case 1000:
            section += pending * 1000;
            break;
        case 10000:
            // Everything gathered so far is multiplied at once: "十二万" has section 10 and pending
            // 2, which adds 120000 to total. A bare 万 counts as 10000.
            total += qMax<qint64>(section + pending, 1) * 10000;
            section = 0;
            // Each 万 adds at most about 10^8; stop long before 64 bits could wrap.
            if (total > kMaxCents)
                return false;
            break;
        default:
            return false;
        }
        pending = 0;
    }
    const qint64 sum = total + section + pending;
    if (sum < 0 || sum > kMaxCents)
        return false;
    if (value)
        *value = sum;
    return true;
}

bool parseIntegerText(const QString& text, qint64* value)
{
    const QString t = stripCurrencyWords(text);
    if (t.isEmpty())
        return false;
    qint64 result = 0;
    ArabicNumber number;
    if (readArabicNumber(t, &number)) {
        if (!truncateToLimit(number.value, &result))
            return false;
        if (value)
            *value = result;
        return true;
    }
    // Colloquial tails: "三百五" is 350, "两千五" 2500, "一万五" 15000.
    if (t.size() >= 2) {
        const int last = digitAt(t, t.size() - 1);
        const int unit = unitValue(t.at(t.size() - 2));
        qint64 head = 0;
        // The tail digit takes the place below the unit: 300 + 5 * 10 for "三百五". 十 is left out
        // because "二十五" ends in ones, and "三百零五" has 零 before its last digit, so it goes on to the
        // plain parser and gives 305.
        if (last >= 0 && unit >= 100 && parseChineseNumeral(t.left(t.size() - 1), &head)) {
            result = head + qint64(last) * (unit / 10);
            if (result > kMaxCents)
                return false;
            if (value)
                *value = result;
            return true;
        }
    }
    return parseChineseNumeral(t, value);
}

// A word is removed wherever it stands, which joins its neighbours: "3块5" would become "35".
// parseAmountCents therefore cuts an amount at its yuan unit before the parts come here.
QString stripCurrencyWords(const QString& text)
{
    static const QStringList words { QStringLiteral("人民币"), QStringLiteral("元"), QStringLiteral("圆"),
        QStringLiteral("块钱"), QStringLiteral("块"), QStringLiteral("钱") };
    QString t = TranscriptText::normalizeTranscript(text);
    for (const QString& word : words)
        t.remove(word);
    return t;
}

// Reads what follows a yuan unit, or a whole amount below one yuan. Empty text succeeds with 0
// cents, as after the unit in "三块"; text in none of the known forms fails.
bool parseCentsPart(const QString& text, int* cents)
{
    const QString t = stripCurrencyWords(text);
    int result = 0;
    if (t.isEmpty()) {
        result = 0;
    } else if (t.startsWith(QStringLiteral("半"))) {
        result = 50;
    } else if (const qsizetype j = firstOf(t, { QStringLiteral("毛"), QStringLiteral("角") }),
               f = t.indexOf(QStringLiteral("分"));
               j >= 0 || f >= 0) {
        const int tenths = j > 0 ? readSubUnitDigit(t.left(j)) : 0;
        int hundredths = 0;
        if (f >= 0) {
            // Without 毛 or 角 the digit before 分 is the hundredths: "五分" is 5. With both, "两毛五分"
            // takes 五 from between them, giving 2 * 10 + 5 = 25.
            if (j < 0)
                hundredths = readSubUnitDigit(t.left(f));
            else if (f > j)
                hundredths = readSubUnitDigit(t.mid(j + 1, f - j - 1));
            else
                hundredths = readSubUnitDigit(t.mid(j + 1));
        } else {
            // "两毛五": the digit after 毛 is the fen even without 分.
            hundredths = readSubUnitDigit(t.mid(j + 1));
        }
        result = tenths * 10 + hundredths;
    } else if (ArabicNumber number; readArabicNumber(t, &number)) {
        // Digits after a yuan unit are the cents as written, as after a decimal point: "05" is 5.
        const QString digits = number.integerDigits;
        // A single digit is tenths, so "3块5" has 50 cents; of longer runs the first two digits
        // count, so "256" gives 25.
        result = digits.size() == 1 ? digits.toInt() * 10 : digits.left(2).toInt();
    } else if ((t.startsWith(QStringLiteral("零")) || t.startsWith(QStringLiteral("〇"))) && digitAt(t, 1) >= 0) {
        result = digitAt(t, 1);
    } else {
        const int a = digitAt(t, 0);
        if (a < 0)
            return false;
        const int b = digitAt(t, 1);
        result = b < 0 ? a * 10 : a * 10 + b;
    }
    if (cents)
        *cents = result;
    return true;
}

bool parseDecimalAmount(const QString& text, qint64* cents)
{
    const QString t = TranscriptText::stripScreenReaderWords(text);
    const qsizetype separator
        = firstOf(t, { QStringLiteral("."), QString(QChar(kFullWidthStop)), QStringLiteral("点") });
    if (separator < 1 || separator >= t.size() - 1)
        return false;
    const QString yuanText = stripCurrencyWords(t.left(separator));
    const QString fractionText = t.mid(separator + 1);
    if (yuanText.isEmpty() || fractionText.isEmpty())
        return false;
    qint64 yuan = 0;
    if (!readWholeNumber(yuanText, &yuan))
        return false;
    int fraction = 0;
    if (!parseTwoDigitFraction(fractionText, &fraction))
        return false;
    return finishAmount(yuan, fraction, cents);
}

bool parseAmountCents(const QString& text, qint64* cents)
{
    static const QStringList fillers { QStringLiteral("本次"), QStringLiteral("帮我"), QStringLiteral("给我"),
        QStringLiteral("请"), QStringLiteral("收款"), QStringLiteral("收银"), QStringLiteral("收钱"),
        QStringLiteral("付款"), QStringLiteral("支付"), QStringLiteral("收"), QStringLiteral("款") };
    QString t = TranscriptText::stripScreenReaderWords(text);
    if (t.isEmpty())
        return false;
    // The list order matters: removing 款 before 付款 would leave a stray 付, and 收 before 收银 a stray
    // 银, which the numeral parser refuses.
    for (const QString& filler : fillers)
        t.remove(filler);
    if (t.isEmpty())
        return false;

    // Decimals come first: stripCurrencyWords clears 元 from the fraction, so "12.50元" is settled
    // here as 1250 and does not reach the cut at the unit.
    if (parseDecimalAmount(t, cents))
        return true;

    const bool hasSubUnit
        = TranscriptText::containsAny(t, { QStringLiteral("毛"), QStringLiteral("角"), QStringLiteral("分") });
    const bool hasYuanUnit
        = TranscriptText::containsAny(t, { QStringLiteral("元"), QStringLiteral("圆"), QStringLiteral("块") });
    // Without a yuan unit the whole text is the cents part: "五毛" gives 50. When that fails or
    // gives 0, the text goes on to the bare-number case.
    if (hasSubUnit && !hasYuanUnit) {
        int subUnits = 0;
        if (parseCentsPart(t, &subUnits) && subUnits >= 1)
            return finishAmount(0, subUnits, cents);
    }

    // The earliest yuan unit; at one position the longer "块钱" is listed first and wins.
    static const QStringList yuanUnits { QStringLiteral("块钱"), QStringLiteral("元"), QStringLiteral("圆"),
        QStringLiteral("块") };
    qsizetype unitAt = -1;
    qsizetype unitLength = 0;
    for (const QString& unit : yuanUnits) {
        const qsizetype at = t.indexOf(unit);
        if (at >= 0 && (unitAt < 0 || at < unitAt)) {
            unitAt = at;
            unitLength = unit.size();
        }
    }

    // A bare number means yuan: "25" gives 2500 cents and "三百五" gives 35000.
    if (unitAt < 0) {
        ArabicNumber number;
        if (readArabicNumber(t, &number)) {
            qint64 result = 0;
            if (!roundCents(number.value, &result))
                return false;
            if (cents)
                *cents = result;
            return true;
        }
        qint64 yuan = 0;
        if (!parseIntegerText(t, &yuan))
            return false;
        return finishAmount(yuan, 0, cents);
    }

    // For "三块五" the cut at 块 leaves "三" and "五", so 3 yuan and 50 cents make 350.
    const QString yuanText = t.left(unitAt);
    const QString rest = t.mid(unitAt + unitLength);
    qint64 yuan = 0;
    if (!yuanText.isEmpty()) {
        ArabicNumber number;
        if (readArabicNumber(yuanText, &number)) {
            const bool hasPoint = yuanText.contains(QLatin1Char('.')) || yuanText.contains(QChar(kFullWidthStop));
            if (hasPoint && rest.isEmpty()) {
                qint64 result = 0;
                if (!roundCents(number.value, &result))
                    return false;
                if (cents)
                    *cents = result;
                return true;
            }
            if (!truncateToLimit(number.value, &yuan))
                return false;
        } else if (!parseIntegerText(yuanText, &yuan)) {
            return false;
        }
    }
    int restCents = 0;
    if (!parseCentsPart(rest, &restCents))
        return false;
    return finishAmount(yuan, restCents, cents);
}

bool parseCouponCount(const QString& text, int* count, bool* all)
{
    if (!TranscriptText::containsAny(text, { QStringLiteral("核销"), QStringLiteral("确认") }))
        return false;
    // For 全部 the count is set to 0, so a caller has to look at all before it uses count.
    if (text.contains(QStringLiteral("全部"))) {
        if (count)
            *count = 0;
        if (all)
            *all = true;
        return true;
    }
    const QRegularExpressionMatch match = couponCountPattern().match(text);
    if (!match.hasMatch())
        return false;
    qint64 n = 0;
    // The count may be written or spoken: "核销12张" and "核销十二张" both give 12. A count of 0 is
    // refused.
    if (!readWholeNumber(match.captured(1), &n) || n < 1)
        return false;
    if (count)
        *count = int(n);
    if (all)
        *all = false;
    return true;
}

} // namespace SpokenAmount
