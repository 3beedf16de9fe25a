/*
 * Watches what the controller hands to the desktop: addresses, folders and clipboard text.
 * Handlers registered for six schemes catch the opened addresses inside the process, so no browser
 * starts, and the shared recorder is emptied before each test or row. Opening a folder goes
 * through an external program, which a stub script placed first on PATH replaces. The handlers,
 * PATH and the current folder are process-wide state, so the tests put them back.
 */
#include "TestFolders.h"
#include "core/FileActionController.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QUrlQuery>

namespace {

// Stands in for the browser and every other URL opener: records what the station asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Called by name through the meta-object system, so it must stay a slot that takes one QUrl,
    // and its name must match the string given to setUrlHandler.
    void open(const QUrl& url) { opened.append(url); }
};

// The refused schemes are listed as well: if one were opened by mistake, it would land in the
// recorder and fail the test instead of starting a program.
const char* const recordedSchemes[] = { "http", "https", "ftp", "file", "javascript", "mailto" };

} // namespace

class tst_FileActionController : public QObject {
    Q_OBJECT

private:
    UrlRecorder m_recorder;

private slots:
    void initTestCase()
    {
        for (const char* scheme : recordedSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_recorder, "open");
    }
    void cleanupTestCase()
    {
        // QDesktopServices keeps its handlers globally, so they are removed while the recorder
        // still exists.
        for (const char* scheme : recordedSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Runs before every data row too, so a count of 1 belongs to the current row alone.
    void init() { m_recorder.opened.clear(); }

    void openUrlAcceptsOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("opened"); // empty: nothing may open

        QTest::newRow("https with a space opens encoded") << "https://shop.example.com/help page?q=1"
                                                          << "https://shop.example.com/help%20page?q=1";
        QTest::newRow("plain https, trimmed") << "  https://example.com/a  "
                                              << "https://example.com/a";
        QTest::newRow("scheme in capitals") << "HTTP://example.com/"
                                            << "http://example.com/";
        // Text without a scheme is accepted when it starts with www, and it is given http rather
        // than https.
        QTest::newRow("bare www host over http") << "www.example.com"
                                                 << "http://www.example.com";
        QTest::newRow("ftp") << "ftp://example.com/file.txt"
                             << "";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
        QTest::newRow("mailto") << "mailto:help@example.com"
                                << "";
        QTest::newRow("blank") << "   "
                               << "";
    }
    void openUrlAcceptsOnlyWebAddresses()
    {
        QFETCH(QString, input);
        QFETCH(QString, opened);
        FileActionController controller;
        // The expected address doubles as the expected result: the ftp row leaves it empty, so
        // openUrl must return false and nothing may be recorded.
        QCOMPARE(controller.openUrl(input), !opened.isEmpty());
        if (opened.isEmpty()) {
            QVERIFY(m_recorder.opened.isEmpty());
            return;
        }
        QCOMPARE(m_recorder.opened.size(), 1);
        // Compared fully encoded, because the default form would show %20 as a space and hide
        // whether the address was encoded.
        QCOMPARE(m_recorder.opened.first().toString(QUrl::FullyEncoded), opened);
    }

    void openUrlInAppRefusesBlankBeforeParsing_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("result");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << " \t " << false;
        QTest::newRow("javascript") << "javascript:void(0)" << false;
        QTest::newRow("https") << "https://example.com/x" << true;
    }
    void openUrlInAppRefusesBlankBeforeParsing()
    {
        QFETCH(QString, input);
        QFETCH(bool, result);
        FileActionController controller;
        QCOMPARE(controller.openUrlInApp(input, QStringLiteral("title")), result);
        // The return value and the recorder must agree: a refused address may not have been opened
        // anyway.
        QCOMPARE(m_recorder.opened.size(), result ? 1 : 0);
    }

    void customerServiceOpensTheChatbotPageWithItsQuery()
    {
        FileActionController controller;
        QVERIFY(controller.openCustomerService());
        QCOMPARE(m_recorder.opened.size(), 1);
        const QUrl url = m_recorder.opened.first();
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        // The .invalid domain is reserved and does not resolve; the host is checked only by this
        // ending, whereas scheme and query must match exactly.
        QVERIFY2(url.host().endsWith(QLatin1String(".invalid")), qPrintable(url.host()));
        QCOMPARE(url.query(QUrl::FullyEncoded), QStringLiteral("isFloat=false&robotName=NorvalyTillmoro"));
    }

    void revealFileHandsTheFolderToXdgOpen()
    {
        TestFolders folders;
        // A stub file manager that records how many arguments it got and what they were.
        const QString bin = folders.root() + QStringLiteral("/bin");
        const QString record = folders.root() + QStringLiteral("/xdg-open.txt");
        QVERIFY(QDir().mkpath(bin));
        QFile stub(bin + QStringLiteral("/xdg-open"));
        QVERIFY(stub.open(QIODevice::WriteOnly));
        // arg replaces only the quoted %1 with the record path; printf's %s and the shell's $1
        // stay as they are. Each call appends one line holding the argument count, a bar and the
        // first argument.
        stub.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '%1'\n").arg(record).toUtf8());
        stub.close();
        // The script needs the execute bit, and it is closed first because Linux refuses to run a
        // file that is still open for writing.
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        // Putting the stub folder first makes it win over an installed xdg-open, while the old
        // entries remain available behind it.
        qputenv("PATH", QFile::encodeName(bin) + ':' + oldPath);

        // Characters a shell would act on must reach the file manager untouched.
        const QString folder = folders.root() + QStringLiteral("/receipts $HOME; `id` & co");
        QVERIFY(QDir().mkpath(folder));
        QFile receipt(folder + QStringLiteral("/receipt 1.pdf"));
        QVERIFY(receipt.open(QIODevice::WriteOnly));
        receipt.close();

        FileActionController controller;
        // Neither a missing file nor an empty path may start the file manager. The stub appends,
        // so a wrong start would add a line and break the exact comparison at the end.
        QVERIFY(!controller.revealFile(folders.root() + QStringLiteral("/missing.pdf")));
        QVERIFY(!controller.revealFile(QString()));
        const QString oldCurrent = QDir::currentPath();
        // The receipt is passed as a relative path, yet the folder must arrive as an absolute one.
        // The current folder and PATH are restored before the result is checked, since a failing
        // QVERIFY leaves the function at once.
        QDir::setCurrent(folders.root());
        const bool revealed = controller.revealFile(QStringLiteral("receipts $HOME; `id` & co/receipt 1.pdf"));
        QDir::setCurrent(oldCurrent);
        qputenv("PATH", oldPath);
        QVERIFY(revealed);

        QFile recorded(record);
        // The stub runs as a separate process, so its output is polled for.
        QTRY_VERIFY_WITH_TIMEOUT(recorded.exists() && recorded.size() > 0, 10000);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        // The leading 1 proves that the folder arrived as a single argument, not split at its
        // blanks.
        QCOMPARE(QString::fromUtf8(recorded.readAll()), QStringLiteral("1|%1\n").arg(folder));
    }

    void copyTextPutsTextOnTheClipboard()
    {
        FileActionController controller;
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Known text is put there first, so that a refused empty copy can be seen to leave the
        // clipboard alone.
        clipboard->setText(QStringLiteral("before"));
        QVERIFY(!controller.copyText(QString()));
        QCOMPARE(clipboard->text(), QStringLiteral("before"));
        QVERIFY(controller.copyText(QStringLiteral("订单 20261213-001")));
        QCOMPARE(clipboard->text(), QStringLiteral("订单 20261213-001"));
    }
};

// The clipboard needs a QGuiApplication, so the variant without a GUI would not do here.
QTEST_MAIN(tst_FileActionController)
#include "tst_FileActionController.moc"
