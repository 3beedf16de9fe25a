#pragma once

#include "FileFixtures.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// Starts the demo backend program (with the environment it is given) and adds the addresses it
// writes to its --env-file, one NAME=value a line, to `env` for the station; false when it did not
// start or wrote nothing within 10 s.
inline bool startDemoBackend(
    QProcess& backend, const QString& envFile, QProcessEnvironment& env, const QStringList& moreArguments = {})
{
    backend.start(QStringLiteral(CASHIER_BINARY_DIR "/bin/demo_backend"),
        QStringList { QStringLiteral("--env-file"), envFile } + moreArguments);
    if (!backend.waitForStarted(10000)
        || !QTest::qWaitFor([&envFile] { return !readFileText(envFile).isEmpty(); }, 10000))
        return false;
    for (const QString& line : readFileText(envFile).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        env.insert(line.left(equals), line.mid(equals + 1));
    }
    return true;
}

// Runs the station offscreen on a 1280x800 counter screen described in a file under `root`: the
// desktop layout needs the window at least 900 pixels wide. False when the file could not be written.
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

// Runs a station program of the build (bin/<program>) to its end with `env`, its output merged into
// `output`; true when it started and finished within `timeoutMs`.
inline bool runStationProgram(
    QProcess& station, const QString& program, const QProcessEnvironment& env, int timeoutMs, QString& output)
{
    station.setProcessEnvironment(env);
    station.setProcessChannelMode(QProcess::MergedChannels);
    station.start(QStringLiteral(CASHIER_BINARY_DIR "/bin/") + program);
    const bool finished = station.waitForStarted(10000) && station.waitForFinished(timeoutMs);
    output = QString::fromUtf8(station.readAll());
    return finished;
}

inline bool exitedCleanly(const QProcess& program)
{
    return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

// QtTest cuts a failed check's text at 1,024 bytes, so a station that did not end cleanly has its
// report logged whole before the check that fails.
inline void logUnlessClean(bool finished, const QProcess& program, const QString& report)
{
    if (!finished || !exitedCleanly(program))
        qWarning().noquote() << report;
}
