#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QString>
#include <QStringList>

class QAccessibleEvent;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QTimer;

// Has short texts spoken by the screen reader. Qt 6.4 has no announce call,
// and an Alert event posted from C++ reaches no AT-SPI listener, but an item
// with the notification role that becomes visible is spoken. So each text gets
// such an item in the window that has the focus: it paints nothing, sits in the
// window's top-left pixel and goes again after a while. The recent texts are
// kept for tests to read.
//
// A screen reader drops such notices when they arrive among a flood of other
// events (a screen change sends hundreds): so a notice waits until the
// program's accessibility events have paused, at most kMaxQuietWaitMs. A text
// that the control which just took the focus (or just changed its name) says
// already is not repeated: the reader speaks that control and keeps it amid a
// flood, and would otherwise say the result twice.
class AccessibilityAnnouncer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList announcements READ announcements NOTIFY announcementsChanged)
public:
    // The engine builds the notice items; it outlives the announcer.
    explicit AccessibilityAnnouncer(QQmlEngine& engine, QObject* parent = nullptr);
    ~AccessibilityAnnouncer() override;

    QStringList announcements() const { return m_announcements; }
    // How long one notice stays in the accessibility tree.
    void setNoticeLifetimeMs(int ms) { m_noticeLifetimeMs = ms; }
    // The notice items shown now, oldest first.
    QList<QQuickItem*> liveNotices() const;

    Q_INVOKABLE void announce(const QString& text);
    // A state that is over before its notice went out (a payment's "支付中" overtaken by its result)
    // is not said any more: read late, between the result and its words, it would tell the opposite.
    // A notice already shown stays; the text stays in the history.
    Q_INVOKABLE void withdraw(const QString& text);
    // A screen that builds hundreds of objects at once (the cashier page after a login): until the
    // next focus event, at most maxMs, their appearing, names and texts are not sent. A reader
    // reads the new focus afresh; sent, they flood its queue ahead of that focus, and a field's
    // caret event among them moves the reader onto the field in silence.
    Q_INVOKABLE void holdUntilFocus(int maxMs = kMaxHoldMs);
    // The screen was not built after all (a refused login): its events go out again at once.
    Q_INVOKABLE void releaseHold();
    // Every accessibility event the program sends passes here (while a screen reader listens).
    static void eventSent(const QAccessibleEvent& event);
    // Whether the event is held back by holdUntilFocus; a focus event ends the hold.
    static bool heldBack(const QAccessibleEvent& event);
    Q_INVOKABLE void reset();
    Q_INVOKABLE QString last() const { return m_announcements.isEmpty() ? QString() : m_announcements.constLast(); }

    static constexpr int kKeptAnnouncements = 50;
    static constexpr int kMaxLiveNotices = 5;
    // A pause this long ends a run of events in the reader's queue. The reader gets the events over
    // the bus, later and bunched together on a busy machine, so the pause it sees is shorter than ours.
    static constexpr int kQuietMs = 250;
    // A result heard late is still heard; one heard much later is not a result of what was done.
    static constexpr int kMaxQuietWaitMs = 700;
    // A landing whose focus never comes (a minimised window) sends its events again after this long.
    static constexpr int kMaxHoldMs = 4000;

signals:
    void announcementsChanged();

private:
    QQuickWindow* hostWindow() const;
    void showNotice(const QString& text);
    void showWhenQuiet();
    bool saidByFocus(const QString& text) const;
    void dropNotice(QQuickItem* notice);

    QQmlEngine& m_engine;
    QQmlComponent m_noticeComponent;
    QList<QPointer<QQuickItem>> m_notices;
    // Texts that came while the notice component was still loading.
    QStringList m_waiting;
    // Texts waiting for the events to pause, and since when the oldest waits.
    QStringList m_pending;
    qint64 m_pendingSinceMs = 0;
    qint64 m_lastAnnounceMs = 0;
    QTimer* m_quietTimer = nullptr;
    QStringList m_announcements;
    int m_noticeLifetimeMs = 10000;
};
