/*
 * Checks that license consent is kept in a QSettings file and that permission requests get their
 * answer during the call. The first test runs one ini path through two controllers in turn, so the
 * second sees only what the first left in the settings. The others use a controller with a null
 * settings pointer, which must still hold consent for its own lifetime and deliver the agreement
 * text. The last test covers the separate permission object, which takes no settings at all.
 */
#include "TestFolders.h"
#include "core/PermissionController.h"
#include "core/PrivacyConsentController.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

class tst_PrivacyConsentController : public QObject {
    Q_OBJECT

private slots:
    void consentIsWrittenOnceAndSurvivesRestart()
    {
        TestFolders folders;
        const QString path = folders.root() + QStringLiteral("/org.ini");
        {
            // This scope ends the first settings object and its controller before the same path is
            // opened again, which stands in for an application restart.
            QSettings settings(path, QSettings::IniFormat);
            PrivacyConsentController consent(&settings);
            QVERIFY(!consent.licenseAccepted());
            QSignalSpy spy(&consent, &PrivacyConsentController::licenseAcceptedChanged);
            consent.acceptLicense();
            // The second call changes nothing, so the signal count must stay at 1.
            consent.acceptLicense();
            QCOMPARE(spy.count(), 1);
            // Synced at once: the file holds it before the settings object goes.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().contains("licenseAccepted=true"));
        }
        QSettings settings(path, QSettings::IniFormat);
        PrivacyConsentController again(&settings);
        QVERIFY(again.licenseAccepted());
        again.setLicenseAccepted(false);
        QSettings reread(path, QSettings::IniFormat);
        QCOMPARE(reread.value(QStringLiteral("privacy/licenseAccepted")).toBool(), false);
    }

    void withoutSettingsConsentIsInMemoryOnly()
    {
        PrivacyConsentController consent(nullptr);
        QVERIFY(!consent.licenseAccepted());
        consent.acceptLicense();
        QVERIFY(consent.licenseAccepted());
    }

    void agreementTextHasItsLayout()
    {
        const QStringList lines = PrivacyConsentController(nullptr).licenseText().split(QLatin1Char('\n'));
        // The text is split at each line feed, so a blank line before the title would make first()
        // empty and fail here.
        QCOMPARE(lines.first(), QStringLiteral("《NorvalyTillmoro使用许可协议及权限与隐私声明》"));
        // The list lookup matches whole lines: a heading with trailing spaces or with text on the
        // same line does not count.
        for (const char* heading : { "一、服务说明", "二、账号使用", "三、账号注销", "四、我们收集和使用的信息",
                 "五、权限说明", "六、第三方 SDK", "七、信息共享", "八、数据保存与安全", "九、协议更新" })
            QVERIFY2(lines.contains(QString::fromUtf8(heading)), heading);
        QVERIFY(lines.last().startsWith(QStringLiteral("参考依据：")));
    }

    void cameraIsGrantedAtOnce()
    {
        PermissionController permissions;
        QSignalSpy granted(&permissions, &PermissionController::cameraPermissionGrantedNow);
        QSignalSpy changed(&permissions, &PermissionController::cameraPermissionChanged);
        // No event loop runs between the request and the counts, so the granted signal has to be
        // emitted inside the call. The changed signal stays silent.
        QVERIFY(permissions.requestCameraPermission());
        QCOMPARE(granted.count(), 1);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!permissions.requestNotificationPermission());
        QCOMPARE(permissions.availableSystemTtsVoicesJson(), QStringLiteral("[]"));
    }
};

QTEST_GUILESS_MAIN(tst_PrivacyConsentController)
#include "tst_PrivacyConsentController.moc"
