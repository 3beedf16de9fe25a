/*
 * Turns a receipt script into print jobs and the lines of a job into typed entries. Each job's
 * text still holds its directives, so the paper width and the lines can be read from it
 * separately, in either order. Nothing is kept between calls.
 */
#include "PrintScript.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString kPaper = QStringLiteral("__paper");
const QString kSleep = QStringLiteral("__sleep");

// The second field of a directive cut at single spaces, read as a decimal integer.
bool secondFieldAsInt(const QString& trimmedLine, int* value)
{
    // Two spaces in a row make the second field empty, so the number after them is not read.
    const QStringList fields = trimmedLine.split(QLatin1Char(' '));
    if (fields.size() < 2)
        return false;
    bool ok = false;
    *value = fields.at(1).trimmed().toInt(&ok, 10);
    return ok;
}

// Everything after the first space of the line, trimmed.
QString afterFirstSpace(const QString& trimmedLine)
{
    const qsizetype space = trimmedLine.indexOf(QLatin1Char(' '));
    return space < 0 ? QString() : trimmedLine.mid(space + 1).trimmed();
}

} // namespace

int printScriptSleepSeconds(const QString& trimmedLine)
{
    int seconds = 0;
    if (!secondFieldAsInt(trimmedLine, &seconds))
        return 3;
    // 45 gives 30 and -5 gives 0; the default of 3 is for a missing or unreadable number.
    return std::clamp(seconds, 0, 30);
}

QList<PrintJob> splitPrintJobs(const QString& script)
{
    QList<PrintJob> jobs;
    QStringList block;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(kSleep)) {
            block.append(line);
            continue;
        }
        const int pause = printScriptSleepSeconds(trimmed);
        const QString text = block.join(QLatin1Char('\n'));
        // A pause with no text before it replaces that of the previous job: "A", "__sleep 3",
        // "__sleep 10" give one job with a pause of 10. Ahead of the first job it is dropped.
        if (!text.trimmed().isEmpty())
            jobs.append(PrintJob { text, pause });
        else if (!jobs.isEmpty())
            jobs.last().pauseSeconds = pause;
        block.clear();
    }
    const QString rest = block.join(QLatin1Char('\n'));
    if (!rest.trimmed().isEmpty())
        jobs.append(PrintJob { rest, 0 });
    return jobs;
}

int printScriptPaperWidth(const QString& jobText, int configuredWidthMm)
{
    for (const QString& line : jobText.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        int width = 0;
        // A line without a readable number is passed over, so a later one can still decide; a
        // readable 76 gives 58.
        if (trimmed.startsWith(kPaper) && secondFieldAsInt(trimmed, &width))
            return width == 80 ? 80 : 58;
    }
    return configuredWidthMm == 80 ? 80 : 58;
}

QList<PrintScriptLine> parsePrintScript(const QString& jobText)
{
    QList<PrintScriptLine> lines;
    for (const QString& line : jobText.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(kPaper))
            continue;
        // The prefixes below end in a space and the line is trimmed, so a directive without an
        // argument becomes Text. Each mid() count is the length of its prefix. Text takes the
        // untrimmed line, which keeps the spaces that align columns.
        if (trimmed.isEmpty())
            lines.append({ PrintScriptLineKind::Blank, QString() });
        else if (trimmed.startsWith(QLatin1String("__center ")))
            lines.append({ PrintScriptLineKind::Center, trimmed.mid(9).trimmed() });
        else if (trimmed.startsWith(QLatin1String("__title ")))
            lines.append({ PrintScriptLineKind::Title, trimmed.mid(8).trimmed() });
        else if (trimmed.startsWith(QLatin1String("__logo ")))
            lines.append({ PrintScriptLineKind::Logo, afterFirstSpace(trimmed) });
        else if (trimmed.startsWith(QLatin1String("__photo ")))
            lines.append({ PrintScriptLineKind::Photo, afterFirstSpace(trimmed) });
        else if (trimmed.startsWith(QLatin1String("__order_qr ")))
            lines.append({ PrintScriptLineKind::Qr, trimmed.mid(11).trimmed() });
        else if (trimmed.startsWith(QLatin1String("__barcode ")))
            lines.append({ PrintScriptLineKind::Qr, trimmed.mid(10).trimmed() });
        else
            lines.append({ PrintScriptLineKind::Text, line });
    }
    return lines;
}
