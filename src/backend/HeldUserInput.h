#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QEvent;

// Holds the keys that reach the windows while a blocking backend call, made inside a key handler,
// waits in its own event loop, and hands them back once that handler has returned. Handled inside
// the handler's call, a key's release (or the next key's shortcut check) clears the press's
// accepted state in Qt's shared key event, and the press then reaches the parent's handler too:
// the same action twice. A call made anywhere else holds nothing: the cashier's keys and clicks are
// handled while it waits. A held key goes back only to what had the keyboard when it was typed;
// when the call's end has moved the keyboard elsewhere (another screen), it is dropped, not typed
// there. Clicks are never held.
class HeldUserInput : public QObject {
public:
    // Starts telling the calls made inside a key handler apart; once per application, before its
    // first key (each blocking client calls it as it is made).
    static void watchKeyHandlers();
    // True while a key's handlers run, up to the next turn of the event loop.
    static bool insideKeyHandler();

    HeldUserInput();
    ~HeldUserInput() override;

    HeldUserInput(const HeldUserInput&) = delete;
    HeldUserInput& operator=(const HeldUserInput&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        QPointer<QObject> window;
        QPointer<QObject> typedInto; // what had the keyboard as the key came
        std::unique_ptr<QEvent> event;
    };

    std::vector<Held> m_held;
    bool m_holding = false;
};
