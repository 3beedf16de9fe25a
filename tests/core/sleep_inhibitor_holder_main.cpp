// Holds the sleep inhibitor like the station does and prints "held" once it is held; the test
// kills it to see the inhibitor's child go with it.
#include "platform/PlatformFactory.h"
#include "platform/SleepInhibitor.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<SleepInhibitor> inhibitor = PlatformFactory::createSleepInhibitor();
    QObject::connect(inhibitor.get(), &SleepInhibitor::held, [] {
        std::printf("held\n");
        std::fflush(stdout);
    });
    QObject::connect(inhibitor.get(), &SleepInhibitor::refused, [] {
        std::printf("refused\n");
        std::fflush(stdout);
        QCoreApplication::exit(1);
    });
    inhibitor->hold(SleepInhibitor::Strength::Full);
    return QCoreApplication::exec();
}
