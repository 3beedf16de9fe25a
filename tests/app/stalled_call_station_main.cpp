// The real station (the program's own start-up, window and controllers) on the fake merchant
// backend, which runs inside the station's process so that a step can hold an answer back and act
// while the station waits for it. What the cashier does during a wait comes as real X events
// (xdotool under Xvfb), queued by the window system as a cashier's keys and clicks are.
// tst_StalledCallProgram runs it; it exits with the number of failed steps.
#include "DemoRoutes.h"
#include "FakeBackend.h"
#include "StationDriver.h"
#include "app/Startup.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QProcess>

#include <functional>

namespace {

// Made as the application is, before the station reads its backend's address.
FakeBackend* backend = nullptr;

QJsonObject ok(const QJsonObject& data)
{
    return QJsonObject { { QStringLiteral("code"), 0 }, { QStringLiteral("msg"), QStringLiteral("ok") },
        { QStringLiteral("data"), data } };
}

QJsonObject waitingOrder(qint64 id)
{
    return ok(QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("status"), QStringLiteral("WAITING") } });
}

} // namespace

// A customer's code payment whose answers stall, and the cashier at the counter meanwhile.
class StalledCallDriver : public StationDriver {
    Q_OBJECT

public:
    using StationDriver::StationDriver;

private:
    static void xdotool(const QStringList& arguments)
    {
        if (QProcess::execute(QStringLiteral("xdotool"), arguments) != 0)
            qWarning() << "station driver: xdotool failed:" << arguments;
    }
    static void typeOnX(const QString& text) { xdotool({ QStringLiteral("type"), text }); }
    static void pressOnX(const QString& key) { xdotool({ QStringLiteral("key"), key }); }
    static void clickOnX(QQuickItem* target)
    {
        if (!target)
            return;
        const QPoint centre = target->mapToGlobal(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(centre.x()),
            QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1") });
    }

    // Runs `then` once `done` holds, or once the deadline has passed: what did not happen by then
    // did not happen during the wait.
    void whenSettled(std::function<bool()> done, QDeadlineTimer deadline, std::function<void()> then)
    {
        if (done() || deadline.hasExpired()) {
            then();
            return;
        }
        QTimer::singleShot(20, this, [=, this] { whenSettled(done, deadline, then); });
    }

    // The next request to the route waits unanswered while the cashier acts (`act`) and the station
    // has up to 8 s to show the effect (`settled`); `record` notes what the wait showed, then the
    // answer goes out. Later requests to the route get the same answer at once.
    void stallNext(const QByteArray& method, const QString& path, const QJsonObject& answer, std::function<void()> act,
        std::function<bool()> settled, std::function<void()> record)
    {
        m_answered = false;
        backend->setDeferredHandler(
            method, path, [=, this](const RecordedRequest&, const FakeBackend::Responder& respond) {
                backend->setJsonRoute(method, path, answer);
                QTimer::singleShot(0, this, [=, this] {
                    act();
                    whenSettled(settled, QDeadlineTimer(8000), [=, this] {
                        record();
                        respond(FakeReply::json(answer));
                        m_answered = true;
                    });
                });
            });
    }

    // Waits until the window has handled every X event given so far: a marker key sent last comes
    // after them.
    void drainWindowInput()
    {
        bool markerSeen = false;
        EventWatch watch([&markerSeen](QEvent* event) {
            if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift)
                markerSeen = true;
        });
        pressOnX(QStringLiteral("Shift_L"));
        QTRY_VERIFY_WITH_TIMEOUT(markerSeen, 5000);
    }

    class EventWatch : public QObject {
    public:
        explicit EventWatch(std::function<void(QEvent*)> seen)
            : m_seen(std::move(seen))
        {
            qApp->installEventFilter(this);
        }
        ~EventWatch() override { qApp->removeEventFilter(this); }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (watched->isWindowType())
                m_seen(event);
            return false;
        }

    private:
        std::function<void(QEvent*)> m_seen;
    };

    QObject* scanSheet() const { return overlayItem(page(), "scanSheet"); }

    bool m_answered = false;

private slots:
    void initTestCase()
    {
        QVERIFY(backend);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));

        logInByKeyboard(QString::fromLatin1(DemoRoutes::account), QString::fromLatin1(DemoRoutes::password));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(
            controller("paymentController")->property("terminalId").toLongLong(), DemoRoutes::terminalId, 10000);
    }

    // Each step starts on the collect tab with no payment and nothing open, whatever the last left.
    void cleanup()
    {
        drainWindowInput();
        callPage("clearCurrentPaymentFlow", { true, true });
        for (const char* overlay : { "cancelQrPaymentDialog", "scanSheet" }) {
            if (QObject* entry = objectOf(page()->property(overlay)))
                QMetaObject::invokeMethod(entry, "close");
        }
        QTRY_VERIFY(!overlayOpen(page(), "scanSheet"));
        QTRY_COMPARE(controller("paymentController")->property("orderId").toLongLong(), 0);
    }

    // The creation's answer stalls: the cashier types (or a wedge scanner does) and presses Escape.
    // Escape closes the sheet while the answer is awaited; once it comes, the order it created is
    // followed on the collect tab, and nothing typed during the wait reaches that screen.
    void escapeDuringAStalledCreation()
    {
        backend->setJsonRoute("POST", QStringLiteral("/transaction/9100/sync"), waitingOrder(9100));
        backend->setJsonRoute("GET", QStringLiteral("/transaction/9100"), waitingOrder(9100));
        bool closedDuringTheWait = false;
        stallNext(
            "POST", QStringLiteral("/transaction/barcode"), waitingOrder(9100),
            [] {
                typeOnX(QStringLiteral("77"));
                pressOnX(QStringLiteral("Escape"));
            },
            [this] { return !overlayOpen(page(), "scanSheet"); },
            [this, &closedDuringTheWait] { closedDuringTheWait = !overlayOpen(page(), "scanSheet"); });

        press(Qt::Key_F1);
        QTRY_VERIFY(item(page(), "desktopAmountFocusItem")->hasActiveFocus());
        type(QStringLiteral("8"));
        QTRY_COMPARE(controller("cashierController")->property("amountText").toString(), QStringLiteral("8"));
        payByCustomerCode(QStringLiteral("134567890123456789"));
        QTRY_VERIFY_WITH_TIMEOUT(m_answered, 20000);
        QVERIFY2(closedDuringTheWait, "Escape closes the sheet while the answer is awaited");

        drainWindowInput();
        QObject* payment = controller("paymentController");
        QCOMPARE(payment->property("orderId").toLongLong(), 9100);
        QCOMPARE(payment->property("stateText").toString(), QStringLiteral("等待顾客支付"));
        // Handed on to the live payment's screen, the Escape would have brought the sheet back with
        // the question whether to abandon the payment.
        QVERIFY2(!overlayOpen(page(), "cancelQrPaymentDialog"), "the wait's Escape asks nothing afterwards");
        QVERIFY(!overlayOpen(page(), "scanSheet"));
        QCOMPARE(controller("cashierController")->property("amountText").toString(), QStringLiteral("8"));
    }

    // The status query of a created payment stalls: "取消支付" on the sheet and "确认取消" in its
    // dialog abandon the payment while the query's answer is awaited, and the late answer does not
    // bring it back.
    void cancelDuringAStalledStatusQuery()
    {
        backend->setJsonRoute("POST", QStringLiteral("/transaction/barcode"), waitingOrder(9101));
        backend->setJsonRoute("GET", QStringLiteral("/transaction/9101"), waitingOrder(9101));
        QObject* payment = controller("paymentController");
        bool abandonedDuringTheWait = false;
        const auto abandoned = [this, payment] {
            return payment->property("orderId").toLongLong() == 0 && !overlayOpen(page(), "scanSheet");
        };
        stallNext(
            "POST", QStringLiteral("/transaction/9101/sync"), waitingOrder(9101),
            [this] {
                clickOnX(item(scanSheet(), "cancelButton"));
                whenSettled([this] { return overlayOpen(page(), "cancelQrPaymentDialog"); }, QDeadlineTimer(4000),
                    [this] {
                        if (overlayOpen(page(), "cancelQrPaymentDialog"))
                            clickOnX(item(overlayItem(page(), "cancelQrPaymentDialog"), "confirmButton"));
                    });
            },
            abandoned, [&abandonedDuringTheWait, abandoned] { abandonedDuringTheWait = abandoned(); });

        press(Qt::Key_F1);
        QTRY_VERIFY(item(page(), "desktopAmountFocusItem")->hasActiveFocus());
        type(QStringLiteral("6"));
        payByCustomerCode(QStringLiteral("134567890123456789"));
        QTRY_COMPARE_WITH_TIMEOUT(payment->property("orderId").toLongLong(), 9101, 10000);
        QTRY_VERIFY(item(scanSheet(), "cancelButton") && item(scanSheet(), "cancelButton")->isVisible());
        // The sheet's status query comes every few seconds; its first answer stalls.
        QTRY_VERIFY_WITH_TIMEOUT(m_answered, 20000);
        QVERIFY2(abandonedDuringTheWait, "the payment is abandoned while the query's answer is awaited");

        drainWindowInput();
        QCOMPARE(payment->property("orderId").toLongLong(), 0);
        QCOMPARE(payment->property("stateText").toString(), QStringLiteral("未支付"));
        QVERIFY(!overlayOpen(page(), "cancelQrPaymentDialog"));
    }
};

namespace {

void installDriver()
{
    backend = new FakeBackend(qApp);
    if (!backend->start()) {
        qWarning() << "station driver: the fake backend did not start";
        delete backend;
        backend = nullptr;
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
        return;
    }
    DemoRoutes::install(*backend);
    qputenv("NORVALY_API_BASE_URL", (backend->baseUrl().toString() + QLatin1Char('/')).toUtf8());
    qputenv("NORVALY_WEBSOCKET_URL", (backend->webSocketUrl().toString() + QLatin1Char('/')).toUtf8());
    QTimer::singleShot(0, qApp, &StationDriver::runWhenReady<StalledCallDriver>);
}

} // namespace

CASHIER_STATION_PROGRAM_MAIN(installDriver)

#include "stalled_call_station_main.moc"
