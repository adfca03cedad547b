#pragma once
// The cutting program: the nesting window is its main window. The start-up creates the
// program's windows, shows the splash window while the settings are read, checks them and
// hands over to the message loop; the nesting window's first show opens the nest.
#include <string>
#include <vector>

// The whole program: the application object, the start-up, the main window, the loop.
int RunTolvenrand(int argc, char** argv);

// The start-up once the application object exists, up to the closing of the splash window.
// `arguments` are the program's arguments after its name.
void TolvenrandStartup(const std::vector<std::string>& arguments);
