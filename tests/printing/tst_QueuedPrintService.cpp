/*
 * Checks which scripts the queued service accepts and what lands in the string list it was given.
 * The list belongs to the test and is read directly after each print call.
 */
#include "printing/QueuedPrintService.h"

#include <QTest>

// The queued service keeps non-blank scripts unchanged in the caller's list.
class tst_QueuedPrintService : public QObject {
    Q_OBJECT

private slots:
    void blankScriptsRefused_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces and line feeds") << QStringLiteral("  \n\t\n");
        QTest::newRow("ideographic space") << QStringLiteral("\u3000");
    }
    void blankScriptsRefused()
    {
        QFETCH(QString, script);
        // The entry already present shows that a refused script neither adds to the list nor
        // clears it.
        QStringList sink { QStringLiteral("earlier") };
        QueuedPrintService service(&sink);
        QVERIFY(!service.print(script));
        QCOMPARE(sink, QStringList { QStringLiteral("earlier") });
    }

    // Leading and trailing line feeds must survive, and scripts keep the order of the calls.
    void keepsScriptUntrimmed()
    {
        QStringList sink;
        QueuedPrintService service(&sink);
        const QString first = QStringLiteral("\n  __paper 58\n__title 店\n\n");
        const QString second = QStringLiteral("second\n");
        QVERIFY(service.print(first));
        QVERIFY(service.print(second));
        QCOMPARE(sink, (QStringList { first, second }));
    }

    void withoutListRefuses()
    {
        // Without a list there is nowhere to keep the script, so print has to report failure.
        QueuedPrintService service(nullptr);
        QVERIFY(!service.print(QStringLiteral("x")));
    }
};

QTEST_APPLESS_MAIN(tst_QueuedPrintService)
#include "tst_QueuedPrintService.moc"
