/*
 * Installs a Qt message handler on construction and puts the previous one back on destruction; in
 * between, messages are stored and not passed on. A static pointer leads the handler to the
 * current object, so two captures must not overlap: destroying one clears the pointer for both.
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every log line (any category) while it exists, so tests can check what was and was not written.
class PushLogCapture {
public:
    struct Line {
        QtMsgType type;
        QString category;
        QString text;
    };

    PushLogCapture()
    {
        // Set before the handler goes in, so that the first message already finds its target.
        s_current = this;
        m_previous = qInstallMessageHandler(&PushLogCapture::handle);
    }
    ~PushLogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    // Destroying a copy would restore the handler and clear s_current while the original is still
    // capturing.
    PushLogCapture(const PushLogCapture&) = delete;
    PushLogCapture& operator=(const PushLogCapture&) = delete;

    QList<Line> lines() const { return m_lines; }
    QStringList texts(const QString& category) const
    {
        QStringList result;
        for (const Line& line : m_lines) {
            if (line.category == category)
                result.append(line.text);
        }
        return result;
    }
    bool anyContains(const QString& needle) const
    {
        for (const Line& line : m_lines) {
            if (line.text.contains(needle))
                return true;
        }
        return false;
    }
    void clear() { m_lines.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current)
            s_current->m_lines.append(Line { type, QString::fromLatin1(context.category), message });
    }

    static inline PushLogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QList<Line> m_lines;
};
