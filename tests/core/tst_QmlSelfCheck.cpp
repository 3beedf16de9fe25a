/*
 * Runs the QML start-up check on small documents written to a temporary folder and compares its
 * exit code. A document that loads gives 0; a syntax error, an unknown type or a missing module
 * gives 2.
 */
#include "core/QmlSelfCheck.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

class tst_QmlSelfCheck : public QObject {
    Q_OBJECT

private slots:
    void loadsOrReports_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("valid") << QByteArray("import QtQuick\nItem { width: 10 }\n") << 0;
        QTest::newRow("syntax error") << QByteArray("import QtQuick\nItem { width: }\n") << 2;
        QTest::newRow("unknown type") << QByteArray("import QtQuick\nItem { NoSuchType {} }\n") << 2;
        QTest::newRow("missing module") << QByteArray("import NoSuchModule\nItem {}\n") << 2;
    }

    void loadsOrReports()
    {
        QFETCH(QByteArray, qml);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("App.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(qml);
        // Closing flushes the text to disk before the check opens the file by its URL.
        file.close();
        // The expected message must be registered before the run. If it does not appear, the test
        // fails, so this checks the log line as well as the exit code. Failures match only the
        // prefix because the rest depends on the QML error.
        if (exitCode != 0)
            QTest::ignoreMessage(
                QtCriticalMsg, QRegularExpression(QStringLiteral("^Cashier startup UI check failed: ")));
        else
            QTest::ignoreMessage(QtInfoMsg, "Cashier startup UI check passed");
        QCOMPARE(runQmlSelfCheck(QUrl::fromLocalFile(file.fileName())), exitCode);
    }
};

QTEST_MAIN(tst_QmlSelfCheck)
#include "tst_QmlSelfCheck.moc"
