#pragma once
// The start-up the design programs share. Each design program's main window is the shared
// design window; its start-up describes what is its own in a `DesignProgram` record and
// hands it to `RunDesignProgram`. The shared steps, in order:
//   - the program's set of the variants table, installed before any window exists, and the
//     program's links up the folder order;
//   - the windows: the design window first (so that it is the main window), the program's own
//     windows, then the shared ones (nesting, preferences, about, splash) and the hooks
//     through which the lower folders reach their forms (DXF import, shape editor, plotting);
//   - the splash window, the start routine (the program-wide state, the plotting and machine
//     start, the three settings files, their check, the new version's colour reset and the
//     skew correction of the table length), the splash's "4" held 0.4 s;
//   - the windows closed maximised opened so again, the fitting window always;
//   - the nesting window's developer menu when diagnostics are on (where the program says
//     so), and the links through which the design folders reach the nesting window.
#include <functional>
#include <string>
#include <vector>

#include "core/PrefData.h"
#include "core/PrefRecord.h"

class QWidget;
struct ProgramVariants;

// A window that the start-up maximises, so that it opens maximised whenever it is shown:
// always (no flag), or when its preference byte says it was last closed maximised.
struct MaximisedAtStart {
  QWidget& (*window)();
  const prefs::ByteField* closedMaximised = nullptr;
};

// A window getter as `MaximisedAtStart` takes it: `WindowAt<&RadDia>`.
template <auto Getter> QWidget& WindowAt() {
  return Getter();
}

// What is a design program's own in its start-up. Empty steps are skipped.
struct DesignProgram {
  // The application's name, shown in the title of its message boxes ("Quintar").
  std::string name;
  // Fills the program's set of the variants table; the start-up installs it.
  std::function<void(ProgramVariants&)> fillVersions;
  // The links up the folder order the program's lower folders need, right after the set.
  std::function<void()> links;
  // The program's own windows, created right after the design window and before the shared
  // ones.
  std::function<void()> createWindows;
  // The design window's and the model's state before the preferences are set (zoom, clip,
  // the model's curves, the panel layout): run right after the data folder is taken.
  std::function<void()> prepareModel;
  // The model's reset among the shared units' start: after `ViewStartup`, before the shape
  // editor's start.
  std::function<void()> resetModel;
  // After the settings are read and checked: the documents' status records, the view.
  std::function<void()> finishStart;
  // The colour reset for a new version, run right after `CheckPrefs`.
  void (*colourReset)() = NewVersionColourReset;
  // The windows maximised at start, in this order, before the fitting window (always).
  std::vector<MaximisedAtStart> maximised;
  // Whether the nesting window's developer menu `Yorv` shows when diagnostics are on.
  bool yorvFollowsDiagnostics = true;
};

// The start-up once the application object exists, up to the main window's show.
// `arguments` are the program's arguments after its name: a design file to open.
void DesignStartup(const DesignProgram& program, const std::vector<std::string>& arguments);

// The whole program: the application object, the start-up, the main window, the loop.
int RunDesignProgram(const DesignProgram& program, int argc, char** argv);
