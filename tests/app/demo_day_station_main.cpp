// The real station (the program's own start-up, window and controllers) with a cashier's day
// driven inside it: keys, clicks and the page's own functions, against the demo backend whose
// address tst_DemoDayProgram hands in. It exits with the number of failed steps.
#include "DemoDay.h"
#include "MessageCapture.h"
#include "StationDriver.h"
#include "app/Startup.h"
#include "core/PersistentLog.h"
#include "payment/PaymentController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

QStringList receiptFiles()
{
    return QDir(qEnvironmentVariable("CASHIER_PRINT_PDF_DIR"))
        .entryList({ QStringLiteral("*.pdf") }, QDir::Files, QDir::Time | QDir::Reversed);
}

} // namespace

// A cashier's day at the counter, one step after the other; each step starts where the last ended.
class DemoDayDriver : public StationDriver {
    Q_OBJECT

public:
    using StationDriver::StationDriver;

private:
    // How often the station was asked to say this, whichever voice then said it.
    int spokenCount(const QString& words) const
    {
        int count = 0;
        for (const QString& line : m_log->all()) {
            if (line.startsWith(QLatin1String("Feedback speech requested"))
                && line.endsWith(QStringLiteral("message=") + words))
                ++count;
        }
        return count;
    }
    QVariantList paymentRows() { return recordsOf(callPage("filteredPaymentOrders", { true })); }
    static qint64 rowId(const QVariant& row) { return row.toMap().value(QStringLiteral("id")).toLongLong(); }

    // What the demo backend holds for today, asked for with the session's token.
    QList<qint64> backendOrderIds()
    {
        QNetworkRequest request(
            QUrl(qEnvironmentVariable("NORVALY_API_BASE_URL") + QStringLiteral("transaction/list")));
        request.setRawHeader("Authorization", DemoAccount::accessToken);
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(10000))
            return {};
        QList<qint64> ids;
        const QJsonObject data
            = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("data")).toObject();
        for (const QJsonValue& order : data.value(QStringLiteral("list")).toArray())
            ids.append(qint64(order.toObject().value(QStringLiteral("id")).toDouble()));
        return ids;
    }

    // Starts a payment of the amount on the collect tab, the keyboard's way: F1, the digits.
    void enterAmount(const QString& amount)
    {
        press(Qt::Key_F1);
        QTRY_VERIFY(item(page(), "desktopAmountFocusItem") && item(page(), "desktopAmountFocusItem")->hasActiveFocus());
        type(amount);
        QTRY_COMPARE(controller("cashierController")->property("amountText").toString(), amount);
    }

    std::unique_ptr<MessageCapture> m_log;
    QNetworkAccessManager m_network;
    QList<qint64> m_seeded;
    qint64 m_qrOrder = 0;
    qint64 m_codeOrder = 0;
    QString m_folder = qEnvironmentVariable("CASHIER_DEMO_DAY_FOLDER");

private slots:
    void initTestCase()
    {
        // The station's own log keeps every line too: a day's warnings are counted there. The lines
        // go on to the test's log as well, where the other threads' must not arrive.
        m_log = std::make_unique<MessageCapture>(
            nullptr, &installPersistentMessageHandler, MessageCapture::Previous::AlsoGetsThem);
        QVERIFY(!m_folder.isEmpty());
        QVERIFY(controller("paymentController"));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // Everything the station logged so far, for whoever reads a failure.
    void cleanup()
    {
        QFile file(m_folder + QStringLiteral("/station.log"));
        if (file.open(QIODevice::WriteOnly))
            file.write(m_log->all().join(QLatin1Char('\n')).toUtf8());
    }

    void cleanupTestCase()
    {
        cleanup();
        // The day's warnings by kind: the words before a line's first colon.
        QJsonObject warnings;
        for (const MessageCapture::Line& line : m_log->lines()) {
            if (line.type != QtWarningMsg && line.type != QtCriticalMsg)
                continue;
            const QString kind = line.text.section(QLatin1Char(':'), 0, 0).left(80).trimmed();
            warnings.insert(kind, warnings.value(kind).toInt() + 1);
        }
        m_log.reset();
        QFile facts(m_folder + QStringLiteral("/day.json"));
        if (facts.open(QIODevice::WriteOnly)) {
            facts.write(QJsonDocument(
                QJsonObject { { QStringLiteral("qrOrder"), m_qrOrder }, { QStringLiteral("codeOrder"), m_codeOrder },
                    { QStringLiteral("seededOrders"), m_seeded.size() }, { QStringLiteral("warnings"), warnings } })
                            .toJson());
        }
    }

    // The first start: the consent, then the demo account typed into the login screen.
    void logIn()
    {
        logInByKeyboard(QStringLiteral("demo"), QStringLiteral("demo1234"));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(controller("paymentController")->property("terminalId").toLongLong(), 1001, 10000);
        // The push channel is up before the first payment, as on a counter that has been open a while.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_log->anyContains(QStringLiteral("Transaction subscription subscribe order count:")), 15000);
        m_seeded = backendOrderIds();
        QVERIFY(m_seeded.size() >= 30);
    }

    // Signed in to the store platform, as the rail's Zelmart link does: the station polls its push
    // events from then on, and each poll is answered.
    void signInToTheStorePlatform()
    {
        QObject* groupBuy = controller("groupBuyController");
        QVERIFY(groupBuy);
        QSignalSpy polled(groupBuy, SIGNAL(zelPushPollFinished(bool)));
        page()->setProperty("zelLoginAccountText", QStringLiteral("demo"));
        page()->setProperty("zelLoginPasswordText", QStringLiteral("demo1234"));
        callPage("submitZelLogin");
        QTRY_VERIFY_WITH_TIMEOUT(groupBuy->property("zelAuthenticated").toBool(), 10000);
        // The first store, as the cashier picks it on the store sheet that follows a sign-in.
        QVERIFY(callPage("chooseZelStore", { QStringLiteral("demo-store-1") }).toBool());
        QTRY_VERIFY(!overlayOpen(page(), "zelStoreSheet"));
        QVERIFY(polled.size() > 0 || polled.wait(15000));
        QCOMPARE(polled.first().at(0).toBool(), true);
        QVERIFY(!m_log->anyContains(QStringLiteral("ZEL push poll failed")));
    }

    // 12.50 by the QR code: the customer pays after the demo's delay, one announcement, one receipt.
    void collectByQrCode()
    {
        QObject* payment = controller("paymentController");
        QSignalSpy succeeded(payment, SIGNAL(paymentSucceeded(qlonglong, int, QString)));
        enterAmount(QStringLiteral("12.50"));
        // Tab from the amount to "二维码收款", then Enter.
        QStringList passed;
        for (int i = 0; i < 8 && !focusedText().startsWith(QStringLiteral("二维码收款")); ++i) {
            press(Qt::Key_Tab);
            passed.append(focusedText());
        }
        QVERIFY2(focusedText().startsWith(QStringLiteral("二维码收款")), qPrintable(passed.join(QLatin1Char('|'))));
        // On a slow build the customer can have paid by the time the popup shows: the waiting state is
        // looked for among the states the payment went through, not read once after the popup.
        auto* paymentController = qobject_cast<PaymentController*>(payment);
        QVERIFY(paymentController);
        QStringList states;
        const QMetaObject::Connection watch = connect(paymentController, &PaymentController::stateChanged, this,
            [&states, paymentController] { states.append(paymentController->stateText()); });
        const auto unwatch = qScopeGuard([&watch] { QObject::disconnect(watch); });
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "desktopQrPaymentPopup"), 5000);
        m_qrOrder = payment->property("orderId").toLongLong();
        QVERIFY(m_qrOrder > 0);

        QVERIFY(succeeded.size() == 1 || succeeded.wait(15000));
        const qsizetype waiting = states.indexOf(QStringLiteral("等待顾客支付"));
        QVERIFY2(waiting >= 0 && states.indexOf(QStringLiteral("支付成功"), waiting) > waiting,
            qPrintable(states.join(QLatin1Char('|'))));
        QCOMPARE(succeeded.first().at(0).toLongLong(), m_qrOrder);
        QCOMPARE(succeeded.first().at(1).toInt(), 1250);
        QCOMPARE(callPage("paymentDisplayStatusText").toString(), QStringLiteral("支付成功"));
        QTRY_COMPARE_WITH_TIMEOUT(receiptFiles().size(), 1, 15000);
        QTRY_COMPARE(spokenCount(QStringLiteral("微信收款 12.5 元")), 1);
        // The payment screen resets itself for the next customer; nothing more is said or printed.
        QTRY_VERIFY_WITH_TIMEOUT(!overlayOpen(page(), "desktopQrPaymentPopup"), 10000);
        QCOMPARE(spokenCount(QStringLiteral("微信收款 12.5 元")), 1);
        QCOMPARE(receiptFiles().size(), 1);
    }

    // 8.00 by a customer code that a wedge scanner types into the open scan sheet.
    void collectByCustomerCode()
    {
        QObject* payment = controller("paymentController");
        QSignalSpy succeeded(payment, SIGNAL(paymentSucceeded(qlonglong, int, QString)));
        enterAmount(QStringLiteral("8"));
        payByCustomerCode(QStringLiteral("134567890123456789"));

        QVERIFY(succeeded.size() == 1 || succeeded.wait(10000));
        m_codeOrder = succeeded.first().at(0).toLongLong();
        QVERIFY(m_codeOrder > m_qrOrder);
        QCOMPARE(succeeded.first().at(1).toInt(), 800);
        QCOMPARE(objectOf(overlayItem(page(), "scanSheet")->property("progressStatus"))->property("text").toString(),
            QStringLiteral("支付成功"));
        QTRY_COMPARE_WITH_TIMEOUT(receiptFiles().size(), 2, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!overlayOpen(page(), "scanSheet"), 5000);
        QTRY_COMPARE(spokenCount(QStringLiteral("微信收款 8 元")), 1);
    }

    // The code the demo's wallet refuses: the sheet says why and waits for the next code.
    void refusedCodeShowsOnTheSheet()
    {
        enterAmount(QStringLiteral("8"));
        press(Qt::Key_Return);
        QTRY_VERIFY(overlayOpen(page(), "scanSheet"));
        QObject* sheet = overlayItem(page(), "scanSheet");
        QTRY_VERIFY(item(sheet, "manualField")->hasActiveFocus());
        type(QStringLiteral("130000000000000000"));
        press(Qt::Key_Return);

        QQuickItem* failure = item(sheet, "failureLine");
        QTRY_VERIFY_WITH_TIMEOUT(failure->isVisible(), 10000);
        QCOMPARE(failure->property("text").toString(), QStringLiteral("余额不足"));
        QCOMPARE(controller("paymentController")->property("stateText").toString(), QStringLiteral("支付失败"));
        press(Qt::Key_Escape);
        QTRY_VERIFY(!overlayOpen(page(), "scanSheet"));
        QCOMPARE(receiptFiles().size(), 2);
    }

    // F3: the day's payments, the two new orders on top of the seeded ones.
    void orderListShowsTheDay()
    {
        press(Qt::Key_F3);
        QTRY_COMPARE_WITH_TIMEOUT(paymentRows().size(), m_seeded.size() + 2, 15000);
        QList<qint64> shown;
        for (const QVariant& row : paymentRows())
            shown.append(rowId(row));
        QCOMPARE(shown.mid(0, 2), QList<qint64>({ m_codeOrder, m_qrOrder }));
        QList<qint64> rest = shown.mid(2);
        QList<qint64> seeded = m_seeded;
        std::sort(rest.begin(), rest.end());
        std::sort(seeded.begin(), seeded.end());
        QCOMPARE(rest, seeded);
    }

    // The QR order's detail (Down, Enter on the list), its "退款" and 5.00 of it back to the customer.
    void partialRefund()
    {
        QTRY_VERIFY(
            item(page(), "desktopPaymentOrderList") && item(page(), "desktopPaymentOrderList")->hasActiveFocus());
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "paymentOrderDetailSheet"), 10000);
        QCOMPARE(page()->property("selectedPaymentOrderId").toString(), QString::number(m_qrOrder));

        // The identity check takes the login password of the demo account.
        refundFromOpenDetail(QStringLiteral("5"), QStringLiteral("demo1234"));

        QTRY_COMPARE_WITH_TIMEOUT(page()->property("orderActionMessage").toString(), QStringLiteral("退款成功"), 15000);
        // One refund slip: the answer's and the refund push's print are the same refund.
        QTRY_COMPARE_WITH_TIMEOUT(receiptFiles().size(), 3, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_log->anyContains(QStringLiteral("Transaction subscription refund notice received:")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_log->anyContains(QStringLiteral("Refund receipt print skipped by dedup:")), 10000);
        QCOMPARE(receiptFiles().size(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(!overlayOpen(page(), "desktopRefundDialog"), 10000);
    }

    // The loaded list to a workbook, as the export dialog hands the chosen file to the page.
    void exportTheDay()
    {
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!overlayOpen(page(), "paymentOrderDetailSheet"), 5000);
        const QString path = m_folder + QStringLiteral("/day.xlsx");
        callPage("exportLoadedOrdersWithActions");
        callPage("exportLoadedOrdersToDesktopPath", { QUrl::fromLocalFile(path).toString() });
        QTRY_COMPARE(page()->property("lastExportFilePath").toString(), path);
        QVERIFY(QFile::exists(path));
    }

    // With CASHIER_DEMO_DAY_LINGER_MS the station then stays open that long, as a counter between
    // customers, so that what it does by itself later in a day (retries, checks) reaches its log.
    void lingerBetweenCustomers()
    {
        const int lingerMs = qEnvironmentVariableIntValue("CASHIER_DEMO_DAY_LINGER_MS");
        if (lingerMs <= 0)
            QSKIP("no lingering asked for");
        QTest::qWait(lingerMs);
    }
};

CASHIER_STATION_PROGRAM(DemoDayDriver)

#include "demo_day_station_main.moc"
