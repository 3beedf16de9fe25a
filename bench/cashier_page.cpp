// The cashier page as a merchant meets it after logging in, on the real controllers and the fake
// merchant backend and store platform over real sockets (the page tests' fixture), in a 1280×800
// window:
// - the page's creation after the login beside the login screen's own creation, both in the
//   same engine, the login screen first, as the window makes them;
// - the first opening of each screen below, from the key press (press and release sent to the
//   window) to the first control of the opened screen holding the keyboard focus, and its second
//   opening after it was closed, each once the page has shown for a second after the login, as a
//   merchant looks at it before the first key. Every repetition is a fresh process of this
//   program, so nothing of an earlier opening is kept: no compiled type, no loaded plugin, no
//   made object;
// - beside those, the same first openings in the real program under a private X server as a
//   screen reader hears them (the AT-SPI walks' harness and cashier_page_focus.py): from the key
//   press sent through XTest to the bus's arrival of the first focus event on a control, one
//   program run per repetition, each screen opened once in it.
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
#include <QHash>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

using namespace Qt::StringLiterals;

namespace {

const QString module = u"qrc:/qt/qml/MerloApp/"_s;
constexpr int orderCount = 20;
constexpr qint64 firstOrderId = 880001;
// A focus that has not moved on for this long is where the key press ended.
constexpr int settleMs = 300;
// How long the page shows after the login before anything is done on it.
constexpr int lookMs = 1000;
// What a child process prints for its parent: the login screen, the page, the first and the
// second opening, in ms.
constexpr const char* resultTag = "opening-result";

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

// The item a screen's controls sit in: the item itself, or a popup's content.
QQuickItem* screenItem(QObject* screen)
{
    if (auto* item = qobject_cast<QQuickItem*>(screen))
        return item;
    return screen ? screen->property("contentItem").value<QQuickItem*>() : nullptr;
}

bool inside(QQuickItem* item, QQuickItem* container)
{
    for (; item && container; item = item->parentItem()) {
        if (item == container)
            return true;
    }
    return false;
}

// One engine with its own fixture (controllers, fake peers, settings files), a shown window,
// the login screen, a login, and the cashier page.
class Session {
public:
    explicit Session(const TestFolders& folders)
    {
        m_engine.addImportPath(u"qrc:/qt/qml"_s);
        const QString config = folders.configHome() + u"/engine"_s;
        QDir().mkpath(config);
        ShellFixture::Options options;
        options.storePlatform = true;
        options.reminders = true;
        auto* fixture = new ShellFixture(m_engine, config, options);
        if (!fixture->isReady())
            qFatal("the fake peers did not start");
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
        m_scripts = std::make_unique<QQmlContext>(m_engine.rootContext());
        m_scripts->setContextProperty(u"page"_s, m_page.get());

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
        // A merchant looks at the page a moment before the first key; the page may use it.
        bench::waitUntil([] { return false; }, lookMs);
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

    // A JavaScript expression over the fixture's published objects and `page`, as the page tests write them.
    QVariant run(const QString& script)
    {
        QQmlExpression expression(m_scripts.get(), nullptr, script);
        const QVariant value = expression.evaluate();
        if (expression.hasError())
            qFatal("%s: %s", qPrintable(script), qPrintable(expression.error().toString()));
        return value;
    }

    void waitFor(const QString& condition, const char* what)
    {
        if (!bench::waitUntil([&] { return run(condition).toBool(); }, 10000))
            qFatal("%s did not happen", what);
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

    void type(const QString& text)
    {
        for (const QChar c : text) {
            const int key = c.isDigit() ? Qt::Key_0 + c.digitValue()
                : c.isLetter()          ? Qt::Key_A + (c.toUpper().unicode() - u'A')
                                        : Qt::Key_Period;
            press(key, Qt::NoModifier, QString(c));
        }
    }

    // From the key press to the keyboard focus landing on a control of the screen `opened` names
    // (or, without one, to the last move of the focus the key caused), in ms; the item holding the
    // focus then goes to `landed`.
    double timeToFocus(const std::function<void()>& pressKey, const QString& opened, QString* landed)
    {
        QQuickItem* const before = m_window.activeFocusItem();
        QList<std::pair<double, QPointer<QQuickItem>>> moves;
        const QMetaObject::Connection watch
            = QObject::connect(&m_window, &QQuickWindow::activeFocusItemChanged, [this, &moves] {
                  moves.append({ bench::nowSeconds(), QPointer<QQuickItem>(m_window.activeFocusItem()) });
              });
        auto firstInside = [&]() -> int {
            if (opened.isEmpty())
                return moves.isEmpty() ? -1 : int(moves.size()) - 1;
            QQuickItem* container = screenItem(run(opened).value<QObject*>());
            for (int i = 0; i < moves.size(); ++i) {
                if (moves[i].second && inside(moves[i].second, container))
                    return i;
            }
            return -1;
        };
        const double start = bench::nowSeconds();
        pressKey();
        const bool done = bench::waitUntil(
            [&] {
                return !moves.isEmpty() && (bench::nowSeconds() - moves.last().first) * 1000 > settleMs
                    && firstInside() >= 0;
            },
            10000);
        QObject::disconnect(watch);
        const int at = firstInside();
        if (!done || at < 0 || (opened.isEmpty() && m_window.activeFocusItem() == before))
            qFatal("the key press put no focus into %s (on %s)",
                qPrintable(opened.isEmpty() ? u"a new place"_s : opened),
                qPrintable(describe(m_window.activeFocusItem())));
        if (landed)
            *landed = describe(moves[at].second);
        return (moves[at].first - start) * 1000.0;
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

    void focusControl(const QString& prefix)
    {
        QQuickItem* control = findControl(prefix);
        if (!control)
            qFatal("no control named %s", qPrintable(prefix));
        control->forceActiveFocus(Qt::TabFocusReason);
        settle();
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
    std::unique_ptr<QQmlContext> m_scripts;
    double m_loginMs = 0;
    double m_pageMs = 0;
};

struct Opening {
    QString name; // its command-line name
    QString label;
    // Brings the page to where the key is pressed (not timed).
    std::function<void(Session&)> prepare;
    std::function<void(Session&)> pressKey;
    // An expression naming the opened screen (a popup or an item); empty: where the focus ends.
    QString opened;
    // Closes it and brings the page back to where the key is pressed again (not timed).
    std::function<void(Session&)> reopen;
};

// The length of a list of the page: an array, or a list of the order controller's records.
qsizetype listLength(const QVariant& value)
{
    const QVariant plain = value.canConvert<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    if (const QObject* list = plain.value<QObject*>())
        return list->property("length").toInt();
    return plain.toList().size();
}

void waitForOrders(Session& session)
{
    QMetaObject::invokeMethod(
        session.page(), "scheduleActiveOrdersRefresh", Q_ARG(QVariant, 0), Q_ARG(QVariant, QVariant()));
    if (!bench::waitUntil([&] { return listLength(session.page()->property("paymentOrders")) == orderCount; }, 10000))
        qFatal("the payment orders did not arrive");
    session.settle();
}

void escape(Session& session, const QString& closed)
{
    session.press(Qt::Key_Escape);
    session.waitFor(closed, "the screen's closing");
    session.settle();
}

// F9 to the identity check, its password typed.
void passwordTyped(Session& session)
{
    session.press(Qt::Key_F9);
    session.waitFor(u"page.securityDialog.opened && page.securityDialog.item.passwordField.activeFocus"_s,
        "the identity check's opening");
    session.type(QString::fromLatin1(DemoRoutes::password));
    session.settle();
}

// The settings sheet open after the identity check.
void settingsOpen(Session& session)
{
    passwordTyped(session);
    session.press(Qt::Key_Return);
    session.waitFor(u"page.settingsSheet.opened && !page.securityDialog.visible"_s, "the settings' opening");
    session.settle();
}

// Signed in to a store of the store platform with the permissions given; `retail` sells at the counter.
void zelSignIn(Session& session, bool retail)
{
    session.run(retail ? uR"(storePlatform.setDemoPermissions(["product.manage"]);
                            storePlatform.setStores([{ id: "r-1", name: "一店", permissions: ["offline.cashier"] }], "r-1"))"_s
                       : uR"(storePlatform.setDemoPermissions(["order.read", "order.refund", "appointment.manage"]);
                            storePlatform.setStores([{ id: "b-1", name: "一店", permissions: ["order.read"] }], "b-1"))"_s);
    if (!session.run(u"groupBuyController.loginZel(\"demo\", \"demo1234\")"_s).toBool())
        qFatal("the store platform login failed");
    session.waitFor(
        retail ? u"groupBuyController.zelStoreId === \"r-1\""_s : u"groupBuyController.zelStoreId === \"b-1\""_s,
        "the store's choice");
    if (retail) {
        session.run(uR"(settingsController.offlineRetailModeEnabled = true;
                       storePlatform.setOpenAnswer("POST", "api/open/v1/cashier/quote",
                           { amountCents: 1250, payableCents: 1250, needPaymentCode: true });
                       storePlatform.setOpenAnswer("GET", "api/open/v1/products/lookup",
                           [{ productId: "A", productName: "矿泉水", priceCents: 1250, stock: -1 }]))"_s);
    }
    session.settle();
}

// Product checkout with one product in the cart, the payment code typed and its payment to be
// answered as paid.
int paymentNumber = 0;
void paymentCodeTyped(Session& session)
{
    session.waitFor(u"!page.retailPaymentSuccessPopup.visible"_s, "the last payment's end");
    ++paymentNumber;
    session.run(uR"(storePlatform.setOpenAnswer("POST", "api/open/v1/cashier/pay",
                       { paid: true, order: { id: "ZR-%1", orderNo: "ZR-%1", status: "paid", payAmount: "12.50",
                                              productName: "矿泉水" } });
                   page.retailLookupProduct("A", "button"))"_s.arg(paymentNumber));
    session.waitFor(u"page.retailCartItems.length === 1 && page.shellContent.retailWorkspace.codeFieldEnabled"_s,
        "the product's quote");
    // The cart's own focus moves after a product is added come first.
    session.settle();
    session.run(u"page.shellContent.retailWorkspace.codeField.forceActiveFocus()"_s);
    session.settle();
    session.waitFor(u"page.shellContent.retailWorkspace.codeField.activeFocus"_s, "the payment code field's focus");
    // Typed slower than a scanner: a person at the keyboard, so it waits for Enter.
    session.run(u"page.shellContent.retailWorkspace.codeField.text = \"134567890123456789\""_s);
    session.settle();
}

void businessCenterOnRecord(Session& session)
{
    session.run(u"page.openZelBusinessCenter(0)"_s);
    session.waitFor(
        u"page.zelBusinessCenterPopup.opened && page.zelBusinessRecords.length === 1"_s, "the business centre's list");
    session.settle();
    session.run(u"page.zelBusinessCenterPopup.item.recordList.itemAtIndex(0).forceActiveFocus()"_s);
    session.settle();
}

QList<Opening> openings()
{
    const auto enter = [](Session& session) { session.press(Qt::Key_Return); };
    return {
        { u"detail"_s, u"payment order detail (Enter on a row)"_s,
            [](Session& session) {
                waitForOrders(session);
                // F3 puts the focus on the first payment order of the desktop list.
                QQuickItem* before = session.window().activeFocusItem();
                session.press(Qt::Key_F3);
                if (!bench::waitUntil([&] { return session.window().activeFocusItem() != before; }, 5000))
                    qFatal("F3 did not reach the payment orders");
                session.settle();
            },
            enter, u"page.paymentOrderDetailSheet.item"_s,
            [](Session& session) { escape(session, u"!page.paymentOrderDetailSheet.visible"_s); } },
        { u"scan"_s, u"scan sheet (Enter after an amount)"_s,
            [](Session& session) {
                // The page starts with the amount field focused; the amount is typed as a cashier does.
                session.type(u"12.5"_s);
                session.settle();
            },
            enter, u""_s,
            [](Session& session) {
                escape(session, u"!page.scanSheet.visible"_s);
                session.type(u"12.5"_s);
                session.settle();
            } },
        { u"filter"_s, u"order filter sheet (Enter on 筛选)"_s,
            [](Session& session) {
                session.page()->setProperty("activeTab", 1);
                waitForOrders(session);
                session.focusControl(u"筛选"_s);
            },
            enter, u"page.filterSheet.item"_s,
            [](Session& session) {
                escape(session, u"!page.filterSheet.visible"_s);
                session.focusControl(u"筛选"_s);
            } },
        { u"orders-tab"_s, u"first switch to the orders tab (Ctrl+Tab)"_s, [](Session& session) { session.settle(); },
            [](Session& session) { session.press(Qt::Key_Tab, Qt::ControlModifier); }, u""_s,
            [](Session& session) {
                // Back on the collect tab with its amount focused, as after the login.
                session.run(u"page.activeTab = 0"_s);
                session.waitFor(u"page.activeTab === 0"_s, "the switch back");
                session.settle();
                session.run(u"page.focusShownTabStart()"_s);
                session.settle();
            } },
        { u"check"_s, u"settings: identity check (F9)"_s, [](Session& session) { session.settle(); },
            [](Session& session) { session.press(Qt::Key_F9); }, u"page.securityDialog.item"_s,
            [](Session& session) { escape(session, u"!page.securityDialog.visible"_s); } },
        { u"settings"_s, u"settings sheet (Enter on the password)"_s, passwordTyped, enter,
            u"page.settingsSheet.item"_s,
            [](Session& session) {
                escape(session, u"!page.settingsSheet.visible"_s);
                passwordTyped(session);
            } },
        { u"reminders"_s, u"reminder manager (Enter on its settings tile)"_s,
            [](Session& session) {
                settingsOpen(session);
                session.focusControl(u"提醒任务管理"_s);
            },
            enter, u"page.reminderCenter ? page.reminderCenter.managerPopup : null"_s,
            [](Session& session) {
                escape(session, u"!page.reminderCenter.managerPopup.visible"_s);
                session.focusControl(u"提醒任务管理"_s);
            } },
        { u"business"_s, u"business detail (Enter on a record)"_s,
            [](Session& session) {
                zelSignIn(session, false);
                session.run(uR"(storePlatform.setOpenAnswer("GET", "api/open/v1/after-sales", { records: [
                                   { id: "AS-1", orderNo: "ZO-1", productName: "双人套餐", type: "message",
                                     typeText: "留言", status: "pending", statusText: "待处理",
                                     message: "几点开门？", customerName: "张三" }] });
                               storePlatform.setOpenAnswer("GET", "api/open/v1/after-sales/AS-1",
                                   { id: "AS-1", orderNo: "ZO-1", productName: "双人套餐", type: "message",
                                     typeText: "留言", status: "pending", statusText: "待处理",
                                     message: "几点开门？", customerName: "张三" }))"_s);
                businessCenterOnRecord(session);
            },
            enter, u"page.zelBusinessDetailPopup.item"_s,
            [](Session& session) {
                escape(session, u"!page.zelBusinessDetailPopup.visible"_s);
                session.run(u"page.zelBusinessCenterPopup.item.recordList.itemAtIndex(0).forceActiveFocus()"_s);
                session.settle();
            } },
        { u"checkout"_s, u"product checkout (F6)"_s,
            [](Session& session) {
                zelSignIn(session, true);
                session.run(u"page.activeTab = 0"_s);
                session.settle();
            },
            [](Session& session) { session.press(Qt::Key_F6); },
            u"page.shellContent ? page.shellContent.retailWorkspace : null"_s,
            [](Session& session) {
                session.press(Qt::Key_F6);
                session.waitFor(u"page.desktopPaymentMode === 0"_s, "the way back to collecting");
                session.settle();
            } },
        { u"paid"_s, u"payment-success popup (Enter on the payment code)"_s,
            [](Session& session) {
                zelSignIn(session, true);
                session.run(u"page.activeTab = 0; page.selectDesktopPaymentMode(1)"_s);
                session.waitFor(u"page.shellContent.retailWorkspace !== null"_s, "product checkout");
                paymentCodeTyped(session);
            },
            enter, u"page.retailPaymentSuccessPopup.item"_s, paymentCodeTyped },
    };
}

struct Result {
    double loginMs = 0;
    double pageMs = 0;
    double firstMs = 0;
    double secondMs = 0;
    QString landed;
};

// The real program's first openings of one run, by opening's name: the ms to the first focus and to
// the first control focused (none when the screen gave none), and where each landed.
struct ProgramOpening {
    double firstMs = 0;
    std::optional<double> controlMs;
    QString firstLanded;
    QString controlLanded;
};

struct ProgramRun {
    QHash<QString, ProgramOpening> openings;
    QStringList failed;
};

ProgramRun runProgram()
{
    const QString source = qEnvironmentVariable("CASHIER_SOURCE_DIR", QStringLiteral(CASHIER_SOURCE_DIR_PATH));
    const QString binary = qEnvironmentVariable("CASHIER_BINARY_DIR", QStringLiteral(CASHIER_BINARY_DIR_PATH));
    QProcess walk;
    walk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    walk.start(u"bash"_s,
        { source + u"/tests/app/atspi/run_keyboard_walk.sh"_s, binary, source + u"/bench/cashier_page_focus.py"_s });
    if (!walk.waitForFinished(300000) || walk.exitCode() != 0)
        qFatal("the real program's openings failed: %s", walk.readAllStandardOutput().right(2000).constData());
    ProgramRun run;
    for (const QByteArray& line : walk.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.value(0) != "focus-opening")
            continue;
        const QString name = QString::fromUtf8(fields.value(1));
        if (fields.value(2) == "failed") {
            run.failed.append(u"%1 (%2)"_s.arg(name, QString::fromUtf8(fields.value(3))));
            continue;
        }
        ProgramOpening opening { fields.value(2).toDouble(), std::nullopt, QString::fromUtf8(fields.value(4)),
            QString::fromUtf8(fields.value(5)) };
        if (fields.value(3) != "-")
            opening.controlMs = fields.value(3).toDouble();
        run.openings.insert(name, opening);
    }
    return run;
}

// One opening in this process: the session, its first and its second opening.
int runChild(const Opening& opening)
{
    TestFolders folders;
    Session session(folders);
    opening.prepare(session);
    Result result { session.loginPageMs(), session.cashierPageMs(), 0, 0, {} };
    result.firstMs = session.timeToFocus([&] { opening.pressKey(session); }, opening.opened, &result.landed);
    opening.reopen(session);
    result.secondMs = session.timeToFocus([&] { opening.pressKey(session); }, opening.opened, nullptr);
    std::printf("%s %.3f %.3f %.3f %.3f %s\n", resultTag, result.loginMs, result.pageMs, result.firstMs,
        result.secondMs, result.landed.toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

// The opening in a fresh process of this program.
Result runFresh(const QString& name)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { u"--opening"_s, name });
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        qFatal("the opening %s failed in its own process", qPrintable(name));
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith(resultTag))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        Result result { fields.value(1).toDouble(), fields.value(2).toDouble(), fields.value(3).toDouble(),
            fields.value(4).toDouble(), QString::fromUtf8(fields.mid(5).join(' ')) };
        return result;
    }
    qFatal("the opening %s printed no result", qPrintable(name));
}

} // namespace

int main(int argc, char** argv)
{
    // Software rendering, as the station and the page tests draw.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QQuickStyle::setStyle(u"Basic"_s);
    // The controllers' and the page's own log lines would bury the tables; warnings still show.
    QLoggingCategory::setFilterRules(u"*.debug=false\n*.info=false"_s);

    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--opening") != 0)
            continue;
        for (const Opening& opening : openings()) {
            if (opening.name == QString::fromLatin1(argv[i + 1]))
                return runChild(opening);
        }
        qFatal("no opening named %s", argv[i + 1]);
    }

    bench::Options options = bench::parseOptions(argc, argv);
    // ctest checks that every opening works: once each.
    if (options.quick)
        options.repetitions = 1;
    bench::Figure loginPage { u"login screen created"_s, u"ms"_s, {}, false };
    bench::Figure cashierPage { u"cashier page created after login"_s, u"ms"_s, {}, false };
    QList<std::pair<bench::Figure, bench::Figure>> figures;
    QStringList landings;
    for (const Opening& opening : openings()) {
        bench::Figure first { opening.label, u"ms"_s, {}, false };
        bench::Figure second { opening.label, u"ms"_s, {}, false };
        QString landed;
        for (int i = 0; i < options.repetitions; ++i) {
            const Result result = runFresh(opening.name);
            loginPage.samples << result.loginMs;
            cashierPage.samples << result.pageMs;
            first.samples << result.firstMs;
            second.samples << result.secondMs;
            landed = result.landed;
        }
        figures.append({ first, second });
        landings << u"%1 -> %2"_s.arg(opening.label, landed);
    }

    bench::printTable(u"Cashier page: creation after the login, beside the login screen's (same engine, "
                      u"compile and build, 1280x800, a fresh process each)"_s,
        cashierPage, loginPage, u"none; made once after the login, then kept"_s);
    std::printf("== Cashier page: openings, key press -> first control of the screen focused, a fresh process "
                "each time; login screen created in %.1f ms (median)\n",
        loginPage.median());
    std::printf("  %-52s %8s %8s %8s %9s\n", "", "min", "median", "max", "2nd med.");
    bool met = true;
    for (const auto& [first, second] : figures) {
        std::printf("  %-52s %8.1f %8.1f %8.1f %9.1f  ms (n=%lld)  %s\n", qPrintable(first.label), first.min(),
            first.median(), first.max(), second.median(), qlonglong(first.samples.size()),
            first.median() < 100 ? "met" : "missed");
        met = met && first.median() < 100;
    }
    std::printf("  goal: first opening's median under 100 ms for each: %s\n", met ? "met" : "missed");
    for (const QString& landing : landings)
        bench::printNote(u"focus: "_s + landing);

    // The real program, a run per repetition; ctest's quick run leaves it out (a minute a run).
    if (options.quick) {
        bench::printNote(u"the real program's openings: not run with --quick"_s);
        std::fflush(stdout);
        return 0;
    }
    // By opening: the time to the first focus, to the first control, and how many runs gave one.
    QHash<QString, bench::Figure> firstFocus;
    QHash<QString, bench::Figure> control;
    QHash<QString, QString> landed;
    QStringList failures;
    for (int i = 0; i < options.repetitions; ++i) {
        const ProgramRun run = runProgram();
        for (auto it = run.openings.cbegin(); it != run.openings.cend(); ++it) {
            firstFocus[it.key()].samples.append(it->firstMs);
            if (it->controlMs)
                control[it.key()].samples.append(*it->controlMs);
            landed.insert(it.key(), u"first %1, control %2"_s.arg(it->firstLanded, it->controlLanded));
        }
        failures += run.failed;
    }
    std::printf("== Cashier page: openings in the real program (Xvfb, AT-SPI as a screen reader hears them), key "
                "press -> first control focused, a program run per repetition\n");
    std::printf("  %-52s %8s %8s %8s %9s %11s\n", "", "min", "median", "max", "fixture", "1st focus");
    bool programMet = true;
    for (const auto& [first, second] : figures) {
        QString name;
        for (const Opening& opening : openings()) {
            if (opening.label == first.label)
                name = opening.name;
        }
        if (!firstFocus.contains(name))
            continue;
        const bench::Figure& real = control[name];
        const bool met
            = !real.samples.isEmpty() && real.samples.size() == firstFocus[name].samples.size() && real.median() < 100;
        if (real.samples.isEmpty()) {
            std::printf("  %-52s %8s %8s %8s %9.1f %11.1f  ms (n=0)  missed: no control\n", qPrintable(first.label),
                "-", "-", "-", first.median(), firstFocus[name].median());
        } else {
            std::printf("  %-52s %8.1f %8.1f %8.1f %9.1f %11.1f  ms (n=%lld)  %s\n", qPrintable(first.label),
                real.min(), real.median(), real.max(), first.median(), firstFocus[name].median(),
                qlonglong(real.samples.size()), met ? "met" : "missed");
        }
        programMet = programMet && met;
    }
    std::printf(
        "  goal: first opening's median under 100 ms to a control for each: %s\n", programMet ? "met" : "missed");
    for (auto it = landed.cbegin(); it != landed.cend(); ++it)
        bench::printNote(u"real program's focus: %1 -> %2"_s.arg(it.key(), it.value()));
    for (const QString& failure : failures)
        bench::printNote(u"real program: not reached: "_s + failure);
    std::fflush(stdout);
    return 0;
}
