#pragma once

#include <QAccessible>
#include <QTimer>

class QQmlContext;

// Publishes the root context property "screenReaderTouchMode" and keeps it current, from Qt's
// accessibility activation changes and from a poll.
class AccessibilityActivationObserver final : public QAccessible::ActivationObserver {
public:
    explicit AccessibilityActivationObserver(QQmlContext* context);
    ~AccessibilityActivationObserver() override;
    AccessibilityActivationObserver(const AccessibilityActivationObserver&) = delete;
    AccessibilityActivationObserver& operator=(const AccessibilityActivationObserver&) = delete;

    // Sets the property when it changed or was never set.
    void refresh();
    void accessibilityActiveChanged(bool active) override;
    // Registers with Qt and publishes again every intervalMs, called directly from the timer.
    void install(int pollIntervalMs);

    QTimer& pollTimer() { return m_pollTimer; }

private:
    QQmlContext* m_context = nullptr;
    QTimer m_pollTimer;
    bool m_published = false;
    bool m_lastValue = false;
};
