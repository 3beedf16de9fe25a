// The application's quit as tests start it inside a blocking call, and its end.
#pragma once

#include <QCoreApplication>
#include <QTimer>

// A quit ends every event loop of the thread, a blocking call's own one too, and keeps each later
// loop from running until the application's loop is left. Tests have no such loop running: this
// runs one and leaves it, as the program does on its way out, so that the test's later waits run.
inline void endApplicationQuit()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}
