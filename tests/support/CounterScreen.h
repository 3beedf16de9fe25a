#pragma once

#include <QFile>
#include <QProcessEnvironment>
#include <QString>

// Runs the station offscreen on a 1280x800 counter screen described in a file under `root`: the
// desktop layout needs the window at least 900 pixels wide, and the offscreen platform's own screen
// is 800 wide. False when the file could not be written.
inline bool useCounterScreen(QProcessEnvironment& env, const QString& root)
{
    QFile screen(root + QStringLiteral("/screen.json"));
    if (!screen.open(QIODevice::WriteOnly))
        return false;
    screen.write(R"({"windowFrameMargins": false, "screens": [{"name": "Counter", "x": 0, "y": 0,
        "width": 1280, "height": 800, "logicalDpi": 96, "logicalBpi": 96, "dpr": 1}]})");
    screen.close();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screen.fileName());
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    return true;
}
