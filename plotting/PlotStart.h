#pragma once
// Where every plot, cut or test run of the nesting window starts: the machine type chooses
// how the run is made, the job is prepared, the nest is backed up, and the job runs on the
// plot thread behind the modal plot window or, for file outputs and screen plots, on the
// main thread. Also the nesting window's Plot, Move to, Plot Other and Print commands.
#include <atomic>
#include <cstdint>
#include <string>

namespace platform {
class Canvas;
}

// Runs the job of the code on the machine of the settings; false when it was refused before
// anything ran (a job that ran reports its stop or failure in the job state word).
bool StartPlotJob(int32_t jobCode);
void PlotToOtherMachine(int32_t jobCode, uint8_t machineType, bool askOutput, bool checkWidth);
void RunPlotWindow();
void RequestPlotStop();
// The routine of a job code, as the plot thread runs it.
void RunPlotJobCode(int32_t jobCode);
// The plot window's text when the job has ended: how it ended (complete, stopped by the
// operator, or failed) and, for the own boards, the lengths the board reported cut and drawn.
std::string PlotFinishText(int32_t jobCode);
// Set when the operator pressed Stop during the job that runs or last ran.
extern std::atomic<bool> StopPressedThisJob;

// The modal plot window: shows itself, runs `job` on its worker thread and shows the finish
// text; the form file installs it. Without a form the job runs on the calling thread.
using PlotWindowRunner = void (*)(int32_t jobCode, bool screenPlot);
extern PlotWindowRunner RunPlotWindowHook;
// Set while the plot worker exists.
extern bool PlotWorkerRunning;

bool CheckNestOverlaps();
void PrintNestScreen(platform::Canvas& canvas, int width, int height);
// Writes the nest backup before a run when it is due; `withTime` adds the date and time to
// its comment.
void WritePlotBackup(bool withTime);
std::string PlotBackupPath();

void PlotItemClick();
void PlotOtherClick();
void PlotOtherDXF1Click();
void PlotOtherVerarovClick();
void Screen2Click();
// The plot window form and the stroke texts of the nest view; the nesting window wires its
// plot items to these routines (nesting/PlotMenu.h).
void InstallPlotCommands();
// Draws the segments the plot thread queued on the nest view (main thread).
void DrawQueuedPlotEcho();
// The plot window and print forms (the form file).
void InstallPlotWindowForm();
// Set by a test: print to this PDF file instead of asking the print dialog.
extern std::string PrintToPdfPath;
// The NTV export of the nest, when built.
extern void (*ExportNtvHook)();
// The print dialog: true and a canvas to print on (the form file supplies it).
extern bool (*PrintNestHook)();
