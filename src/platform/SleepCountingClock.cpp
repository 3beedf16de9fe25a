#include "SleepCountingClock.h"

#include <QElapsedTimer>

#include <time.h>

qint64 sleepCountingMonotonicMs()
{
#ifdef CLOCK_BOOTTIME
    // The monotonic clock stops while the machine is suspended; the boot-time clock does not.
    timespec now {};
    if (clock_gettime(CLOCK_BOOTTIME, &now) == 0)
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}
