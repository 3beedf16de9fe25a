#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJSValue>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <climits>
#include <cstdio>
#include <thread>

#include "../support/GuiThreadTestLog.h"
#include "app/Startup.h"

// Drives the real station from inside its own process: the window's controllers and page, keys and
// clicks as a cashier gives them. A station test program derives its steps from this class.
class StationDriver : public QObject {
    Q_OBJECT

public:
    explicit StationDriver(QQuickWindow* window)
        : m_window(window)
    {
    }

    static QVariant plain(const QVariant& value)
    {
        return value.canConvert<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    }
    static QObject* objectOf(const QVariant& value) { return plain(value).value<QObject*>(); }
    // A list of the page as records: an array as it is, a list of the order controller's records
    // (which reads a record only when it is asked for) through its slice().
    static QVariantList recordsOf(const QVariant& rows)
    {
        QObject* list = objectOf(rows);
        if (!list)
            return plain(rows).toList();
        QJSValue array;
        QMetaObject::invokeMethod(list, "slice", Q_RETURN_ARG(QJSValue, array), Q_ARG(int, 0), Q_ARG(int, INT_MAX));
        return array.toVariant().toList();
    }

    // A made overlay of the page (sheet, dialog or popup), null before its first use.
    static QObject* overlayItem(QObject* page, const char* overlay)
    {
        QObject* entry = objectOf(page->property(overlay));
        return entry ? objectOf(entry->property("item")) : nullptr;
    }
    static bool overlayOpen(QObject* page, const char* overlay)
    {
        QObject* entry = objectOf(page->property(overlay));
        return entry && entry->property("isOpen").toBool();
    }

    // Runs the driver once the station's window is up, then ends the program with its outcome.
    template <typename Driver> static void runWhenReady()
    {
        QQuickWindow* window = nullptr;
        for (QWindow* candidate : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(candidate);
            if (quick && qmlContext(quick)
                && qmlContext(quick)->contextProperty(QStringLiteral("paymentController")).isValid())
                window = quick;
        }
        if (!window) {
            QTimer::singleShot(50, qApp, &StationDriver::runWhenReady<Driver>);
            return;
        }
        Driver driver(window);
        const QStringList arguments { QCoreApplication::applicationFilePath(), QStringLiteral("-maxwarnings"),
            QStringLiteral("0") };
        // Other threads' lines stay away from QtTest's handler in every driver's run.
        int failures = GuiThreadTestLog::exec(&driver, arguments);
        // A driver that skips its steps must not skip the check of its log with them.
        if (!driver.m_otherThreadsChecked) {
            std::fprintf(stderr, "station driver: otherThreadsLinesStayOutOfTheTestLog did not run\n");
            ++failures;
        }
        QCoreApplication::exit(failures);
    }

private slots:
    // Run first in every driver: QtTest's handler reads the running function's name without a lock,
    // so another thread's line must never reach it. The GUI thread's line must still reach it, or
    // a handler over QtTest's that swallows every line would pass the check unseen.
    void otherThreadsLinesStayOutOfTheTestLog()
    {
        m_otherThreadsChecked = true;
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^station driver: a worker thread's line$")));
        std::thread worker([] { qWarning("station driver: a worker thread's line"); });
        worker.join();
        QTest::ignoreMessage(QtWarningMsg, "station driver: the GUI thread's line");
        qWarning("station driver: the GUI thread's line");
    }

protected:
    enum class UnnamedSteps { Run, Skip };
    // For an init() that runs only the steps an environment variable names ("a,b"): true when the
    // running function is left out. The check of the log above is never left out.
    static bool leftOut(const char* variable, UnnamedSteps whenUnset)
    {
        const char* function = QTest::currentTestFunction();
        if (qstrcmp(function, "otherThreadsLinesStayOutOfTheTestLog") == 0)
            return false;
        const QStringList steps = qEnvironmentVariable(variable).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (steps.isEmpty())
            return whenUnset == UnnamedSteps::Skip;
        return !steps.contains(QLatin1String(function));
    }

protected:
    QObject* controller(const char* name) const
    {
        return qmlContext(m_window)->contextProperty(QString::fromLatin1(name)).value<QObject*>();
    }
    QObject* page() const { return objectOf(m_window->property("cashierPage")); }

    QVariant callPage(const char* function, const QVariantList& arguments = {})
    {
        QVariant result;
        QGenericArgument args[3];
        for (int i = 0; i < arguments.size() && i < 3; ++i)
            args[i] = Q_ARG(QVariant, arguments.at(i));
        if (!QMetaObject::invokeMethod(page(), function, Q_RETURN_ARG(QVariant, result), args[0], args[1], args[2]))
            qWarning() << "station driver: the page has no function" << function << "of" << arguments.size()
                       << "arguments";
        return plain(result);
    }

    void press(Qt::Key key) { QTest::keyClick(m_window, key); }
    // As a keyboard-wedge scanner or a fast typist sends it: one key after the other.
    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }
    void click(QQuickItem* item)
    {
        QVERIFY(item);
        QTRY_VERIFY(item->isVisible() && item->isEnabled());
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    QQuickItem* item(QObject* owner, const char* property) const
    {
        return owner ? qobject_cast<QQuickItem*>(objectOf(owner->property(property))) : nullptr;
    }
    // With an amount entered: Return opens the scan sheet, where the code is typed as a scanner sends it.
    void payByCustomerCode(const QString& code)
    {
        press(Qt::Key_Return);
        QTRY_VERIFY(overlayOpen(page(), "scanSheet"));
        QObject* sheet = overlayItem(page(), "scanSheet");
        QTRY_VERIFY(item(sheet, "manualField")->hasActiveFocus());
        type(code);
        press(Qt::Key_Return);
    }
    // From an order's open detail: "退款" of the amount, then the identity check with the password.
    void refundFromOpenDetail(const QString& amount, const QString& password)
    {
        click(item(overlayItem(page(), "paymentOrderDetailSheet"), "refundButton"));
        QTRY_VERIFY(overlayOpen(page(), "desktopRefundDialog"));
        QObject* dialog = overlayItem(page(), "desktopRefundDialog");
        QTRY_VERIFY(item(dialog, "amountInput")->hasActiveFocus());
        type(amount);
        click(item(dialog, "confirmButton"));

        QTRY_VERIFY(overlayOpen(page(), "securityDialog"));
        QObject* security = overlayItem(page(), "securityDialog");
        QTRY_VERIFY(item(security, "passwordField")->hasActiveFocus());
        type(password);
        click(item(security, "confirmButton"));
    }
    enum class PrivacyConsent { Accept, AlreadyGiven };
    // The login form by keyboard, as a cashier fills it in: the account, Tab, the password, Return;
    // done once the session is open and the cashier page shows. A failed check ends only this
    // function: the caller asks QTest::currentTestFailed() before it goes on.
    void logInByKeyboard(
        const QString& account, const QString& password, PrivacyConsent consent = PrivacyConsent::Accept)
    {
        if (consent == PrivacyConsent::Accept)
            QMetaObject::invokeMethod(m_window, "acceptStartupPrivacy");
        QObject* loginPage = objectOf(m_window->property("loginPage"));
        QVERIFY(loginPage);
        QQuickItem* accountField = item(loginPage, "accountField");
        QVERIFY(accountField);
        accountField->forceActiveFocus();
        QTRY_VERIFY(accountField->hasActiveFocus());
        type(account);
        press(Qt::Key_Tab);
        QTRY_VERIFY(item(loginPage, "passwordField")->hasActiveFocus());
        type(password);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(controller("loginController")->property("authenticated").toBool(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(page() && page()->property("visible").toBool(), 10000);
    }
    // The text of what has the keyboard, as a button or a field shows it.
    QString focusedText() const
    {
        QQuickItem* focused = m_window->activeFocusItem();
        return focused ? focused->property("text").toString() : QString();
    }

    QQuickWindow* m_window = nullptr;

private:
    bool m_otherThreadsChecked = false;
};

// A station test program's main: the real station, with `install` run as its application starts
// (it schedules the driver that runs once the window is up).
#define CASHIER_STATION_PROGRAM_MAIN(install)                                                                          \
    Q_COREAPP_STARTUP_FUNCTION(install)                                                                                \
    int main(int argc, char* argv[])                                                                                   \
    {                                                                                                                  \
        return runCashierApplication(argc, argv);                                                                      \
    }

// The same for a program of one driver.
#define CASHIER_STATION_PROGRAM(Driver)                                                                                \
    namespace {                                                                                                        \
    void installStationDriver()                                                                                        \
    {                                                                                                                  \
        QTimer::singleShot(0, qApp, &StationDriver::runWhenReady<Driver>);                                             \
    }                                                                                                                  \
    }                                                                                                                  \
    CASHIER_STATION_PROGRAM_MAIN(installStationDriver)
