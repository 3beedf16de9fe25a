/*
 * Calls openMicrophoneSettings() with PATH set to a temporary directory that may hold a fake
 * pavucontrol script. The script leaves its arguments in a file, from which the test learns how it
 * was started.
 */
#include "ScopedEnvironment.h"
#include "platform/LinuxSystemSettingsPages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The microphone page is the volume control's input tab when it is installed; there is no speech page.
class tst_LinuxSystemSettingsPages : public QObject {
    Q_OBJECT

private slots:
    void microphonePage_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("volume control installed") << true;
        QTest::newRow("not installed") << false;
    }

    void microphonePage()
    {
        QFETCH(bool, installed);
        QTemporaryDir bin;
        const QString called = bin.filePath(QStringLiteral("called"));
        if (installed) {
            QFile script(bin.filePath(QStringLiteral("pavucontrol")));
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The arguments are written under another name and then moved into place, so the file
            // is complete as soon as it exists. mv needs its full path because PATH holds just the
            // temporary directory.
            script.write("#!/bin/sh\necho \"$*\" > '" + called.toLocal8Bit() + ".new'\n/bin/mv '" + called.toLocal8Bit()
                + ".new' '" + called.toLocal8Bit() + "'\n");
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        ScopedEnvironment environment;
        // Replaces PATH instead of extending it, so a pavucontrol installed on the machine is not
        // found in the "not installed" row.
        environment.set("PATH", bin.path().toLocal8Bit());

        LinuxSystemSettingsPages pages;
        QCOMPARE(pages.openMicrophoneSettings(), installed);
        QVERIFY(!pages.openSpeechRecognitionSettings());
        if (installed) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(called), 5000);
            QFile file(called);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll().trimmed(), QByteArray("--tab=4"));
        }
    }
};

QTEST_GUILESS_MAIN(tst_LinuxSystemSettingsPages)
#include "tst_LinuxSystemSettingsPages.moc"
