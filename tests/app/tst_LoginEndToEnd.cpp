/*
 * Runs a login through the application's real QML root, with controllers and HTTP client talking
 * to a fake backend over sockets. The test fills in the account through LoginController, then
 * calls the login page's own functions by name. Submitting without consent must send nothing;
 * accepting the agreement must send exactly one login request. From there the right password leads
 * to a stored access token and a hidden login page, the wrong one to an error message on a page
 * that stays visible.
 */
#include "AppQmlPlugin.h"
#include "DemoRoutes.h"
#include "FakeBackend.h"
#include "TestFolders.h"
#include "backend/AuthRepository.h"
#include "backend/LoginController.h"
#include "backend/QtHttpClient.h"
#include "core/PrivacyConsentController.h"
#include "core/QmlSelfCheck.h"
#include "settings/SavedAccountStore.h"
#include "settings/TokenStore.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>

// The real login screen, the real login controller and the fake merchant
// backend over sockets: a cashier accepts the agreement, logs in and reaches
// the cashier page.
class tst_LoginEndToEnd : public QObject {
    Q_OBJECT

private:
    // QML types get generated class names, such as LoginPage_QMLTYPE_12, so only the start can be
    // matched. A longer type name with the same start would match as well; the first hit wins, and
    // null means none.
    static QQuickItem* findByType(QObject* root, const char* typePrefix)
    {
        for (QQuickItem* item : root->findChildren<QQuickItem*>()) {
            if (QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String(typePrefix)))
                return item;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // Both calls work only before the first window and the first Controls import. Software
        // rendering lets the test run without a GPU.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    void loginThroughTheScreen_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("reachesCashierPage");
        QTest::newRow("right password") << QString::fromLatin1(DemoRoutes::password) << true;
        QTest::newRow("wrong password") << QStringLiteral("nope") << false;
    }

    void loginThroughTheScreen()
    {
        QFETCH(QString, password);
        QFETCH(bool, reachesCashierPage);

        // Locals are destroyed in reverse order: the engine goes first, while the controllers its
        // bindings read still exist, and the folders holding the settings file go last.
        TestFolders folders;
        FakeBackend backend;
        QVERIFY(backend.start());
        DemoRoutes::install(backend);

        QSettings settings(folders.root() + QStringLiteral("/org.ini"), QSettings::IniFormat);
        QtHttpClient client(QUrl(backend.baseUrl().toString() + QLatin1Char('/')));
        TokenStore tokens(&settings);
        AuthRepository auth(&client, &tokens);
        SavedAccountStore saved(&settings);
        LoginController login(&auth, &saved);
        PrivacyConsentController consent(&settings);

        QQmlApplicationEngine engine;
        engine.addImportPath(QString::fromLatin1(qmlImportPath));
        // Set before load(), so that bindings find the controllers when first evaluated.
        engine.rootContext()->setContextProperty(QStringLiteral("loginController"), &login);
        engine.rootContext()->setContextProperty(QStringLiteral("privacyConsentController"), &consent);
        engine.load(QUrl(QString::fromLatin1(appRootQmlUrl)));
        // A QML error leaves the list empty, which would make first() below invalid.
        QCOMPARE(engine.rootObjects().size(), 1);
        QObject* root = engine.rootObjects().first();

        QQuickItem* loginPage = findByType(root, "LoginPage");
        QVERIFY(loginPage);
        QTRY_VERIFY(loginPage->isVisible());

        login.setAccount(QString::fromLatin1(DemoRoutes::account));
        login.setPassword(password);
        // Not yet accepted: the screen asks for consent first, then logs in.
        QVERIFY(QMetaObject::invokeMethod(loginPage, "submitLogin"));
        // A request begun by submitLogin would show as busy at once, so no waiting is needed here.
        QVERIFY(!login.busy());
        QCOMPARE(backend.requestsTo(QStringLiteral("/user/login/client")).size(), 0);
        QVERIFY(QMetaObject::invokeMethod(loginPage, "acceptLicenseAndLogin"));
        QVERIFY(consent.licenseAccepted());

        // The count must be exactly one: the earlier submit must not be sent as well once consent
        // is given.
        QTRY_COMPARE_WITH_TIMEOUT(backend.requestsTo(QStringLiteral("/user/login/client")).size(), 1, 10000);
        const QJsonObject sent = backend.requestsTo(QStringLiteral("/user/login/client")).first().json();
        QCOMPARE(sent.value(QStringLiteral("username")).toString(), QString::fromLatin1(DemoRoutes::account));

        if (reachesCashierPage) {
            QTRY_VERIFY_WITH_TIMEOUT(login.isAuthenticated(), 10000);
            QTRY_VERIFY(!loginPage->isVisible());
            QVERIFY(root->property("cashierPage").value<QObject*>());
            QVERIFY(!tokens.accessToken().isEmpty());
        } else {
            // The error message marks the end of the failed attempt; checking the login state
            // sooner would prove nothing.
            QTRY_VERIFY_WITH_TIMEOUT(!login.errorMessage().isEmpty(), 10000);
            QVERIFY(!login.isAuthenticated());
            QVERIFY(loginPage->isVisible());
        }
    }
};

QTEST_MAIN(tst_LoginEndToEnd)
#include "tst_LoginEndToEnd.moc"
