#pragma once

#include "GuiThreadTestLog.h"

#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

#include <memory>

// Qt Quick Test puts QtTest's handler in place only as its first test case starts, long after the
// runner's set-up has run, and once per program. Started here from the first engine instead, QtTest's
// log is in place before any test case, GuiThreadTestLog goes over it, and the test cases' own start
// finds the log already started.
inline void keepOtherThreadsOffTheQuickTestLog(QQmlEngine* engine)
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QQmlComponent component(engine);
    component.setData("import QtTest\nTestResult {}\n", QUrl());
    const std::unique_ptr<QObject> result(component.create());
    if (!result || !QMetaObject::invokeMethod(result.get(), "startLogging"))
        qFatal("QtTest's log could not be started: %s", qPrintable(component.errorString()));
    GuiThreadTestLog::install();
}
