#pragma once

#include <QList>
#include <QString>

// Kinds of a laid-out script line; the numbering is part of the format.
namespace PrintScriptLineKind {
enum Kind : int { Text = 0, Center = 1, Title = 2, Logo = 3, Photo = 4, Qr = 5, Blank = 6 };
}

// One classified line of a print job: a directive's argument, a text line untrimmed, or empty for a gap.
struct PrintScriptLine {
    int kind = PrintScriptLineKind::Text;
    QString text;

    friend bool operator==(const PrintScriptLine&, const PrintScriptLine&) = default;
};

// One printed document of a script and the pause in seconds (0..30) after it.
struct PrintJob {
    QString text;
    int pauseSeconds = 0;

    friend bool operator==(const PrintJob&, const PrintJob&) = default;
};

// Cuts a script into print jobs at its "__sleep" lines; blank blocks give no job.
QList<PrintJob> splitPrintJobs(const QString& script);

// 80 or 58: the first effective "__paper" line of the job decides, else the configured width.
int printScriptPaperWidth(const QString& jobText, int configuredWidthMm);

// Classifies the lines of one job in script order; "__paper" lines produce nothing.
QList<PrintScriptLine> parsePrintScript(const QString& jobText);

// The pause a "__sleep" line asks for: its integer argument clamped to 0..30, else 3.
int printScriptSleepSeconds(const QString& trimmedLine);
