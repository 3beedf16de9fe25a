#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

// Spoken money and coupon counts: a small grammar over Chinese numerals, ASCII
// digits and the colloquial units (块, 毛, 分 …). Every reader returns whether it
// could read its text and writes its value only on success; the out-parameter may be null.
namespace SpokenAmount {

// The largest amount a payment accepts; a longer spoken number is refused, never wrapped.
inline constexpr qint64 kMaxCents = 2147483647;

// 0 to 9 for ASCII digits and Chinese numeral digits (零, 两, 俩, 壹 …), else -1.
int digitValue(QChar c);
// Chinese numerals with 十/百/千/万, ASCII digits among them counting as numeral digits.
bool parseChineseNumeral(const QString& text, qint64* value);
// A whole number of yuan, spoken ("三百五", "一万五") or written ("12").
bool parseIntegerText(const QString& text, qint64* value);
// The normalised text without "人民币", "元", "块钱" and the like.
QString stripCurrencyWords(const QString& text);
// The cents after a yuan unit: "5" 50, "05" 5, "八毛五" 85, "半" 50, "零五" 5.
bool parseCentsPart(const QString& text, int* cents);
// "12.5", "十二点五", "１２．５": yuan and the first two digits after the point.
bool parseDecimalAmount(const QString& text, qint64* cents);
// A payment command's amount in cents, 1 up to kMaxCents.
bool parseAmountCents(const QString& text, qint64* cents);
// "核销3张" 3, "确认全部" all; the text is a normalised transcript.
bool parseCouponCount(const QString& text, int* count, bool* all);

} // namespace SpokenAmount
