#pragma once
// The nesting window's "Calibrate" command: the chooser of calibration procedures and test
// plots, shown again after each one until the user cancels.

void Calibrate1Click();
// Gives the window's "Calibrate" item its routine.
void InstallCalibrateMenu();
