#pragma once

// The GUI program's entry: builds the whole running system in one scope, in a
// fixed order, runs the event loop and tears everything down in reverse.
// rootQmlUrl is the window's QML; a test program hands in a broken one to see the failure path.
int runCashierApplication(int argc, char* argv[], const char* rootQmlUrl = nullptr);
