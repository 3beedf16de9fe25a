// The real station (the program's own start-up, window and controllers) started twice on the same
// settings by tst_SessionRestartProgram: CASHIER_RESTART_STEP "login" logs in through the login
// screen and quits, "again" checks what the next start offers, "damaged-key" what a start after the
// data-protection key was cut short says, "damaged-counter-sale" what a start says over a damaged
// file of the counter sale's unknown pay, "kept-counter-sale" what a start shows of a counter sale
// whose outcome an earlier run left unknown, "kept-counter-sale-signed-in" the same with the
// store platform's sign-in remembered, and its lookup. It exits with the number of failed checks.
#include "StationDriver.h"
#include "app/Startup.h"
#include "groupbuy/ZelRetailUnknownPayStore.h"

#include <QAccessible>
#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>

namespace {

const QString account = QStringLiteral("demo");
const QString password = QStringLiteral("demo1234");
const QString damagedKeyNotice = QStringLiteral("本机加密密钥已损坏，需要重新登录");
const QString damagedUnknownPayNotice
    = QStringLiteral("结果未知收款的记录文件已损坏，可读出的记录已保留，原文件已另存：");

} // namespace

// The first start: the consent, then the demo account typed into the login screen, with the
// remember options left as a new station has them.
class LoginStart : public StationDriver {
    Q_OBJECT

public:
    using StationDriver::StationDriver;

private slots:
    void logInWithoutRememberingTheAccount()
    {
        QMetaObject::invokeMethod(m_window, "acceptStartupPrivacy");
        QObject* loginPage = objectOf(m_window->property("loginPage"));
        QVERIFY(loginPage);
        QVERIFY(!item(loginPage, "rememberAccountCheck")->property("checked").toBool());
        logInByKeyboard(account, password, PrivacyConsent::AlreadyGiven);
    }
};

// The first start as above, then the store platform's sign-in with both remember options ticked and
// the first store picked; with CASHIER_KEPT_CHARGE set, a 2.00 counter sale paid with the demo's
// code whose answer a gateway loses, so that the quit leaves it unknown on disk.
class ZelSignInStart : public LoginStart {
    Q_OBJECT

public:
    using LoginStart::LoginStart;

private slots:
    void signInRemembered()
    {
        QObject* zel = controller("groupBuyController");
        zel->setProperty("zelRememberAccount", true);
        zel->setProperty("zelRememberPassword", true);
        page()->setProperty("zelLoginAccountText", QStringLiteral("demo"));
        page()->setProperty("zelLoginPasswordText", QStringLiteral("demo1234"));
        QVERIFY(callPage("submitZelLogin").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(zel->property("zelAuthenticated").toBool(), 10000);
        QVERIFY(callPage("chooseZelStore", { QStringLiteral("demo-store-1") }).toBool());
        QTRY_VERIFY(!overlayOpen(page(), "zelStoreSheet"));
        QCOMPARE(zel->property("zelRememberedAccount").toString(), QStringLiteral("demo"));
    }

    void sellWithALostAnswer()
    {
        if (qEnvironmentVariableIsEmpty("CASHIER_KEPT_CHARGE"))
            return;
        press(Qt::Key_F6);
        QTRY_VERIFY(callPage("desktopRetailModeSelected").toBool());
        type(QStringLiteral("6901234567892"));
        press(Qt::Key_Return);
        QTRY_COMPARE(callPage("retailOrderAmountText").toString(), QStringLiteral("2.00"));
        // The demo platform charges this code and a gateway's timeout page loses the answer.
        callPage("retailSubmitPay", { QStringLiteral("138999999999999999") });
        QObject* zel = controller("groupBuyController");
        QTRY_VERIFY(zel->property("zelRetailPaymentUnknown").toBool());
        QCOMPARE(zel->property("zelRetailUnknownAmountCents").toLongLong(), 200);
    }
};

// The next start on the same settings: the session is open again and knows whose it is.
class NextStart : public StationDriver {
    Q_OBJECT

public:
    using StationDriver::StationDriver;

private:
    QObject* mineTab() const
    {
        QObject* shell = objectOf(page()->property("shellContent"));
        return shell ? objectOf(shell->property("mineTab")) : nullptr;
    }

private slots:
    void opensOnTheCashierPage()
    {
        QObject* login = controller("loginController");
        QVERIFY(login->property("authenticated").toBool());
        QCOMPARE(login->property("account").toString(), account);
        QTRY_VERIFY_WITH_TIMEOUT(page() && page()->property("visible").toBool(), 10000);
        QObject* loginPage = objectOf(m_window->property("loginPage"));
        QVERIFY(!loginPage || !loginPage->property("visible").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(controller("paymentController")->property("terminalId").toLongLong(), 1001, 10000);
    }

    void mineTabShowsTheAccount()
    {
        page()->setProperty("activeTab", 2);
        QTRY_VERIFY_WITH_TIMEOUT(mineTab(), 5000);
        QCOMPARE(mineTab()->property("accountText").toString(), account);
        page()->setProperty("activeTab", 0);
    }

    // 8.00 by a customer code, then 5.00 of it back: the refund's identity check takes the password.
    void refundPassesTheIdentityCheck()
    {
        QObject* payment = controller("paymentController");
        QSignalSpy succeeded(payment, SIGNAL(paymentSucceeded(qlonglong, int, QString)));
        press(Qt::Key_F1);
        QTRY_VERIFY(item(page(), "desktopAmountFocusItem") && item(page(), "desktopAmountFocusItem")->hasActiveFocus());
        type(QStringLiteral("8"));
        payByCustomerCode(QStringLiteral("134567890123456789"));
        QVERIFY(succeeded.size() == 1 || succeeded.wait(10000));
        const qint64 order = succeeded.first().at(0).toLongLong();
        QTRY_VERIFY_WITH_TIMEOUT(!overlayOpen(page(), "scanSheet"), 10000);

        // F3: the new order heads the list.
        press(Qt::Key_F3);
        QTRY_VERIFY_WITH_TIMEOUT(
            item(page(), "desktopPaymentOrderList") && item(page(), "desktopPaymentOrderList")->hasActiveFocus(),
            10000);
        QTRY_VERIFY_WITH_TIMEOUT(!recordsOf(callPage("filteredPaymentOrders", { true })).isEmpty(), 15000);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "paymentOrderDetailSheet"), 10000);
        QCOMPARE(page()->property("selectedPaymentOrderId").toString(), QString::number(order));

        refundFromOpenDetail(QStringLiteral("5"), password);

        QTRY_COMPARE_WITH_TIMEOUT(page()->property("orderActionMessage").toString(), QStringLiteral("退款成功"), 15000);
    }

    // The account was not to be remembered: after a logout the login form starts empty.
    void logoutLeavesNoNameBehind()
    {
        QMetaObject::invokeMethod(controller("loginController"), "logout");
        QObject* loginPage = objectOf(m_window->property("loginPage"));
        QTRY_VERIFY_WITH_TIMEOUT(loginPage && loginPage->property("visible").toBool(), 10000);
        QCOMPARE(item(loginPage, "accountField")->property("text").toString(), QString());
    }
};

// The start after the data-protection key was cut short: the session went with the key, so the
// station opens on the login form, which says why once; a login through it works as ever.
class DamagedKeyStart : public StationDriver {
    Q_OBJECT

public:
    using StationDriver::StationDriver;

private:
    QObject* loginPage() const { return objectOf(m_window->property("loginPage")); }

private slots:
    void loginFormSaysWhy()
    {
        QVERIFY(!controller("loginController")->property("authenticated").toBool());
        QVERIFY(loginPage());
        QTRY_VERIFY(loginPage()->property("visible").toBool());
        QQuickItem* line = item(loginPage(), "errorLine");
        QVERIFY(line);
        QTRY_COMPARE(line->property("text").toString(), damagedKeyNotice);
        QVERIFY(line->isVisible());
        QObject* announcer = controller("accessibilityAnnouncer");
        QTRY_COMPARE(announcer->property("announcements").toStringList().count(damagedKeyNotice), 1);
    }

    void saidOnlyOnce()
    {
        logInByKeyboard(account, password, PrivacyConsent::AlreadyGiven);
        if (QTest::currentTestFailed())
            return;
        // The cashier page has nothing more to say of it, nor the login form after a logout.
        QVERIFY(!page()->property("transientNoticeMessage").toString().contains(damagedKeyNotice));
        QMetaObject::invokeMethod(controller("loginController"), "logout");
        QTRY_VERIFY_WITH_TIMEOUT(loginPage()->property("visible").toBool(), 10000);
        QVERIFY(!item(loginPage(), "errorLine")->isVisible());
        QObject* announcer = controller("accessibilityAnnouncer");
        QCOMPARE(announcer->property("announcements").toStringList().count(damagedKeyNotice), 1);
    }
};

// A start over the counter sale's kept pay that a crash or a disk left unreadable: the file went
// aside, and the login form names where, once.
class DamagedCounterSaleStart : public StationDriver {
    Q_OBJECT

public:
    using StationDriver::StationDriver;

private slots:
    void loginFormSaysWhereTheFileWent()
    {
        const QDir data(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        const QStringList copies = data.entryList({ QStringLiteral("zel-retail-unknown-pay.json.damaged-*") },
            QDir::AllEntries | QDir::System | QDir::Hidden);
        QCOMPARE(copies.size(), 1);
        const QString notice = damagedUnknownPayNotice + data.filePath(copies.first());
        QObject* loginPage = objectOf(m_window->property("loginPage"));
        QVERIFY(loginPage);
        QTRY_VERIFY(loginPage->property("visible").toBool());
        QQuickItem* line = item(loginPage, "errorLine");
        QVERIFY(line);
        QTRY_COMPARE(line->property("text").toString(), notice);
        QVERIFY(line->isVisible());
        QObject* announcer = controller("accessibilityAnnouncer");
        QTRY_COMPARE(announcer->property("announcements").toStringList().count(notice), 1);
        QVERIFY(!controller("groupBuyController")->property("zelRetailPaymentUnknown").toBool());
    }
};

// What both starts over a kept counter sale read: the sale as the station names it (2.00, its start
// time in CASHIER_KEPT_STARTED) and whether a part of it is drawn inside the window.
class KeptCounterSaleDriver : public StationDriver {
public:
    using StationDriver::StationDriver;

protected:
    QString keptText() const
    {
        return QStringLiteral("有一笔 2.00 元的商品收款结果未知（%1 发起）")
            .arg(qEnvironmentVariable("CASHIER_KEPT_STARTED"));
    }
    // Drawn inside the window, not only present.
    bool onScreen(QQuickItem* shown) const
    {
        if (!shown || !shown->isVisible() || shown->width() <= 0 || shown->height() <= 0)
            return false;
        const QRectF box = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
        return QRectF(0, 0, m_window->width(), m_window->height()).contains(box);
    }
};

// A start over a counter sale an earlier run left unknown (2.00, its start time in
// CASHIER_KEPT_STARTED), signed out of the store platform: the collect tab names it with its amount
// and time and says what its lookup needs, and F6 says it too instead of nothing.
class KeptCounterSaleStart : public KeptCounterSaleDriver {
    Q_OBJECT

public:
    using KeptCounterSaleDriver::KeptCounterSaleDriver;

private slots:
    void collectTabNamesTheSale()
    {
        QVERIFY(controller("loginController")->property("authenticated").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(page() && page()->property("visible").toBool(), 10000);
        QObject* zel = controller("groupBuyController");
        QVERIFY(zel->property("zelRetailPaymentUnknown").toBool());
        QVERIFY(!zel->property("zelAuthenticated").toBool());
        QCOMPARE(page()->property("activeTab").toInt(), 0);
        QObject* shell = objectOf(page()->property("shellContent"));
        QTRY_VERIFY_WITH_TIMEOUT(shell && objectOf(shell->property("paymentTab")), 10000);
        QObject* notice = objectOf(objectOf(shell->property("paymentTab"))->property("keptSaleNotice"));
        QQuickItem* line = item(notice, "line");
        QVERIFY(line);
        QTRY_VERIFY(onScreen(line));
        QCOMPARE(line->property("text").toString(),
            keptText() + QStringLiteral("，顾客可能已被扣款：登录Zelmart后查询结果"));
        // A reader hears it as an alert with the same words.
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(line);
        QVERIFY(heard);
        QCOMPARE(heard->role(), QAccessible::AlertMessage);
        QCOMPARE(heard->text(QAccessible::Name), line->property("text").toString());
        // Said at start, once, in the same words.
        QObject* announcer = controller("accessibilityAnnouncer");
        QTRY_COMPARE(announcer->property("announcements").toStringList().count(line->property("text").toString()), 1);
    }

    // F6 while signed out of the store platform: the sale and what it needs, on screen and said, and
    // the sign-in to give it.
    void f6SaysWhatTheLookupNeeds()
    {
        press(Qt::Key_F1);
        QTRY_VERIFY(item(page(), "desktopAmountFocusItem")->hasActiveFocus());
        // Written to the log as well: what the key found missing.
        QTest::ignoreMessage(
            QtInfoMsg, "Counter sale not opened source=F6 storePlatform=signed-out wide=true keptUnknown=true");
        press(Qt::Key_F6);
        const QString said = keptText() + QStringLiteral("，登录Zelmart后查询结果");
        QTRY_COMPARE(page()->property("transientNoticeMessage").toString(), said);
        QTRY_VERIFY(overlayOpen(page(), "zelAccountSheet"));
        QObject* announcer = controller("accessibilityAnnouncer");
        QTRY_VERIFY(announcer->property("announcements").toStringList().contains(said));
    }
};

// A start over a 2.00 counter sale an earlier run left unknown, with the store platform's sign-in
// remembered: the station signs in by itself and lands on the checkout, which names the sale with its
// amount and time, shows its amount instead of 0.00, says it at start and offers the lookup. The
// lookup goes to the platform: a key it never saw finds no order and the sale stays unknown
// (CASHIER_KEPT_FOUND "none"); a key whose order was charged ends it, paid, once ("paid").
class KeptCounterSaleSignedInStart : public KeptCounterSaleDriver {
    Q_OBJECT

public:
    using KeptCounterSaleDriver::KeptCounterSaleDriver;

private:
    QObject* workspace() const
    {
        QObject* shell = objectOf(page()->property("shellContent"));
        return shell ? objectOf(shell->property("retailWorkspace")) : nullptr;
    }
    QStringList announcements() const
    {
        return controller("accessibilityAnnouncer")->property("announcements").toStringList();
    }
    // What the next start would find of it.
    static bool keptOnDisk() { return ZelRetailUnknownPayStore().load().has_value(); }

private slots:
    void landsOnTheKeptSale()
    {
        QObject* zel = controller("groupBuyController");
        QVERIFY(zel->property("zelRetailPaymentUnknown").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(zel->property("zelAuthenticated").toBool(), 15000);
        QTRY_COMPARE(zel->property("zelStoreId").toString(), QStringLiteral("demo-store-1"));
        QTRY_VERIFY_WITH_TIMEOUT(page() && page()->property("visible").toBool(), 10000);
        QCOMPARE(page()->property("activeTab").toInt(), 0);
        QTRY_COMPARE(page()->property("desktopPaymentMode").toInt(), 1);
        QTRY_VERIFY(workspace());
        QQuickItem* line = item(workspace(), "unknownLine");
        QTRY_VERIFY(onScreen(line));
        QCOMPARE(line->property("text").toString(),
            keptText() + QStringLiteral("，顾客可能已被扣款：请先查询付款结果，或核实顾客未扣款后重新收款"));
        // The amount kept for the sale, not an empty cart's.
        QObject* amounts = objectOf(workspace()->property("amounts"));
        QVERIFY(amounts);
        QCOMPARE(amounts->property("orderText").toString(), QStringLiteral("2.00"));
        QCOMPARE(amounts->property("payableText").toString(), QStringLiteral("2.00"));
        QVERIFY(onScreen(item(amounts, "orderAmountLabel")));
        QCOMPARE(item(amounts, "orderAmountLabel")->property("text").toString(), QStringLiteral("订单金额 ¥2.00"));
        QQuickItem* lookup = item(workspace(), "confirmButton");
        QVERIFY(onScreen(lookup));
        QCOMPARE(lookup->property("text").toString(), QStringLiteral("查询付款结果"));
        QVERIFY(lookup->isEnabled());
        // Said at start, once: the sale with its amount and time.
        QTRY_VERIFY_WITH_TIMEOUT(announcements().filter(keptText()).size() == 1, 10000);
    }

    // The lookup sends the kept pay again under its key, without the customer's code.
    void lookUpAtThePlatform()
    {
        QObject* zel = controller("groupBuyController");
        const bool paid = qEnvironmentVariable("CASHIER_KEPT_FOUND") == QLatin1String("paid");
        click(item(workspace(), "confirmButton"));
        if (!paid) {
            QTRY_COMPARE(page()->property("retailMessage").toString(),
                QStringLiteral(
                    "付款结果查询失败：缺少付款码，未扣款。付款结果仍未知，请稍后重新查询或核实顾客是否已扣款"));
            QVERIFY(zel->property("zelRetailPaymentUnknown").toBool());
            QVERIFY(keptOnDisk());
            QVERIFY(!overlayOpen(page(), "retailPaymentSuccessPopup"));
            QVERIFY(announcements().filter(QStringLiteral("支付成功")).isEmpty());
            QVERIFY(item(workspace(), "unknownLine")->isVisible());
            return;
        }
        const QString success = QStringLiteral("支付成功2.00元");
        QTRY_VERIFY_WITH_TIMEOUT(!zel->property("zelRetailPaymentUnknown").toBool(), 10000);
        QTRY_COMPARE(page()->property("retailMessage").toString(), success);
        QVERIFY(!keptOnDisk());
        QTRY_COMPARE(announcements().count(success), 1);
        // Ended: no lookup is left to run again.
        QTRY_VERIFY(!item(workspace(), "unknownLine")->isVisible());
        QVERIFY(!item(workspace(), "confirmButton")->isEnabled());
        QCOMPARE(announcements().count(success), 1);
    }
};

namespace {

void installDriver()
{
    const QString step = qEnvironmentVariable("CASHIER_RESTART_STEP");
    if (step == QLatin1String("login"))
        QTimer::singleShot(0, qApp, &StationDriver::runWhenReady<LoginStart>);
    else if (step == QLatin1String("zel-sign-in"))
        QTimer::singleShot(0, qApp, &StationDriver::runWhenReady<ZelSignInStart>);
    else if (step == QLatin1String("kept-counter-sale-signed-in"))
        QTimer::singleShot(0, qApp, &StationDriver::runWhenReady<KeptCounterSaleSignedInStart>);
    else if (step == QLatin1String("damaged-key"))
        QTimer::singleShot(0, qApp, &StationDriver::runWhenReady<DamagedKeyStart>);
    else if (step == QLatin1String("damaged-counter-sale"))
        QTimer::singleShot(0, qApp, &StationDriver::runWhenReady<DamagedCounterSaleStart>);
    else if (step == QLatin1String("kept-counter-sale"))
        QTimer::singleShot(0, qApp, &StationDriver::runWhenReady<KeptCounterSaleStart>);
    else
        QTimer::singleShot(0, qApp, &StationDriver::runWhenReady<NextStart>);
}

} // namespace

CASHIER_STATION_PROGRAM_MAIN(installDriver)

#include "restart_station_main.moc"
