#pragma once

#include <QStringList>
#include <QtGlobal>
#include <mutex>

// Collects the speech module's log lines from any thread while it lives.
class SpeechLogCapture
{
public:
    SpeechLogCapture()
    {
        std::lock_guard lock(mutex());
        lines().clear();
        m_previous = qInstallMessageHandler(&SpeechLogCapture::handle);
        previous() = m_previous;
    }
    ~SpeechLogCapture() { qInstallMessageHandler(m_previous); }

    QStringList all() const
    {
        std::lock_guard lock(mutex());
        return lines();
    }
    // Lines that start with the text.
    QStringList starting(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : all()) {
            if (line.startsWith(prefix))
                out << line;
        }
        return out;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && qstrcmp(context.category, "cashier.speech") == 0) {
            std::lock_guard lock(mutex());
            lines() << message;
            return;
        }
        if (previous())
            previous()(type, context, message);
    }
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }

    QtMessageHandler m_previous = nullptr;
};
