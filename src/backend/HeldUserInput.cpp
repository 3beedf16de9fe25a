#include "HeldUserInput.h"

#include "BackendLogging.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#include <memory>

namespace {

bool isKeyToWindow(const QObject* receiver, const QEvent* event)
{
    const QEvent::Type type = event->type();
    return receiver->isWindowType() && (type == QEvent::KeyPress || type == QEvent::KeyRelease);
}

// Counts the keys whose handlers may still be running: each key counts from the moment it is
// delivered to the next turn of the event loop, which comes after its handlers have returned, or
// inside the event loop of a call that one of them made (the call has looked by then).
class KeyHandlerWatch : public QObject {
public:
    explicit KeyHandlerWatch(QCoreApplication* application)
        : QObject(application)
    {
        application->installEventFilter(this);
    }

    bool insideKeyHandler() const { return m_keysInDelivery > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (isKeyToWindow(watched, event)) {
            ++m_keysInDelivery;
            QMetaObject::invokeMethod(
                this, [this] { --m_keysInDelivery; }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    int m_keysInDelivery = 0;
};

QPointer<KeyHandlerWatch>& keyHandlerWatch()
{
    static QPointer<KeyHandlerWatch> watch;
    return watch;
}

} // namespace

void HeldUserInput::watchKeyHandlers()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application && !keyHandlerWatch())
        keyHandlerWatch() = new KeyHandlerWatch(application);
}

bool HeldUserInput::insideKeyHandler()
{
    return keyHandlerWatch() && keyHandlerWatch()->insideKeyHandler();
}

HeldUserInput::HeldUserInput()
    : m_holding(insideKeyHandler())
{
    if (QCoreApplication* application = QCoreApplication::instance(); application && m_holding)
        application->installEventFilter(this);
}

HeldUserInput::~HeldUserInput()
{
    if (!m_holding)
        return;
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    // Each key goes back on its own turn of the event loop, after the handler that made the call
    // has returned and shown whatever its answer leads to; only then is it clear whether the key's
    // screen still has the keyboard.
    for (Held& held : m_held) {
        if (!held.window)
            continue;
        std::shared_ptr<QEvent> event(held.event.release());
        QMetaObject::invokeMethod(
            held.window.data(),
            [window = held.window, typedInto = held.typedInto, event] {
                if (typedInto && typedInto == QGuiApplication::focusObject())
                    QCoreApplication::sendEvent(window, event.get());
                else
                    qCInfo(lcBackend).noquote() << "Held key dropped: the keyboard has moved to another screen";
            },
            Qt::QueuedConnection);
    }
}

bool HeldUserInput::eventFilter(QObject* watched, QEvent* event)
{
    // The shortcut check of a key sends the key to what has the keyboard before the window gets it;
    // swallowed, it leaves the key to the window, where it is held with the rest.
    if (event->type() == QEvent::ShortcutOverride)
        return true;
    if (!isKeyToWindow(watched, event))
        return false;
    m_held.push_back({ watched, QGuiApplication::focusObject(), std::unique_ptr<QEvent>(event->clone()) });
    return true;
}
