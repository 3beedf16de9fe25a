#include "ScheduledTaskRunner.h"

#include "Clock.h"
#include "CoreLogging.h"

#include "platform/PlatformFactory.h"
#include "platform/SystemShutdown.h"

#include <QTime>

#include <limits>

namespace {

QString typeName(bool restart)
{
    return restart ? QStringLiteral("restart") : QStringLiteral("shutdown");
}

} // namespace

ScheduledTaskRunner::ScheduledTaskRunner(
    QObject* settings, QObject* parent, SystemShutdown* shutdown, const Clock* clock)
    : QObject(parent)
    , m_settings(settings)
    , m_shutdown(shutdown)
    , m_clock(clock ? clock : &SystemClock::instance())
{
    if (!m_shutdown) {
        m_ownShutdown = PlatformFactory::createSystemShutdown();
        m_shutdown = m_ownShutdown.get();
    }
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ScheduledTaskRunner::runScheduledTask);
}

ScheduledTaskRunner::~ScheduledTaskRunner() = default;

void ScheduledTaskRunner::armScheduledTask()
{
    m_timer.stop();
    m_restart = false;
    m_deadline = QDateTime();

    const bool enabled = m_settings && m_settings->property("scheduledTaskEnabled").toBool();
    if (!enabled) {
        qCInfo(lcCore).noquote() << "Scheduled task disabled";
        return;
    }
    const QString text = m_settings->property("scheduledTaskTime").toString().trimmed();
    if (text.isEmpty()) {
        qCWarning(lcCore).noquote() << "Scheduled task enabled without time";
        return;
    }
    const QTime time = QTime::fromString(text, QStringLiteral("HHmm"));
    if (!time.isValid()) {
        qCWarning(lcCore).noquote() << "Scheduled task time invalid:" << text;
        return;
    }

    const QDateTime now = m_clock->now();
    // After a run, the next occurrence is the one after the deadline just run.
    const QDateTime reference = m_lastRunDeadline.isValid() && m_lastRunDeadline > now ? m_lastRunDeadline : now;
    QDateTime candidate(reference.date(), QTime(time.hour(), time.minute()));
    if (candidate <= reference)
        candidate = candidate.addDays(1);

    m_restart = m_settings->property("scheduledTaskType").toInt() == 1;
    m_deadline = candidate;

    const qint64 delay = now.msecsTo(candidate);
    if (delay < 1 || delay > std::numeric_limits<int>::max()) {
        qCWarning(lcCore).noquote() << "Scheduled task delay invalid:" << delay;
        return;
    }
    m_timer.start(int(delay));
    qCInfo(lcCore).noquote() << "Scheduled task armed:" << QStringLiteral("type=") + typeName(m_restart)
                             << QStringLiteral("deadline=") + m_deadline.toString(Qt::ISODate);
}

void ScheduledTaskRunner::runScheduledTask()
{
    const bool started
        = m_shutdown->start(m_restart ? SystemShutdown::Action::Restart : SystemShutdown::Action::Shutdown);
    qCInfo(lcCore).noquote() << "Scheduled task executed:" << QStringLiteral("type=") + typeName(m_restart)
                             << QStringLiteral("deadline=") + m_deadline.toString(Qt::ISODate)
                             << QStringLiteral("started=")
            + (started ? QStringLiteral("true") : QStringLiteral("false"));
    if (m_deadline.isValid())
        m_lastRunDeadline = m_deadline;
    armScheduledTask();
}
