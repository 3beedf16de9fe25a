#include "Money.h"

#include "JsonInteger.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace Money {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

constexpr quint64 maxMagnitude(bool negative)
{
    return negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
}

qint64 applySign(quint64 magnitude, bool negative)
{
    magnitude = std::min(magnitude, maxMagnitude(negative));
    if (!negative)
        return qint64(magnitude);
    // -(2^63) has no positive counterpart; build it without overflowing.
    return magnitude == 0 ? 0 : -qint64(magnitude - 1) - 1;
}

// Decimal digits to a magnitude; false when it does not fit into 64 bits.
bool digitsToMagnitude(QStringView digits, quint64& result)
{
    result = 0;
    for (QChar c : digits) {
        const quint64 digit = quint64(c.unicode() - u'0');
        if (result > (std::numeric_limits<quint64>::max() - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    return true;
}

} // namespace

std::optional<qint64> yuanTextToCents(QStringView text)
{
    text = text.trimmed();
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    QString digits;
    qint64 fractionDigits = 0;
    while (i < n && isAsciiDigit(text[i]))
        digits.append(text[i++]);
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isAsciiDigit(text[i])) {
            digits.append(text[i++]);
            ++fractionDigits;
        }
    }
    if (digits.isEmpty())
        return std::nullopt;
    qint64 exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        const qsizetype exponentStart = i;
        while (i < n && isAsciiDigit(text[i])) {
            // Anything past a few thousand only saturates or vanishes anyway.
            exponent = std::min<qint64>(exponent * 10 + (text[i].unicode() - u'0'), 100000);
            ++i;
        }
        if (i == exponentStart)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;

    // value = digits × 10^(exponent − fractionDigits); cents shift that by two places.
    const qint64 shift = exponent - fractionDigits + 2;
    qsizetype firstSignificant = 0;
    while (firstSignificant < digits.size() && digits[firstSignificant] == u'0')
        ++firstSignificant;
    const QStringView significant = QStringView(digits).mid(firstSignificant);
    if (significant.isEmpty())
        return 0;

    quint64 magnitude = 0;
    if (shift >= 0) {
        if (significant.size() + shift > 20 || !digitsToMagnitude(significant, magnitude))
            return applySign(std::numeric_limits<quint64>::max(), negative);
        for (qint64 k = 0; k < shift; ++k) {
            if (magnitude > std::numeric_limits<quint64>::max() / 10)
                return applySign(std::numeric_limits<quint64>::max(), negative);
            magnitude *= 10;
        }
        return applySign(magnitude, negative);
    }
    const qint64 kept = significant.size() + shift; // digits left of the cent point
    if (kept < 0)
        return 0; // below half a cent: the first dropped digit is a leading zero
    if (!digitsToMagnitude(significant.first(kept), magnitude))
        return applySign(std::numeric_limits<quint64>::max(), negative);
    if (significant[kept] >= u'5' && magnitude < std::numeric_limits<quint64>::max())
        ++magnitude; // half a cent or more rounds away from zero
    return applySign(magnitude, negative);
}

qint64 yuanToCents(double yuan)
{
    if (std::isnan(yuan))
        return 0;
    if (std::isinf(yuan))
        return yuan > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    // A value written with at most two decimals (nearly all) comes within a millionth of a cent of a
    // whole cent; up to ten million yuan that cent is what its text reads as, and writing the text
    // cost more than the rest of reading a notice.
    const double cents = yuan * 100.0;
    if (std::fabs(yuan) <= 1e7) {
        const double whole = std::round(cents);
        if (std::fabs(cents - whole) < 1e-6)
            return qint64(whole);
    }
    // The shortest text that reads back as the same double is the value as it was written on the wire.
    return yuanTextToCents(QString::number(yuan, 'g', QLocale::FloatingPointShortest)).value_or(0);
}

std::optional<qint64> centsValue(const QJsonValue& value)
{
    return jsonWholeInteger(value);
}

std::optional<qint64> yuanValueToCents(const QJsonValue& value)
{
    if (value.isDouble())
        return yuanToCents(value.toDouble());
    if (value.isString())
        return yuanTextToCents(value.toString());
    return std::nullopt;
}

QString centsToYuanText(qint64 cents)
{
    const bool negative = cents < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(cents) : quint64(cents);
    // Put together by hand: every announcement and receipt writes an amount, and arg() parses its pattern each time.
    QString text;
    text.reserve(24);
    if (negative)
        text.append(QLatin1Char('-'));
    text.append(QString::number(magnitude / 100));
    const quint64 fraction = magnitude % 100;
    text.append(QLatin1Char('.'));
    text.append(QLatin1Char(char('0' + fraction / 10)));
    text.append(QLatin1Char(char('0' + fraction % 10)));
    return text;
}

} // namespace Money
