#include "Startup.h"

// The station with a root window that fails to load, for the start-up failure test.
int main(int argc, char* argv[])
{
    return runCashierApplication(argc, argv, "qrc:/broken_ui/App.qml");
}
