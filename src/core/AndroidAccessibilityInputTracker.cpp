/*
 * Answers the UI's calls with constants and keeps no state. recentTouchExploration asks
 * lastTouchExplorationAgeMs, which runs explorationAgeMs on two zero clocks and gets -1, so no
 * window length makes it true. The text input methods drop their arguments, so the value, active
 * flag and submit count read the same whatever was passed before.
 */
#include "AndroidAccessibilityInputTracker.h"

#include <algorithm>

AndroidAccessibilityInputTracker::AndroidAccessibilityInputTracker(QObject* parent)
    : QObject(parent)
{
}

qlonglong AndroidAccessibilityInputTracker::explorationAgeMs(qlonglong lastExplorationMs, qlonglong nowMs)
{
    // A start later than now would give a negative age, so it shares -1 with the unset clocks.
    // From 1000 to 1600 the age is 600; equal clocks give 0, which is a valid age.
    if (lastExplorationMs <= 0 || nowMs <= 0 || nowMs < lastExplorationMs)
        return -1;
    return nowMs - lastExplorationMs;
}

qlonglong AndroidAccessibilityInputTracker::lastTouchExplorationAgeMs() const
{
    // The desktop has no touch exploration, so both clocks stay at 0.
    return explorationAgeMs(0, 0);
}

bool AndroidAccessibilityInputTracker::recentTouchExploration(int windowMs) const
{
    const qlonglong age = lastTouchExplorationAgeMs();
    // Without the first test, -1 would pass as the most recent age. A negative window counts as 0.
    return age >= 0 && age <= std::max(windowMs, 0);
}

void AndroidAccessibilityInputTracker::showNativeTextInput(
    const QString& key, const QString& title, const QString& text, bool password)
{
    Q_UNUSED(key);
    Q_UNUSED(title);
    Q_UNUSED(text);
    Q_UNUSED(password);
}

void AndroidAccessibilityInputTracker::updateNativeTextInput(const QString& key, int x, int y, int width, int height,
    const QString& hint, const QString& text, bool password, int inputKind, bool visible, const QString& textColor,
    const QString& hintColor, const QString& backgroundColor, const QString& borderColor,
    const QString& focusBorderColor)
{
    Q_UNUSED(key);
    Q_UNUSED(x);
    Q_UNUSED(y);
    Q_UNUSED(width);
    Q_UNUSED(height);
    Q_UNUSED(hint);
    Q_UNUSED(text);
    Q_UNUSED(password);
    Q_UNUSED(inputKind);
    Q_UNUSED(visible);
    Q_UNUSED(textColor);
    Q_UNUSED(hintColor);
    Q_UNUSED(backgroundColor);
    Q_UNUSED(borderColor);
    Q_UNUSED(focusBorderColor);
}

QString AndroidAccessibilityInputTracker::nativeTextInputValue(const QString& key) const
{
    Q_UNUSED(key);
    return QString();
}

bool AndroidAccessibilityInputTracker::nativeTextInputActive(const QString& key) const
{
    Q_UNUSED(key);
    return false;
}

int AndroidAccessibilityInputTracker::nativeTextInputSubmitCount(const QString& key) const
{
    Q_UNUSED(key);
    return 0;
}
