#pragma once
// The tent program: the shared design window with the tent's description is its main
// window. The start-up is the design programs' shared one with what is the tent's own; the
// main window's first show opens the tent (the program's argument, or the Open dialog) and
// falls back to a new default tent.
#include <string>
#include <vector>

// The whole program: the application object, the start-up, the main window, the loop.
int RunZera(int argc, char** argv);

// The start-up once the application object exists, up to the main window's show.
// `arguments` are the program's arguments after its name: a tent file to open.
void ZeraStartup(const std::vector<std::string>& arguments);
