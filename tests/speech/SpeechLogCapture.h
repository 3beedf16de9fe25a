#pragma once

#include "MessageCapture.h"

#include <QStringList>

// The speech module's log lines only; other categories pass through.
class SpeechLogCapture : public MessageCapture {
public:
    SpeechLogCapture()
        : MessageCapture("cashier.speech")
    {
    }
};

// Warnings and failure lines of the speech engines, without the per-candidate load lines.
inline QStringList engineLines(const SpeechLogCapture& logs)
{
    QStringList out;
    for (const QString& line : logs.all()) {
        if (!line.contains(QStringLiteral("speech library")))
            out << line;
    }
    return out;
}
