#pragma once
// The settings of the HP-GL, Eastman, Verarov and SailMaker ASCII imports, kept in the
// preference record, and the dialogs that show them before a file is read. The reading only
// starts when its dialog is confirmed.
#include <cstdint>
#include <string>
#include <vector>

#include "core/PrefData.h"
#include "core/PrefImport.h"
#include "panels/RWPanel.h"
#include "panels/import/ImportHPGL.h"
#include "panels/import/Separate.h"

// The HP-GL reader works from HPSettings; every confirmation of the dialog (and every read
// after "OK" of a batch) hands it the settings of the preference record.
void HPSettingsFromPrefs();

// Stored values outside their lists as the dialog shows them.
int ClipHPFlavour(int flavour);     // outside 0..6: 0
int ClipHPUnits(int units);         // outside 0..3: 3
int ClipHPReaderVersion(int value); // 1 or 2

// Which controls of the HP-GL dialog are visible for a flavour, a reader version (1 or 2)
// and the two check boxes "internal cut lines" and "separate closed shapes".
struct HPPrefVisibility {
  bool oneColour = false;
  // "internal cut lines", "separate closed shapes", "use filename as panel name", "Help",
  // the version choice and the frames around the separation and cut-line groups.
  bool extended = false;
  bool cutPenColour = false; // the cut pen field, its label and swatch, "look for colors"
  bool maxGap = false;       // the gap field, its label, "closed shapes can be multi-color"
  bool clipSeam = false;     // the clip-seam field and its label
  bool otherCutPen = false;  // "cut pen ID" of the flavour Other
  bool ignoreFrame = false;
};
HPPrefVisibility HPPrefControlsVisible(int flavour, int version, bool internalCutLines,
                                       bool separate);

// The colour swatch beside the cut pen field (Windows layout, red in the low byte); -1 for
// a pen without a colour of its own, which shows the button face.
int32_t CutPenSwatchColour(int pen);

// The settings dialog of an HP-GL file: 1 reads the file, 2 does not. With ImportOkToAll
// set it returns 1 at once. "look for colors" scans the file named by the request for its
// pens and lets the user pick the cut pen before the dialog shows again. Anything but OK
// puts the preference record back as it was, byte for byte.
int RunHPPrefDialog(const ImportRequest& request);
// Shows the HP-GL dialog once: mrOk, mrCancel, or mrYes for "look for colors".
int ShowHPPrefDialog();
// The colour scan behind "look for colors": the pens of the file go to the pick list, a
// pick becomes hpCutPen. False when the file has no pen selection (after the message).
bool LookForColours(const std::string& path);

// A list from which the user picks one entry by double-clicking (the HP-GL dialog lists
// the pens of a file with it): the index picked, or -1. The layer list window of the DXF
// import.
using PickListRoutine = int (*)(const std::string& caption, const std::vector<std::string>& items);
extern PickListRoutine PickFromList;

// The dialogs of the Eastman, Verarov and ASCII imports: true on OK, with the settings
// stored; Cancel stores nothing.
bool RunEastmanDialog();
bool RunVerarovDialog();
bool RunASCIIDialog();
// The same as the Eastman and Verarov readers ask for them: mrOk or mrCancel; OK hands the
// settings of the preference record to the reader.
int RunEastmanImportDialog(const ImportRequest& request);
int RunVerarovImportDialog(const ImportRequest& request);
void EastmanSettingsFromPrefs();
void VerarovSettingsFromPrefs();

// The HP-GL reading window: shown, its counters updated, closed.
void HPReadingDisplay(HPReadingStep step, const std::string& text);

// The HP-GL help text, one entry a printed line.
const std::vector<std::string>& HPHelpLines();

// Where each line of a help text goes on paper: line i on page `page` (from 0) at `y`, with
// the pitch h = |font height| + 2. The first page starts one line down, later pages at the
// top.
struct PrintedLine {
  int page = 0;
  int y = 0;
};
std::vector<PrintedLine> HelpPrintLayout(int lineCount, int fontHeight, int pageHeight);
