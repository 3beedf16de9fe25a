#include "core/AccessibilityAnnouncer.h"

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr char kWindowQml[] = R"(
import QtQuick
Window { width: 200; height: 120; visible: true; Rectangle { anchors.fill: parent; color: "white" } }
)";

int noticeItemsIn(QQuickWindow* window)
{
    const QList<QQuickItem*> items = window->contentItem()->childItems();
    return int(std::count_if(items.cbegin(), items.cend(),
        [](const QQuickItem* item) { return item->objectName() == QLatin1String("accessibilityNotice"); }));
}

} // namespace

class tst_AccessibilityAnnouncer : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->loadData(QByteArray(kWindowQml));
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        m_engine.reset();
        m_window = nullptr;
    }

    // What a screen reader is sent: a notification-role object carrying the text turns visible
    // once it is in the window's tree (becoming visible is the event the reader speaks).
    void eachTextBecomesAVisibleNotification_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("spoken");
        QTest::newRow("one") << QStringList { QStringLiteral("用户名或密码错误") }
                             << QStringList { QStringLiteral("用户名或密码错误") };
        // The same text twice is spoken twice: a second failure must be heard too.
        QTest::newRow("repeated") << QStringList { QStringLiteral("登录失败"), QStringLiteral("登录失败") }
                                  << QStringList { QStringLiteral("登录失败"), QStringLiteral("登录失败") };
        QTest::newRow("blank ignored") << QStringList { QString(), QStringLiteral("  "), QStringLiteral(" 关闭 ") }
                                       << QStringList { QStringLiteral("关闭") };
    }

    void eachTextBecomesAVisibleNotification()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, spoken);
        AccessibilityAnnouncer announcer(*m_engine);
        QSignalSpy changed(&announcer, &AccessibilityAnnouncer::announcementsChanged);
        QStringList enteredHidden;
        QList<QQuickItem*> seen;
        QObject watching; // ends the watch with this test, before the window goes
        connect(m_window->contentItem(), &QQuickItem::childrenChanged, &watching, [&] {
            for (QQuickItem* child : m_window->contentItem()->childItems()) {
                if (child->objectName() != QLatin1String("accessibilityNotice") || seen.contains(child))
                    continue;
                seen.append(child);
                if (!child->isVisible())
                    enteredHidden.append(child->property("text").toString());
            }
        });
        for (const QString& text : texts)
            announcer.announce(text);

        QCOMPARE(announcer.announcements(), spoken);
        QTRY_COMPARE(announcer.liveNotices().size(), spoken.size());
        QCOMPARE(announcer.last(), spoken.constLast());
        QCOMPARE(changed.count(), spoken.size());

        QCOMPARE(enteredHidden, spoken);

        const QList<QQuickItem*> notices = announcer.liveNotices();
        QCOMPARE(notices.size(), spoken.size());
        for (QQuickItem* notice : notices) {
            QCOMPARE(notice->window(), m_window);
            QVERIFY(notice->isVisible());
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(notice);
            QVERIFY(iface);
            QCOMPARE(iface->role(), QAccessible::Notification);
            QVERIFY(!iface->state().invisible);
            // Nothing for sighted users: it paints nothing and covers one pixel at most.
            QVERIFY(!notice->flags().testFlag(QQuickItem::ItemHasContents));
            QVERIFY(notice->width() <= 1 && notice->height() <= 1);
            QVERIFY(notice->childItems().isEmpty());
        }
    }

    void noticesLeaveTheTreeAfterTheirLifetime()
    {
        AccessibilityAnnouncer announcer(*m_engine);
        announcer.setNoticeLifetimeMs(300);
        announcer.announce(QStringLiteral("已复制"));
        QTRY_COMPARE(announcer.liveNotices().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(announcer.liveNotices().size(), 0, 5000);
        // The text itself stays readable for tests.
        QCOMPARE(announcer.announcements(), QStringList { QStringLiteral("已复制") });
        QTRY_COMPARE_WITH_TIMEOUT(noticeItemsIn(m_window), 0, 5000);
    }

    void keepsABoundedHistoryAndFewLiveNotices()
    {
        AccessibilityAnnouncer announcer(*m_engine);
        const int total = AccessibilityAnnouncer::kKeptAnnouncements + 7;
        for (int i = 0; i < total; ++i)
            announcer.announce(QStringLiteral("第%1条").arg(i));
        QCOMPARE(announcer.announcements().size(), AccessibilityAnnouncer::kKeptAnnouncements);
        QCOMPARE(announcer.announcements().constFirst(), QStringLiteral("第7条"));
        QCOMPARE(announcer.last(), QStringLiteral("第%1条").arg(total - 1));
        QTRY_COMPARE(announcer.liveNotices().size(), AccessibilityAnnouncer::kMaxLiveNotices);
        const QList<QQuickItem*> notices = announcer.liveNotices();
        QCOMPARE(notices.size(), AccessibilityAnnouncer::kMaxLiveNotices);
        QCOMPARE(notices.constLast()->property("text").toString(), announcer.last());

        QSignalSpy changed(&announcer, &AccessibilityAnnouncer::announcementsChanged);
        announcer.reset();
        QCOMPARE(changed.count(), 1);
        QVERIFY(announcer.announcements().isEmpty());
        QVERIFY(announcer.last().isEmpty());
        QVERIFY(announcer.liveNotices().isEmpty());
    }

    void withoutAWindowTheTextIsStillKept()
    {
        m_engine.reset();
        QQmlEngine bare;
        AccessibilityAnnouncer announcer(bare);
        announcer.announce(QStringLiteral("需要同意后使用"));
        QCOMPARE(announcer.last(), QStringLiteral("需要同意后使用"));
        QVERIFY(announcer.liveNotices().isEmpty());
    }

    // QML calls it as the program publishes it.
    void callableFromQml()
    {
        AccessibilityAnnouncer announcer(*m_engine);
        QQmlComponent component(m_engine.get());
        component.setData(R"(
import QtQml
QtObject {
    property string seen
    Component.onCompleted: { accessibilityAnnouncer.announce("使用许可协议确认"); seen = accessibilityAnnouncer.last() }
}
)",
            QUrl());
        m_engine->rootContext()->setContextProperty(QStringLiteral("accessibilityAnnouncer"), &announcer);
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("seen").toString(), QStringLiteral("使用许可协议确认"));
        QCOMPARE(announcer.announcements().size(), 1);
    }

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
};

QTEST_MAIN(tst_AccessibilityAnnouncer)
#include "tst_AccessibilityAnnouncer.moc"
