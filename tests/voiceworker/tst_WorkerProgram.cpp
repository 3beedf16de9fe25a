/*
 * Starts the built worker program as a child process and checks its exit code, its JSON lines on
 * standard output and its text on standard error. The data rows give arguments, settings and
 * environment; runWorker() turns them into one finished process, and jsonLines() turns its output
 * into objects to compare. Tests that need models or a library build a resource root first and
 * point the worker at it through an environment variable. The last three test pairs start no
 * process and call the argument functions directly. No state passes from one test to the next.
 */
#include "PrivatePulseAudio.h"
#include "RealSherpaLibrary.h"
#include "SherpaTestRoot.h"
#include "voiceworker/SherpaOnnxFileNames.h"
#include "voiceworker/VoiceWorkerSettings.h"
#include "voiceworker/WorkerArguments.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

// The worker program as its parent sees it: arguments in, exit code and lines out.
class tst_WorkerProgram : public QObject {
    Q_OBJECT

private:
    // What one finished run left behind. An exit code of -1 means the process did not start or did
    // not end in time, and -2 means it crashed. Neither equals a code the tests expect (0 to 3),
    // so such a run fails the first comparison of its exit code.
    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    // Runs the worker to its end and collects everything it wrote. An empty environment or working
    // directory leaves the test's own in force, so callers that need a controlled setup must pass
    // a filled environment.
    static Run runWorker(
        const QStringList& arguments, const QProcessEnvironment& environment = {}, const QString& workingDirectory = {})
    {
        QProcess process;
        if (!environment.isEmpty())
            process.setProcessEnvironment(environment);
        if (!workingDirectory.isEmpty())
            process.setWorkingDirectory(workingDirectory);
        process.start(QStringLiteral(CASHIER_BINARY_DIR "/bin/rorod_sherpa_voice_worker"), arguments);
        // With its input closed, the child reads end of file at once and cannot sit waiting for
        // text from the test.
        process.closeWriteChannel();
        Run run;
        // This is false both after 15 seconds and when the program could not be started. The run
        // then keeps exit code -1 and empty output, and the QProcess destructor ends a child that
        // is still running.
        if (!process.waitForFinished(15000))
            return run;
        // QProcess::exitCode() has a meaning only after a normal exit, so a crash gets its own
        // number instead.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

    // Turns the output into one object per non-blank line. The piece after the last line break is
    // empty and is skipped. Text that is not a JSON object becomes an empty object but still
    // counts, so stray output shows up in the size checks.
    static QList<QJsonObject> jsonLines(const QByteArray& out)
    {
        QList<QJsonObject> lines;
        for (const QByteArray& line : out.split('\n')) {
            if (!line.trimmed().isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
        }
        return lines;
    }

    // The worker's environment for a resource root: no fake switches left over, and
    // the given sound server (none when not given).
    static QProcessEnvironment workerEnvironment(
        const SherpaTestRoot& root, const QTemporaryDir& scratch, const PrivatePulseAudio* pulse = nullptr)
    {
        // Both branches give a complete environment, which then replaces the test's own in the
        // child.
        QProcessEnvironment environment
            = pulse ? pulse->clientEnvironment() : PrivatePulseAudio::environmentWithoutServer(scratch.path());
        // keys() returns a separate list, so entries can be removed from the environment inside
        // the loop.
        for (const QString& name : environment.keys()) {
            if (name.startsWith(QLatin1String("NORVALY_SHERPA_ONNX")) || name.startsWith(QLatin1String("FAKE_SHERPA")))
                environment.remove(name);
        }
        // This has to come after the loop, because the name begins with a prefix that the loop
        // removes.
        environment.insert(QStringLiteral("NORVALY_SHERPA_ONNX_DIR"), root.path());
        return environment;
    }

    static QString settingsArgument(const QString& recognition)
    {
        return encodeWorkerSettingsArgument(QJsonObject { { QStringLiteral("commandRecognition"), recognition } });
    }

    // Gives a process id that was real a moment ago. The id is read between start and end, because
    // processId() is 0 once the process is over, and waitForFinished() makes sure that it has
    // ended before the id is used.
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
        // Empty means that the wording is left open and the test asks just for some text on
        // standard error.
        QTest::addColumn<QByteArray>("stderrText");

        const QByteArray invalid = "Invalid parent process identifier.\n";
        QTest::newRow("unknown option") << QStringList { QStringLiteral("--bogus") } << 1 << QByteArray();
        QTest::newRow("option without value") << QStringList { QStringLiteral("--mode") } << 1 << QByteArray();
        QTest::newRow("pid zero") << QStringList { QStringLiteral("--parent-pid"), QStringLiteral("0") } << 3
                                  << invalid;
        QTest::newRow("pid negative") << QStringList { QStringLiteral("--parent-pid=-12") } << 3 << invalid;
        // This is 2^32, one more than the highest value parentPidRange accepts, so it is refused
        // as malformed and not looked up as a process.
        QTest::newRow("pid above range") << QStringList { QStringLiteral("--parent-pid"), QStringLiteral("4294967296") }
                                         << 3 << invalid;
        QTest::newRow("pid letters") << QStringList { QStringLiteral("--parent-pid"), QStringLiteral("abc") } << 3
                                     << invalid;
        // The number itself is well formed here, so the exit code is 3 as for the malformed ones,
        // but the text differs. endedPid() runs while the table is built, so its process is over
        // before the worker starts.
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
        // The parent reads standard output as JSON lines, so argument errors may appear on
        // standard error alone.
        QVERIFY2(run.out.isEmpty(), "no JSON line on an argument failure");
        if (stderrText.isEmpty())
            QVERIFY(!run.err.isEmpty());
        else
            QCOMPARE(run.err, stderrText);
    }

    void helpPrintsUsageAndExitsZero()
    {
        // Help is a success: exit code 0 and the usage on standard output. The two option
        // descriptions are searched for within it, which leaves the rest of the layout free to
        // change.
        const Run run = runWorker({ QStringLiteral("--help") });
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains("Worker mode: continuous or manual."));
        QVERIFY(run.out.contains("Parent cashier process identifier."));
    }

    void startFailureWritesExactlyOneFatalLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no options") << QStringList {};
        // The test's own process id belongs to a process that lives through the whole run, so the
        // parent check passes. The stray word at the end must not count as an argument error: the
        // expected code is 2, not 1.
        QTest::newRow("live parent and extra positional")
            << QStringList { QStringLiteral("--parent-pid"), QString::number(QCoreApplication::applicationPid()),
                   QStringLiteral("--mode"), QStringLiteral("manual"), QStringLiteral("stray") };
    }

    // Without models the line before the fatal one, when the runtime beside the program
    // loads, names that runtime; nothing else comes first.
    void startFailureWritesExactlyOneFatalLine()
    {
        QFETCH(QStringList, arguments);
        // No environment is passed, so whether the runtime loads depends on where the test runs.
        // That is why one line and two lines are both accepted below.
        const Run run = runWorker(arguments);
        QCOMPARE(run.exitCode, 2);
        const QList<QJsonObject> lines = jsonLines(run.out);
        QVERIFY(lines.size() == 1 || lines.size() == 2);
        // Whatever the count, the fatal line has to be the last one, with a message that is not
        // empty.
        const QJsonObject message = lines.last();
        QCOMPARE(message.value(QStringLiteral("type")).toString(), QStringLiteral("fatal"));
        QVERIFY(!message.value(QStringLiteral("message")).toString().isEmpty());
        if (lines.size() == 2) {
            QCOMPARE(lines.first().value(QStringLiteral("type")).toString(), QStringLiteral("status"));
            QVERIFY(lines.first().value(QStringLiteral("message")).toString().endsWith(QStringLiteral("运行库已加载")));
        }
        QVERIFY(!run.out.contains("\"ready\""));
    }

    // Each failing start step: one "fatal" with its text, no "ready", exit code 2.
    void startStepFailures_data()
    {
        // The library file the resource root is built with. A row chooses the real set of symbols
        // or a variant that lacks one.
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("recognition");
        QTest::addColumn<QString>("nulls"); // "!" in front: the creators throw instead
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QByteArray>("onnxRuntime"); // written beside the library when not empty
        QTest::addColumn<QString>("fatal");
        QTest::addColumn<QString>("before"); // the one line before the fatal one, when there is one
        const QString full = QStringLiteral(FAKE_SHERPA_LIBRARY);
        const QString manual = QStringLiteral("manual");
        const QString continuous = QStringLiteral("continuous");
        const QString cloud = QStringLiteral("cloud");
        const QString local = QStringLiteral("local");
        const QString symbols = QStringLiteral("sherpa-onnx运行库缺少必要C API符号");
        // The two rows with this library expect the same text in different modes. Manual mode with
        // cloud recognition fails as well, so the symbols are required whether or not that mode
        // would use them.
        const QString noResult = QStringLiteral(FAKE_SHERPA_LIBRARY_NO_OFFLINE_RESULT);
        QTest::newRow("missing symbol, manual cloud")
            << noResult << manual << cloud << QString() << QString() << QByteArray() << symbols << QString();
        QTest::newRow("missing symbol, continuous local")
            << noResult << continuous << local << QString() << QString() << QByteArray() << symbols << QString();
        // Mode and recognition pick the step under test: continuous with cloud reaches the keyword
        // spotter without a recognizer, and manual with local reaches the recognizer without a
        // spotter.
        QTest::newRow("null spotter") << full << continuous << cloud << QStringLiteral("spotter") << QString()
                                      << QByteArray() << QStringLiteral("KWS唤醒模型初始化失败") << QString();
        QTest::newRow("null keyword stream")
            << full << continuous << cloud << QStringLiteral("keywordStream") << QString() << QByteArray()
            << QStringLiteral("KWS唤醒流创建失败") << QString();
        QTest::newRow("null recognizer") << full << manual << local << QStringLiteral("recognizer") << QString()
                                         << QByteArray() << QStringLiteral("ASR短句识别模型初始化失败") << QString();
        // A creator that throws must end in the same text as one that returns null, so the parent
        // sees no difference between the two.
        QTest::newRow("throwing spotter") << full << continuous << cloud << QStringLiteral("!spotter") << QString()
                                          << QByteArray() << QStringLiteral("KWS唤醒模型初始化失败") << QString();
        QTest::newRow("throwing keyword stream")
            << full << continuous << cloud << QStringLiteral("!keywordStream") << QString() << QByteArray()
            << QStringLiteral("KWS唤醒流创建失败") << QString();
        QTest::newRow("throwing recognizer")
            << full << manual << local << QStringLiteral("!recognizer") << QString() << QByteArray()
            << QStringLiteral("ASR短句识别模型初始化失败") << QString();
        // The expected text stops at the colon. What follows it is the detail of the failed load,
        // which the prefix comparison below leaves open.
        QTest::newRow("garbage ONNX Runtime")
            << full << manual << cloud << QString() << QString() << QByteArray("not a library")
            << QStringLiteral("无法加载sherpa-onnx依赖库：") << QString();
        // The one row with a line before the fatal one: the runtime loads and is named, and then
        // the missing encoder file stops the start.
        QTest::newRow("missing KWS files, continuous")
            << full << continuous << cloud << QString() << QStringLiteral("kws/encoder.onnx") << QByteArray()
            << QStringLiteral("sherpa-onnx资源不完整：KWS encoder")
            << QStringLiteral("status:sherpa-onnx 0.0.0-fake 运行库已加载");
        // No row of this test has a sound server, yet the others expect their own text, so their
        // steps must fail before a microphone is looked for. Here nothing else is wrong, and the
        // start gets as far as the microphone.
        QTest::newRow("no sound server") << full << manual << cloud << QString() << QString() << QByteArray()
                                         << QStringLiteral("未检测到可用麦克风") << QString();
    }
    void startStepFailures()
    {
        QFETCH(QString, library);
        QFETCH(QString, mode);
        QFETCH(QString, recognition);
        QFETCH(QString, nulls);
        QFETCH(QString, removed);
        QFETCH(QByteArray, onnxRuntime);
        QFETCH(QString, fatal);
        QFETCH(QString, before);
        SherpaTestRoot root(library);
        QVERIFY(root.isValid());
        // remove() returns false for a file that is not there, so a mistyped path in a row fails
        // here and does not leave the root complete.
        if (!removed.isEmpty())
            QVERIFY(QFile::remove(root.filePath(removed)));
        if (!onnxRuntime.isEmpty())
            QVERIFY(root.writeFile(QStringLiteral("bin/") + SherpaOnnxFileNames::onnxRuntimeLibrary, onnxRuntime));
        QTemporaryDir runtimeDir;
        QProcessEnvironment environment = workerEnvironment(root, runtimeDir);
        // "!spotter" sets FAKE_SHERPA_THROW to "spotter", while "spotter" without the mark sets
        // FAKE_SHERPA_NULL to the same word. One run never gets both variables from here.
        if (nulls.startsWith(QLatin1Char('!')))
            environment.insert(QStringLiteral("FAKE_SHERPA_THROW"), nulls.mid(1));
        else
            environment.insert(QStringLiteral("FAKE_SHERPA_NULL"), nulls);
        const Run run
            = runWorker({ QStringLiteral("--mode"), mode, QStringLiteral("--settings"), settingsArgument(recognition) },
                environment);
        QCOMPARE(run.exitCode, 2);
        const QList<QJsonObject> lines = jsonLines(run.out);
        // The count is exact, so a second fatal line or an unexpected status line fails the row.
        QCOMPARE(lines.size(), before.isEmpty() ? 1 : 2);
        if (!before.isEmpty())
            QCOMPARE(workerMessageLines(lines).first(), before);
        QCOMPARE(lines.last().value("type").toString(), QStringLiteral("fatal"));
        // Compared by its beginning, because some rows give just the fixed part of the message. On
        // failure the whole message is printed.
        QVERIFY2(lines.last().value("message").toString().startsWith(fatal),
            qPrintable(lines.last().value("message").toString()));
    }

    // After scripts/setup.sh, without any model: the worker started as the station starts it
    // (from its own folder, with the station's environment and arguments) loads the fetched
    // runtime and names it with its version before it names the missing models. A root named
    // relative to the checkout is the package as setup unpacked it.
    void fetchedRuntimeWithoutModels_data()
    {
        QTest::addColumn<bool>("rootVariable");
        QTest::newRow("as the station starts it") << false;
        QTest::newRow("root variable relative to the checkout") << true;
    }
    void fetchedRuntimeWithoutModels()
    {
        QFETCH(bool, rootVariable);
        REQUIRE_REAL_SHERPA_LIBRARY();
        QTemporaryDir scratch;
        QProcessEnvironment environment = PrivatePulseAudio::environmentWithoutServer(scratch.path());
        // The same clearing as in workerEnvironment(), which cannot be used here because it always
        // sets the resource root, and the first row needs that variable to be absent.
        for (const QString& name : environment.keys()) {
            if (name.startsWith(QLatin1String("NORVALY_SHERPA_ONNX")) || name.startsWith(QLatin1String("FAKE_SHERPA")))
                environment.remove(name);
        }
        // No resource root installed on this machine or for this user takes part.
        environment.insert(QStringLiteral("ProgramData"), scratch.filePath(QStringLiteral("machine")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
        environment.remove(QStringLiteral("LOCALAPPDATA"));
        QString workingDirectory = scratch.path();
        // The relative path is worked out from the checkout folder, so the worker must also run in
        // that folder. From the scratch folder the same text would lead somewhere else.
        if (rootVariable) {
            workingDirectory = QStringLiteral(CASHIER_SOURCE_DIR);
            environment.insert(
                QStringLiteral("NORVALY_SHERPA_ONNX_DIR"), QDir(workingDirectory).relativeFilePath(realSherpaDir()));
        }
        // Default settings, sent in full through the same encoder, instead of the single key that
        // settingsArgument() sends.
        const QString settings = encodeWorkerSettingsArgument(VoiceWorkerSettings().toJson());
        const Run run = runWorker(
            { QStringLiteral("--mode"), QStringLiteral("continuous"), QStringLiteral("--settings"), settings,
                QStringLiteral("--parent-pid"), QString::number(QCoreApplication::applicationPid()) },
            environment, workingDirectory);
        QCOMPARE(run.exitCode, 2);
        // Comparing the whole list fixes the order as well as the texts: first the loaded runtime
        // with its version, then one fatal line naming all five missing KWS files. A new version
        // of the fetched runtime needs a new number here.
        QCOMPARE(workerMessageLines(jsonLines(run.out)),
            (QStringList { QStringLiteral("status:sherpa-onnx 1.13.8 运行库已加载"),
                QStringLiteral("fatal:sherpa-onnx资源不完整：KWS encoder，KWS decoder，KWS joiner，KWS tokens，KWS "
                               "keywords") }));
    }

    // The shipped release throws from its creators on an empty model file; the
    // worker must still end with that step's "fatal" and exit code 2, not abort.
    void realLibraryWithEmptyModels_data()
    {
        // As in startStepFailures, mode and recognition together decide which creator is reached
        // first: the keyword spotter in continuous mode, the recognizer in manual mode with local
        // recognition.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("recognition");
        QTest::addColumn<QString>("fatal");
        QTest::newRow("keyword spotter") << QStringLiteral("continuous") << QStringLiteral("cloud")
                                         << QStringLiteral("KWS唤醒模型初始化失败");
        QTest::newRow("recognizer") << QStringLiteral("manual") << QStringLiteral("local")
                                    << QStringLiteral("ASR短句识别模型初始化失败");
    }
    void realLibraryWithEmptyModels()
    {
        QFETCH(QString, mode);
        QFETCH(QString, recognition);
        QFETCH(QString, fatal);
        REQUIRE_REAL_SHERPA_LIBRARY();
        // The library and the ONNX Runtime must come from the same release, so both files are
        // handed to the root.
        SherpaTestRoot root(
            realSherpaFile(SherpaOnnxFileNames::cApiLibrary), realSherpaFile(SherpaOnnxFileNames::onnxRuntimeLibrary));
        QVERIFY(root.isValid());
        QTemporaryDir runtimeDir;
        const Run run
            = runWorker({ QStringLiteral("--mode"), mode, QStringLiteral("--settings"), settingsArgument(recognition) },
                workerEnvironment(root, runtimeDir));
        QCOMPARE(run.exitCode, 2);
        const QList<QJsonObject> lines = jsonLines(run.out);
        // One line is all that may appear. The status naming the runtime belongs to the case of
        // missing model files, and here the files exist.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value("type").toString(), QStringLiteral("fatal"));
        QCOMPARE(lines.first().value("message").toString(), fatal);
    }

    void settingsDecodeWithOrWithoutPadding_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QJsonObject>("expected");
        QJsonObject settings { { QStringLiteral("wakeWords"), QStringLiteral("小收小收") },
            { QStringLiteral("threshold"), 0.25 } };
        // The compact form is 45 bytes: 33 of ASCII and 12 for the four Chinese characters in
        // UTF-8. 45 divides by 3, so its Base64 would have no padding, and the "padded" and
        // "unpadded" rows would be the same.
        QByteArray json = QJsonDocument(settings).toJson(QJsonDocument::Compact);
        // Make sure the standard encoding needs padding.
        if (json.size() % 3 == 0) {
            // The extra key adds 8 bytes, which makes 53. That leaves a remainder of 2 and so one
            // "=" at the end of the encoded text.
            settings.insert(QStringLiteral("pad"), 1);
            json = QJsonDocument(settings).toJson(QJsonDocument::Compact);
        }
        // The URL alphabet keeps the "=" at the end unless told otherwise, so the bare form has to
        // be cut from it by hand.
        const QString padded = QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding));
        QString bare = padded;
        while (bare.endsWith(QLatin1Char('=')))
            bare.chop(1);
        QTest::newRow("padded") << padded << settings;
        QTest::newRow("unpadded") << bare << settings;
        QTest::newRow("ours") << encodeWorkerSettingsArgument(settings) << settings;
        // From this row on the value holds no JSON object, and the decoder answers with an empty
        // one. The array row is valid JSON, which shows that parsing alone is not enough.
        QTest::newRow("empty") << QString() << QJsonObject();
        QTest::newRow("not json") << QStringLiteral("bm90IGpzb24") << QJsonObject();
        QTest::newRow("array") << QString::fromLatin1(QByteArray("[1,2]").toBase64(QByteArray::Base64UrlEncoding))
                               << QJsonObject();
    }

    // Calls the decoder directly in the test process, so a failure shows the two objects and not
    // just an exit code.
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
        // Upper case and a blank at the end must not change the meaning of the word.
        QTest::newRow("manual upper with blank") << QStringLiteral("MANUAL ") << false;
        QTest::newRow("manual") << QStringLiteral("manual") << false;
        QTest::newRow("continuous") << QStringLiteral("continuous") << true;
        // Words other than "manual" count as continuous, and so does a missing value. A worker
        // started without a mode therefore listens continuously.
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
        // 2^32 - 1, the highest id accepted. It does not fit a signed 32-bit integer, hence the
        // qint64 column.
        QTest::newRow("upper bound") << QStringLiteral("4294967295") << qint64(4294967295LL);
        QTest::newRow("one") << QStringLiteral("1") << qint64(1);
        // Zero is the answer for text that is not a valid id. The digits before the blank must not
        // be taken as 12.
        QTest::newRow("blank inside") << QStringLiteral("12 3") << qint64(0);
    }

    void parentPidRange()
    {
        QFETCH(QString, value);
        QFETCH(qint64, pid);
        QCOMPARE(parseParentPidArgument(value), pid);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_WorkerProgram)
#include "tst_WorkerProgram.moc"
