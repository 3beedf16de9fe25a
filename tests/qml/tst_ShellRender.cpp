/*
 * Loads the application's root QML with property maps in place of its controllers, brings the
 * window into the state a data row names, and judges the grabbed image by its pixels. A pixel near
 * the corner tells the theme and whether a popup's veil lies over it, a count in the middle tells
 * that content is drawn, and a count of ring-coloured pixels tells that keyboard focus shows. The
 * settings and maps have to be in place before the QML loads, since its bindings read them while
 * the window is created. A separate test loads the same QML with no controllers and looks at how
 * it minimizes.
 */
#include "AppQmlPlugin.h"
#include "core/QmlSelfCheck.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

// The login controller's values as a map, with the verbs the window and the page call on their own
// (the user-info load after a login, permission checks) answering as for a user without permissions.
class LoginStandIn : public QQmlPropertyMap {
    Q_OBJECT
public:
    // Passing `this` hands the map the derived class's meta-object, so QML can call the invokable
    // methods below. The map's plain constructor would offer QML just the inserted keys.
    LoginStandIn()
        : QQmlPropertyMap(this, nullptr)
    {
    }
    // Follows the row's `authenticated` value. A key that was never inserted reads as an invalid
    // variant, hence false.
    Q_INVOKABLE bool loadUserInfo() { return value(QStringLiteral("authenticated")).toBool(); }
    Q_INVOKABLE bool hasPermission(const QString&) const { return false; }
};

// The window's screens render in both shell themes, with the Chinese texts drawn;
// the grabs land in build/screenshots for a look by eye.
class tst_ShellRender : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The graphics API has to be chosen before the first window exists. Software rendering
        // needs no GPU, so the grabs work on a machine without one.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // The style has to be set before any QML that imports Qt Quick Controls is loaded; later
        // calls have no effect.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    void screens_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("consent");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("errorMessage");
        QTest::addColumn<QRgb>("background");

        // The expected colours of the bare login window. The veiled ones further down are 40 % of
        // these, channel by channel.
        const QRgb light = qRgb(0xf6, 0xf8, 0xfb);
        const QRgb dark = qRgb(0x11, 0x18, 0x27);
        QTest::newRow("login-light") << "light" << true << false << ""
                                     << "" << light;
        QTest::newRow("login-dark") << "dark" << true << false << ""
                                    << "" << dark;
        QTest::newRow("login-error-light")
            << "light" << true << false << "" << QStringLiteral("用户名或密码错误") << light;
        // `systemDarkMode` is true in this test, yet the light background is expected: the login
        // window does not follow the system into dark.
        QTest::newRow("login-system-stays-light") << "system" << true << false << ""
                                                  << "" << light;
        // Modal popups lay a 60 % black veil over the window.
        const QRgb lightVeiled = qRgb(0x62, 0x63, 0x64);
        // What stays visible is 40 %: 0xf6 is 246, and 246 * 0.4 = 98.4, so 0x62; 248 gives 99
        // (0x63) and 251 gives 100 (0x64).
        QTest::newRow("consent-light") << "light" << false << false << ""
                                       << "" << lightVeiled;
        // The same sum on the dark background: 17, 24 and 39 become 6.8, 9.6 and 15.6, rounded to
        // 0x07, 0x0a and 0x10.
        QTest::newRow("consent-dark") << "dark" << false << false << ""
                                      << "" << qRgb(0x07, 0x0a, 0x10);
        // The logged-in window is narrow: its corner is the narrow layout's dark header under the veil.
        QTest::newRow("close-dialog-dark") << "dark" << true << true << "close"
                                           << "" << qRgb(0x0d, 0x0b, 0x08);
        // Not logged in, so the corner under the veil is the login background, as in the consent
        // row.
        QTest::newRow("close-dialog-light") << "light" << true << false << "close"
                                            << "" << lightVeiled;
        // Focus opens no popup, so the corner keeps its unveiled colour; the ring has its own
        // check at the end of the test.
        QTest::newRow("login-focus-remember-light") << "light" << true << false << "focus-remember"
                                                    << "" << light;
        QTest::newRow("login-focus-remember-dark") << "dark" << true << false << "focus-remember"
                                                   << "" << dark;
        QTest::newRow("license-agreement-light") << "light" << true << false << "license"
                                                 << "" << lightVeiled;
    }

    void screens()
    {
        QFETCH(QString, theme);
        QFETCH(bool, consent);
        QFETCH(bool, authenticated);
        QFETCH(QString, action);
        QFETCH(QString, errorMessage);
        QFETCH(QRgb, background);

        // The maps are declared before the engine and so destroyed after it. Context properties do
        // not take ownership, and bindings may still read them while the engine goes down.
        QQmlPropertyMap settings;
        settings.insert(QStringLiteral("themeMode"), theme);
        settings.insert(QStringLiteral("systemDarkMode"), true);
        LoginStandIn login;
        login.insert(QStringLiteral("account"), QStringLiteral("demo"));
        login.insert(QStringLiteral("password"), QStringLiteral("secret"));
        login.insert(QStringLiteral("authenticated"), authenticated);
        login.insert(QStringLiteral("errorMessage"), errorMessage);
        login.insert(QStringLiteral("busy"), false);
        login.insert(QStringLiteral("rememberAccount"), true);
        login.insert(QStringLiteral("rememberPassword"), false);
        QQmlPropertyMap privacy;
        privacy.insert(QStringLiteral("licenseAccepted"), consent);
        privacy.insert(QStringLiteral("licenseText"),
            QStringLiteral("NorvalyTillmoro使用许可协议\n\n一、总则：本协议是您与软件提供方之间的约定。"));

        // Set by the focus rows alone; null skips the ring check.
        QQuickItem* focused = nullptr;
        QQmlApplicationEngine engine;
        engine.addImportPath(QString::fromLatin1(qmlImportPath));
        engine.rootContext()->setContextProperty(QStringLiteral("settingsController"), &settings);
        engine.rootContext()->setContextProperty(QStringLiteral("loginController"), &login);
        engine.rootContext()->setContextProperty(QStringLiteral("privacyConsentController"), &privacy);
        engine.load(QUrl(QString::fromLatin1(appRootQmlUrl)));
        // `load()` returns nothing: a QML error shows as an empty list of root objects.
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        if (action == QLatin1String("close")) {
            // The window is expected to answer the close event with its dialog. `opened` turns
            // true once the popup's enter transition has ended, so it is polled.
            window->close();
            QTRY_VERIFY(window->property("closeConfirmDialog").value<QObject*>()->property("opened").toBool());
        } else if (action == QLatin1String("license")) {
            auto* page = window->property("loginPage").value<QObject*>();
            QMetaObject::invokeMethod(page, "openLicenseAgreement");
            QTRY_VERIFY(page->property("licenseAgreementPopup").value<QObject*>()->property("opened").toBool());
        } else if (action == QLatin1String("focus-remember")) {
            auto* page = window->property("loginPage").value<QObject*>();
            focused = page->property("rememberAccountCheck").value<QQuickItem*>();
            QVERIFY(focused);
            // The reason matters: Qt Quick Controls report `visualFocus` for focus gained by Tab,
            // not for focus gained by a mouse click.
            focused->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(focused->hasActiveFocus());
        } else if (!consent) {
            // Without consent the dialog comes up by itself, with no action from the test.
            QTRY_VERIFY(window->property("privacyStartupDialog").value<QObject*>()->property("opened").toBool());
        }
        // Popups lay out and fade in over a few frames.
        QTest::qWait(300);

        const QImage shot = window->grabWindow();
        QVERIFY(!shot.isNull());
        const QString out = QStringLiteral(CASHIER_BINARY_DIR "/screenshots");
        QDir().mkpath(out);
        // The row's tag becomes part of the file name, as in shell-login-dark.png, so tags have to
        // be unique and fit for a file name.
        QVERIFY(shot.save(out + QStringLiteral("/shell-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));

        const QRgb corner = shot.pixel(3, 3);
        // Three steps per channel absorb rounding in the blend: an expected 0x62 (98) accepts 95
        // to 101.
        const auto near = [](int a, int b) { return qAbs(a - b) <= 3; };
        QVERIFY2(near(qRed(corner), qRed(background)) && near(qGreen(corner), qGreen(background))
                && near(qBlue(corner), qBlue(background)),
            qPrintable(QColor(corner).name()));

        // Scans the middle third of the width and the middle half of the height. In a 900 x 600
        // image that is 300 x 300 = 90000 pixels, of which more than 2000 must differ from the
        // corner; a plain background would count 0.
        int inked = 0;
        for (int y = shot.height() / 4; y < shot.height() * 3 / 4; ++y)
            for (int x = shot.width() / 3; x < shot.width() * 2 / 3; ++x)
                inked += shot.pixel(x, y) != corner;
        QVERIFY2(inked > 2000, qPrintable(QString::number(inked)));

        // The focus ring is drawn round the focused control, in the ring colour of its theme.
        if (focused) {
            const QColor ring(theme == QLatin1String("dark") ? QStringLiteral("#93c5fd") : QStringLiteral("#1d4ed8"));
            const QRectF box = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
            // Five pixels of margin take in a ring drawn outside the control. The cut with the
            // image's rectangle keeps the loops from reading beyond its edge.
            const QRect around = box.toAlignedRect().adjusted(-5, -5, 5, 5).intersected(shot.rect());
            int ringPixels = 0;
            // `bottom()` and `right()` of a QRect are the last row and column inside it, hence the
            // `<=`.
            for (int y = around.top(); y <= around.bottom(); ++y)
                for (int x = around.left(); x <= around.right(); ++x) {
                    // A pixel counts when its three channel differences add up to less than 40,
                    // which lets in slightly blended edges. Against #1d4ed8 (29, 78, 216), a pixel
                    // of (39, 88, 226) is 30 away and counts, while white is 442 away.
                    const QColor c = shot.pixelColor(x, y);
                    ringPixels
                        += qAbs(c.red() - ring.red()) + qAbs(c.green() - ring.green()) + qAbs(c.blue() - ring.blue())
                        < 40;
                }
            // Twice width plus height is the control's outline at one pixel thick: a control of
            // 120 x 24 needs 288 ring pixels, so a ring on one side is not enough.
            QVERIFY2(ringPixels >= 2 * int(box.width() + box.height()), qPrintable(QString::number(ringPixels)));
        }
    }

    // Without a tray (no flag published) hiding would strand the window: it goes to the taskbar instead.
    void withoutTrayMinimizeKeepsTaskbarButton()
    {
        QQmlApplicationEngine engine;
        engine.addImportPath(QString::fromLatin1(qmlImportPath));
        engine.load(QUrl(QString::fromLatin1(appRootQmlUrl)));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!window->property("trayIcon").value<QObject*>());
        QMetaObject::invokeMethod(window, "minimizeToTray");
        // The window system may confirm the new state later, so it is polled.
        QTRY_COMPARE(window->visibility(), QWindow::Minimized);
        // A minimized window still counts as visible in Qt; a hidden one would not, and this tells
        // the two apart.
        QVERIFY(window->isVisible());
    }
};

QTEST_MAIN(tst_ShellRender)
#include "tst_ShellRender.moc"
