#pragma once

#include "StopProcess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStringList>

// The typing_target program on the X server: a focused text field in another
// program that reports, one JSON line each, when it is ready, what its field
// holds and which text an Enter submitted.
class TypingTarget {
public:
    TypingTarget() = default;
    TypingTarget(const TypingTarget&) = delete;
    TypingTarget& operator=(const TypingTarget&) = delete;
    ~TypingTarget() { stop(); }

    bool start(const QString& program)
    {
        m_reports.clear();
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readReports(); });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {});
        return m_process.waitForStarted(10000);
    }

    void stop()
    {
        QObject::disconnect(&m_process, &QProcess::readyReadStandardOutput, &m_process, nullptr);
        stopProcess(m_process);
    }

    QStringList reported(const QString& kind) const
    {
        QStringList texts;
        for (const auto& report : m_reports) {
            if (report.first == kind)
                texts.append(report.second);
        }
        return texts;
    }

    QString fieldText() const
    {
        const QStringList texts = reported(QStringLiteral("text"));
        return texts.isEmpty() ? QString() : texts.last();
    }

private:
    void readReports()
    {
        while (m_process.canReadLine()) {
            const QJsonObject line = QJsonDocument::fromJson(m_process.readLine()).object();
            m_reports.append({ line.value("kind").toString(), line.value("text").toString() });
        }
    }

    QProcess m_process;
    QList<QPair<QString, QString>> m_reports;
};
