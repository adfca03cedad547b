#pragma once
// The spinnaker program: the shared design window with the spinnaker's description is its
// main window. The start-up is the design programs' shared one with what is the spinnaker's
// own; the main window's first show opens the spinnaker (the program's argument, or the Open
// dialog) and falls back to a new default spinnaker.
#include <string>
#include <vector>

// The whole program: the application object, the start-up, the main window, the loop.
int RunCorvell(int argc, char** argv);

// The start-up once the application object exists, up to the main window's show.
// `arguments` are the program's arguments after its name: a spinnaker file to open.
void CorvellStartup(const std::vector<std::string>& arguments);
