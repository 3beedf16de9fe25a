#include "AccessibilityAnnouncer.h"

#include "CoreLogging.h"

#include <QAccessible>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// A plain Item, not a Text: Qt reports every Text as static text whatever role it is given.
constexpr char kNoticeQml[] = R"(
import QtQuick
Item {
    property string text
    objectName: "accessibilityNotice"
    visible: false
    width: 1
    height: 1
    z: -1
    Accessible.role: Accessible.Notification
    Accessible.name: text
    Accessible.description: text
}
)";

// When the program last sent an accessibility event, on the monotonic clock; 0: none yet.
qint64 g_lastEventMs = 0;
// The last object whose focus or new name a reader speaks (it keeps those amid a flood), and when.
QPointer<QObject> g_toldBy;
qint64 g_toldAtMs = 0;
QAccessible::UpdateHandler g_nextHandler = nullptr;
// Until when the events of a screen being built are held back; 0: no hold.
qint64 g_holdUntilMs = 0;
int g_heldCount = 0;

void endHold(const char* reason)
{
    qCInfo(lcCore).noquote() << "announcer hold-ended reason=" << reason << " held=" << g_heldCount;
    g_holdUntilMs = 0;
    g_heldCount = 0;
}

qint64 nowMs()
{
    return QDeadlineTimer::current().deadline();
}

// Notes the moment, then hands the event on as if no handler were installed.
void noteEvent(QAccessibleEvent* event)
{
    if (AccessibilityAnnouncer::heldBack(*event))
        return;
    AccessibilityAnnouncer::eventSent(*event);
    if (g_nextHandler) {
        g_nextHandler(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(noteEvent);
}

void watchEvents()
{
    static const bool installed = [] {
        g_nextHandler = QAccessible::installUpdateHandler(noteEvent);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

void AccessibilityAnnouncer::eventSent(const QAccessibleEvent& event)
{
    g_lastEventMs = nowMs();
    const QAccessible::Event type = event.type();
    if (type == QAccessible::Focus || type == QAccessible::NameChanged || type == QAccessible::DescriptionChanged) {
        g_toldBy = event.object();
        g_toldAtMs = g_lastEventMs;
    }
}

bool AccessibilityAnnouncer::heldBack(const QAccessibleEvent& event)
{
    if (g_holdUntilMs == 0)
        return false;
    if (event.type() == QAccessible::Focus || nowMs() > g_holdUntilMs) {
        endHold(event.type() == QAccessible::Focus ? "focus" : "timeout");
        return false;
    }
    switch (event.type()) {
    case QAccessible::StateChanged:
        // The focus moving is what the reader waits for.
        if (static_cast<const QAccessibleStateChangeEvent&>(event).changedStates().focused)
            return false;
        break;
    case QAccessible::ObjectCreated:
    case QAccessible::ObjectShow:
    case QAccessible::ObjectHide:
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextSelectionChanged:
        break;
    default:
        return false;
    }
    // Announcements, alerts and windows still reach the reader.
    QAccessibleInterface* iface = event.accessibleInterface();
    const QAccessible::Role role = iface ? iface->role() : QAccessible::NoRole;
    const bool held = role != QAccessible::Notification && role != QAccessible::AlertMessage
        && role != QAccessible::Window && role != QAccessible::Dialog;
    g_heldCount += held ? 1 : 0;
    return held;
}

void AccessibilityAnnouncer::holdUntilFocus(int maxMs)
{
    g_holdUntilMs = nowMs() + std::max(maxMs, 0);
    g_heldCount = 0;
}

void AccessibilityAnnouncer::releaseHold()
{
    if (g_holdUntilMs != 0)
        endHold("released");
}

AccessibilityAnnouncer::AccessibilityAnnouncer(QQmlEngine& engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_noticeComponent(&engine)
{
    // Components may load their imports in the background; texts wait for it.
    connect(&m_noticeComponent, &QQmlComponent::statusChanged, this, [this](QQmlComponent::Status status) {
        if (status == QQmlComponent::Error)
            qCWarning(lcCore).noquote() << "announcer notice-item-failed error=" << m_noticeComponent.errorString();
        if (status != QQmlComponent::Loading) {
            const QStringList waiting = std::exchange(m_waiting, {});
            for (const QString& text : waiting)
                showNotice(text);
        }
    });
    watchEvents();
    m_quietTimer = new QTimer(this);
    m_quietTimer->setSingleShot(true);
    connect(m_quietTimer, &QTimer::timeout, this, &AccessibilityAnnouncer::showWhenQuiet);
}

AccessibilityAnnouncer::~AccessibilityAnnouncer()
{
    g_holdUntilMs = 0;
    for (const QPointer<QQuickItem>& notice : std::as_const(m_notices))
        delete notice.data();
}

QList<QQuickItem*> AccessibilityAnnouncer::liveNotices() const
{
    QList<QQuickItem*> items;
    for (const QPointer<QQuickItem>& notice : m_notices) {
        if (notice)
            items.append(notice.data());
    }
    return items;
}

void AccessibilityAnnouncer::announce(const QString& text)
{
    const QString spoken = text.trimmed();
    if (spoken.isEmpty())
        return;
    m_announcements.append(spoken);
    while (m_announcements.size() > kKeptAnnouncements)
        m_announcements.removeFirst();
    emit announcementsChanged();
    // The change that brought the text may send its events after this call: it waits a pause anyway.
    m_lastAnnounceMs = nowMs();
    if (m_pending.isEmpty())
        m_pendingSinceMs = m_lastAnnounceMs;
    m_pending.append(spoken);
    showWhenQuiet();
}

void AccessibilityAnnouncer::withdraw(const QString& text)
{
    const QString spoken = text.trimmed();
    if (m_pending.removeAll(spoken) + m_waiting.removeAll(spoken) == 0)
        return;
    qCInfo(lcCore).noquote() << "announcer withdrawn length=" << spoken.size();
    if (m_pending.isEmpty())
        m_quietTimer->stop();
}

void AccessibilityAnnouncer::showWhenQuiet()
{
    if (m_pending.isEmpty())
        return;
    const qint64 now = nowMs();
    const qint64 quietIn = std::max(g_lastEventMs, m_lastAnnounceMs) + kQuietMs - now;
    const qint64 deadlineIn = m_pendingSinceMs + kMaxQuietWaitMs - now;
    if (quietIn > 0 && deadlineIn > 0) {
        m_quietTimer->start(int(std::min(quietIn, deadlineIn)));
        return;
    }
    const QStringList texts = std::exchange(m_pending, {});
    for (const QString& text : texts) {
        if (!saidByFocus(text))
            showNotice(text);
    }
}

bool AccessibilityAnnouncer::saidByFocus(const QString& text) const
{
    // Only what just took the focus or changed its name while focused: an old name is not heard again.
    if (g_toldAtMs < m_pendingSinceMs - kQuietMs)
        return false;
    auto* window = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
    QQuickItem* focused = window ? window->activeFocusItem() : nullptr;
    // A focus event names the nearest accessible item around the one with the keyboard.
    while (focused && focused != g_toldBy)
        focused = focused->parentItem();
    if (!focused)
        return false;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focused);
    return iface
        && (iface->text(QAccessible::Name).contains(text) || iface->text(QAccessible::Description).contains(text));
}

void AccessibilityAnnouncer::reset()
{
    g_holdUntilMs = 0;
    for (const QPointer<QQuickItem>& notice : std::as_const(m_notices))
        delete notice.data();
    m_notices.clear();
    m_waiting.clear();
    m_pending.clear();
    m_quietTimer->stop();
    if (m_announcements.isEmpty())
        return;
    m_announcements.clear();
    emit announcementsChanged();
}

QQuickWindow* AccessibilityAnnouncer::hostWindow() const
{
    // The focus window first: a notice in a window the screen reader is not in may go unspoken.
    if (auto* focused = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow()))
        return focused;
    QQuickWindow* fallback = nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick)
            continue;
        if (quick->isVisible())
            return quick;
        if (!fallback)
            fallback = quick;
    }
    return fallback;
}

void AccessibilityAnnouncer::showNotice(const QString& text)
{
    // Compiled from its text on the first notice, not with the engine: the only QML the program
    // compiles at run time, it wakes the QML compiler and its memory before the first frame.
    if (m_noticeComponent.status() == QQmlComponent::Null)
        m_noticeComponent.setData(
            QByteArray(kNoticeQml), QUrl(QStringLiteral("qrc:/cashier/core/AccessibilityNotice.qml")));
    if (m_noticeComponent.isLoading()) {
        m_waiting.append(text);
        return;
    }
    QQuickWindow* window = hostWindow();
    if (!window || !m_noticeComponent.isReady())
        return;
    QObject* created = m_noticeComponent.beginCreate(m_engine.rootContext());
    auto* notice = qobject_cast<QQuickItem*>(created);
    if (!notice) {
        delete created;
        return;
    }
    notice->setProperty("text", text);
    notice->setParentItem(window->contentItem());
    m_noticeComponent.completeCreate();
    QQmlEngine::setObjectOwnership(notice, QQmlEngine::CppOwnership);

    m_notices.removeAll(nullptr);
    while (m_notices.size() >= kMaxLiveNotices)
        dropNotice(m_notices.constFirst());
    m_notices.append(notice);
    // Turning visible after it is in the tree is what makes the screen reader speak it.
    notice->setVisible(true);
    QTimer::singleShot(m_noticeLifetimeMs, notice, [this, notice] { dropNotice(notice); });
}

void AccessibilityAnnouncer::dropNotice(QQuickItem* notice)
{
    m_notices.removeAll(notice);
    if (!notice)
        return;
    notice->setVisible(false);
    notice->setParentItem(nullptr);
    notice->deleteLater();
}
