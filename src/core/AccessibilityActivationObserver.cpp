/*
 * Publishes a boolean to the QML context through refresh, which Qt's activation callback and the
 * poll timer both call once install has run.
 */
#include "AccessibilityActivationObserver.h"

#include <QDebug>
#include <QQmlContext>

AccessibilityActivationObserver::AccessibilityActivationObserver(QQmlContext* context)
    : m_context(context)
{
}

AccessibilityActivationObserver::~AccessibilityActivationObserver()
{
    // Qt holds a plain pointer to this observer, so it must be removed before the object goes.
    QAccessible::removeActivationObserver(this);
    m_pollTimer.stop();
}

void AccessibilityActivationObserver::refresh()
{
    if (!m_context)
        return;
    // Touch exploration by a screen reader exists only on mobile systems.
    const bool value = false;
    // m_published lets the first call through although the value equals the initial m_lastValue;
    // otherwise QML would never see the property.
    if (m_published && value == m_lastValue)
        return;
    m_published = true;
    m_lastValue = value;
    m_context->setContextProperty(QStringLiteral("screenReaderTouchMode"), value);
    qInfo().noquote() << "Screen reader touch mode:" << value;
}

void AccessibilityActivationObserver::accessibilityActiveChanged(bool active)
{
    Q_UNUSED(active);
    refresh();
}

void AccessibilityActivationObserver::install(int pollIntervalMs)
{
    QAccessible::installActivationObserver(this);
    QObject::connect(
        &m_pollTimer, &QTimer::timeout, &m_pollTimer, [this] { refresh(); }, Qt::DirectConnection);
    m_pollTimer.start(pollIntervalMs);
}
