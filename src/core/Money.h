#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

// Money inside the station is integer cents. Yuan appear only on the wire, as
// decimal text or JSON numbers; these helpers turn them into cents exactly,
// rounding half a cent away from zero on the decimal digits as written, never
// on a binary double product (which would turn 1.005 into 100 cents).
namespace Money {

// Decimal yuan text (optional sign, point, optional exponent; no group
// separators) to cents. Trimmed first; nothing when the text is no decimal
// number. Results beyond the 64-bit range saturate.
std::optional<qint64> yuanTextToCents(QStringView text);

// A yuan double to cents, read through its shortest decimal form, so a wire
// value of 1.005 gives 101. NaN gives 0; infinities saturate.
qint64 yuanToCents(double yuan);

// A JSON number or decimal text holding yuan; nothing for any other value.
std::optional<qint64> yuanValueToCents(const QJsonValue& value);

// A JSON number or integer text holding whole cents; nothing for a fraction of a cent, a figure
// beyond 64 bits or any other value.
std::optional<qint64> centsValue(const QJsonValue& value);

// Cents as yuan text with two decimals: 5 → "0.05", -1205 → "-12.05".
QString centsToYuanText(qint64 cents);

// What one payment may be created for: 0.01 up to 1,000,000.00 yuan. A payment pushed outside
// this range is none the station could have collected.
inline constexpr qint64 minPaymentCents = 1;
inline constexpr qint64 maxPaymentCents = 100000000;

constexpr bool isPaymentAmount(qint64 cents)
{
    return cents >= minPaymentCents && cents <= maxPaymentCents;
}

} // namespace Money
