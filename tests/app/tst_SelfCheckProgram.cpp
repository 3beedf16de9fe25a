/*
 * Starts the built cashier binary as a child process, alone with the self-check argument or with
 * it between others, and requires a normal end, exit code 0 and the success line on stderr.
 */
#include <QProcess>
#include <QTest>

// The shipped GUI program answers "--check-qml" from its compiled-in UI module.
class tst_SelfCheckProgram : public QObject {
    Q_OBJECT

private slots:
    void checkQmlPasses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("alone") << QStringList { QStringLiteral("--check-qml") };
        QTest::newRow("among others") << QStringList { QStringLiteral("--verbose"), QStringLiteral("--check-qml"),
            QStringLiteral("x") };
    }

    void checkQmlPasses()
    {
        QFETCH(QStringList, arguments);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform plugin lets the GUI program start where there is no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(CASHIER_BINARY_DIR "/bin/NorvalyCashierPro"), arguments);
        QVERIFY(process.waitForFinished(60000));
        const QByteArray err = process.readAllStandardError();
        // Checked before the exit code, which has no meaning after a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, err.constData());
        QVERIFY2(err.contains("Cashier startup UI check passed"), err.constData());
    }
};

QTEST_GUILESS_MAIN(tst_SelfCheckProgram)
#include "tst_SelfCheckProgram.moc"
