#pragma once

#include <QObject>
#include <QTimer>

// Stops the text caret's blinking after a spell without input and starts it again with the next
// key, click or touch, as desktop systems do: a station left at the counter for hours would
// otherwise draw its window twice a second for a caret nobody watches.
class CaretBlinkRest : public QObject {
    Q_OBJECT
public:
    explicit CaretBlinkRest(int restAfterMs = 10000, QObject* parent = nullptr);
    ~CaretBlinkRest() override;

    // Watches the application's input from now on and lets the caret rest after the spell.
    void install();
    bool resting() const { return m_resting; }
    QTimer& restTimer() { return m_restTimer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rest();
    void wake();

    QTimer m_restTimer;
    int m_flashTimeMs = 0;
    bool m_resting = false;
    bool m_installed = false;
};
