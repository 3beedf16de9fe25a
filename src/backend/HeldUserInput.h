#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

class QEvent;

// Holds the keys that reach the windows while a blocking backend call waits in its own event loop,
// and posts them back, in order, once the call has ended. The loop already leaves the window
// system's input queued; these are the keys the accessibility bridge hands back after a screen
// reader has seen them. Handled inside a key handler's call, a key's release clears the press's
// accepted state in Qt's shared key event, and the press then reaches the parent's handler too:
// the same action twice.
class HeldUserInput : public QObject {
public:
    HeldUserInput();
    ~HeldUserInput() override;

    HeldUserInput(const HeldUserInput&) = delete;
    HeldUserInput& operator=(const HeldUserInput&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};
