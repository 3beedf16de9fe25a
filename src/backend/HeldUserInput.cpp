#include "HeldUserInput.h"

#include <QCoreApplication>
#include <QEvent>

HeldUserInput::HeldUserInput()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

HeldUserInput::~HeldUserInput()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    for (auto& [receiver, event] : m_held) {
        if (receiver)
            QCoreApplication::postEvent(receiver, event.release());
    }
}

bool HeldUserInput::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (!watched->isWindowType() || (type != QEvent::KeyPress && type != QEvent::KeyRelease))
        return false;
    m_held.emplace_back(watched, event->clone());
    return true;
}
