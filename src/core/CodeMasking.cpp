/*
 * Masks in two passes: maskCodesInText first replaces the given code, then copies the text run by
 * run and masks the long digit runs still in it, both through maskMiddle.
 */
#include "CodeMasking.h"

namespace CodeMasking {

namespace {
constexpr int longDigitRun = 16;

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

QString maskMiddle(const QString& code)
{
    const QString trimmed = code.trimmed();
    // Two characters from each end would show a code of four in full, so short ones become all
    // stars; 123456 becomes 12**56.
    if (trimmed.size() > 4)
        return trimmed.left(2) + QString(trimmed.size() - 4, QLatin1Char('*')) + trimmed.right(2);
    return QString(trimmed.size(), QLatin1Char('*'));
}

QString maskCodesInText(const QString& text, const QString& code)
{
    QString masked = text;
    const QString wanted = code.trimmed();
    if (!wanted.isEmpty())
        masked.replace(wanted, maskMiddle(wanted));

    QString result;
    result.reserve(masked.size());
    qsizetype i = 0;
    while (i < masked.size()) {
        if (!isAsciiDigit(masked.at(i))) {
            result.append(masked.at(i++));
            continue;
        }
        qsizetype end = i;
        while (end < masked.size() && isAsciiDigit(masked.at(end)))
            ++end;
        const QString run = masked.mid(i, end - i);
        // The run is measured whole: 15 digits stay readable, 16 keep four.
        result.append(run.size() >= longDigitRun ? maskMiddle(run) : run);
        i = end;
    }
    return result;
}

} // namespace CodeMasking
