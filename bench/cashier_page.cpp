// The cashier page as a merchant meets it after logging in, on the real controllers and the fake
// merchant backend over real sockets (the page tests' fixture), in a 1280×800 window:
// - the page's creation after the login beside the login screen's own creation, both in the
//   same engine, the login screen first, as the window makes them;
// - the first opening of the payment order detail, the scan sheet and the order filter sheet,
//   and the first switch to the orders tab, each from the key press to the item that ends up
//   with the keyboard focus. Every repetition of a first opening gets a fresh engine and page,
//   so nothing of an earlier opening is kept.
#include "BenchLogin.h"
#include "BenchTable.h"
#include "BenchWaits.h"
#include "DemoRoutes.h"
#include "QmlContextFakes.h"
#include "ShellFixture.h"
#include "TestFolders.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

using namespace Qt::StringLiterals;

namespace {

const QString module = u"qrc:/qt/qml/MerloApp/"_s;
constexpr int orderCount = 20;
constexpr qint64 firstOrderId = 880001;
// A focus that has not moved on for this long is where the key press ended.
constexpr int settleMs = 300;

QJsonObject order(int index)
{
    const QString time = u"2026-12-14 %1:%2:00"_s.arg(9 + index / 60, 2, 10, QLatin1Char('0'))
                             .arg(index % 60, 2, 10, QLatin1Char('0'));
    return QJsonObject { { u"id"_s, double(firstOrderId + index) }, { u"terminalId"_s, DemoRoutes::terminalId },
        { u"amount"_s, 10 + index }, { u"status"_s, 1 }, { u"payType"_s, index % 2 ? u"WX"_s : u"ALIPAY"_s },
        { u"createTime"_s, time }, { u"payTime"_s, time }, { u"terminalName"_s, u"一号收款台"_s } };
}

QString describe(QQuickItem* item)
{
    if (!item)
        return u"nothing"_s;
    QString name;
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item))
        name = face->text(QAccessible::Name);
    return u"%1 \"%2\""_s.arg(QString::fromLatin1(item->metaObject()->className()), name.left(24));
}

// One engine with its own fixture (controllers, fake backend, settings files), a shown window,
// the login screen, a login, and the cashier page.
class Session {
public:
    Session(const TestFolders& folders, int number)
    {
        m_engine.addImportPath(u"qrc:/qt/qml"_s);
        const QString config = folders.configHome() + u"/engine-%1"_s.arg(number);
        QDir().mkpath(config);
        ShellFixture::Options options;
        options.orderControllers = true;
        auto* fixture = new ShellFixture(m_engine, config, options);
        if (!fixture->isReady())
            qFatal("the fake merchant backend did not start");
        publishQmlContextFakes(&m_engine, QStringLiteral(CASHIER_QML_CASHIER_SUPPORT_DIR "/PendingControllers.qml"));
        publishQmlContextFakes(&m_engine, QStringLiteral(CASHIER_QML_ORDERS_SUPPORT_DIR "/OrderStandIns.qml"));

        QJsonArray orders;
        for (int i = 0; i < orderCount; ++i)
            orders.append(order(i));
        route("GET", u"/transaction/list"_s, QJsonObject { { u"code"_s, 0 }, { u"data"_s, orders } });
        for (int i = 0; i < orderCount; ++i) {
            const QJsonObject detail { { u"code"_s, 0 }, { u"data"_s, order(i) } };
            const QString path = u"/transaction/%1"_s.arg(firstOrderId + i);
            route("GET", path, detail);
            route("POST", path + u"/sync"_s, detail);
        }

        m_window.resize(1280, 800);
        m_window.show();
        m_window.requestActivate();
        if (!bench::waitUntil([this] { return m_window.isExposed() && m_window.isActive(); }, 5000))
            qFatal("the window was not shown");

        m_loginMs = timedCreate(u"pages/LoginPage.qml"_s, m_loginPage);
        bench::logInToFakeBackend(contextObject("loginController"));
        // The window hides its login screen and shows the page when the login succeeds.
        m_loginPage->setProperty("visible", false);
        m_pageMs = timedCreate(u"pages/CashierPage.qml"_s, m_page);

        // The station's terminal, as a merchant has chosen it before, once the page's own start-up
        // load has the list.
        QObject* payment = contextObject("paymentController");
        bool selected = false;
        QMetaObject::invokeMethod(payment, "loadTerminals", Q_RETURN_ARG(bool, selected));
        bench::waitUntil(
            [payment] {
                return payment->property("terminalsJson").toString().contains(QString::number(DemoRoutes::terminalId));
            },
            10000);
        QMetaObject::invokeMethod(
            payment, "selectTerminal", Q_RETURN_ARG(bool, selected), Q_ARG(qlonglong, DemoRoutes::terminalId));
        if (!selected)
            qFatal("the demo terminal could not be selected: %s",
                qPrintable(payment->property("terminalsJson").toString()));
        settle();
    }

    ~Session()
    {
        m_page.reset();
        m_loginPage.reset();
    }

    double loginPageMs() const { return m_loginMs; }
    double cashierPageMs() const { return m_pageMs; }
    QObject* page() const { return m_page.get(); }
    QQuickWindow& window() { return m_window; }

    QObject* contextObject(const char* name) const
    {
        QObject* object = m_engine.rootContext()->contextProperty(QString::fromLatin1(name)).value<QObject*>();
        if (!object)
            qFatal("no %s published", name);
        return object;
    }

    // Lets what the page defers to later turns run, and one frame be drawn.
    void settle()
    {
        bool framed = false;
        const QMetaObject::Connection frame
            = QObject::connect(&m_window, &QQuickWindow::frameSwapped, [&framed] { framed = true; });
        m_window.update();
        bench::waitUntil([&framed] { return framed; }, 2000);
        QObject::disconnect(frame);
        QCoreApplication::processEvents();
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&m_window, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(&m_window, &up);
    }

    // From the key press to the last move of the keyboard focus it caused, in ms; the item
    // holding the focus then goes to `landed`.
    double timeToFocus(const std::function<void()>& pressKey, QString* landed)
    {
        QQuickItem* const before = m_window.activeFocusItem();
        double lastMove = 0;
        const QMetaObject::Connection moves = QObject::connect(
            &m_window, &QQuickWindow::activeFocusItemChanged, [&lastMove] { lastMove = bench::nowSeconds(); });
        const double start = bench::nowSeconds();
        pressKey();
        bench::waitUntil(
            [&] {
                const double now = bench::nowSeconds();
                return lastMove > 0 && (now - lastMove) * 1000 > settleMs;
            },
            10000);
        QObject::disconnect(moves);
        QQuickItem* const after = m_window.activeFocusItem();
        if (lastMove == 0 || after == before)
            qFatal("the key press moved no focus (still on %s)", qPrintable(describe(after)));
        if (landed)
            *landed = describe(after);
        return (lastMove - start) * 1000.0;
    }

    // The first visible item whose spoken name starts with `prefix` and that takes Tab focus.
    QQuickItem* findControl(const QString& prefix) const
    {
        std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* item) -> QQuickItem* {
            if (!item || !item->isVisible())
                return nullptr;
            if (item->activeFocusOnTab()) {
                QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
                if (face && face->text(QAccessible::Name).startsWith(prefix))
                    return item;
            }
            for (QQuickItem* child : item->childItems()) {
                if (QQuickItem* found = search(child))
                    return found;
            }
            return nullptr;
        };
        return search(m_window.contentItem());
    }

private:
    void route(const char* method, const QString& path, const QJsonObject& body)
    {
        QMetaObject::invokeMethod(contextObject("fakeBackend"), "setJsonRoute",
            Q_ARG(QString, QString::fromLatin1(method)), Q_ARG(QString, path), Q_ARG(QJsonValue, QJsonValue(body)),
            Q_ARG(int, 200));
    }

    // Compiles and builds one page of the module in the window, filling it; in ms.
    double timedCreate(const QString& file, std::unique_ptr<QObject>& into)
    {
        const double start = bench::nowSeconds();
        QQmlComponent component(&m_engine, QUrl(module + file), QQmlComponent::PreferSynchronous);
        QObject* made = component.beginCreate(m_engine.rootContext());
        if (!made)
            qFatal("%s: %s", qPrintable(file), qPrintable(component.errorString()));
        auto* item = qobject_cast<QQuickItem*>(made);
        item->setParentItem(m_window.contentItem());
        item->setSize(QSizeF(1280, 800));
        component.completeCreate();
        const double elapsed = (bench::nowSeconds() - start) * 1000.0;
        into.reset(made);
        return elapsed;
    }

    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QObject> m_loginPage;
    std::unique_ptr<QObject> m_page;
    double m_loginMs = 0;
    double m_pageMs = 0;
};

struct Opening {
    QString label;
    // Brings the page to where the key is pressed (not timed), then presses it.
    std::function<void(Session&)> prepare;
    std::function<void(Session&)> pressKey;
};

void waitForOrders(Session& session)
{
    QMetaObject::invokeMethod(
        session.page(), "scheduleActiveOrdersRefresh", Q_ARG(QVariant, 0), Q_ARG(QVariant, QVariant()));
    if (!bench::waitUntil(
            [&] { return session.page()->property("paymentOrders").toList().size() == orderCount; }, 10000))
        qFatal("the payment orders did not arrive");
    session.settle();
}

QList<Opening> openings()
{
    return {
        { u"payment order detail (Enter on a row)"_s,
            [](Session& session) {
                waitForOrders(session);
                // F3 puts the focus on the first payment order of the desktop list.
                QQuickItem* before = session.window().activeFocusItem();
                session.press(Qt::Key_F3);
                if (!bench::waitUntil([&] { return session.window().activeFocusItem() != before; }, 5000))
                    qFatal("F3 did not reach the payment orders");
                session.settle();
            },
            [](Session& session) { session.press(Qt::Key_Return); } },
        { u"scan sheet (Enter after an amount)"_s,
            [](Session& session) {
                // The page starts with the amount field focused; the amount is typed as a cashier does.
                for (const QChar digit : u"12.5"_s)
                    session.press(digit == u'.' ? Qt::Key_Period : Qt::Key_0 + digit.digitValue(), Qt::NoModifier,
                        QString(digit));
                session.settle();
            },
            [](Session& session) { session.press(Qt::Key_Return); } },
        { u"order filter sheet (Enter on 筛选)"_s,
            [](Session& session) {
                session.page()->setProperty("activeTab", 1);
                waitForOrders(session);
                QQuickItem* button = session.findControl(u"筛选"_s);
                if (!button)
                    qFatal("no filter button on the orders tab");
                button->forceActiveFocus(Qt::TabFocusReason);
                session.settle();
            },
            [](Session& session) { session.press(Qt::Key_Return); } },
        { u"first switch to the orders tab (Ctrl+Tab)"_s, [](Session& session) { session.settle(); },
            [](Session& session) { session.press(Qt::Key_Tab, Qt::ControlModifier); } },
    };
}

} // namespace

int main(int argc, char** argv)
{
    // The session's keys and settings go to private folders, never the user's.
    TestFolders folders;
    // Software rendering, as the station and the page tests draw.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QQuickStyle::setStyle(u"Basic"_s);
    const bench::Options options = bench::parseOptions(argc, argv);
    // The controllers' and the page's own log lines would bury the tables; warnings still show.
    QLoggingCategory::setFilterRules(u"*.debug=false\n*.info=false"_s);

    bench::Figure loginPage { u"login screen created"_s, u"ms"_s, {}, false };
    bench::Figure cashierPage { u"cashier page created after login"_s, u"ms"_s, {}, false };
    QList<bench::Figure> firstOpenings;
    QStringList landings;
    int sessions = 0;
    // One session is thrown away first: it pays for loading the plugins and styles once per process.
    Session(folders, ++sessions);
    for (const Opening& opening : openings()) {
        bench::Figure figure { opening.label, u"ms"_s, {}, false };
        QString landed;
        for (int i = 0; i < options.repetitions; ++i) {
            Session session(folders, ++sessions);
            loginPage.samples << session.loginPageMs();
            cashierPage.samples << session.cashierPageMs();
            opening.prepare(session);
            figure.samples << session.timeToFocus([&] { opening.pressKey(session); }, &landed);
        }
        firstOpenings << figure;
        landings << u"%1 -> %2"_s.arg(opening.label, landed);
    }

    bench::printTable(u"Cashier page: creation after the login, beside the login screen's (same engine, "
                      u"compile and build, 1280x800)"_s,
        cashierPage, loginPage, u"none; made once after the login, then kept"_s);
    std::printf("== Cashier page: first openings, key press -> new keyboard focus, a fresh page each time\n");
    std::printf("  %-46s %10s %10s %10s\n", "", "min", "median", "max");
    bool met = true;
    for (const bench::Figure& figure : firstOpenings) {
        std::printf("  %-46s %10.1f %10.1f %10.1f  ms (n=%lld)  %s\n", qPrintable(figure.label), figure.min(),
            figure.median(), figure.max(), qlonglong(figure.samples.size()), figure.median() < 100 ? "met" : "missed");
        met = met && figure.median() < 100;
    }
    std::printf("  goal: median under 100 ms for each: %s\n", met ? "met" : "missed");
    for (const QString& landing : landings)
        bench::printNote(u"focus: "_s + landing);
    std::fflush(stdout);
    return 0;
}
