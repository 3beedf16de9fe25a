#include "CaretBlinkRest.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

CaretBlinkRest::CaretBlinkRest(int restAfterMs, QObject* parent)
    : QObject(parent)
{
    m_restTimer.setSingleShot(true);
    m_restTimer.setInterval(restAfterMs);
    connect(&m_restTimer, &QTimer::timeout, this, &CaretBlinkRest::rest);
}

CaretBlinkRest::~CaretBlinkRest()
{
    if (m_installed && qGuiApp)
        qGuiApp->removeEventFilter(this);
    // The next user of the application (a test) finds the flash time as it was.
    if (m_resting && qGuiApp)
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTimeMs);
}

void CaretBlinkRest::install()
{
    if (m_installed || !qGuiApp)
        return;
    m_installed = true;
    qGuiApp->installEventFilter(this);
    m_restTimer.start();
}

bool CaretBlinkRest::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::Wheel:
    case QEvent::InputMethod:
        wake();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CaretBlinkRest::rest()
{
    if (m_resting)
        return;
    m_flashTimeMs = QGuiApplication::styleHints()->cursorFlashTime();
    m_resting = true;
    // Text fields follow the flash time at once, the one with the keyboard too.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

void CaretBlinkRest::wake()
{
    // One event reaches the filter once per object it passes through: the timer is only restarted.
    m_restTimer.start();
    if (!m_resting)
        return;
    m_resting = false;
    QGuiApplication::styleHints()->setCursorFlashTime(m_flashTimeMs);
}
