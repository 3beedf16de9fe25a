#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

// Collects log lines from any thread while it lives, so tests can check what
// was and was not written. With a category, only that category is collected
// and everything else goes on to the previous handler. A pass-on handler gets every
// line as well, so that a program's own log keeps them; with Previous::AlsoGetsThem the previous
// handler does too, so that a test's own log (QtTest's) still sees what it expects or forbids.
class MessageCapture {
public:
    struct Line {
        QtMsgType type;
        QString category;
        QString text;
    };
    enum class Previous { GetsTheRest, AlsoGetsThem };
    explicit MessageCapture(
        const char* category = nullptr, QtMessageHandler passOn = nullptr, Previous previous = Previous::GetsTheRest)
        : m_category(category)
        , m_passOn(passOn)
        , m_alsoPrevious(previous == Previous::AlsoGetsThem)
    {
        std::lock_guard lock(s_mutex);
        m_previous = qInstallMessageHandler(&MessageCapture::handle);
        s_current = this;
    }
    ~MessageCapture()
    {
        std::lock_guard lock(s_mutex);
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QList<Line> lines() const
    {
        std::lock_guard lock(s_mutex);
        return m_lines;
    }
    QStringList all() const
    {
        QStringList result;
        for (const Line& line : lines())
            result.append(line.text);
        return result;
    }
    QStringList texts(const QString& category) const
    {
        QStringList result;
        for (const Line& line : lines()) {
            if (line.category == category)
                result.append(line.text);
        }
        return result;
    }
    QStringList starting(const QString& prefix) const
    {
        QStringList result;
        for (const QString& text : all()) {
            if (text.startsWith(prefix))
                result.append(text);
        }
        return result;
    }
    bool anyContains(const QString& needle) const
    {
        for (const QString& text : all()) {
            if (text.contains(needle))
                return true;
        }
        return false;
    }
    void clear()
    {
        std::lock_guard lock(s_mutex);
        m_lines.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        QtMessageHandler forward = nullptr;
        QtMessageHandler previous = nullptr;
        {
            std::lock_guard lock(s_mutex);
            MessageCapture* self = s_current;
            if (!self)
                return;
            if (!self->m_category || (context.category && qstrcmp(context.category, self->m_category) == 0)) {
                self->m_lines.append(Line { type, QString::fromLatin1(context.category), message });
                forward = self->m_passOn;
                if (self->m_alsoPrevious)
                    previous = self->m_previous;
            } else {
                forward = self->m_previous;
            }
        }
        if (forward)
            forward(type, context, message);
        if (previous)
            previous(type, context, message);
    }

    static inline std::mutex s_mutex;
    static inline MessageCapture* s_current = nullptr;
    const char* m_category = nullptr;
    QtMessageHandler m_passOn = nullptr;
    bool m_alsoPrevious = false;
    QtMessageHandler m_previous = nullptr;
    QList<Line> m_lines;
};
