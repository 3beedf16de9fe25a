#include "TypingTarget.h"
#include "core/WindowsHotkeyService.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

// Typing into another program's focused text field through the X server, the way a scanned
// code reaches the program in front: one Enter per line break, Chinese whole, and nothing of
// the text read as an option or a command.
class tst_TextTyping : public QObject {
    Q_OBJECT

private:
    TypingTarget m_target;

    QStringList reported(const QString& kind) const { return m_target.reported(kind); }
    QString fieldText() const { return m_target.fieldText(); }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (the test runs under xvfb-run)");
    }

    void init()
    {
        QVERIFY(m_target.start(QStringLiteral(CASHIER_BINARY_DIR "/bin/typing_target")));
        QTRY_VERIFY_WITH_TIMEOUT(!reported(QStringLiteral("ready")).isEmpty(), 15000);
    }

    void cleanup() { m_target.stop(); }

    void lineBreaksArriveAsOneEnterEach()
    {
        WindowsHotkeyService service;
        QVERIFY(service.sendTextToForeground(QStringLiteral("ab\r\nc")));
        QCOMPARE(service.errorMessage(), QString());
        QTRY_COMPARE(fieldText(), QStringLiteral("abc"));
        QCOMPARE(reported(QStringLiteral("enter")), QStringList { QStringLiteral("ab") });
    }

    void typedWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Chinese") << QStringLiteral("微信收款");
        QTest::newRow("looks like options") << QStringLiteral("--delay 900 -h");
        QTest::newRow("shell characters") << QStringLiteral("$(touch x);`id` 'a' \"b\" *");
        QTest::newRow("payment code") << QStringLiteral("134567890123456789");
    }
    void typedWhole()
    {
        QFETCH(QString, text);
        WindowsHotkeyService service;
        QVERIFY(service.sendTextToForeground(text));
        QTRY_COMPARE(fieldText(), text);
        QVERIFY(reported(QStringLiteral("enter")).isEmpty());
    }

    void withoutXdotool()
    {
        QTemporaryDir emptyPath;
        QVERIFY(emptyPath.isValid());
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", emptyPath.path().toLocal8Bit());
        WindowsHotkeyService service;
        const bool typed = service.sendTextToForeground(QStringLiteral("12345"));
        const bool empty = service.sendTextToForeground(QString());
        qputenv("PATH", path);

        QVERIFY(!typed);
        QCOMPARE(service.errorMessage(), QStringLiteral("跨程序输入失败：找不到 xdotool 程序"));
        // An empty text is sent at once and leaves the last failure standing.
        QVERIFY(empty);
        QCOMPARE(service.errorMessage(), QStringLiteral("跨程序输入失败：找不到 xdotool 程序"));
        QCOMPARE(fieldText(), QString());
    }
};

QTEST_MAIN(tst_TextTyping)
#include "tst_TextTyping.moc"
