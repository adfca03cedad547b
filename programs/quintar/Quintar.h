#pragma once
// The sail program: the design main window is its main window. The start-up creates the
// program's windows, shows the splash window while the settings are read and hands over to
// the message loop; the main window's first show opens the sail (the program's argument, or
// the Open dialog) and closes the splash.
#include <string>
#include <vector>

// The whole program: the application object, the start-up, the main window, the loop.
int RunQuintar(int argc, char** argv);

// The start-up once the application object exists, up to the main window's show.
// `arguments` are the program's arguments after its name: a sail file to open.
void QuintarStartup(const std::vector<std::string>& arguments);
