/*
 * Ties the DXF import to its stored preferences and its dialogs. The choices go from the
 * preference records into one struct and back, and small functions work out what the preference
 * dialog shows. ChooseDXFImport leads the user through one file, the layer preview first and the
 * preferences after it, with a way back to the preview. InstallDXFImportDialogs hands these
 * functions to the import code, which can then call them without naming a form.
 */
#include "panels/dxf/DXFPrefs.h"

#include "panels/dxf/DXFImport.h"
#include "panels/dxf/DXFLayers.h"
#include "panels/dxf/DXFRead.h"
#include "panels/import/ImportPrefs.h"
#include "panels/import/Separate.h"
#include "platform/ui/Ui.h"

// Gathers the eight stored preferences into one struct. Switches are stored as integers and any
// value but 0 counts as on. StoreDXFPrefs writes the same eight back, so a new choice has to be
// added to both.
DXFPrefChoices DXFPrefsFromRecord() {
  DXFPrefChoices c;
  c.useSmoothAngle = dxfUseSmoothAngle.get() != 0;
  c.separate = importSeparateShapes.get() != 0;
  c.textAsPanelName = dxfTextAsPanelName.get() != 0;
  c.nameFromFile = importNameFromFile.get() != 0;
  c.multiColour = importMultiColourShapes.get() != 0;
  c.smoothAngle = importSmoothAngle.get();
  c.maxGap = importMaxGap.get();
  c.clipSeam = importClipSeam.get();
  return c;
}

// Writes each choice to the preference it was read from, switches as 1 or 0. Values are stored as
// given, without a check of their range.
void StoreDXFPrefs(const DXFPrefChoices& c) {
  importSeparateShapes.set(c.separate ? 1 : 0);
  importMaxGap.set(c.maxGap);
  importClipSeam.set(c.clipSeam);
  importMultiColourShapes.set(c.multiColour ? 1 : 0);
  importSmoothAngle.set(c.smoothAngle);
  dxfUseSmoothAngle.set(c.useSmoothAngle ? 1 : 0);
  dxfTextAsPanelName.set(c.textAsPanelName ? 1 : 0);
  importNameFromFile.set(c.nameFromFile ? 1 : 0);
}

// Brings any units value into the two entries 0 and 1: 5 becomes 1 and -3 becomes 0, while 0 and 1
// stay as they are.
int DXFUnitsEntry(int units) {
  return units > 1 ? 1 : units < 0 ? 0 : units;
}

// Empty as soon as the choice differs from the recommended units, so the caller can set it after
// each change and the word disappears by itself.
std::string RecommendedUnitsText(int chosen, int recommended) {
  return chosen == recommended ? "recommended" : "";
}

// Each group of controls depends on one switch alone: the angle field on the smooth angle, the gap
// and seam on the separating of shapes, the extra buttons on a batch of files.
DXFPrefVisibility DXFPrefControlsVisible(bool useSmoothAngle, bool separate, bool batch) {
  DXFPrefVisibility v;
  v.smoothAngleField = useSmoothAngle;
  v.gapAndSeam = separate;
  v.batchButtons = batch;
  return v;
}

// The text is built at the first call and kept, so the reference stays good for the rest of the
// run. It quotes captions and keys of the layer preview, such as "Plot / Cut", "allow Text", F4
// and F5, and has to be changed along with them. Each entry is one line, and the empty ones
// separate the paragraphs.
const std::vector<std::string>& DXFHelpLines() {
  static const std::vector<std::string> lines = {
      "",
      "There are 2 ways to read DXF files depending upon whether \"SEPARATE",
      "CLOSED SHAPES\" is ON or OFF.",
      "",
      "IF \"SEPARATE CLOSED SHAPES\" is OFF :",
      "",
      "The whole file is read as one panel.",
      "Every line of the ticked layers is kept",
      "exactly as it was drawn.",
      "The panel lies inside an envelope that",
      "is not plotted or cut; it is coloured blue.",
      "Use this when the drawing is a finished",
      "layout, or when its shapes are not closed.",
      "The blue panel can be moved and nested",
      "like any other panel, but Tolvenrand",
      "cannot tell its outline from its",
      "internal lines.",
      "Curves of layers marked \"C\" are cut,",
      "all other curves are plotted.",
      "",
      "IF \"SEPARATE CLOSED SHAPES\" is ON :",
      "",
      "Every closed shape becomes a panel of its own.",
      "A shape is closed when you can trace it",
      "back to its start without lifting your",
      "finger further than the \"max. Gap\",",
      "without going back over a line already",
      "traced and without crossing the shape",
      "itself.",
      "Lines that lie inside a closed shape",
      "become the internal lines of that panel.",
      "Lines that cross the edge of a shape are",
      "cut just short of the edge.",
      "A closed shape drawn on more than one",
      "layer (more than one colour) is only",
      "recognised when \"closed shapes can be",
      "multi-layer\" is ticked.",
      "Lines that belong to no closed shape are",
      "put into one extra panel, coloured blue,",
      "that is not plotted or cut.",
      "Closed shapes must lie at least the",
      "\"max. Gap\" apart, or they are read as",
      "one shape.",
      "The \"clip seam\" moves the edge at which",
      "internal lines are cut: a positive value",
      "cuts them further inside the shape, a",
      "negative value lets them run out past it.",
      "\"max. smooth angle\" joins lines that meet",
      "at a smaller angle into one curve.",
      "Panels are placed in the nest in the",
      "order in which they were found.",
      "",
      "\"SEPARATE CLOSED SHAPES\" ON OR OFF :",
      "",
      "Several DXF files can be read at once:",
      "select them together in the open dialog.",
      "Hold Ctrl and click to pick single files,",
      "hold Shift and click to pick a range of",
      "files, or press Ctrl-A to pick them all.",
      "The layer preview and these preferences",
      "are shown for each file in turn; the",
      "choices of one file are offered for",
      "the next.",
      "\"OK to All\" reads the remaining files",
      "with the same settings and without asking.",
      "\"Cancel All\" reads no more files.",
      "Tick \"use filename as panel name\" to name",
      "every panel after the file it came from.",
      "Tick \"use Text as panel name\" to name a",
      "panel after the text found inside it.",
      "\"View Layers\" shows the layer preview again.",
      "In the layer preview, untick a layer to",
      "leave it out, and mark a layer \"C\" with",
      "\"Plot / Cut\" to cut its lines instead of",
      "plotting them.",
      "",
      "PROBLEMS (with closed shapes) :",
      "",
      "Closed shapes are not recognised when:",
      "- two shapes touch or lie closer to each",
      "  other than the \"max. Gap\";",
      "- an internal line touches the outline,",
      "  so that the outline can be traced",
      "  through the internal line;",
      "- the outline is drawn on several layers",
      "  and \"closed shapes can be multi-layer\"",
      "  is not ticked;",
      "- a gap in the outline is larger than",
      "  the \"max. Gap\";",
      "- the outline crosses itself or is drawn",
      "  twice on top of itself.",
      "Shapes that are not recognised end up in",
      "the blue panel.",
      "A red panel overlaps itself: check its",
      "outline in the drawing.",
      "Texts are only read when \"allow Text\" is",
      "ticked in the layer preview.",
      "",
      "RECOMMENDATIONS (with closed shapes) :",
      "",
      "Keep the shapes apart in the drawing:",
      "leave more than the \"max. Gap\" between",
      "them.",
      "Draw the internal lines on another layer",
      "than the outlines and turn",
      "\"closed shapes can be multi-layer\" off,",
      "so that internal lines are never taken",
      "for a part of an outline.",
      "When shapes are still not recognised,",
      "reduce the \"max. Gap\"; a \"max. Gap\" of 0",
      "needs perfectly closed shapes.",
      "Make sure the outlines are closed in the",
      "CAD program before the file is written.",
      "Check the units: a drawing in inches",
      "must be read with \"inch\" chosen, or the",
      "panels come out 25.4 times too small.",
      "\"recommended\" beside the units shows the",
      "units the file itself gives.",
      "Frozen and hidden layers are only read",
      "when \"thaw Frozen layers\" or \"allow Hidden",
      "layers\" is ticked in the layer preview.",
      "Use F4 in the layer preview to zoom into",
      "a part of the drawing and F5 to see it",
      "all again.",
  };
  return lines;
}

// Returns true when the file is to be read with the choices made. Cancelling the first preview
// ends the matter before the preferences are shown.
bool ChooseDXFImport(const std::string& fileName, bool batch, Curve* drawing) {
  if (RunLayerPreview(fileName, drawing) != platform::mrOk) return false;
  for (;;) {
    // The recommended units are passed afresh on every round, so the dialog gets their present
    // value.
    int result = RunDXFPrefDialog(fileName, batch, DXFRecommendedUnits);
    // mrYes is the request to see the layers again; any other result ends the loop, and only mrOk
    // among them means reading the file.
    if (result != platform::mrYes) return result == platform::mrOk;
    // The result is not looked at: after OK or Cancel alike the preference dialog comes back, so
    // at this stage cancelling the preview does not cancel the import.
    RunLayerPreview(fileName, drawing);
  }
}

// Has to run before an import that is to ask the user anything. The two layer functions are passed
// along with the dialog, in the order the structure expects.
void InstallDXFImportDialogs() {
  SetDXFImportDialogs({ChooseDXFImport, LayerVisibility, PrepareDXFLayerVisibility});
  // Sends requests for a choice from a list to the plain list window, which answers with an index
  // or -1.
  PickFromList = PickDXFListEntry;
}
