#pragma once

#include <QCoreApplication>
#include <QString>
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
