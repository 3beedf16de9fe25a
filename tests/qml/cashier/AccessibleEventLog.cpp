/*
 * Takes the place of Qt's accessibility update handler while recording and keeps each event in
 * memory. The handler is a plain function with no context argument, so record() reaches its object
 * through recordingLog, which start() sets and stop() clears. Events are not passed on to the
 * earlier handler, which stop() puts back. Reading the texts of a subtree works without a
 * recording.
 */
#include "AccessibleEventLog.h"

namespace {
AccessibleEventLog* recordingLog = nullptr;

QString kindOf(QAccessible::Event type)
{
    switch (type) {
    case QAccessible::Focus:
        return QStringLiteral("focus");
    case QAccessible::TextSelectionChanged:
        return QStringLiteral("selection");
    case QAccessible::TextCaretMoved:
        return QStringLiteral("caret");
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
        return QStringLiteral("text");
    case QAccessible::NameChanged:
        return QStringLiteral("name");
    case QAccessible::DescriptionChanged:
        return QStringLiteral("description");
    case QAccessible::ValueChanged:
        return QStringLiteral("value");
    case QAccessible::StateChanged:
        return QStringLiteral("state");
    default:
        return QStringLiteral("other");
    }
}

void collectTexts(QAccessibleInterface* iface, QStringList& texts, int depth)
{
    // An invisible object hides its whole subtree, and the depth limit ends the walk if the tree
    // is very deep or loops.
    if (!iface || !iface->isValid() || depth > 64 || iface->state().invisible)
        return;
    for (const QAccessible::Text kind : { QAccessible::Name, QAccessible::Description }) {
        const QString text = iface->text(kind);
        if (!text.isEmpty())
            texts.append(text);
    }
    for (int i = 0; i < iface->childCount(); ++i)
        collectTexts(iface->child(i), texts, depth + 1);
}
} // namespace

AccessibleEventLog::~AccessibleEventLog()
{
    stop();
}

void AccessibleEventLog::start()
{
    m_events.clear();
    // A second start() only empties the log. Installing again would save record itself as the
    // previous handler.
    if (m_recording)
        return;
    m_recording = true;
    recordingLog = this;
    m_previousHandler = QAccessible::installUpdateHandler(&AccessibleEventLog::record);
    QAccessible::setActive(true);
}

void AccessibleEventLog::stop()
{
    if (!m_recording)
        return;
    m_recording = false;
    QAccessible::installUpdateHandler(m_previousHandler);
    m_previousHandler = nullptr;
    QAccessible::setActive(false);
    recordingLog = nullptr;
}

void AccessibleEventLog::record(QAccessibleEvent* event)
{
    if (recordingLog)
        recordingLog->m_events.append({ event->object(), event->type() });
}

QStringList AccessibleEventLog::kindsOf(QObject* object) const
{
    QStringList kinds;
    for (const Event& event : m_events) {
        // The pointer of a destroyed object is null, so without the first test a null argument
        // would match every such event.
        if (event.object && event.object == object)
            kinds.append(kindOf(event.type));
    }
    return kinds;
}

QStringList AccessibleEventLog::exposedTexts(QObject* item) const
{
    QStringList texts;
    collectTexts(item ? QAccessible::queryAccessibleInterface(item) : nullptr, texts, 0);
    return texts;
}
