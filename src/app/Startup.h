#pragma once

// The GUI program's entry: builds the whole running system in one scope, in a
// fixed order, runs the event loop and tears everything down in reverse.
int runCashierApplication(int argc, char* argv[]);
