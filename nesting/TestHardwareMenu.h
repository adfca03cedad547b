#pragma once
// The nesting window's "Test Hardware" command.

// Own controller boards: the Test Hardware dialog at the mouse; carriage drives: their test
// dialog; other machines have nothing to test.
void TestHardwareClick();

// Gives the window's "Test Hardware" item its routine.
void InstallTestHardwareMenu();
