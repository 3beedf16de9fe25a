#pragma once

#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

// What a screen reader would be told: the accessibility events the page posts while a test
// records, in their order, and the names and descriptions of an item's accessible subtree.
class AccessibleEventLog : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AccessibleEventLog() override;

    // Turns accessibility on for the process and records every event from here on.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    // The kinds of the recorded events whose source is `object`, oldest first: "focus", "selection",
    // "caret", "text", "name", "description", "value", "state", or "other".
    Q_INVOKABLE QStringList kindsOf(QObject* object) const;
    // The name and description of every shown object under `item`'s accessible interface, the item's
    // own first, as a screen reader may read them out; empty texts left out.
    Q_INVOKABLE QStringList exposedTexts(QObject* item) const;

private:
    struct Event {
        QPointer<QObject> object;
        QAccessible::Event type;
    };

    static void record(QAccessibleEvent* event);

    QList<Event> m_events;
    QAccessible::UpdateHandler m_previousHandler = nullptr;
    bool m_recording = false;
};
