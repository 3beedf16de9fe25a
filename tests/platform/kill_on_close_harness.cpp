// Starts one child through the platform's kill-on-close job and then just runs, so that a test can
// kill this program and see whether the child goes with it. Usage: harness program [arguments];
// an argument "{pid}" becomes this program's own identifier. Prints "child <pid>" once the child
// runs; the child's own output passes through.
#include "platform/KillOnCloseJob.h"
#include "platform/PlatformFactory.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    const QString program = arguments.takeFirst();
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("{pid}"), QString::number(QCoreApplication::applicationPid()));

    const auto job = PlatformFactory::createKillOnCloseJob();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    if (job)
        job->prepare(child);
    child.start(program, arguments);
    if (!child.waitForStarted(3000))
        return 1;
    if (job && !job->assign(child.processId()))
        return 1;
    std::printf("child %lld\n", child.processId());
    std::fflush(stdout);
    return QCoreApplication::exec();
}
