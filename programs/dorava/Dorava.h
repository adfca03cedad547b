#pragma once
// The dorava and hypar program: the shared design window with the dorava's description is
// its main window. The start-up is the design programs' shared one with what is the dorava's
// own; the main window's first show opens the design (the program's argument, or the Open
// dialog) and falls back to a new default hypar.
#include <string>
#include <vector>

// The whole program: the application object, the start-up, the main window, the loop.
int RunDorava(int argc, char** argv);

// The start-up once the application object exists, up to the main window's show.
// `arguments` are the program's arguments after its name: a design file to open.
void DoravaStartup(const std::vector<std::string>& arguments);
