// The real station on the demo backend with its screens opened inside it and grabbed at the window
// sizes of small counters, for a look by eye: the counter screen with its rail, a typed amount, the
// scan sheet, a refused code payment's result and the next payment's, the spoken command's listening, a POS
// payment's notice over the order list, the list with a partial refund, a payment's detail with its
// payer, the complaints, the QR payment's cancel question, a coupon, the settings, the speech pane
// and its test, the backup save dialog, the backup restore and its question, the mine tab's update line, the saved
// accounts and the reminder alert. The running station's window is resized between the sizes (or to the one
// CASHIER_SCREENS_SIZE names), as a counter's window is, and the grabs go to CASHIER_SCREENS_FOLDER as
// <screen>-<width>x<height>.png (a screen with a window of its own beside the station's is grabbed
// from the whole screen); CASHIER_SCREENS_STEPS may name the steps to run. The program exits with
// the number of failed steps.
#include "DemoDay.h"
#include "StationDriver.h"
#include "XwdScreenGrab.h"
#include "app/Startup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

class ScreensDriver : public StationDriver {
    Q_OBJECT

public:
    using StationDriver::StationDriver;

private:
    QString m_folder = qEnvironmentVariable("CASHIER_SCREENS_FOLDER");
    QNetworkAccessManager m_network;

    // Under a window manager the window keeps the size the manager and the station's own fit give it.
    static bool keepsWindow() { return qEnvironmentVariable("CASHIER_SCREENS_SIZE") == QLatin1String("screen"); }

    // The three sizes, or the one CASHIER_SCREENS_SIZE names ("860x700"); "screen": the screen's
    // size, the window left as it is.
    static void sizes()
    {
        QTest::addColumn<QSize>("size");
        if (keepsWindow()) {
            const QSize screen = QGuiApplication::primaryScreen()->size();
            QTest::addRow("%dx%d", screen.width(), screen.height()) << screen;
            return;
        }
        const QString only = qEnvironmentVariable("CASHIER_SCREENS_SIZE");
        if (!only.isEmpty()) {
            const QSize size(
                only.section(QLatin1Char('x'), 0, 0).toInt(), only.section(QLatin1Char('x'), 1, 1).toInt());
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
            return;
        }
        for (const QSize size : { QSize(1366, 768), QSize(1024, 768), QSize(860, 700) })
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }

    void useSize()
    {
        QFETCH(QSize, size);
        if (keepsWindow() || m_window->size() == size)
            return;
        m_window->resize(size);
        QTRY_COMPARE(m_window->size(), size);
        QTRY_COMPARE(page()->property("width").toInt(), size.width());
    }

    void shoot(const char* screen, bool wholeScreen = false)
    {
        QFETCH(QSize, size);
        // A few frames: what the last change asked for, and what it queued, is drawn.
        QVERIFY2(m_window->isExposed(), "the station's window is not shown");
        for (int i = 0; i < 5; ++i) {
            QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
            m_window->update();
            QVERIFY(swapped.wait(2000));
        }
        const QString path = QDir(m_folder).filePath(
            QStringLiteral("%1-%2x%3.png").arg(QLatin1String(screen)).arg(size.width()).arg(size.height()));
        const QImage image
            = wholeScreen || keepsWindow() ? m_window->screen()->grabWindow(0).toImage() : m_window->grabWindow();
        QVERIFY2(image.save(path), qPrintable(path));
    }

    // The screen's pixels in a rectangle of desktop coordinates, as the X server shows them.
    QImage screenPixels(const QRect& area) const
    {
        return m_window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    }

    // The share of the pixels where the screen differs from what the window draws itself: a window
    // left black, covered, or elsewhere than it says differs almost everywhere.
    static double unlikeShare(const QImage& screen, const QImage& own)
    {
        if (screen.isNull() || screen.size() != own.size())
            return 1.0;
        const QImage a = screen.convertToFormat(QImage::Format_RGB32);
        const QImage b = own.convertToFormat(QImage::Format_RGB32);
        qsizetype unlike = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                const int apart = qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
                unlike += apart > 24 ? 1 : 0;
            }
        }
        return double(unlike) / double(qsizetype(a.width()) * a.height());
    }

    // Where the X server has a window's inside on the screen, asked of the server itself: Qt's
    // geometry is what it last requested or was told.
    static QRect placedOnScreen(QWindow* window) { return QRect(window->mapToGlobal(QPoint(0, 0)), window->size()); }

    // The share of an image's pixels that are black or nearly so.
    static double blackShare(const QImage& image)
    {
        qsizetype black = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                black += qRed(pixel) < 24 && qGreen(pixel) < 24 && qBlue(pixel) < 24 ? 1 : 0;
            }
        }
        return image.isNull() ? 1.0 : double(black) / double(qsizetype(image.width()) * image.height());
    }

    static QQuickItem* itemNamed(QQuickItem* item, const QString& name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = itemNamed(child, name))
                return found;
        }
        return nullptr;
    }

    QJsonObject backendPost(const QString& path, const QJsonObject& body)
    {
        QNetworkRequest request(QUrl(qEnvironmentVariable("NORVALY_API_BASE_URL") + path));
        request.setRawHeader("Authorization", DemoAccount::accessToken);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(m_network.post(request, QJsonDocument(body).toJson()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(10000))
            return {};
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    QJsonArray backendList(const QString& path)
    {
        QNetworkRequest request(QUrl(qEnvironmentVariable("NORVALY_API_BASE_URL") + path));
        request.setRawHeader("Authorization", DemoAccount::accessToken);
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(10000))
            return {};
        const QJsonValue data = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("data"));
        return data.isArray() ? data.toArray() : data.toObject().value(QStringLiteral("list")).toArray();
    }

    void closeWithEscape(const char* overlay)
    {
        for (int i = 0; i < 3 && overlayOpen(page(), overlay); ++i) {
            press(Qt::Key_Escape);
            (void)QTest::qWaitFor([this, overlay] { return !overlayOpen(page(), overlay); }, 2000);
        }
        // Where the keyboard is not inside the overlay, Escape does not reach it: its own close.
        if (overlayOpen(page(), overlay)) {
            qWarning() << "screens: Escape left" << overlay << "open; keyboard on" << m_window->activeFocusItem();
            QMetaObject::invokeMethod(overlayItem(page(), overlay), "close");
        }
        QTRY_VERIFY2(!overlayOpen(page(), overlay), overlay);
    }

    // A top-level window of the station's other than its main one, shown, whose QML type is this.
    static QWindow* shownWindowOfType(const char* type)
    {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible() && QLatin1String(window->metaObject()->className()).startsWith(QLatin1String(type)))
                return window;
        }
        return nullptr;
    }

    // The collect tab with nothing open over it.
    void toCollectTab()
    {
        for (const char* overlay :
            { "scanSheet", "settingsSheet", "accountSheet", "paymentOrderDetailSheet", "complaintDetailSheet" })
            closeWithEscape(overlay);
        page()->setProperty("activeTab", 0);
        QTRY_COMPARE(page()->property("activeTab").toInt(), 0);
    }

    // The amount set, the scan sheet opened as the collect button opens it, the code typed as a
    // scanner types it.
    void openScanSheetFor(const QString& amount)
    {
        toCollectTab();
        QMetaObject::invokeMethod(controller("cashierController"), "replaceAmountText", Q_ARG(QString, amount));
        QTRY_COMPARE(controller("cashierController")->property("amountText").toString(), amount);
        callPage("startScan", { QStringLiteral("payment"), false, true });
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "scanSheet"), 5000);
        QObject* sheet = overlayItem(page(), "scanSheet");
        QTRY_VERIFY(item(sheet, "manualField") && item(sheet, "manualField")->hasActiveFocus());
    }

    qint64 payByCode(const QString& amount, const QString& code)
    {
        QSignalSpy succeeded(controller("paymentController"), SIGNAL(paymentSucceeded(qlonglong, int, QString)));
        openScanSheetFor(amount);
        type(code);
        press(Qt::Key_Return);
        if (succeeded.isEmpty() && !succeeded.wait(10000))
            return 0;
        (void)QTest::qWaitFor([this] { return !overlayOpen(page(), "scanSheet"); }, 5000);
        return succeeded.first().at(0).toLongLong();
    }

    // The identity check the settings and the account list ask for, passed with the login password.
    void passSecurity()
    {
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "securityDialog"), 5000);
        QObject* security = overlayItem(page(), "securityDialog");
        QTRY_VERIFY(item(security, "passwordField")->hasActiveFocus());
        type(QString::fromLatin1(DemoAccount::password));
        click(item(security, "confirmButton"));
    }

    // The settings opened at `section` from the collect tab, past the identity check.
    void openSettingsPastTheCheck(const QString& section)
    {
        toCollectTab();
        callPage("openSettingsWithSecurity", { section });
        passSecurity();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "settingsSheet"), 10000);
    }

    QVariantList paymentRows() { return recordsOf(callPage("filteredPaymentOrders", { true })); }

    // The orders tab's payment list, loaded, with the row at this index in view.
    void showPaymentOrders(int index)
    {
        toCollectTab();
        page()->setProperty("orderTab", 0);
        page()->setProperty("activeTab", 1);
        QTRY_VERIFY_WITH_TIMEOUT(paymentRows().size() >= 30, 15000);
        const int count = int(paymentRows().size());
        QList<QQuickItem*> lists;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* parent) {
            for (QQuickItem* child : parent->childItems()) {
                if (child->inherits("QQuickListView") && child->isVisible()
                    && child->property("count").toInt() == count)
                    lists.append(child);
                walk(child);
            }
        };
        QTRY_VERIFY_WITH_TIMEOUT((lists.clear(), walk(m_window->contentItem()), !lists.isEmpty()), 10000);
        for (QQuickItem* list : lists)
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 4 /* Contain */));
    }

    bool m_complaintCompleted = false;

private slots:
    void initTestCase()
    {
        QVERIFY(!m_folder.isEmpty());
        QVERIFY(QDir().mkpath(m_folder));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        logInByKeyboard(QStringLiteral("demo"), QStringLiteral("demo1234"));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(controller("paymentController")->property("terminalId").toLongLong(), 1001, 10000);
    }

    // CASHIER_SCREENS_STEPS ("scanSheet,reminderAlert") runs only the steps it names.
    void init()
    {
        if (leftOut("CASHIER_SCREENS_STEPS", UnnamedSteps::Run))
            QSKIP("not asked for");
    }

    // The counter screen as it opens, with the rail once the Zelmart account is signed in.
    void signInToZelmart()
    {
        page()->setProperty("zelLoginAccountText", QStringLiteral("demo"));
        page()->setProperty("zelLoginPasswordText", QString::fromLatin1(DemoAccount::password));
        callPage("submitZelLogin");
        QObject* groupBuy = controller("groupBuyController");
        QVERIFY(groupBuy);
        QTRY_VERIFY_WITH_TIMEOUT(groupBuy->property("zelAuthenticated").toBool(), 10000);
        // The store picker that follows a sign-in is not what this grabs.
        for (int i = 0; i < 3; ++i) {
            press(Qt::Key_Escape);
            QTest::qWait(0);
        }
    }

    void counterScreen_data() { sizes(); }
    void counterScreen()
    {
        useSize();
        toCollectTab();
        QMetaObject::invokeMethod(controller("cashierController"), "replaceAmountText", Q_ARG(QString, QString()));
        shoot("counter-rail");
        // Every text shown draws in the station's UI family: a text given one family the system
        // lacks would be drawn in whatever face the system picks for it, and load that face too.
        const QString uiFamily = QFontInfo(QGuiApplication::font()).family();
        int texts = 0;
        for (const QQuickItem* text : page()->findChildren<QQuickItem*>()) {
            if (!text->inherits("QQuickText") || !text->isVisible() || text->property("text").toString().isEmpty())
                continue;
            ++texts;
            const QString family = QFontInfo(text->property("font").value<QFont>()).family();
            QVERIFY2(family == uiFamily,
                qPrintable(QStringLiteral("\"%1\" drawn in %2, not %3")
                               .arg(text->property("text").toString(), family, uiFamily)));
        }
        QVERIFY(texts > 10);
    }

    // An amount typed from the keyboard, then F1 on it: the amount selected, the buttons naming it.
    void typedAmount_data() { sizes(); }
    void typedAmount()
    {
        useSize();
        toCollectTab();
        QObject* cashier = controller("cashierController");
        QMetaObject::invokeMethod(cashier, "replaceAmountText", Q_ARG(QString, QString()));
        type(QStringLiteral("9.9"));
        QTRY_COMPARE(cashier->property("amountText").toString(), QStringLiteral("9.9"));
        press(Qt::Key_F1);
        shoot("typed-amount");
        press(Qt::Key_Escape);
        QTRY_COMPARE(cashier->property("amountText").toString(), QStringLiteral("0.00"));
    }

    void scanSheet_data() { sizes(); }
    void scanSheet()
    {
        useSize();
        openScanSheetFor(QStringLiteral("12.50"));
        shoot("scan-sheet");
        closeWithEscape("scanSheet");
    }

    // The code the demo's wallet refuses, the sheet closed: the result beside the amount; then the
    // next payment, which takes that result away.
    void refusedThenPaid_data() { sizes(); }
    void refusedThenPaid()
    {
        useSize();
        openScanSheetFor(QStringLiteral("8"));
        type(QString::fromLatin1(DemoAccount::refusedCode));
        press(Qt::Key_Return);
        QQuickItem* failure = item(overlayItem(page(), "scanSheet"), "failureLine");
        QTRY_VERIFY_WITH_TIMEOUT(failure && failure->isVisible(), 10000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!overlayOpen(page(), "scanSheet"), 5000);
        QTRY_COMPARE(controller("paymentController")->property("stateText").toString(), QStringLiteral("支付失败"));
        shoot("refused-result");

        QVERIFY(payByCode(QStringLiteral("8"), QStringLiteral("134567890123456789")) > 0);
        shoot("paid-after-refusal");
    }

    // F5 on the counter screen: the spoken command's listening shows (or why it cannot listen).
    void listening_data() { sizes(); }
    void listening()
    {
        useSize();
        toCollectTab();
        // The key in either layout: the narrow one has no voice button, but F5 works there too.
        press(Qt::Key_F5);
        (void)QTest::qWaitFor(
            [this] {
                return page()->property("manualVoiceCommandListeningOrPending").toBool()
                    || !page()->property("transientNoticeMessage").toString().isEmpty();
            },
            5000);
        shoot("f5-listening");
        if (page()->property("manualVoiceCommandListeningOrPending").toBool())
            callPage("toggleManualVoiceCommand");
    }

    // A POS payment settled while the order list is open: its notice bubble beside the list.
    void posNoticeOverOrders_data() { sizes(); }
    void posNoticeOverOrders()
    {
        useSize();
        showPaymentOrders(0);
        const QJsonObject created = backendPost(QStringLiteral("transaction/lakalaMis"),
            { { QStringLiteral("amount"), QStringLiteral("8.00") }, { QStringLiteral("terminalId"), 1001 },
                { QStringLiteral("misType"), 1 } });
        QVERIFY2(created.value(QStringLiteral("code")).toInt() == 0, QJsonDocument(created).toJson().constData());
        backendPost(QStringLiteral("__admin/settle"), {});
        QWindow* bubble = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((bubble = shownWindowOfType("DesktopFloatNoticeWindow")), 10000);
        shoot("pos-notice", true);
        QTRY_VERIFY_WITH_TIMEOUT(!bubble->isVisible(), 15000);
    }

    // The payment list with a partly refunded order in view (the narrow layout's cards at 860).
    void ordersWithRefund_data() { sizes(); }
    void ordersWithRefund()
    {
        useSize();
        showPaymentOrders(0);
        // The demo's day has a whole refund; a part of one is given back to a paid order here.
        const auto partlyRefunded = [this] {
            const QVariantList rows = paymentRows();
            for (int i = 0; i < rows.size(); ++i) {
                const QString status = callPage("orderStatusText", { rows.at(i) }).toString();
                const double amount = rows.at(i).toMap().value(QStringLiteral("amount")).toDouble();
                if (status.startsWith(QStringLiteral("有退款")) && !status.contains(QString::number(amount, 'f', 2)))
                    return i;
            }
            return -1;
        };
        if (partlyRefunded() < 0) {
            for (const QVariant& row : paymentRows()) {
                const QVariantMap order = row.toMap();
                if (order.value(QStringLiteral("status")).toInt() == 1
                    && order.value(QStringLiteral("amount")).toDouble() >= 20) {
                    backendPost(QStringLiteral("transaction/refund"),
                        { { QStringLiteral("transactionId"), order.value(QStringLiteral("id")).toLongLong() },
                            { QStringLiteral("amount"), QStringLiteral("12.80") },
                            { QStringLiteral("remark"), QStringLiteral("少做一杯") } });
                    break;
                }
            }
            callPage("refreshActiveOrders", { 0 });
        }
        int refunded = -1;
        QTRY_VERIFY_WITH_TIMEOUT((refunded = partlyRefunded()) >= 0, 10000);
        showPaymentOrders(refunded);
        shoot("orders-refund");
    }

    // A WeChat and an Alipay payment's detail, with the payer's identifiers.
    void paymentDetail_data() { sizes(); }
    void paymentDetail()
    {
        useSize();
        showPaymentOrders(0);
        for (const QString& method : { QStringLiteral("wechat"), QStringLiteral("alipay") }) {
            QVariant found;
            for (const QVariant& row : paymentRows()) {
                if (row.toMap().value(QStringLiteral("payType")).toString() == method) {
                    found = row;
                    break;
                }
            }
            QVERIFY2(found.isValid(), qPrintable(method));
            callPage("openPaymentOrderDetail", { found });
            QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "paymentOrderDetailSheet"), 10000);
            shoot(method == QLatin1String("wechat") ? "payment-detail-wechat" : "payment-detail-alipay");
            closeWithEscape("paymentOrderDetailSheet");
        }
    }

    void complaintList_data() { sizes(); }
    void complaintList()
    {
        useSize();
        toCollectTab();
        page()->setProperty("orderTab", 2);
        page()->setProperty("activeTab", 1);
        QTRY_COMPARE(page()->property("orderTab").toInt(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!plain(page()->property("complaintOrders")).toList().isEmpty(), 10000);
        shoot("complaint-list");
    }

    // The complaint once the merchant has completed it, and its history, which names that.
    void complaintDetail_data() { sizes(); }
    void complaintDetail()
    {
        useSize();
        toCollectTab();
        QJsonArray complaints = backendList(QStringLiteral("complaint/list"));
        QVERIFY(!complaints.isEmpty());
        if (!m_complaintCompleted) {
            backendPost(QStringLiteral("complaint/reply"),
                { { QStringLiteral("id"), complaints.first().toObject().value(QStringLiteral("id")) },
                    { QStringLiteral("content"), QStringLiteral("已为顾客换一杯拿铁") } });
            backendPost(QStringLiteral("complaint/complete"),
                { { QStringLiteral("id"), complaints.first().toObject().value(QStringLiteral("id")) },
                    { QStringLiteral("content"), QStringLiteral("顾客已满意") } });
            m_complaintCompleted = true;
            complaints = backendList(QStringLiteral("complaint/list"));
        }
        callPage("openComplaintDetail", { complaints.first().toObject().toVariantMap() });
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "complaintDetailSheet"), 5000);
        shoot("complaint-detail");
        // Its handling history, at the sheet's end.
        QObject* sheet = overlayItem(page(), "complaintDetailSheet");
        auto* content = sheet ? sheet->property("contentItem").value<QQuickItem*>() : nullptr;
        QVERIFY(content);
        QList<QQuickItem*> flickables;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* parent) {
            if (parent->inherits("QQuickFlickable") && parent->isVisible())
                flickables.append(parent);
            for (QQuickItem* child : parent->childItems())
                walk(child);
        };
        walk(content);
        QVERIFY(!flickables.isEmpty());
        for (QQuickItem* flickable : flickables) {
            flickable->setProperty(
                "contentY", std::max(0.0, flickable->property("contentHeight").toReal() - flickable->height()));
        }
        shoot("complaint-history");
        closeWithEscape("complaintDetailSheet");
    }

    void cancelQrPaymentQuestion_data() { sizes(); }
    void cancelQrPaymentQuestion()
    {
        useSize();
        toCollectTab();
        QMetaObject::invokeMethod(controller("cashierController"), "replaceAmountText", Q_ARG(QString, "12.50"));
        callPage("createQrPayment", { false });
        QTRY_VERIFY_WITH_TIMEOUT(controller("paymentController")->property("orderId").toLongLong() > 0, 10000);
        callPage("requestCancelQrPayment");
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "cancelQrPaymentDialog"), 5000);
        shoot("cancel-qr-question");
        callPage("confirmCancelQrPayment");
        QTRY_VERIFY_WITH_TIMEOUT(!overlayOpen(page(), "cancelQrPaymentDialog"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(controller("paymentController")->property("orderId").toLongLong() <= 0, 10000);
    }

    void couponDetail_data() { sizes(); }
    void couponDetail()
    {
        useSize();
        toCollectTab();
        page()->setProperty("desktopCouponCodeText", QStringLiteral("123456789012"));
        const bool wide = m_window->width() >= 900;
        if (wide) {
            callPage("queryDesktopCouponVerify", { 1 });
        } else {
            callPage("queryCouponVerify", { QStringLiteral("123456789012"), 1, QStringLiteral("sheet") });
            QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "groupBuyVerifySheet"), 5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!page()->property("couponVerifyLoading").toBool(), 10000);
        // The keyboard on the coupon's product row, where its focus frame shows.
        QQuickItem* product = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (product = item(page(), wide ? "desktopCouponProductFocusItem" : "couponProductFocusItem")), 5000);
        product->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(product->hasActiveFocus());
        shoot("coupon-detail");
        if (!wide) {
            // The page beside the sheet is dimmed, not covered in black.
            auto* sheet = qobject_cast<QQuickItem*>(item(overlayItem(page(), "groupBuyVerifySheet"), "background"));
            QVERIFY(sheet);
            const QPoint at = sheet->mapToGlobal(QPointF(0, 0)).toPoint();
            const QRect beside(m_window->mapToGlobal(QPoint(0, 0)).x(), at.y(),
                at.x() - m_window->mapToGlobal(QPoint(0, 0)).x(), int(sheet->height()));
            QVERIFY2(beside.width() > 8, "no page beside the sheet");
            const double black = blackShare(screenPixels(beside));
            QVERIFY2(black < 0.5, qPrintable(QStringLiteral("%1% of the backdrop is black").arg(int(black * 100))));
        }
        if (!wide) {
            QMetaObject::invokeMethod(overlayItem(page(), "groupBuyVerifySheet"), "close");
            QTRY_VERIFY(!overlayOpen(page(), "groupBuyVerifySheet"));
        }
        page()->setProperty("desktopCouponCodeText", QString());
    }

    // Why a shown text is not whole: elided, wider than its box, or more lines than its box holds.
    static QString cutReason(const QQuickItem* text)
    {
        const QString words = text->property("text").toString();
        if (text->property("truncated").toBool())
            return QStringLiteral("\"%1\" is elided").arg(words);
        if (text->property("contentWidth").toReal() > text->width() + 1)
            return QStringLiteral("\"%1\" is %2 px wide in %3")
                .arg(words)
                .arg(text->property("contentWidth").toReal())
                .arg(text->width());
        if (text->property("contentHeight").toReal() > text->height() + 1)
            return QStringLiteral("\"%1\" is %2 px high in %3")
                .arg(words)
                .arg(text->property("contentHeight").toReal())
                .arg(text->height());
        return {};
    }

    static QRectF onScreen(const QQuickItem* item) { return QRectF(item->mapToGlobal(QPointF(0, 0)), item->size()); }
    static QString describe(const QRectF& rect)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    }
    // Inside, give or take the half pixel of a rounded position.
    static bool inside(const QRectF& item, const QRectF& outer)
    {
        return outer.adjusted(-0.5, -0.5, 0.5, 0.5).contains(item);
    }
    static bool overlap(const QRectF& a, const QRectF& b)
    {
        const QRectF common = a.intersected(b);
        return common.width() > 1 && common.height() > 1;
    }

    // A code payment whose answer is lost, then two paid orders of its amount offered for it: the
    // failure bubble's words whole and clear of the open sheet's header, the collect tab's words
    // whole with its buttons inside their panel; on the wide layout also the order table's times on
    // one line with no cell cut, and the coupon field's hint whole.
    void unknownOutcomeTexts_data() { sizes(); }
    void unknownOutcomeTexts()
    {
        useSize();
        QObject* payment = controller("paymentController");
        // Let go at the end, failed or not: a payment left unknown holds the station's quit.
        const auto letGo = qScopeGuard([this] { callPage("dismissUnknownPayment"); });
        openScanSheetFor(QStringLiteral("12.50"));
        type(QString::fromLatin1(DemoAccount::lostAnswerCode));
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(payment->property("stateText").toString(), QStringLiteral("状态未知"), 15000);

        // The bubble, beside the floating window, with the open sheet under it.
        QWindow* bubble = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((bubble = shownWindowOfType("DesktopFloatNoticeWindow")), 5000);
        auto* body = qobject_cast<QQuickItem*>(objectOf(bubble->property("bodyText")));
        QVERIFY(body);
        QTRY_VERIFY(body->property("text").toString().contains(QStringLiteral("网络中断或超时")));
        QTRY_VERIFY_WITH_TIMEOUT(!bubble->frameGeometry().isNull(), 5000);
        QTest::qWait(0);
        shoot("unknown-bubble", true);
        QVERIFY2(cutReason(body).isEmpty(), qPrintable(cutReason(body)));
        const QRectF bubbleArea(bubble->position(), bubble->size());
        QVERIFY2(inside(onScreen(body), bubbleArea),
            qPrintable(
                QStringLiteral("the words %1 in the bubble %2").arg(describe(onScreen(body)), describe(bubbleArea))));
        QObject* sheet = overlayItem(page(), "scanSheet");
        QQuickItem* card = item(sheet, "card");
        QQuickItem* close = item(sheet, "closeButton");
        QVERIFY(card && close);
        const QRectF header(
            onScreen(card).topLeft(), QSizeF(card->width(), onScreen(close).bottom() - onScreen(card).top()));
        QVERIFY2(!overlap(bubbleArea, header),
            qPrintable(QStringLiteral("the bubble %1 over the sheet's header %2")
                           .arg(describe(bubbleArea), describe(header))));

        // Two customers' payments of the amount arrive; the sheet closed, the collect tab offers them.
        for (const char* code : { "134567890123456789", "134567890123456790" }) {
            const QJsonObject paid = backendPost(QStringLiteral("transaction/barcode"),
                { { QStringLiteral("amount"), QStringLiteral("12.50") }, { QStringLiteral("terminalId"), 1001 },
                    { QStringLiteral("code"), QString::fromLatin1(code) } });
            QVERIFY2(paid.value(QStringLiteral("code")).toInt() == 0, QJsonDocument(paid).toJson().constData());
        }
        QTRY_COMPARE_WITH_TIMEOUT(payment->property("lostAnswerCandidates").toStringList().size(), 2, 15000);
        closeWithEscape("scanSheet");
        const bool wide = page()->property("desktopMode").toBool();
        QObject* tab
            = objectOf((wide ? objectOf(page()->property("shellContent")) : objectOf(page()->property("narrowShell")))
                           ->property("paymentTab"));
        QVERIFY(tab);
        QQuickItem* frame = item(tab, wide ? "paymentPanel" : "amountCard");
        QQuickItem* message = item(wide ? frame : tab, "inlineMessage");
        QVERIFY(frame && message);
        QTRY_VERIFY(message->property("text").toString().contains(QStringLiteral("订单号")));
        for (int turn = 0; turn < 3; ++turn) {
            QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
            m_window->update();
            QVERIFY(swapped.wait(2000));
        }
        shoot("unknown-offers");
        QVERIFY2(cutReason(message).isEmpty(), qPrintable(cutReason(message)));
        QVERIFY2(inside(onScreen(message), onScreen(frame)),
            qPrintable(
                QStringLiteral("the words %1 in %2").arg(describe(onScreen(message)), describe(onScreen(frame)))));
        QQuickItem* offers = item(wide ? frame : tab, "candidateButtons");
        QVERIFY(offers);
        QList<QQuickItem*> buttons { item(wide ? frame : tab, "unknownDismissButton") };
        for (QQuickItem* child : offers->childItems()) {
            if (child->isVisible() && child->property("text").toString().contains(QStringLiteral("本笔收款")))
                buttons.append(child);
        }
        QCOMPARE(buttons.size(), 3);
        for (QQuickItem* button : buttons) {
            QVERIFY(button);
            QVERIFY2(inside(onScreen(button), onScreen(frame)),
                qPrintable(QStringLiteral("\"%1\" %2 in %3")
                               .arg(button->property("text").toString(), describe(onScreen(button)),
                                   describe(onScreen(frame)))));
            QVERIFY2(!overlap(onScreen(button), onScreen(message)),
                qPrintable(QStringLiteral("\"%1\" over the words").arg(button->property("text").toString())));
        }

        if (wide) {
            // The payment rows of the collect tab's table: each time on one line, no cell cut.
            QQuickItem* table = item(item(tab, "homeOrdersPanel"), "orderTable");
            QQuickItem* list = item(table, "listView");
            QVERIFY(list);
            QTRY_VERIFY_WITH_TIMEOUT(list->property("count").toInt() > 0, 10000);
            QList<QQuickItem*> rows;
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* parent) {
                for (QQuickItem* child : parent->childItems()) {
                    if (child->objectName() == QLatin1String("orderCells") && child->isVisible())
                        rows.append(child);
                    else
                        walk(child);
                }
            };
            walk(list);
            QVERIFY(!rows.isEmpty());
            for (QQuickItem* cells : rows) {
                for (QQuickItem* cell : cells->childItems()) {
                    if (!cell->isVisible() || !cell->inherits("QQuickText"))
                        continue;
                    QVERIFY2(cutReason(cell).isEmpty(), qPrintable(cutReason(cell)));
                    if (QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d"))
                            .match(cell->property("text").toString())
                            .hasMatch())
                        QVERIFY2(cell->property("lineCount").toInt() == 1,
                            qPrintable(QStringLiteral("\"%1\" on %2 lines")
                                           .arg(cell->property("text").toString())
                                           .arg(cell->property("lineCount").toInt())));
                }
            }
            QQuickItem* field = item(item(tab, "couponPanel"), "codeField");
            QVERIFY(field);
            const QString hint = field->property("placeholderText").toString();
            const qreal room
                = field->width() - field->property("leftPadding").toReal() - field->property("rightPadding").toReal();
            const qreal needed = QFontMetricsF(field->property("font").value<QFont>()).horizontalAdvance(hint);
            QVERIFY2(needed <= room + 0.5,
                qPrintable(QStringLiteral("\"%1\" needs %2 px, has %3").arg(hint).arg(needed).arg(room)));
        }
    }

    // The settings as F9 first opens them, past the identity check.
    void settingsFirstOpen_data() { sizes(); }
    void settingsFirstOpen()
    {
        useSize();
        openSettingsPastTheCheck(QStringLiteral("menu"));
        if (QTest::currentTestFailed())
            return;
        shoot("settings-first");
        closeWithEscape("settingsSheet");
    }

    // The speech pane, its system voice choice, then its receipt speech test on a station without a
    // sound device (the settings are left unsaved).
    void speechPane_data() { sizes(); }
    void speechPane()
    {
        useSize();
        openSettingsPastTheCheck(QStringLiteral("voice"));
        if (QTest::currentTestFailed())
            return;
        QObject* sheet = overlayItem(page(), "settingsSheet");
        QTRY_VERIFY_WITH_TIMEOUT(sheet && objectOf(sheet->property("voicePane")), 10000);
        shoot("speech-pane");
        // The system voice's engine with its voice list, as the pane shows it once chosen.
        QObject* pane = objectOf(sheet->property("voicePane"));
        QObject* draft = pane ? objectOf(pane->property("settings")) : nullptr;
        QVERIFY(draft);
        draft->setProperty("speechMode", QStringLiteral("sapi5"));
        QTRY_COMPARE(draft->property("speechMode").toString(), QStringLiteral("sapi5"));
        shoot("speech-voice");
        callPage("testReceiptSpeech");
        // The station has no sound device here: the test says so in its notice.
        (void)QTest::qWaitFor([this] { return !page()->property("permissionMessage").toString().isEmpty(); }, 5000);
        shoot("speech-test");
        QVERIFY2(!page()->property("permissionMessage").toString().isEmpty(), "the failed test shows nothing");
        page()->setProperty("permissionMessage", QString());
        closeWithEscape("permissionNotice");
        closeWithEscape("settingsSheet");
    }

    // The save dialog of a settings backup, in the default backup folder with that folder's files.
    void backupSaveDialog_data() { sizes(); }
    void backupSaveDialog()
    {
        useSize();
        callPage("exportSettingsBackup");
        QObject* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (dialog = overlayItem(page(), "settingsBackupExportDialog")) && dialog->property("visible").toBool(), 5000);
        QQuickItem* list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (list = itemNamed(m_window->contentItem(), QStringLiteral("fileDialogListView"))), 5000);
        const QUrl folder = dialog->property("currentFolder").toUrl();
        QTRY_COMPARE_WITH_TIMEOUT(objectOf(list->property("model"))->property("folder").toUrl(), folder, 5000);
        shoot("backup-save-dialog");
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

    void backupRestoreDialog_data() { sizes(); }
    void backupRestoreDialog()
    {
        useSize();
        callPage("openSettingsBackupImportDialog");
        QObject* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (dialog = overlayItem(page(), "settingsBackupImportDialog")) && dialog->property("visible").toBool(), 5000);
        // The folder's files listed: the runner leaves two backups there.
        const auto rows = [this] {
            QQuickItem* list = itemNamed(m_window->contentItem(), QStringLiteral("fileDialogListView"));
            auto* content = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
            qsizetype files = 0;
            for (QQuickItem* row : content ? content->childItems() : QList<QQuickItem*>())
                files += row->property("fileName").toString().endsWith(QLatin1String(".json")) ? 1 : 0;
            return files;
        };
        QTRY_COMPARE_WITH_TIMEOUT(rows(), 2, 5000);
        shoot("backup-restore-dialog");
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

    // Restoring one of them asks first.
    void backupRestoreQuestion_data() { sizes(); }
    void backupRestoreQuestion()
    {
        useSize();
        const QString path = QDir::homePath()
            + QStringLiteral("/Documents/NorvalyTillmoro备份/NorvalyTillmoro备份-20261215-090000.json");
        QVERIFY(QFile::exists(path));
        callPage("askSettingsBackupRestore", { path });
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "backupRestoreConfirmDialog"), 5000);
        shoot("backup-restore-question");
        closeWithEscape("backupRestoreConfirmDialog");
    }

    // The demo's first store chosen, as the store sheet after a sign-in offers it.
    void useZelStore()
    {
        if (controller("groupBuyController")->property("zelStoreId").toString().isEmpty())
            QVERIFY(callPage("chooseZelStore", { QStringLiteral("demo-store-1") }).toBool());
    }

    // The orders tab's store-platform kind, the day's orders loaded.
    void showZelOrders()
    {
        useZelStore();
        toCollectTab();
        page()->setProperty("orderTab", 3);
        page()->setProperty("activeTab", 1);
        QTRY_COMPARE(page()->property("orderTab").toInt(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(plain(page()->property("zelOrders")).toList().size() >= 4, 10000);
    }

    QVariant zelRowOf(const QString& orderNo)
    {
        for (const QVariant& row : callPage("zelDisplayOrders").toList()) {
            if (row.toMap().value(QStringLiteral("orderNo")).toString() == orderNo)
                return row;
        }
        return {};
    }

    // A use of a ticket verified at the counter, then given back from the order's detail: the sheet's
    // message row with the keyboard on it, below the order's rows.
    void zelRevokeResult_data() { sizes(); }
    void zelRevokeResult()
    {
        useSize();
        useZelStore();
        QObject* groupBuy = controller("groupBuyController");
        bool verified = false;
        QMetaObject::invokeMethod(groupBuy, "fetchDetail", Q_RETURN_ARG(bool, verified),
            Q_ARG(QString, QStringLiteral("818DEMO00000801")), Q_ARG(qlonglong, 0), Q_ARG(int, 3));
        QMetaObject::invokeMethod(groupBuy, "useCoupon", Q_RETURN_ARG(bool, verified),
            Q_ARG(QString, QStringLiteral("818DEMO00000801")), Q_ARG(int, 1), Q_ARG(qlonglong, 0), Q_ARG(int, 3));
        QVERIFY2(verified, qPrintable(groupBuy->property("errorMessage").toString()));
        showZelOrders();
        callPage("refreshActiveOrders", { 0 });
        QVariant row;
        QTRY_VERIFY_WITH_TIMEOUT(
            (row = zelRowOf(QStringLiteral("ZO-DEMO-0801")), row.toMap().contains(QStringLiteral("_zelVerifyAction"))),
            10000);
        callPage("openZelOrderDetail", { row });
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "zelOrderDetailSheet"), 10000);
        callPage("openZelRevokeDialog", { QVariant() });
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "zelRevokeDialog"), 5000);
        shoot("zel-revoke-dialog");
        QVERIFY(callPage("submitZelRevoke").toBool());
        QTRY_VERIFY(!overlayOpen(page(), "zelRevokeDialog"));
        QTRY_COMPARE(page()->property("zelActionMessage").toString(), QStringLiteral("Zelmart撤销核销成功"));
        QTest::qWait(300);
        shoot("zel-revoke-result");
        closeWithEscape("zelOrderDetailSheet");
    }

    // The counter sale's detail with its lines, then its return: the page's notice over the list and
    // the sale's row (the demo returns it once; a later size shows the refusal instead).
    void zelCounterReturn_data() { sizes(); }
    void zelCounterReturn()
    {
        useSize();
        showZelOrders();
        callPage("openZelOrderDetail", { zelRowOf(QStringLiteral("ZC-DEMO-0001")) });
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "zelOrderDetailSheet"), 10000);
        shoot("zel-counter-detail");
        QVERIFY(callPage("openZelRefund", { QVariant() }).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "zelRefundPopup"), 5000);
        callPage("submitZelRefund");
        QTRY_VERIFY(!overlayOpen(page(), "zelRefundPopup") || page()->property("zelActionError").toBool());
        QTest::qWait(600);
        shoot("zel-return-result");
        if (overlayOpen(page(), "zelRefundPopup"))
            closeWithEscape("zelRefundPopup");
        closeWithEscape("zelOrderDetailSheet");
    }

    // A ticket code the store platform does not know, typed into the coupon field, then the
    // store-platform order list: its status line is the list's own.
    void zelListAfterLookup_data() { sizes(); }
    void zelListAfterLookup()
    {
        useSize();
        useZelStore();
        toCollectTab();
        QObject* groupBuy = controller("groupBuyController");
        bool found = true;
        QMetaObject::invokeMethod(groupBuy, "fetchDetail", Q_RETURN_ARG(bool, found),
            Q_ARG(QString, QStringLiteral("818DEMO00000999")), Q_ARG(qlonglong, 0), Q_ARG(int, 3));
        QVERIFY(!found);
        showZelOrders();
        shoot("zel-list-after-lookup");
    }

    // An edit thrown away with Escape: the menu says so, once.
    void settingsDiscarded_data() { sizes(); }
    void settingsDiscarded()
    {
        useSize();
        openSettingsPastTheCheck(QStringLiteral("general"));
        if (QTest::currentTestFailed())
            return;
        QObject* settings = controller("settingsController");
        const QString stored = settings->property("businessDayStartTime").toString();
        settings->setProperty("businessDayStartTime", stored == QLatin1String("06:30") ? "07:15" : "06:30");
        callPage("cancelSettingsAndReturn");
        QTRY_COMPARE(page()->property("settingsCategory").toString(), QStringLiteral("menu"));
        shoot("settings-discarded");
        closeWithEscape("settingsSheet");
    }

    // The mine tab after a manual update check on a build with no update address.
    void mineUpdate_data() { sizes(); }
    void mineUpdate()
    {
        useSize();
        toCollectTab();
        page()->setProperty("activeTab", 2);
        QTRY_COMPARE(page()->property("activeTab").toInt(), 2);
        callPage("requestUpdateCheck", { true });
        QTRY_VERIFY_WITH_TIMEOUT(!controller("updateController")->property("checking").toBool(), 10000);
        shoot("mine-update");
        page()->setProperty("activeTab", 0);
    }

    // The saved accounts, past the identity check: the signed-in one is marked.
    void accountList_data() { sizes(); }
    void accountList()
    {
        useSize();
        toCollectTab();
        page()->setProperty("activeTab", 2);
        callPage("openAccountManagement");
        passSecurity();
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "accountSheet"), 10000);
        shoot("account-list");
        closeWithEscape("accountSheet");
        page()->setProperty("activeTab", 0);
    }

    // A reminder for a payer (an Alipay code's, whom no other step has pay); the payer's next payment
    // brings its alert window. The task is then completed, so that no later start meets it.
    void reminderAlert_data() { sizes(); }
    void reminderAlert()
    {
        useSize();
        QObject* reminders = controller("reminderController");
        QVERIFY(reminders);
        const QString code = QStringLiteral("281234567890123456");
        const qint64 first = payByCode(QStringLiteral("6"), code);
        QVERIFY(first > 0);
        // The session starts as the reminder center's first use starts it.
        QMetaObject::invokeMethod(reminders, "initializeSession");
        QTRY_VERIFY_WITH_TIMEOUT(reminders->property("sessionReady").toBool(), 15000);
        QMetaObject::invokeMethod(reminders, "createTask", Q_ARG(QString, QString::number(first)),
            Q_ARG(QString, QStringLiteral("回访老客户")),
            Q_ARG(QString, QDateTime::currentDateTime().addDays(1).toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
            Q_ARG(QString, QStringLiteral("带两瓶可乐")), Q_ARG(QString, QStringLiteral("store")),
            Q_ARG(QString, QStringLiteral("1001")), Q_ARG(QString, QString::fromUtf8(DemoAccount::terminalName)));
        QTRY_VERIFY_WITH_TIMEOUT(!reminders->property("busy").toBool(), 10000);
        QVERIFY2(reminders->property("errorMessage").toString().isEmpty(),
            qPrintable(reminders->property("errorMessage").toString()));

        QVERIFY(payByCode(QStringLiteral("6"), code) > 0);
        QTRY_VERIFY_WITH_TIMEOUT(reminders->property("alertCount").toInt() > 0, 15000);
        QWindow* alert = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((alert = shownWindowOfType("ReminderAlert")), 10000);
        shoot("reminder-alert", true);
        // Under a window manager: its frame, title bar and all, inside the screen's work area.
        if (keepsWindow())
            QTRY_VERIFY_WITH_TIMEOUT(!alert->frameMargins().isNull(), 10000);
        const QRect area = alert->screen()->availableGeometry();
        QTRY_VERIFY2_WITH_TIMEOUT(area.contains(alert->frameGeometry()),
            qPrintable(QStringLiteral("frame %1,%2 %3x%4 in the area %5x%6")
                           .arg(alert->frameGeometry().x())
                           .arg(alert->frameGeometry().y())
                           .arg(alert->frameGeometry().width())
                           .arg(alert->frameGeometry().height())
                           .arg(area.width())
                           .arg(area.height())),
            10000);
        // What a user sees: the screen's pixels where the server shows the alert are the ones the
        // alert draws, all but a few (a window left black, or half of it, differs everywhere there),
        // both as Qt reads the screen and as a grab by xwd (and others like it) reads it window by
        // window: the alert inside the station's window was black in such a grab.
        auto* alertQuick = qobject_cast<QQuickWindow*>(alert);
        QVERIFY(alertQuick);
        const auto grabs = {
            std::pair<const char*, std::function<QImage(const QRect&)>> {
                "on-screen", [this](const QRect& area) { return screenPixels(area); } },
            std::pair<const char*, std::function<QImage(const QRect&)>> { "xwd-root",
                [](const QRect& area) {
                    QString trouble;
                    const QImage screen = xwdRootGrab(&trouble);
                    if (screen.isNull())
                        qWarning().noquote() << "screens:" << trouble;
                    return screen.isNull() ? QImage() : screen.copy(area);
                } },
        };
        for (const auto& [kind, grab] : grabs) {
            QImage own;
            QImage seen;
            double unlike = 1.0;
            const bool alike = QTest::qWaitFor(
                [&] {
                    own = alertQuick->grabWindow();
                    seen = grab(placedOnScreen(alert));
                    unlike = unlikeShare(seen, own);
                    return unlike < 0.02;
                },
                10000);
            if (!alike) {
                // Both kept beside the shots, for a look at what the screen showed instead.
                QFETCH(QSize, size);
                const auto path = [&](const QString& what) {
                    return QDir(m_folder).filePath(
                        QStringLiteral("reminder-alert-%1-%2x%3.png").arg(what).arg(size.width()).arg(size.height()));
                };
                own.save(path(QStringLiteral("drawn")));
                seen.save(path(QLatin1String(kind)));
            }
            QVERIFY2(alike,
                qPrintable(QStringLiteral("%1: %2% of the alert's pixels on the screen are not the alert's (%3% black)")
                               .arg(QLatin1String(kind))
                               .arg(qRound(unlike * 100))
                               .arg(qRound(blackShare(seen) * 100))));
        }

        const QJsonObject task = QJsonDocument::fromJson(reminders->property("alertTasksJson").toString().toUtf8())
                                     .array()
                                     .first()
                                     .toObject();
        QMetaObject::invokeMethod(reminders, "completeTask",
            Q_ARG(QString, task.value(QStringLiteral("id")).toVariant().toString()),
            Q_ARG(QString, QString::fromLatin1(DemoAccount::password)), Q_ARG(bool, false),
            Q_ARG(qlonglong, task.value(QStringLiteral("version")).toVariant().toLongLong()));
        QTRY_VERIFY_WITH_TIMEOUT(reminders->property("alertCount").toInt() == 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!alert->isVisible(), 10000);
    }

    // Last, as it signs out: a wrong password on the login screen, its line under the form.
    void loginError_data() { sizes(); }
    void loginError()
    {
        useSize();
        QObject* login = controller("loginController");
        if (login->property("authenticated").toBool()) {
            toCollectTab();
            QMetaObject::invokeMethod(login, "logout");
            QTRY_VERIFY_WITH_TIMEOUT(!login->property("authenticated").toBool(), 10000);
        }
        QObject* loginPage = objectOf(m_window->property("loginPage"));
        QVERIFY(loginPage);
        QTRY_VERIFY_WITH_TIMEOUT(loginPage->property("visible").toBool(), 10000);
        login->setProperty("account", QStringLiteral("demo"));
        login->setProperty("password", QStringLiteral("wrong"));
        QQuickItem* button = item(loginPage, "loginButton");
        QVERIFY(button);
        button->forceActiveFocus();
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!login->property("errorMessage").toString().isEmpty(), 10000);
        QTest::qWait(300);
        shoot("login-error");
    }
};

CASHIER_STATION_PROGRAM(ScreensDriver)

#include "screens_station_main.moc"
