// Put before each test file of a batched test program: the Qt Test main macros register the test
// under its file's name (tst_Foo for tst_Foo.cpp) instead of defining main(), which
// BatchedTestMain.cpp holds. The test runs with other threads' lines kept off QtTest's handler.
#pragma once

#include <QTest>

#include "GuiThreadTestLog.h"

bool registerBatchedTest(const char* sourceFile, int (*run)(int argc, char* argv[]));

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                            \
    static int batchedTestMain_##TestObject(int argc, char* argv[])                                                    \
    {                                                                                                                  \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                             \
        __VA_ARGS__                                                                                                    \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return GuiThreadTestLog::exec(&tc, argc, argv);                                                                \
    }                                                                                                                  \
    [[maybe_unused]] static const bool batchedTestRegistered_##TestObject                                              \
        = registerBatchedTest(__FILE__, &batchedTestMain_##TestObject);
