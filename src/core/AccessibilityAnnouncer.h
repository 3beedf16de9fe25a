#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QString>
#include <QStringList>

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
    Q_INVOKABLE void reset();
    Q_INVOKABLE QString last() const { return m_announcements.isEmpty() ? QString() : m_announcements.constLast(); }

    static constexpr int kKeptAnnouncements = 50;
    static constexpr int kMaxLiveNotices = 5;

signals:
    void announcementsChanged();

private:
    QQuickWindow* hostWindow() const;
    void showNotice(const QString& text);
    void dropNotice(QQuickItem* notice);

    QQmlEngine& m_engine;
    QQmlComponent m_noticeComponent;
    QList<QPointer<QQuickItem>> m_notices;
    // Texts that came while the notice component was still loading.
    QStringList m_waiting;
    QStringList m_announcements;
    int m_noticeLifetimeMs = 10000;
};
