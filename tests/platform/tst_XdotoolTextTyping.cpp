/*
 * Checks how a text is cut into runs of xdotool, each run being one argument list, and what
 * typeText() reports when the program cannot be found. invocations() only builds the lists, so the
 * table needs neither xdotool nor an X server.
 */
#include "platform/XdotoolTextTyping.h"

#include <QTest>

// What xdotool is asked to do for a text: characters typed after "--", line feeds and tabs
// pressed as keys.
class tst_XdotoolTextTyping : public QObject {
    Q_OBJECT

private slots:
    void invocations_data()
    {
        const auto type = [](const QString& text) {
            return QStringList { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("12"),
                QStringLiteral("--"), text };
        };
        const auto keys = [](const QStringList& names) {
            return QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("12") } + names;
        };
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("runs");
        QTest::newRow("plain") << "6228 480" << QList<QStringList> { type("6228 480") };
        // The space does not split the text, because it is passed as a single list entry.
        QTest::newRow("option-like text stays one argument") << "--help -x" << QList<QStringList> { type("--help -x") };
        QTest::newRow("line feed") << "ab\nc" << QList<QStringList> { type("ab"), keys({ "Return" }), type("c") };
        // Neighbouring keys share a run: "a" is typed, line feed and tab become one run with
        // Return and Tab, "b" is typed, and the last line feed is a run of its own, four in all.
        QTest::newRow("keys together") << "a\n\tb\n"
                                       << QList<QStringList> { type("a"), keys({ "Return", "Tab" }), type("b"),
                                              keys({ "Return" }) };
        // No run at all, rather than one that types an empty text.
        QTest::newRow("empty") << "" << QList<QStringList> {};
    }
    void invocations()
    {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, runs);
        QCOMPARE(XdotoolTextTyping::invocations(text), runs);
    }

    void missingProgram()
    {
        // The program name is passed in, so the failure can be tested even where xdotool is
        // installed.
        XdotoolTextTyping typing(nullptr, QStringLiteral("no-such-xdotool-program"));
        QString reason;
        QVERIFY(!typing.typeText(QStringLiteral("1"), &reason));
        QCOMPARE(reason, QStringLiteral("找不到 no-such-xdotool-program 程序"));
    }
};

QTEST_APPLESS_MAIN(tst_XdotoolTextTyping)
#include "tst_XdotoolTextTyping.moc"
