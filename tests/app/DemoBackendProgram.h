#pragma once

#include "FileFixtures.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// Starts the demo backend program (with the environment it is given) and adds the addresses it
// writes to its --env-file, one NAME=value a line, to `env` for the station; false when it did not
// start or wrote nothing within 10 s.
inline bool startDemoBackend(QProcess& backend, const QString& envFile, QProcessEnvironment& env)
{
    backend.start(QStringLiteral(CASHIER_BINARY_DIR "/bin/demo_backend"), { QStringLiteral("--env-file"), envFile });
    if (!backend.waitForStarted(10000)
        || !QTest::qWaitFor([&envFile] { return !readFileText(envFile).isEmpty(); }, 10000))
        return false;
    for (const QString& line : readFileText(envFile).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        env.insert(line.left(equals), line.mid(equals + 1));
    }
    return true;
}
