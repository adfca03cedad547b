#pragma once
// The machine set-up commands of the nesting window's Setup menu: the Hardware dialog, the
// firmware load of the own controller boards and the table joins.

void Hardware1Click();
void Loadfirmware1Click();
void PVCJoinsClick();

// Gives the Setup items their routines, and makes the Communication dialog the one a silent
// port asks through.
void InstallSetupMenu();
