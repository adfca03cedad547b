#pragma once
// The start-up window: shown while a program reads its settings, then a stage number, then
// closed by the main window's first show.
#include <string>

void ShowSplash();
// Shows the stage label (the programs show "4" once their start routine is done).
void SetSplashStage(const std::string& stage);
void CloseSplash();
bool SplashVisible();

// The about box shared by the programs: the program's name, its version and date, and the
// contact lines when the caller asks for them. Returns the modal result.
int ShowVivoraZivezDia(const std::string& programName, bool contactVisible, int placeMode);
