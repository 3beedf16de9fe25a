// The real station (the program's own start-up, window and controllers) on the fake merchant backend
// of tst_KeptAttemptProgram, which lives in the test's process so that it outlasts the station.
// CASHIER_KEPT_STEP "pay" logs in and takes 12.34 by a customer code whose answer never comes (the
// test kills the station meanwhile); "pay-quit" does the same and quits through the close question
// once the backend has the request (CASHIER_KEPT_REQUEST_SEEN appears), writing the question to
// CASHIER_KEPT_REPORT; "again" checks what the
// next start shows of that payment. It exits with the number of failed checks.
#include "DemoRoutes.h"
#include "StationDriver.h"

#include <QDeadlineTimer>
#include <QFile>

#include <functional>

namespace {

const QString customerCode = QStringLiteral("134567890123456789");

} // namespace

class KeptAttemptDriver : public StationDriver {
    Q_OBJECT

public:
    using StationDriver::StationDriver;

private:
    void startCollecting()
    {
        logInByKeyboard(QString::fromLatin1(DemoRoutes::account), QString::fromLatin1(DemoRoutes::password));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(
            controller("paymentController")->property("terminalId").toLongLong(), DemoRoutes::terminalId, 10000);
        press(Qt::Key_F1);
        QTRY_VERIFY(item(page(), "desktopAmountFocusItem")->hasActiveFocus());
        type(QStringLiteral("12.34"));
        QTRY_COMPARE(controller("cashierController")->property("amountText").toString(), QStringLiteral("12.34"));
    }

    // Runs `then` once `done` holds or the deadline has passed.
    void whenSettled(std::function<bool()> done, QDeadlineTimer deadline, std::function<void()> then)
    {
        if (done() || deadline.hasExpired()) {
            then();
            return;
        }
        QTimer::singleShot(20, this, [=, this] { whenSettled(done, deadline, then); });
    }

    QObject* closeQuestion()
    {
        QVariant dialog;
        QMetaObject::invokeMethod(m_window, "ensureCloseConfirmDialog", Q_RETURN_ARG(QVariant, dialog));
        return objectOf(dialog);
    }

    static void report(const QString& text)
    {
        QFile file(qEnvironmentVariable("CASHIER_KEPT_REPORT"));
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }

private slots:
    // The creation's answer never comes; the test ends the station meanwhile.
    void payAndStall()
    {
        if (qEnvironmentVariable("CASHIER_KEPT_STEP") != QLatin1String("pay"))
            QSKIP("another start");
        startCollecting();
        if (QTest::currentTestFailed())
            return;
        payByCustomerCode(customerCode);
    }

    // The menus' quit while the creation's answer is awaited (the key handler's call still blocks):
    // the close question comes up; what it says is reported and its "退出系统" taken.
    void payAndQuit()
    {
        if (qEnvironmentVariable("CASHIER_KEPT_STEP") != QLatin1String("pay-quit"))
            QSKIP("another start");
        startCollecting();
        if (QTest::currentTestFailed())
            return;
        const auto quitAsked = [this] {
            QMetaObject::invokeMethod(m_window, "requestQuit", Q_ARG(QVariant, QStringLiteral("driver")));
            QObject* question = closeQuestion();
            whenSettled([question] { return question && question->property("opened").toBool(); }, QDeadlineTimer(5000),
                [this, question] {
                    if (!question || !question->property("opened").toBool()) {
                        report(QString()); // quit at once, nothing asked
                        return;
                    }
                    report(question->property("message").toString());
                    click(item(question, "quitButton"));
                });
        };
        // Asked once the backend has the request (the test marks it), as a cashier who waited would.
        const QString requestSeen = qEnvironmentVariable("CASHIER_KEPT_REQUEST_SEEN");
        whenSettled([requestSeen] { return QFile::exists(requestSeen); }, QDeadlineTimer(20000), quitAsked);
        payByCustomerCode(customerCode);
    }

    // The next start: the payment is on the collect tab with its amount and start time, and the paid
    // order the backend kept meanwhile is offered for it, not taken for it.
    void againShowsTheKeptPayment()
    {
        if (qEnvironmentVariable("CASHIER_KEPT_STEP") != QLatin1String("again"))
            QSKIP("another start");
        QVERIFY(controller("loginController")->property("authenticated").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(page() && page()->property("visible").toBool(), 10000);
        QObject* payment = controller("paymentController");
        QTRY_COMPARE_WITH_TIMEOUT(payment->property("stateText").toString(), QStringLiteral("状态未知"), 10000);
        QCOMPARE(payment->property("amountCents").toInt(), 1234);
        const QString shown = callPage("cashierInlineMessageText").toString();
        const QString named
            = QStringLiteral("本笔收款 12.34 元（%1 发起）。").arg(qEnvironmentVariable("CASHIER_KEPT_STARTED"));
        QVERIFY2(shown.startsWith(named), qPrintable(shown));

        const QString order = qEnvironmentVariable("CASHIER_KEPT_ORDER");
        QTRY_COMPARE_WITH_TIMEOUT(
            payment->property("lostAnswerCandidates").toStringList(), QStringList { order }, 15000);
        QCOMPARE(payment->property("stateText").toString(), QStringLiteral("状态未知"));
        QCOMPARE(payment->property("orderId").toLongLong(), 0);
        QTRY_VERIFY(callPage("cashierInlineMessageText").toString().contains(QStringLiteral("订单号 ") + order));
    }
};

CASHIER_STATION_PROGRAM(KeptAttemptDriver)

#include "kept_attempt_station_main.moc"
