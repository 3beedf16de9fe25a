#include "DesktopWiring.h"
#include "FakeAutoStartEntry.h"
#include "MessageCapture.h"
#include "TestFolders.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"

#include <QSettings>
#include <QTest>

namespace {

class PromptRoot : public QObject {
    Q_OBJECT
public:
    int finishedCalls = 0;
    Q_INVOKABLE void desktopStartupPromptFinished() { ++finishedCalls; }
};

} // namespace

class tst_DesktopWiring : public QObject {
    Q_OBJECT

private slots:
    void autoStartFollowsStartAndEverySave()
    {
        TestFolders folders;
        QSettings qsettings(folders.root() + QStringLiteral("/org.ini"), QSettings::IniFormat);
        SettingsStore store(&qsettings, folders.root() + QStringLiteral("/config.json"));
        SettingsController settings(&store, store.load(defaultSettings()));
        settings.setPushEnabled(false);
        FakeAutoStartEntry entry;
        const QString program = QStringLiteral("/opt/norvaly/NorvalyCashierPro");
        DesktopWiring wiring(settings, entry, program);

        wiring.start(true);
        QCOMPARE(entry.calls, QStringList { QStringLiteral("write \"/opt/norvaly/NorvalyCashierPro\"") });

        settings.setDesktopAutoStartEnabled(false);
        QVERIFY2(settings.save(), qPrintable(settings.errorMessage()));
        settings.setDesktopAutoStartEnabled(true);
        QVERIFY2(settings.save(), qPrintable(settings.errorMessage()));
        QCOMPARE(entry.calls,
            (QStringList { QStringLiteral("write \"/opt/norvaly/NorvalyCashierPro\""), QStringLiteral("remove"),
                QStringLiteral("write \"/opt/norvaly/NorvalyCashierPro\"") }));
    }

    void promptPlaysAfterTheLoadOnlyWithARootWindow()
    {
        TestFolders folders;
        QSettings qsettings(folders.root() + QStringLiteral("/org.ini"), QSettings::IniFormat);
        SettingsStore store(&qsettings, folders.root() + QStringLiteral("/config.json"));
        SettingsController settings(&store, store.load(defaultSettings()));
        FakeAutoStartEntry entry;
        MessageCapture capture;
        {
            DesktopWiring wiring(settings, entry, QStringLiteral("/opt/x"));
            wiring.promptDelayMs = 0;
            wiring.afterLoad(this, nullptr);
            QTest::qWait(50);
        }
        QVERIFY(capture.starting(QStringLiteral("Desktop startup prompt play:")).isEmpty());

        DesktopWiring wiring(settings, entry, QStringLiteral("/opt/x"));
        wiring.promptDelayMs = 10;
        PromptRoot root;
        wiring.afterLoad(this, &root);
        QVERIFY(capture.starting(QStringLiteral("Desktop startup prompt play:")).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(capture.starting(QStringLiteral("Desktop startup prompt play:")).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(root.finishedCalls >= 1, 15000);
    }
};

QTEST_MAIN(tst_DesktopWiring)
#include "tst_DesktopWiring.moc"
