#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <charconv>
#include <iterator>

// One log line as qInfo().noquote() writes it: items separated by single spaces, strings as they
// are, numbers in decimal, booleans as true or false. The line is put together as one string and
// handed to the message handler whole, without the debug stream: for the lines written for every
// payment notice, the stream and its conversion of each label and number cost more than the rest
// of the notice's work. Use: qInfoLine() << "Payment receipt print:" << "orderId=" << orderId;
class LogLine {
public:
    // Where the line comes from, as the message macros record it (nothing in a release build).
    LogLine(QtMsgType type, const char* file, int line, const char* function, const char* category = "default")
        : m_type(type)
        , m_file(file)
        , m_line(line)
        , m_function(function)
        , m_category(category)
        , m_text(startText())
    {
    }
    ~LogLine();
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    // Texts written in the source, UTF-8.
    template <std::size_t N> LogLine& operator<<(const char (&text)[N]) { return literal(text, N - 1); }
    LogLine& operator<<(const QString& text) { return item(text); }
    LogLine& operator<<(QStringView text) { return item(text); }
    LogLine& operator<<(bool value) { return item(value ? QLatin1StringView("true") : QLatin1StringView("false")); }
    LogLine& operator<<(int value) { return number(value); }
    LogLine& operator<<(unsigned int value) { return number(value); }
    LogLine& operator<<(long value) { return number(value); }
    LogLine& operator<<(unsigned long value) { return number(value); }
    LogLine& operator<<(long long value) { return number(value); }
    LogLine& operator<<(unsigned long long value) { return number(value); }

private:
    LogLine& literal(const char* text, qsizetype size);
    // The decimal digits written straight into the line: a string of their own for each number cost
    // an allocation each, several per line.
    template <typename Integer> LogLine& number(Integer value)
    {
        char digits[24];
        const auto written = std::to_chars(std::begin(digits), std::end(digits), value);
        return item(QLatin1StringView(digits, written.ptr - digits));
    }
    template <typename Text> LogLine& item(const Text& text)
    {
        m_text.append(text);
        m_text.append(QLatin1Char(' '));
        return *this;
    }
    // The thread's own text, kept with its room from one line to the next; a line put together while
    // another one is (an item that logs) gets a text of its own.
    QString& startText();

    QtMsgType m_type;
    const char* m_file;
    int m_line;
    const char* m_function;
    const char* m_category;
    QString m_ownText;
    bool m_threadText = false;
    QString& m_text;
};

#define qInfoLine() LogLine(QtInfoMsg, QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC)
#define qWarningLine() LogLine(QtWarningMsg, QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC)
// As qCInfo(category).noquote(): nothing is put together while the category leaves out information lines.
#define qCInfoLine(category)                                                                                           \
    for (bool qt_line_enabled = category().isInfoEnabled(); qt_line_enabled; qt_line_enabled = false)                  \
    LogLine(QtInfoMsg, QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC, category().categoryName())
