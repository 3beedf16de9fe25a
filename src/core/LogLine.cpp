#include "LogLine.h"

#include <algorithm>

namespace {

struct ThreadText {
    QString text;
    bool busy = false;
};

thread_local ThreadText threadText;

// A line longer than this does not keep its room for the lines after it.
constexpr qsizetype keptCapacity = 4096;

} // namespace

QString& LogLine::startText()
{
    if (threadText.busy) {
        m_ownText.reserve(192);
        return m_ownText;
    }
    threadText.busy = true;
    m_threadText = true;
    threadText.text.resize(0);
    threadText.text.reserve(192);
    return threadText.text;
}

LogLine::~LogLine()
{
    // The stream drops the space after the last item too.
    if (m_text.endsWith(QLatin1Char(' ')))
        m_text.chop(1);
    // The context the message macros give: qInfo() and qWarning() have the category "default".
    const QMessageLogContext context(m_file, m_line, m_function, m_category);
    qt_message_output(m_type, context, m_text);
    if (m_threadText) {
        if (threadText.text.capacity() > keptCapacity)
            threadText.text = QString();
        threadText.busy = false;
    }
}

LogLine& LogLine::literal(const char* text, qsizetype size)
{
    const bool ascii = std::all_of(text, text + size, [](char c) { return uchar(c) < 0x80; });
    if (ascii)
        return item(QLatin1StringView(text, size));
    return item(QString::fromUtf8(text, size));
}
