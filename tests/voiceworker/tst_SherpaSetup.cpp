#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// What stands between a failed fetch of the sherpa-onnx release and a green run: setup
// stops with an error, and a test that needs the release fails in CI instead of skipping.
class tst_SherpaSetup : public QObject {
    Q_OBJECT

private:
    // An exitCode of -1 means that the program gave no exit code of its own, so the tests rule it
    // out separately from a real failure.
    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    static Run run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
        const QString& workingDirectory = {})
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        if (!workingDirectory.isEmpty())
            process.setWorkingDirectory(workingDirectory);
        process.start(program, arguments);
        Run result;
        // Covers a program that did not start, ran longer than 60 seconds or crashed. Its output
        // is dropped, and the QProcess destructor kills a child that is still running.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return result;
        result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    // The body comes without an interpreter line, which is added here. The file closes on return,
    // so the script is complete on disk before a caller runs it.
    static bool writeScript(const QString& path, const QByteArray& body)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("#!/bin/sh\n" + body) > 0
            && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private slots:
    // setup.sh in a scratch checkout without the release: every Debian package reported
    // installed, and on the PATH only the tools it uses and the given npm.
    void setupFailsWhenTheFetchFails_data()
    {
        QTest::addColumn<QByteArray>("npm"); // the npm script; none: no npm at all
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no npm") << QByteArray() << QByteArray("setup: error: npm is missing");
        QTest::newRow("registry unreachable")
            << QByteArray("echo 'npm ERR! network request failed' >&2\nexit 1\n")
            << QByteArray("setup: error: could not fetch sherpa-onnx-linux-x64@1.13.8");
        // This npm succeeds but leaves a real archive holding just a README, so setup gets past
        // the fetch and has to notice that the library is absent.
        QTest::newRow("package without the library")
            << QByteArray("mkdir package && echo readme > package/README.md\n"
                          "tar -czf sherpa-onnx-linux-x64-1.13.8.tgz package && rm -r package\n")
            << QByteArray("setup: error: the sherpa-onnx-linux-x64@1.13.8 package holds no libsherpa-onnx-c-api.so");
    }

    void setupFailsWhenTheFetchFails()
    {
        QFETCH(QByteArray, npm);
        QFETCH(QByteArray, message);
        QTemporaryDir checkout;
        QVERIFY(checkout.isValid());
        QVERIFY(QDir().mkpath(checkout.filePath(QStringLiteral("scripts"))));
        QVERIFY(QFile::copy(QStringLiteral(CASHIER_SOURCE_DIR "/scripts/setup.sh"),
            checkout.filePath(QStringLiteral("scripts/setup.sh"))));
        const QString bin = checkout.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        // Answers for each argument that is not an option: "-W cmake" prints "cmake installed".
        QVERIFY(writeScript(bin + QStringLiteral("/dpkg-query"),
            "for a in \"$@\"; do case \"$a\" in -*) ;; *) echo \"$a installed\" ;; esac; done\n"));
        if (!npm.isEmpty())
            QVERIFY(writeScript(bin + QStringLiteral("/npm"), npm));
        for (const char* tool : { "dirname", "grep", "cat", "mktemp", "rm", "mkdir", "tar", "gzip" }) {
            const QString found = QStandardPaths::findExecutable(QString::fromLatin1(tool));
            QVERIFY2(!found.isEmpty(), tool);
            QVERIFY(QFile::link(found, bin + QLatin1Char('/') + QLatin1String(tool)));
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Replaces the PATH instead of extending it, otherwise an npm installed on the machine
        // would be found in the "no npm" row.
        environment.insert(QStringLiteral("PATH"), bin);
        environment.insert(QStringLiteral("TMPDIR"), checkout.path());

        // bash is looked up on the test's own PATH, because the child's PATH has none.
        const Run setup = run(QStandardPaths::findExecutable(QStringLiteral("bash")),
            { checkout.filePath(QStringLiteral("scripts/setup.sh")) }, environment);
        // Setup must have ended by itself with an error; a crash or a timeout gives -1 and does
        // not count.
        QVERIFY2(setup.exitCode != 0 && setup.exitCode != -1, setup.out + setup.err);
        QVERIFY2(setup.err.contains(message), setup.err.constData());
        // A failed setup must leave neither a version mark nor anything unpacked from the package,
        // such as the README of the third row.
        QVERIFY(!QFile::exists(checkout.filePath(QStringLiteral("third_party/sherpa-onnx/VERSION"))));
        QVERIFY(!QFile::exists(checkout.filePath(QStringLiteral("third_party/sherpa-onnx/README.md"))));
    }

    // A test of the release, run where the release is missing: failed in CI, skipped elsewhere.
    void realLibraryTestsFailInCi_data()
    {
        QTest::addColumn<QString>("ci");
        QTest::addColumn<bool>("fails");
        QTest::newRow("CI") << QStringLiteral("true") << true;
        QTest::newRow("developer machine") << QString() << false;
        QTest::newRow("CI switched off") << QStringLiteral("false") << false;
    }

    void realLibraryTestsFailInCi()
    {
        QFETCH(QString, ci);
        QFETCH(bool, fails);
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the child at an empty directory, so a release already fetched on this machine
        // cannot turn the expected failure or skip into a pass.
        environment.insert(QStringLiteral("CASHIER_REAL_SHERPA_DIR"), empty.path());
        // The variable has to be removed, not just left alone, since this test may itself be
        // running in CI.
        if (ci.isEmpty())
            environment.remove(QStringLiteral("CI"));
        else
            environment.insert(QStringLiteral("CI"), ci);
        // A program of one test still takes the test's name first, as the batched programs do.
        const Run test = run(QStringLiteral(SHERPA_RUNTIME_TEST),
            { QStringLiteral("tst_SherpaRuntime"), QStringLiteral("realLibraryWithEmptyModels") }, environment,
            empty.path());
        if (fails) {
            QVERIFY2(test.exitCode > 0, test.out.constData());
            QVERIFY2(
                test.out.contains("FAIL!  : tst_SherpaRuntime::realLibraryWithEmptyModels()"), test.out.constData());
            QVERIFY(test.out.contains("scripts/setup.sh must fetch it"));
        } else {
            QVERIFY2(test.exitCode == 0, test.out.constData());
            // Exit code 0 would also fit a passed test, so the SKIP line is checked too.
            QVERIFY2(
                test.out.contains("SKIP   : tst_SherpaRuntime::realLibraryWithEmptyModels()"), test.out.constData());
        }
    }
};

QTEST_GUILESS_MAIN(tst_SherpaSetup)
#include "tst_SherpaSetup.moc"
