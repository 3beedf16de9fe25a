#include "voiceworker/WorkerArguments.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

// The worker program as its parent sees it: arguments in, exit code and lines out.
class tst_WorkerProgram : public QObject {
    Q_OBJECT

private:
    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    static Run runWorker(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral(CASHIER_BINARY_DIR "/bin/rorod_sherpa_voice_worker"), arguments);
        process.closeWriteChannel();
        Run run;
        if (!process.waitForFinished(15000))
            return run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

    static qint64 endedPid()
    {
        QProcess gone;
        gone.start(QStringLiteral("true"));
        gone.waitForStarted();
        const qint64 pid = gone.processId();
        gone.waitForFinished();
        return pid;
    }

private slots:
    void commandLineOutcomes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("stderrText");

        const QByteArray invalid = "Invalid parent process identifier.\n";
        QTest::newRow("unknown option") << QStringList { QStringLiteral("--bogus") } << 1 << QByteArray();
        QTest::newRow("option without value") << QStringList { QStringLiteral("--mode") } << 1 << QByteArray();
        QTest::newRow("pid zero") << QStringList { QStringLiteral("--parent-pid"), QStringLiteral("0") } << 3
                                  << invalid;
        QTest::newRow("pid negative") << QStringList { QStringLiteral("--parent-pid=-12") } << 3 << invalid;
        QTest::newRow("pid above range") << QStringList { QStringLiteral("--parent-pid"), QStringLiteral("4294967296") }
                                         << 3 << invalid;
        QTest::newRow("pid letters") << QStringList { QStringLiteral("--parent-pid"), QStringLiteral("abc") } << 3
                                     << invalid;
        QTest::newRow("pid gone") << QStringList { QStringLiteral("--parent-pid"), QString::number(endedPid()) } << 3
                                  << QByteArray("Parent process is no longer available.\n");
    }

    void commandLineOutcomes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, stderrText);

        const Run run = runWorker(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.out.isEmpty(), "no JSON line on an argument failure");
        if (stderrText.isEmpty())
            QVERIFY(!run.err.isEmpty());
        else
            QCOMPARE(run.err, stderrText);
    }

    void helpPrintsUsageAndExitsZero()
    {
        const Run run = runWorker({ QStringLiteral("--help") });
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains("Worker mode: continuous or manual."));
        QVERIFY(run.out.contains("Parent cashier process identifier."));
    }

    void startFailureWritesExactlyOneFatalLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no options") << QStringList {};
        QTest::newRow("live parent and extra positional")
            << QStringList { QStringLiteral("--parent-pid"), QString::number(QCoreApplication::applicationPid()),
                   QStringLiteral("--mode"), QStringLiteral("manual"), QStringLiteral("stray") };
    }

    void startFailureWritesExactlyOneFatalLine()
    {
        QFETCH(QStringList, arguments);
        const Run run = runWorker(arguments);
        QCOMPARE(run.exitCode, 2);
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        const QJsonObject message = QJsonDocument::fromJson(lines.first()).object();
        QCOMPARE(message.value(QStringLiteral("type")).toString(), QStringLiteral("fatal"));
        QVERIFY(!message.value(QStringLiteral("message")).toString().isEmpty());
        QVERIFY(!run.out.contains("\"ready\""));
    }

    void settingsDecodeWithOrWithoutPadding_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QJsonObject>("expected");
        QJsonObject settings { { QStringLiteral("wakeWords"), QStringLiteral("小收小收") },
            { QStringLiteral("threshold"), 0.25 } };
        QByteArray json = QJsonDocument(settings).toJson(QJsonDocument::Compact);
        // Make sure the standard encoding needs padding.
        if (json.size() % 3 == 0) {
            settings.insert(QStringLiteral("pad"), 1);
            json = QJsonDocument(settings).toJson(QJsonDocument::Compact);
        }
        const QString padded = QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding));
        QString bare = padded;
        while (bare.endsWith(QLatin1Char('=')))
            bare.chop(1);
        QTest::newRow("padded") << padded << settings;
        QTest::newRow("unpadded") << bare << settings;
        QTest::newRow("ours") << encodeWorkerSettingsArgument(settings) << settings;
        QTest::newRow("empty") << QString() << QJsonObject();
        QTest::newRow("not json") << QStringLiteral("bm90IGpzb24") << QJsonObject();
        QTest::newRow("array") << QString::fromLatin1(QByteArray("[1,2]").toBase64(QByteArray::Base64UrlEncoding))
                               << QJsonObject();
    }

    void settingsDecodeWithOrWithoutPadding()
    {
        QFETCH(QString, value);
        QFETCH(QJsonObject, expected);
        QCOMPARE(decodeWorkerSettingsArgument(value), expected);
    }

    void modeWords_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("continuous");
        QTest::newRow("manual upper with blank") << QStringLiteral("MANUAL ") << false;
        QTest::newRow("manual") << QStringLiteral("manual") << false;
        QTest::newRow("continuous") << QStringLiteral("continuous") << true;
        QTest::newRow("none") << QStringLiteral("none") << true;
        QTest::newRow("missing") << QString() << true;
    }

    void modeWords()
    {
        QFETCH(QString, value);
        QFETCH(bool, continuous);
        QCOMPARE(isContinuousModeArgument(value), continuous);
    }

    void parentPidRange_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("pid");
        QTest::newRow("upper bound") << QStringLiteral("4294967295") << qint64(4294967295LL);
        QTest::newRow("one") << QStringLiteral("1") << qint64(1);
        QTest::newRow("blank inside") << QStringLiteral("12 3") << qint64(0);
    }

    void parentPidRange()
    {
        QFETCH(QString, value);
        QFETCH(qint64, pid);
        QCOMPARE(parseParentPidArgument(value), pid);
    }
};

QTEST_GUILESS_MAIN(tst_WorkerProgram)
#include "tst_WorkerProgram.moc"
