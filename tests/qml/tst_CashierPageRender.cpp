#include "AppQmlPlugin.h"
#include "core/QmlSelfCheck.h"
#include "core/QrCodeImageProvider.h"
#include "core/TextCollation.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

// The login controller's properties, and its permission question answered as the real one
// answers for a session without grants: the order menus of the collect tab ask it.
class PageLoginStandIn : public QQmlPropertyMap {
    Q_OBJECT

public:
    PageLoginStandIn()
        : QQmlPropertyMap(this, nullptr)
    {
    }

    Q_INVOKABLE bool hasPermission(const QString& permission) const
    {
        Q_UNUSED(permission);
        return false;
    }
};

// The payment controller's properties; the terminal list the page loads when it is made is the
// one already in them.
class PagePaymentStandIn : public QQmlPropertyMap {
    Q_OBJECT

public:
    PagePaymentStandIn()
        : QQmlPropertyMap(this, nullptr)
    {
    }

    // Both calls report success and leave the map alone, so the terminal inserted by the test
    // stays selected whichever one the page uses.
    Q_INVOKABLE bool loadTerminals() { return true; }
    Q_INVOKABLE bool loadTerminalsAsync() { return true; }
};

// The amount entry's properties, and whether an amount was entered as the real controller says it.
class PageCashierStandIn : public QQmlPropertyMap {
    Q_OBJECT

public:
    PageCashierStandIn()
        : QQmlPropertyMap(this, nullptr)
    {
    }

    // A key that was never inserted reads as 0 and so counts as no entry. With the values set in
    // sheets(), 1250 gives true and the QR row's 0 gives false.
    Q_INVOKABLE bool hasEntry() const { return value(QStringLiteral("previewAmountCents")).toLongLong() > 0; }
    // insert() also notifies QML bindings, so a text bound to errorMessage empties at once.
    Q_INVOKABLE void clearErrorMessage() { insert(QStringLiteral("errorMessage"), QString()); }
};

// The cashier page's sheets on a real X server: the theme sheet in two themes, the
// exit dialog, the desktop collect tab and its QR popup, the identity check and the
// password change, grabbed to build/screenshots
// for a look by eye, with the card drawn in the theme's surface colour.
class tst_CashierPageRender : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first row. Both settings have to be in place before any window is
    // created or any Controls type is loaded, because later calls do not affect what already
    // exists.
    void initTestCase()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    // Each row streams its values in the order of these columns. The popup column holds the name
    // of a property of the page, or is empty when the payment panel itself is probed. The surface
    // column is the colour expected at the probe point, and tab is written to the page's
    // activeTab.
    void sheets_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QString>("surface");
        QTest::addColumn<int>("tab");

        QTest::newRow("theme-sheet-orange-light") << "orange"
                                                  << "light"
                                                  << "themeSheet"
                                                  << "#ffffff" << 2;
        QTest::newRow("theme-sheet-purple-dark") << "purple"
                                                 << "dark"
                                                 << "themeSheet"
                                                 << "#211a31" << 2;
        QTest::newRow("exit-dialog-orange-light") << "orange"
                                                  << "light"
                                                  << "exitConfirmDialog"
                                                  << "#ffffff" << 2;
        // No popup: the probe reads the desktop payment panel.
        QTest::newRow("desktop-collect-orange-light") << "orange"
                                                      << "light"
                                                      << ""
                                                      << "#ffffff" << 0;
        QTest::newRow("desktop-collect-purple-dark") << "purple"
                                                     << "dark"
                                                     << ""
                                                     << "#211a31" << 0;
        QTest::newRow("desktop-qr-popup-orange-light") << "orange"
                                                       << "light"
                                                       << "desktopQrPaymentPopup"
                                                       << "#ffffff" << 0;
        QTest::newRow("security-dialog-orange-light") << "orange"
                                                      << "light"
                                                      << "securityDialog"
                                                      << "#ffffff" << 0;
        QTest::newRow("change-password-dialog-purple-dark") << "purple"
                                                            << "dark"
                                                            << "changePasswordDialog"
                                                            << "#211a31" << 2;
    }

    void sheets()
    {
        QFETCH(QString, theme);
        QFETCH(QString, mode);
        QFETCH(QString, popup);
        QFETCH(QString, surface);
        QFETCH(int, tab);

        QQmlPropertyMap settings;
        settings.insert(QStringLiteral("themeMode"), mode);
        settings.insert(QStringLiteral("pageTheme"), theme);
        // Stays false even in the dark rows, so only themeMode and pageTheme differ from theme to
        // theme.
        settings.insert(QStringLiteral("systemDarkMode"), false);
        PageLoginStandIn login;
        login.insert(QStringLiteral("account"), QStringLiteral("demo"));
        login.insert(QStringLiteral("authenticated"), true);
        login.insert(QStringLiteral("errorMessage"), QString());
        login.insert(QStringLiteral("storeName"), QStringLiteral("演示门店"));
        QQmlPropertyMap privacy;
        privacy.insert(QStringLiteral("licenseAccepted"), true);
        // A merchant-QR payment of 12.50 waiting for the customer on terminal 9.
        const bool qrShown = popup == QLatin1String("desktopQrPaymentPopup");
        const QString link = QStringLiteral("weixin://wxpay/bizpayurl?pr=Norvaly1250");
        PagePaymentStandIn payment;
        payment.insert(
            QStringLiteral("stateText"), qrShown ? QStringLiteral("等待顾客支付") : QStringLiteral("未支付"));
        payment.insert(QStringLiteral("orderId"), qrShown ? 9001 : 0);
        payment.insert(QStringLiteral("amountCents"), qrShown ? 1250 : 0);
        payment.insert(QStringLiteral("errorMessage"), QString());
        payment.insert(QStringLiteral("qrCode"), qrShown ? link : QString());
        // The link is percent-encoded so that it stays one piece inside the image URL. Left as it
        // is, its question mark would start a query and cut off the rest; encoded, "bizpayurl?pr="
        // becomes "bizpayurl%3Fpr%3D".
        payment.insert(QStringLiteral("qrCodeSource"),
            qrShown ? QStringLiteral("image://qr/") + QString::fromLatin1(QUrl::toPercentEncoding(link)) : QString());
        payment.insert(QStringLiteral("terminalsJson"), QStringLiteral("[{\"id\":\"9\",\"name\":\"一号收银台\"}]"));
        payment.insert(QStringLiteral("terminalId"), 9);
        payment.insert(QStringLiteral("terminalIdText"), QStringLiteral("9"));
        payment.insert(QStringLiteral("terminalName"), QStringLiteral("演示门店 - 一号收银台"));
        payment.insert(QStringLiteral("lakalaMisAvailable"), false);
        payment.insert(QStringLiteral("terminalSelectionRequired"), false);
        PageCashierStandIn cashier;
        // In the QR row the 12.50 is already in the payment, so the entry is back to zero. In the
        // other rows it is typed but not yet charged: the preview holds 1250 cents while
        // amountCents is 0.
        cashier.insert(QStringLiteral("amountText"), qrShown ? QStringLiteral("0.00") : QStringLiteral("12.5"));
        cashier.insert(QStringLiteral("amountCents"), 0);
        cashier.insert(QStringLiteral("previewAmountCents"), qrShown ? 0 : 1250);
        cashier.insert(QStringLiteral("errorMessage"), QString());

        TextCollation textCollation;
        // Declared after the objects published to it, so it is destroyed before them. The context
        // only borrows those pointers, and bindings must not outlive what they read.
        QQmlApplicationEngine engine;
        engine.addImportPath(QString::fromLatin1(qmlImportPath));
        engine.rootContext()->setContextProperty(QStringLiteral("settingsController"), &settings);
        engine.rootContext()->setContextProperty(QStringLiteral("loginController"), &login);
        engine.rootContext()->setContextProperty(QStringLiteral("privacyConsentController"), &privacy);
        engine.rootContext()->setContextProperty(QStringLiteral("paymentController"), &payment);
        engine.rootContext()->setContextProperty(QStringLiteral("cashierController"), &cashier);
        engine.rootContext()->setContextProperty(QStringLiteral("textCollation"), &textCollation);
        engine.addImageProvider(QStringLiteral("qr"), new QrCodeImageProvider);
        engine.load(QUrl(QString::fromLatin1(appRootQmlUrl)));
        // A QML file that fails to load leaves this list empty, so the check also guards the
        // first() call below.
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        auto* page = window->property("cashierPage").value<QQuickItem*>();
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        page->setProperty("activeTab", tab);
        QObject* sheet = nullptr;
        if (!popup.isEmpty()) {
            // A name the page does not have gives a null pointer here and fails the row.
            sheet = page->property(popup.toLatin1().constData()).value<QObject*>();
            QVERIFY(sheet);
            // The two account dialogs open through the page, which fills in what they show.
            if (popup == QLatin1String("securityDialog")) {
                // Untyped parameters of a QML function are QVariants, and invokeMethod matches by
                // type, so each string is wrapped instead of being passed as a QString.
                QVERIFY(QMetaObject::invokeMethod(page, "requestSecurityVerification",
                    Q_ARG(QVariant, QStringLiteral("确认订单退款")),
                    Q_ARG(QVariant, QStringLiteral("退款金额 12.50 元。验证通过后才会提交服务器。")),
                    Q_ARG(QVariant, QVariant())));
            } else if (popup == QLatin1String("changePasswordDialog")) {
                QVERIFY(QMetaObject::invokeMethod(page, "openChangePasswordDialog"));
            } else {
                QVERIFY(QMetaObject::invokeMethod(sheet, "open"));
            }
            // Waiting comes before reading item, which may still be null until the popup has been
            // opened.
            QTRY_VERIFY(sheet->property("opened").toBool());
            // The page's properties name the overlays' declarations; the popup is made on first use.
            sheet = sheet->property("item").value<QObject*>();
            QVERIFY(sheet);
        }
        // Two frames after opening: the popup is laid out and painted.
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        // An idle window swaps no frames, so each one has to be requested. The second request
        // waits for the first frame, since two updates in a row could be merged into one.
        window->update();
        QTRY_VERIFY(frames.size() >= 1);
        window->update();
        QTRY_VERIFY(frames.size() >= 2);

        const QImage shot = window->grabWindow();
        QVERIFY(!shot.isNull());
        const QString out = QStringLiteral(CASHIER_BINARY_DIR "/screenshots");
        QDir().mkpath(out);
        // Saved before the colour check, so a row that fails there still leaves its picture. The
        // row name keeps the files apart, as in cashier-theme-sheet-purple-dark.png.
        QVERIFY(shot.save(out + QStringLiteral("/cashier-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));

        // A point in the card's left margin, half-way down, shows the theme's surface.
        auto* shell = page->property("shellContent").value<QQuickItem*>();
        QVERIFY(shell && shell->isVisible());
        auto* paymentTab = shell->property("paymentTab").value<QQuickItem*>();
        QVERIFY(paymentTab);
        // sheet is still null when the row names no popup, and then the payment panel is the card.
        auto* card = sheet ? sheet->property("background").value<QQuickItem*>()
                           : paymentTab->property("paymentPanel").value<QQuickItem*>();
        QVERIFY(card);
        // The probe is in logical units while the grabbed image is in device pixels, hence the
        // ratio. With a card starting at x 100 and a ratio of 2, the probe at 109 reads pixel
        // column 218.
        const QPointF probe = card->mapToScene(QPointF(9, card->height() / 2));
        const qreal ratio = shot.devicePixelRatio();
        const QColor got = shot.pixelColor(QPoint(int(probe.x() * ratio), int(probe.y() * ratio)));
        const QColor expected(surface);
        // The three channel differences are added up, which allows for small rounding only.
        // Against #211a31, which is 33, 26, 49, a reading of 36, 30, 53 differs by 11 and passes,
        // while white differs by 657. On failure the colour found is printed.
        QVERIFY2(
            qAbs(got.red() - expected.red()) + qAbs(got.green() - expected.green()) + qAbs(got.blue() - expected.blue())
                < 12,
            qPrintable(got.name()));
    }
};

QTEST_MAIN(tst_CashierPageRender)
#include "tst_CashierPageRender.moc"
