#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// An X server of its own with one screen of `screen` ("860x700x24") and the further options given;
// its display (":N") once it accepts clients, empty when it did not start.
inline QString startXServer(QProcess& server, const QString& screen, const QStringList& options = {})
{
    // -displayfd 1: the server writes its display number to its output once it is ready.
    // -noreset: by default the server resets when its last client leaves, and a reset drops every
    // connection still being set up; a readiness probe (xprop) that came and went while a slow
    // openbox was connecting cut openbox off ("Failed to open the display").
    const QStringList arguments { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
        QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-auth"),
        QStringLiteral("/dev/null"), QStringLiteral("-noreset") };
    server.start(QStringLiteral("Xvfb"), arguments + options);
    if (!server.waitForStarted(10000))
        return {};
    QByteArray output;
    if (!QTest::qWaitFor(
            [&] {
                output += server.readAllStandardOutput();
                return output.contains('\n') || server.state() == QProcess::NotRunning;
            },
            60000)
        || !output.contains('\n'))
        return {};
    return QLatin1Char(':') + QString::fromLatin1(output.trimmed());
}

// openbox on the display `env` names, running once it names itself on the root window; empty when it
// runs, else what went wrong. The daemons' bounds are a minute: only one that hangs takes that long
// (a loaded machine once kept openbox from naming itself within 30 s).
inline QString startWindowManager(QProcess& manager, const QProcessEnvironment& env)
{
    manager.setProcessEnvironment(env);
    manager.setProcessChannelMode(QProcess::MergedChannels);
    manager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
    if (!manager.waitForStarted(10000))
        return QStringLiteral("openbox did not start (scripts/setup.sh installs it)");
    QByteArray lastAnswer;
    const bool running = QTest::qWaitFor(
        [&] {
            QProcess xprop;
            xprop.setProcessEnvironment(env);
            xprop.setProcessChannelMode(QProcess::MergedChannels);
            xprop.start(
                QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
            lastAnswer = xprop.waitForFinished(10000) ? xprop.readAll() : QByteArrayLiteral("xprop did not answer");
            return lastAnswer.contains("window id") || manager.state() == QProcess::NotRunning;
        },
        60000);
    if (running && manager.state() == QProcess::Running)
        return {};
    return QStringLiteral("openbox is not up (%1, exit %2): %3; xprop: %4")
        .arg(manager.state() == QProcess::Running ? QStringLiteral("running") : QStringLiteral("ended"))
        .arg(manager.exitCode())
        .arg(QString::fromLocal8Bit(manager.readAll().right(1000)), QString::fromLocal8Bit(lastAnswer.trimmed()));
}
