/*
 * Checks that a restart or shutdown request reaches systemctl with the right argument, that a
 * missing command is reported, and that the printer queries agree with each other. init() points
 * PATH at the temporary folder before each test and cleanup() puts the saved value back. The
 * folder itself lasts for the whole run, so a script left by one test is still there for the next.
 */
#include "platform/LinuxSystemPrinters.h"
#include "platform/LinuxSystemShutdown.h"
#include "platform/PlatformFactory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The system commands run against a stand-in "systemctl" that only records its
// arguments: PATH holds nothing else, so the real one can never be reached.
class tst_SystemShutdown : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QByteArray m_savedPath;

    QString recordPath() const { return m_dir.filePath(QStringLiteral("arguments.txt")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_savedPath = qgetenv("PATH");
    }

    void init()
    {
        // A record left by the previous row would end the wait at once and be compared with the
        // wrong arguments.
        QFile::remove(recordPath());
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }

    void cleanup() { qputenv("PATH", m_savedPath); }

    void startsSystemctlWithAFixedArgument_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArray>("arguments");
        QTest::newRow("restart") << int(SystemShutdown::Action::Restart) << QByteArray("reboot\n");
        QTest::newRow("shutdown") << int(SystemShutdown::Action::Shutdown) << QByteArray("poweroff\n");
    }

    void startsSystemctlWithAFixedArgument()
    {
        QFETCH(int, action);
        QFETCH(QByteArray, arguments);
        const QString script = m_dir.filePath(QStringLiteral("systemctl"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Each argument goes on a line of its own, so an extra one would show. The record is
        // written under another name and then renamed, so once it exists it is complete. mv needs
        // its full path because PATH holds only the test folder.
        file.write(
            QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1.tmp' && /bin/mv '%1.tmp' '%1'\n")
                .arg(recordPath())
                .toUtf8());
        // Linux refuses to run a file that is still open for writing.
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        const auto shutdown = PlatformFactory::createSystemShutdown();
        QVERIFY(shutdown->start(SystemShutdown::Action(action)));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordPath()), 5000);
        QFile record(recordPath());
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(record.readAll(), arguments);
    }

    void reportsAMissingCommand()
    {
        // The script of the earlier test would otherwise be found and started.
        QFile::remove(m_dir.filePath(QStringLiteral("systemctl")));
        LinuxSystemShutdown shutdown;
        QVERIFY(!shutdown.start(SystemShutdown::Action::Shutdown));
    }

    void printerQueriesAnswer()
    {
        // No printers need to be installed; the queries must answer without a GUI application.
        LinuxSystemPrinters printers;
        const QStringList names = printers.printerNames();
        const QString defaultName = printers.defaultPrinterName();
        QVERIFY(defaultName.isEmpty() || names.contains(defaultName));
    }
};

QTEST_GUILESS_MAIN(tst_SystemShutdown)
#include "tst_SystemShutdown.moc"
