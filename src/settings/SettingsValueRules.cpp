/*
 * Turns free text into the one canonical spelling of a setting and builds the list of printer
 * names. The rules for animation, page theme and theme mode pass the text through inputForm,
 * compare it with fixed spellings and end in a fixed value for unknown text. Three other rules
 * hand their text on to a normaliser. Clock times are parsed instead, with an empty result as the
 * sign of failure, which the business day rule turns into its default.
 */
#include "SettingsValueRules.h"

#include "SettingsNormalizers.h"

#include "platform/SystemPrinters.h"

#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <initializer_list>

namespace {

QString inputForm(const QString& text)
{
    return text.trimmed().toLower();
}

// The comparison is exact, so value must already have gone through inputForm and the spellings
// must be lower case.
bool isOneOf(const QString& value, std::initializer_list<const char16_t*> spellings)
{
    return std::any_of(spellings.begin(), spellings.end(),
        [&value](const char16_t* spelling) { return value == QStringView(spelling); });
}

// Accepts ASCII digits only, so full-width digits are refused; an empty text counts as all digits,
// which is why the caller tests for that itself.
bool isAllDigits(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

QString compactWakeWords(const QString& text)
{
    // ASCII white space only: an ideographic space inside a wake word is kept.
    static const QRegularExpression whiteSpace(QStringLiteral("[ \\t\\n\\v\\f\\r]+"));
    QString result = text.trimmed();
    // Removed before the cut below, so white space between words does not use up the 200 units.
    result.remove(whiteSpace);
    return result.left(200);
}

QString canonicalRecognitionChannel(const QString& text)
{
    // The store and the editor accept the same spellings here.
    return normalizeRecognitionChannel(text);
}

QString canonicalWakeupProfile(const QString& text)
{
    // The store and the editor accept the same spellings here.
    return normalizeWakeupProfile(text);
}

QString canonicalClockTime(const QString& text)
{
    const QString value = text.trimmed();
    QTime time = QTime::fromString(value, QStringLiteral("H:mm"));
    if (!time.isValid())
        time = QTime::fromString(value, QStringLiteral("HH:mm"));
    // Digits without a colon: "9" gives 09:00, "800" gives 08:00 and "2330" gives 23:30.
    if (!time.isValid() && !value.isEmpty() && isAllDigits(value)) {
        int hour = -1;
        int minute = 0;
        switch (value.size()) {
        case 1:
        case 2:
            hour = value.toInt();
            break;
        case 3:
            hour = value.left(1).toInt();
            minute = value.mid(1).toInt();
            break;
        case 4:
            hour = value.left(2).toInt();
            minute = value.mid(2).toInt();
            break;
        // Five or more digits leave hour at -1, which the range check below turns away.
        default:
            break;
        }
        if (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59)
            time = QTime(hour, minute);
    }
    return time.isValid() ? time.toString(QStringLiteral("HH:mm")) : QString();
}

QString canonicalBusinessDayStart(const QString& text)
{
    // "2400" has hour 24, comes back empty and so becomes "06:00".
    const QString time = canonicalClockTime(text);
    return time.isEmpty() ? QStringLiteral("06:00") : time;
}

QString canonicalFloatAnimationMode(const QString& text)
{
    const QString value = inputForm(text);
    if (isOneOf(value, { u"subtle", u"低调" }))
        return QStringLiteral("subtle");
    if (isOneOf(value, { u"off", u"关闭" }))
        return QStringLiteral("off");
    return QStringLiteral("standard");
}

QString canonicalPageTheme(const QString& text)
{
    const QString value = inputForm(text);
    if (isOneOf(value, { u"blue", u"green", u"pink", u"yellow", u"purple" }))
        return value;
    // Orange is missing from the list above because it is also the result for unknown text.
    return QStringLiteral("orange");
}

QString canonicalThemeMode(const QString& text)
{
    const QString value = inputForm(text);
    if (isOneOf(value, { u"system", u"auto", u"follow_system", u"跟随系统", u"跟随手机系统" }))
        return QStringLiteral("system");
    if (value == QLatin1String("dark"))
        return QStringLiteral("dark");
    return QStringLiteral("light");
}

QString canonicalVerifyCountMode(const QString& text)
{
    // The store and the editor accept the same spellings here.
    return normalizeUnattendedCountMode(text);
}

QStringList systemPrinterNames(const SystemPrinters& printers)
{
    QStringList names;
    const QStringList reported = printers.printerNames();
    for (const QString& name : reported) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            names.append(trimmed);
    }
    // Compares case-sensitively, so "Till" and "till" both stay; the stable sort then keeps them
    // in the order reported.
    names.removeDuplicates();
    std::stable_sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });

    const QString defaultName = printers.defaultPrinterName().trimmed();
    if (!defaultName.isEmpty()) {
        // Taken out of its sorted place first, so that the default is listed once: "A", "B" with
        // default "B" gives "B", "A".
        names.removeAll(defaultName);
        names.prepend(defaultName);
    }
    return names;
}
