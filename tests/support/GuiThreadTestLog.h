#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <cstdio>

// QtTest's message handler reads the running test function and data row without a lock, so a line
// another thread logs while a row ends can read the row's freed name. Installed over QtTest's handler
// inside a test run, this passes QtTest the GUI thread's lines only and writes other threads' lines
// straight to standard error. QtTest puts its predecessor back when the run ends.
class GuiThreadTestLog {
public:
    // Call from the test run itself (initTestCase), after QtTest has put its handler in place.
    static void install()
    {
        const QtMessageHandler previous = qInstallMessageHandler(&handle);
        if (previous != &handle)
            s_testLog.store(previous);
    }

    // Runs a test object as QTest::qExec does, with this handler in place before its first function.
    // Every test program's main runs its test object through this.
    static int exec(QObject* test, int argc, char** argv)
    {
        QTest::qInit(test, argc, argv);
        install();
        const int failures = QTest::qRun();
        QTest::qCleanup();
        return failures;
    }
    // The same for a program that runs its tests from its own start-up (the station drivers).
    static int exec(QObject* test, const QStringList& arguments)
    {
        QList<QByteArray> bytes;
        for (const QString& argument : arguments)
            bytes.append(argument.toLocal8Bit());
        QList<char*> argv;
        for (QByteArray& argument : bytes)
            argv.append(argument.data());
        return exec(test, int(argv.size()), argv.data());
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        const QCoreApplication* app = QCoreApplication::instance();
        const QtMessageHandler testLog = s_testLog.load();
        if (testLog && app && QThread::currentThread() == app->thread()) {
            testLog(type, context, message);
            return;
        }
        const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }

    static inline std::atomic<QtMessageHandler> s_testLog { nullptr };
};
