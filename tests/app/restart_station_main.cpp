// The real station (the program's own start-up, window and controllers) started twice on the same
// settings by tst_SessionRestartProgram: CASHIER_RESTART_STEP "login" logs in through the login
// screen and quits, "again" checks what the next start offers, "damaged-key" what a start after the
// data-protection key was cut short says, "damaged-counter-sale" what a start says over a damaged
// file of the counter sale's unknown pay, "kept-counter-sale" what a start shows of a counter sale
// whose outcome an earlier run left unknown. It exits with the number of failed checks.
#include "StationDriver.h"
#include "app/Startup.h"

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

// A start over a counter sale an earlier run left unknown (2.00, its start time in
// CASHIER_KEPT_STARTED), signed out of the store platform: the collect tab names it with its amount
// and time and says what its lookup needs, and F6 says it too instead of nothing.
class KeptCounterSaleStart : public StationDriver {
    Q_OBJECT

public:
    using StationDriver::StationDriver;

private:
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

namespace {

void installDriver()
{
    const QString step = qEnvironmentVariable("CASHIER_RESTART_STEP");
    if (step == QLatin1String("login"))
        QTimer::singleShot(0, qApp, &StationDriver::runWhenReady<LoginStart>);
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
