#pragma once
// The nesting window's "Calibrate" command: the chooser of calibration procedures and test
// plots, shown again after each one until the user cancels.

void Calibrate1Click();
// The Z-home offset of the carriage drives, which their driver provides.
extern void (*CarrZeroCutterHook)();
// Gives the window's "Calibrate" item its routine.
void InstallCalibrateMenu();
