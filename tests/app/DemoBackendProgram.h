#pragma once

#include "CounterScreen.h"
#include "FileFixtures.h"
#include "StopProcess.h"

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

// A station program of the build run to its end with `env`: the check fails, with the last of its
// output, unless it finished within `timeoutMs` and ended cleanly.
inline void expectCleanEnd(const QString& program, const QProcessEnvironment& env, int timeoutMs)
{
    QProcess station;
    ProgramGuard stationGuard { station };
    QString output;
    const bool finished = runStationProgram(station, program, env, timeoutMs, output);
    logUnlessClean(finished, station, output);
    QVERIFY2(finished, qPrintable(output.right(4000)));
    QVERIFY2(exitedCleanly(station), qPrintable(output.right(4000)));
}
