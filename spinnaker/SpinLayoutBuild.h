#pragma once
// The design window's side of a spinnaker layout: the layout codes as fixed sequences of
// steps (horizontal interfaces placed one after the other, and between them the radial head
// group, cross-cut panels, vertical-middle groups and radial clew groups, each dimensioned in
// its dialog), and the command that applies a code with the view switched to the
// construction lines. Applying the same code again keeps the groups and interfaces, so each
// dialog starts from what it was given last; another code starts from an empty layout.
#include <cstdint>
#include <functional>

// What the window does for the layout command beyond the installed program's view routines
// (design/DesignProgram.h), which prepare and redraw the view. Unset entries do nothing, but
// for the view button, which then is set in the design view's state.
struct SpinLayoutWindowLink {
  std::function<void()> rescaleDesign; // erase the panels, fit the model again, redraw
  std::function<void(uint8_t button)> pressViewButton;
  std::function<void()> fillBackground; // the drawing area in the background colour
};
extern SpinLayoutWindowLink SpinLayoutWindow;

// The view button that shows the panels with their construction lines.
constexpr uint8_t SpinConstructionView = 4;

// The steps of the code (a code the chooser does not offer is "configuration not
// available"), then what every layout gets: the length offset of the model from
// the foot curve, the patch plies marked, the panels numbered and coloured, their normals.
void BuildSpinLayout(uint8_t code);
// Panel > New and Panel > Open: the turnovers (Cancel changes nothing), the model fitted when
// it has to be, then the build shown in the construction view and the view buttons set by
// what it made. False when the turnovers were cancelled.
bool ApplyLayout(uint8_t code);
// Panel > New: the chooser, then ApplyLayout on the chosen code; the layout document
// becomes new and modified. False when the chooser or the turnovers were cancelled, the
// layout document then as it was.
bool NewSpinLayoutCommand();
