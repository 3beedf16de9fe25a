/*
 * Swaps in a Qt message handler for the lifetime of one object and sorts what arrives: messages of
 * the cashier.backend category are stored, others go on to the handler that was installed before.
 * Qt takes a plain function pointer, so the static handle() reaches the live object through
 * s_current, which leaves room for one capture at a time.
 */
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtGlobal>

// Collects the backend's request-log lines while it exists, so tests can read what was written.
class LogCapture {
public:
    struct Line {
        QtMsgType type;
        QString kind; // "HTTP begin" or "HTTP end"
        QJsonObject json;
        QString text; // the whole message
    };

    LogCapture()
    {
        // Set before the handler goes in, so that handle() finds an object from the first message
        // on.
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<Line> lines() const { return m_lines; }
    QList<Line> ends() const { return ofKind(QStringLiteral("HTTP end")); }
    QList<Line> begins() const { return ofKind(QStringLiteral("HTTP begin")); }
    QStringList allText() const
    {
        QStringList texts;
        for (const Line& line : m_lines)
            texts.append(line.text);
        return texts;
    }

private:
    QList<Line> ofKind(const QString& kind) const
    {
        QList<Line> result;
        for (const Line& line : m_lines) {
            if (line.kind == kind)
                result.append(line);
        }
        return result;
    }

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current && qstrcmp(context.category, "cashier.backend") == 0) {
            Line line { type, QString(), {}, message };
            // The trailing blank makes the prefix end at a word; trimmed() drops it again, so kind
            // equals the text that ofKind() compares.
            for (const char* kind : { "HTTP begin ", "HTTP end " }) {
                const QString prefix = QString::fromLatin1(kind);
                if (message.startsWith(prefix)) {
                    line.kind = prefix.trimmed();
                    // Text that is no JSON object leaves json empty.
                    line.json = QJsonDocument::fromJson(message.mid(prefix.size()).toUtf8()).object();
                }
            }
            // Messages with neither prefix are kept too, with an empty kind, so begins() and
            // ends() pass over them.
            s_current->m_lines.append(line);
            return;
        }
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }

    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QList<Line> m_lines;
};
