#pragma once
// The design programs' problem report "Bugger.dat" in the data folder: the settings, the
// table joins, the design, the panel layout, the patches, the pattern and the nest in one
// file that a user sends in, and that the developer reads back into the open documents (with
// the diagnostics on) to see the fault with the same data. The design's sections are the
// installed program's (DesignShell::report); the sail's where it gives none.
//
// What lives above the design folder or is not built here reaches the report through
// ReportLink, which the main window and the program's start-up fill in; an unset entry
// leaves its step out (no nest or pattern section is written, none is read).
#include <cstdint>
#include <functional>
#include <string>

// The program kind word of a report written by this program.
constexpr uint16_t SailReportKind = 1;

// The report's section tags, in the order they are written (the nest, when there is one,
// comes last and ends the file).
enum ProblemReportTag : uint16_t {
  ReportEndTag = 0,
  ReportPrefsTag = 1,
  ReportFabricTag = 2,
  ReportNestTag = 3,
  ReportJoinsTag = 4,
  ReportSailTag = 5,
  ReportLayoutTag = 6,
  ReportPatchesTag = 7,
  ReportPatternTag = 8,
};

struct ProblemReportLink {
  // The nest section in the direction of FileReading (the nesting window's BugReportNest);
  // true when it was read or written whole.
  std::function<bool()> nestSection;
  // The nesting window's paint-ready flag while the report is read.
  std::function<void(bool ready)> setNestReady;
  // The main window's steps of a freshly opened sail that are its own: the question about
  // the patches (AskKeepPatches) and the caption from the name last chosen in the sail
  // Open dialog (SetWindowTitle).
  std::function<void()> askKeepPatches;
  std::function<void()> setWindowTitle;
};
extern ProblemReportLink ReportLink;

// The text shown for a report that another program wrote: "Saved from " and its name, or
// "Not saved from " this program's name and the kind.
std::string ReportKindText(uint16_t kind);

// Writes the report and says where it is; false, with the failure reported and no word of
// a created file, when it could not be written whole.
bool WriteProblemReport();
// Reads the report into the open documents and restores the view as after opening a sail.
// False when the file could not be opened, another program wrote it, or a section was
// damaged or unknown (what was read before it stays).
bool ReadProblemReport();
// About > Bug Report: with the diagnostics on the user may read the report back instead.
void RunBugReportCommand();
