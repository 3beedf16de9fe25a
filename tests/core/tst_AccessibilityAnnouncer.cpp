#include "core/AccessibilityAnnouncer.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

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

    // A reader drops a notice that comes amid a flood of events from a screen change: the notice
    // waits until the program's events pause, yet no longer than a result may take.
    void noticeWaitsForThePauseInEvents_data()
    {
        QTest::addColumn<int>("eventsForMs"); // -1: events never stop while the test watches
        QTest::newRow("no events") << 0;
        QTest::newRow("a screen change's run") << 400;
        QTest::newRow("events that never pause") << -1;
    }

    void noticeWaitsForThePauseInEvents()
    {
        QFETCH(int, eventsForMs);
        QQuickItem* source = m_window->contentItem()->childItems().constFirst();
        QElapsedTimer clock;
        qint64 lastEventAt = -1;
        QTimer events;
        events.setInterval(30);
        connect(&events, &QTimer::timeout, this, [&] {
            if (eventsForMs >= 0 && clock.elapsed() >= eventsForMs) {
                events.stop();
                return;
            }
            // As the program's events reach it while a screen reader listens.
            AccessibilityAnnouncer::eventSent(QAccessibleEvent(source, QAccessible::NameChanged));
            lastEventAt = clock.elapsed();
        });
        qint64 shownAt = -1;
        QObject watching;
        connect(m_window->contentItem(), &QQuickItem::childrenChanged, &watching, [&] {
            for (QQuickItem* child : m_window->contentItem()->childItems()) {
                if (child->objectName() == QLatin1String("accessibilityNotice"))
                    connect(child, &QQuickItem::visibleChanged, &watching, [&, child] {
                        if (child->isVisible() && shownAt < 0)
                            shownAt = clock.elapsed();
                    });
            }
        });

        AccessibilityAnnouncer announcer(*m_engine);
        clock.start();
        if (eventsForMs != 0)
            events.start();
        announcer.announce(QStringLiteral("支付成功"));
        // Kept at once for whoever reads the texts; only the notice waits.
        QCOMPARE(announcer.last(), QStringLiteral("支付成功"));
        QCOMPARE(shownAt, -1);
        QTRY_VERIFY_WITH_TIMEOUT(shownAt >= 0, 5000);

        // The announcer's clock and this one count whole milliseconds from different starts: each
        // lower bound below allows the one millisecond of rounding between them.
        if (eventsForMs < 0) {
            QVERIFY2(events.isActive(), "the events stopped before the notice came");
            QVERIFY2(shownAt >= AccessibilityAnnouncer::kMaxQuietWaitMs - 1, qPrintable(QString::number(shownAt)));
        } else {
            QVERIFY(!events.isActive());
            QVERIFY2(shownAt - std::max<qint64>(lastEventAt, 0) >= AccessibilityAnnouncer::kQuietMs - 1,
                qPrintable(QStringLiteral("shown %1 ms, last event %2 ms").arg(shownAt).arg(lastEventAt)));
        }
        // Not later than a result may come, allowing a busy machine's timer slack.
        QVERIFY2(shownAt < AccessibilityAnnouncer::kMaxQuietWaitMs + 250, qPrintable(QString::number(shownAt)));
    }

    // A state over before its notice went out is not said: a payment's "支付中" waiting for a pause
    // when its answer came lost would be read after the outcome's own words. Withdrawn after it was
    // shown, the notice stays; the history keeps every text either way.
    void aWithdrawnStateIsNotSaid_data()
    {
        QTest::addColumn<bool>("afterShown");
        QTest::newRow("still waiting for a pause") << false;
        QTest::newRow("already shown") << true;
    }

    void aWithdrawnStateIsNotSaid()
    {
        QFETCH(bool, afterShown);
        const QString progress = QStringLiteral("支付中，收款金额：0.01 元");
        const QString result = QStringLiteral("支付结果未知");
        AccessibilityAnnouncer announcer(*m_engine);
        const auto noticeTexts = [&] {
            QStringList texts;
            for (QQuickItem* item : announcer.liveNotices())
                texts.append(item->property("text").toString());
            return texts;
        };
        announcer.announce(progress);
        if (afterShown)
            QTRY_VERIFY_WITH_TIMEOUT(noticeTexts().contains(progress), 5000);
        announcer.withdraw(progress);
        announcer.announce(result);
        QTRY_VERIFY_WITH_TIMEOUT(noticeTexts().contains(result), 5000);
        QCOMPARE(noticeTexts(), afterShown ? (QStringList { progress, result }) : QStringList { result });
        QCOMPARE(announcer.announcements(), (QStringList { progress, result }));
    }

    // A result the control that just took the focus, or just changed its name while focused, says
    // already is heard from that control (a reader keeps those amid a flood): a notice would say
    // it twice. Anything else still gets its notice.
    void aResultTheFocusSaysIsNotRepeated_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("notice");
        QTest::newRow("focus onto the result") << u"name focus"_s << false;
        QTest::newRow("focused, then named the result") << u"focus name"_s << false;
        QTest::newRow("another control spoke after") << u"name focus other"_s << true;
        QTest::newRow("focused control says something else") << u"focus"_s << true;
    }

    void aResultTheFocusSaysIsNotRepeated()
    {
        QFETCH(QString, steps);
        QFETCH(bool, notice);
        const QString result = QStringLiteral("支付中，收款金额：0.01 元");
        const QString mark = QStringLiteral("下一条");
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QQmlComponent component(m_engine.get());
        component.setData(R"(
import QtQuick
Item {
    property alias field: field
    property alias other: other
    width: 100; height: 40
    Item { id: field; property string said: "收款金额"; width: 10; height: 10
           Accessible.role: Accessible.StaticText; Accessible.name: said }
    Item { id: other; property string said: "其他"; x: 20; width: 10; height: 10
           Accessible.role: Accessible.StaticText; Accessible.name: said }
}
)",
            QUrl());
        std::unique_ptr<QQuickItem> items(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(items, qPrintable(component.errorString()));
        items->setParentItem(m_window->contentItem());
        auto* field = qvariant_cast<QQuickItem*>(items->property("field"));
        auto* other = qvariant_cast<QQuickItem*>(items->property("other"));

        AccessibilityAnnouncer announcer(*m_engine);
        for (const QString& step : steps.split(u' ')) {
            // Each step with the event the program sends for it while a screen reader listens.
            if (step == u"name") {
                field->setProperty("said", result);
                AccessibilityAnnouncer::eventSent(QAccessibleEvent(field, QAccessible::NameChanged));
            } else if (step == u"focus") {
                field->forceActiveFocus();
                AccessibilityAnnouncer::eventSent(QAccessibleEvent(field, QAccessible::Focus));
            } else if (step == u"other") {
                other->setProperty("said", QStringLiteral("其他的新名字"));
                AccessibilityAnnouncer::eventSent(QAccessibleEvent(other, QAccessible::NameChanged));
            }
        }
        QVERIFY(field->hasActiveFocus());
        announcer.announce(result);
        announcer.announce(mark);
        const auto noticeTexts = [&] {
            QStringList texts;
            for (QQuickItem* item : announcer.liveNotices())
                texts.append(item->property("text").toString());
            return texts;
        };
        QTRY_VERIFY_WITH_TIMEOUT(noticeTexts().contains(mark), 5000);
        QCOMPARE(noticeTexts().contains(result), notice);
        // Kept for whoever reads the texts either way.
        QCOMPARE(announcer.announcements(), (QStringList { result, mark }));
    }

    // A page built at once (the login's landing) is not announced object by object: until the next
    // focus event its objects' appearing, names and texts are held back; the focus, the focused
    // state, notices and everything after the focus go out. Each step is "event:held" or "event:sent".
    void aScreenBeingBuiltIsHeldUntilItsFocus_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::newRow("new objects held") << u"show:held name:held caret:held text:held"_s;
        QTest::newRow("the focus ends the hold") << u"name:held focus:sent name:sent show:sent"_s;
        QTest::newRow("the focused state goes out") << u"focused:sent checked:held"_s;
        QTest::newRow("notices go out") << u"notice:sent name:held"_s;
        QTest::newRow("released after a refused login") << u"name:held release show:sent"_s;
    }

    void aScreenBeingBuiltIsHeldUntilItsFocus()
    {
        QFETCH(QString, steps);
        QQmlComponent component(m_engine.get());
        component.setData(R"(
import QtQuick
Item {
    property alias field: field
    property alias notice: notice
    TextInput { id: field; text: "0.00"; Accessible.role: Accessible.EditableText; Accessible.name: "收款金额" }
    Item { id: notice; Accessible.role: Accessible.Notification; Accessible.name: "支付成功" }
}
)",
            QUrl());
        std::unique_ptr<QQuickItem> items(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(items, qPrintable(component.errorString()));
        items->setParentItem(m_window->contentItem());
        auto* field = qvariant_cast<QQuickItem*>(items->property("field"));
        auto* notice = qvariant_cast<QQuickItem*>(items->property("notice"));

        AccessibilityAnnouncer announcer(*m_engine);
        announcer.holdUntilFocus();
        for (const QString& step : steps.split(u' ')) {
            if (step == u"release") {
                announcer.releaseHold();
                continue;
            }
            const QString kind = step.section(u':', 0, 0);
            std::unique_ptr<QAccessibleEvent> event;
            if (kind == u"show")
                event = std::make_unique<QAccessibleEvent>(field, QAccessible::ObjectShow);
            else if (kind == u"name")
                event = std::make_unique<QAccessibleEvent>(field, QAccessible::NameChanged);
            else if (kind == u"caret")
                event = std::make_unique<QAccessibleTextCursorEvent>(field, 4);
            else if (kind == u"text")
                event = std::make_unique<QAccessibleTextInsertEvent>(field, 0, u"0.00"_s);
            else if (kind == u"focus")
                event = std::make_unique<QAccessibleEvent>(field, QAccessible::Focus);
            else if (kind == u"notice")
                event = std::make_unique<QAccessibleEvent>(notice, QAccessible::ObjectShow);
            else {
                QAccessible::State changed;
                (kind == u"focused" ? changed.focused : changed.checked) = true;
                event = std::make_unique<QAccessibleStateChangeEvent>(field, changed);
            }
            QCOMPARE(AccessibilityAnnouncer::heldBack(*event) ? u"held"_s : u"sent"_s, step.section(u':', 1));
        }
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
