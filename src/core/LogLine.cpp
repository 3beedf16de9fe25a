#include "LogLine.h"

#include <algorithm>

LogLine::~LogLine()
{
    // The stream drops the space after the last item too.
    if (m_text.endsWith(QLatin1Char(' ')))
        m_text.chop(1);
    // The context the message macros give: qInfo() and qWarning() have the category "default".
    const QMessageLogContext context(m_file, m_line, m_function, m_category);
    qt_message_output(m_type, context, m_text);
}

LogLine& LogLine::literal(const char* text, qsizetype size)
{
    const bool ascii = std::all_of(text, text + size, [](char c) { return uchar(c) < 0x80; });
    if (ascii)
        return item(QLatin1StringView(text, size));
    return item(QString::fromUtf8(text, size));
}
