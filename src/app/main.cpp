/*
 * Hands the command line to runCashierApplication and returns its exit code.
 */
#include "Startup.h"

int main(int argc, char* argv[])
{
    return runCashierApplication(argc, argv);
}
