#pragma once

#include <QObject>
#include <QString>

// The UI's bridge to a mobile screen reader's touch exploration and to native text inputs.
// The desktop has neither: every member gives its fixed answer, which sends the UI down its
// desktop paths.
class AndroidAccessibilityInputTracker : public QObject {
    Q_OBJECT
public:
    explicit AndroidAccessibilityInputTracker(QObject* parent = nullptr);

    Q_INVOKABLE bool screenReaderTouchModeActive() const { return false; }
    Q_INVOKABLE bool screenReaderTouchModeEnabled() const { return false; }
    Q_INVOKABLE int takeOrderListAccessibilityScrollDirection() { return 0; }
    Q_INVOKABLE int takeGeneralAccessibilityScrollDirection() { return 0; }
    Q_INVOKABLE void setOrderListAccessibilityState(bool hasForwardScroll) { Q_UNUSED(hasForwardScroll); }
    Q_INVOKABLE bool recentTouchExploration(int windowMs = 750) const;
    Q_INVOKABLE qlonglong lastTouchExplorationAgeMs() const;
    Q_INVOKABLE void forceAsciiKeyboard() { }
    Q_INVOKABLE void showNativeTextInput(const QString& key, const QString& title, const QString& text, bool password);
    Q_INVOKABLE void updateNativeTextInput(const QString& key, int x, int y, int width, int height, const QString& hint,
        const QString& text, bool password, int inputKind, bool visible, const QString& textColor,
        const QString& hintColor, const QString& backgroundColor, const QString& borderColor,
        const QString& focusBorderColor);
    Q_INVOKABLE void hideNativeTextInput(const QString& key) { Q_UNUSED(key); }
    Q_INVOKABLE void focusNativeTextInput(const QString& key) { Q_UNUSED(key); }
    Q_INVOKABLE QString nativeTextInputValue(const QString& key) const;
    Q_INVOKABLE bool nativeTextInputActive(const QString& key) const;
    Q_INVOKABLE int nativeTextInputSubmitCount(const QString& key) const;

    // Age of the last touch exploration from the two clocks, or -1 when either is unknown (0) or
    // now lies before the exploration.
    static qlonglong explorationAgeMs(qlonglong lastExplorationMs, qlonglong nowMs);
};
