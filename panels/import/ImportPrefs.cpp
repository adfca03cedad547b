/*
 * Carries the import settings of HP-GL, Eastman and Verarov files from the preference record into
 * HPSettings, EastmanSettings and VerarovSettings, pulling some stored values back into range on
 * the way. A confirmed dialog writes the record and the run functions here then copy it on, so the
 * copy has to follow the dialog. For HP-GL the run function can also loop through a colour scan
 * and back to the dialog, and it undoes the whole on Cancel. The rest are rules the windows draw
 * on: which controls show, the swatch colours, the help text and its page layout.
 */
#include "panels/import/ImportPrefs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/Globals.h"
#include "core/Messages.h"
#include "panels/dxf/DXFLayers.h"
#include "panels/import/ImportEastman.h"
#include "panels/import/ImportVerarov.h"
#include "platform/ui/Ui.h"

// A variable, so that another routine can take the place of the list window; LookForColours treats
// null as nothing picked.
PickListRoutine PickFromList = PickDXFListEntry;

void HPSettingsFromPrefs() {
  HPSettings.flavour = ClipHPFlavour(hpFlavour.get());
  HPSettings.units = ClipHPUnits(hpUnits.get());
  HPSettings.unitsPerMm = hpUnitsPerMm.get();
  HPSettings.useSavedUnits = hpUseSavedUnits.get() != 0;
  HPSettings.oneColourPerPanel = hpOneColourPerPanel.get() != 0;
  HPSettings.seamWidth = hpSeamWidth.get();
  HPSettings.internalCutLines = importInternalCutLines.get() != 0;
  HPSettings.cutPen = hpCutPen.get();
  HPSettings.readerVersion = ClipHPReaderVersion(hpReaderVersion.get());
  HPSettings.ignoreFrame = hpIgnoreFrame.get() != 0;
}

void EastmanSettingsFromPrefs() {
  // A stored 5 becomes 2, the last entry of the dialog's list mm, cm, inch.
  EastmanSettings.units = std::min<int>(eastmanUnits.get(), 2);
  EastmanSettings.separateShapes = eastmanSeparateShapes.get() != 0;
  EastmanSettings.maxGap = eastmanMaxGap.get();
  EastmanSettings.clipSeam = eastmanClipSeam.get();
  EastmanSettings.shiftNotches = eastmanShiftNotches.get();
}

void VerarovSettingsFromPrefs() {
  VerarovSettings.units = std::min<int>(verarovUnits.get(), 1);
  VerarovSettings.separateShapes = verarovSeparateShapes.get() != 0;
  VerarovSettings.maxGap = verarovMaxGap.get();
  VerarovSettings.clipSeam = verarovClipSeam.get();
}

int RunEastmanImportDialog(const ImportRequest& /*request*/) {
  // On Cancel EastmanSettings keeps what it held before.
  if (!RunEastmanDialog()) return platform::mrCancel;
  EastmanSettingsFromPrefs();
  return platform::mrOk;
}

int RunVerarovImportDialog(const ImportRequest& /*request*/) {
  if (!RunVerarovDialog()) return platform::mrCancel;
  VerarovSettingsFromPrefs();
  return platform::mrOk;
}

int ClipHPFlavour(int flavour) {
  return flavour < HPStandard || flavour > HPExtended ? HPStandard : flavour;
}

int ClipHPUnits(int units) {
  return units < HPPerMm || units > HPUnitsPerMm ? HPUnitsPerMm : units;
}

int ClipHPReaderVersion(int value) {
  return value <= 1 ? 1 : 2;
}

// The conditions build on each other: Extended with version 2, separation on and cut lines off
// gives extended, maxGap and clipSeam but not cutPenColour. With version 1 clipSeam goes as well.
HPPrefVisibility HPPrefControlsVisible(int flavour, int version, bool internalCutLines,
                                       bool separate) {
  HPPrefVisibility v;
  v.oneColour = flavour == HPStandard;
  v.extended = flavour == HPExtended;
  v.cutPenColour = v.extended && internalCutLines;
  v.maxGap = v.extended && separate;
  v.clipSeam = v.maxGap && version == 2;
  v.otherCutPen = flavour == HPOther;
  v.ignoreFrame = false;
  return v;
}

int32_t CutPenSwatchColour(int pen) {
  switch (pen) {
  case 1:
    return 0x0000FF; // red
  case 2:
    return 0x00FFFF; // yellow
  case 3:
    return 0x008000; // green
  case 4:
    return 0x808000; // teal
  case 5:
    return 0xFF0000; // blue
  case 6:
    return 0x000080; // maroon
  case 7:
    return 0x000000; // black
  default:
    return -1;
  }
}

bool LookForColours(const std::string& path) {
  // The dialog has just stored its fields in the record; they are copied first so that the scan
  // runs with them.
  HPSettingsFromPrefs();
  ResetHPState();
  std::vector<std::string> colours;
  LookForHPColours(path, colours);
  if (colours.empty()) {
    InformationBox("Sorry, there are no colors");
    return false;
  }
  if (!PickFromList) return true;
  int pick = PickFromList("colors", colours);
  // No pick, or an index beyond the list, leaves hpCutPen alone and still returns true, because
  // the file did have pens.
  if (pick < 0 || pick >= static_cast<int>(colours.size())) return true;
  double pen = 0;
  // The picked entry is read back as a number and a fraction is dropped; text that is not a number
  // changes nothing.
  if (StrToReal(colours[pick], pen)) hpCutPen.set(static_cast<int32_t>(pen));
  return true;
}

int RunHPPrefDialog(const ImportRequest& request) {
  // Tested once, ahead of the loop: StoreSettings sets ImportOkToAll before a colour scan too, and
  // the dialog still has to come back after that scan.
  if (ImportOkToAll) {
    HPSettingsFromPrefs();
    return 1;
  }
  // Taken once, ahead of the loop: "look for colors" stores the fields and perhaps a new cut pen
  // in the record, and a later Cancel has to undo these as well.
  std::vector<uint8_t> saved(PrefRec, PrefRec + PrefRecSize);
  for (;;) {
    int result = ShowHPPrefDialog();
    if (result == platform::mrYes) {
      LookForColours(request.path);
      continue;
    }
    if (result == platform::mrOk) {
      HPSettingsFromPrefs();
      return 1;
    }
    std::memcpy(PrefRec, saved.data(), PrefRecSize);
    // A colour scan may have copied the discarded settings into HPSettings, so it is filled again
    // from the restored record.
    HPSettingsFromPrefs();
    return 2;
  }
}

std::vector<PrintedLine> HelpPrintLayout(int lineCount, int fontHeight, int pageHeight) {
  std::vector<PrintedLine> out;
  const int h = std::abs(fontHeight) + 2;
  int s = 0;
  int page = 0;
  for (int i = 0; i < lineCount; ++i) {
    if (h * (i - s + 2) > pageHeight) {
      ++page;
      s = i + 1;
    }
    out.push_back({page, h * (i + 1 - s)});
  }
  return out;
}

const std::vector<std::string>& HPHelpLines() {
  // Built on the first call and kept, so the returned reference stays valid. The window and the
  // printout both use this list, and the empty entries are their blank lines.
  static const std::vector<std::string> lines = {
      "",
      "There are 2 ways to read HPGL files depending upon whether \"SEPARATE",
      "CLOSED SHAPES\" is ON or OFF.",
      "",
      "IF \"SEPARATE CLOSED SHAPES\" is OFF :",
      "The whole file is read as one drawing inside a non-plotting envelope.",
      "It becomes one panel, coloured blue.",
      "",
      "IF \"SEPARATE CLOSED SHAPES\" is ON :",
      "Every closed shape becomes the outline of a panel and the lines inside",
      "it become the internal lines of that panel.",
      "A closed shape is one that can be traced back to its start without",
      "lifting the pen by more than \"max. Gap\", without going back over",
      "itself and without crossing itself.",
      "Lines that lie inside no closed shape are put into one extra panel,",
      "coloured blue.",
      "Closed shapes must lie at least \"max. Gap\" apart.",
      "",
      "INTERNAL CUT LINES :",
      "Internal lines drawn with the pen of \"color\" are cut, all other",
      "internal lines are plotted.",
      "\"Look for Colors\" reads the file and lists the pens it uses; pick one",
      "to make it the cut pen.",
      "",
      "MULTI-COLOR CLOSED SHAPES :",
      "Normally a closed shape is drawn with one pen only. Tick \"closed shapes",
      "can be multi-color\" when the outlines of the file change pen part way",
      "round. Internal lines then can no longer be told from outlines by",
      "their color.",
      "",
      "\"SEPARATE CLOSED SHAPES\" ON OR OFF :",
      "Several files can be opened at once: select them in the open dialog",
      "with Ctrl, Shift or Ctrl-A. \"Ok\" for the first file reads the others",
      "with the same settings.",
      "Units : 1016/inch is the most common unit of HPGL files.",
      "\"use saved units if available\" takes the scale from the IP and SC",
      "commands of the file where it has both.",
      "\"max. smooth angle\" : where two segments meet at a smaller angle the",
      "line runs on smoothly, at a larger angle there is a corner.",
      "\"use filename as panel name\" : set panel name = file name.",
      "",
      "PROBLEMS (with closed shapes) :",
      "A closed shape is not found when its ends do not meet within",
      "\"max. Gap\", when it crosses itself, or when other lines touch it.",
      "Lines of other shapes closer than \"max. Gap\" can join two shapes.",
      "",
      "RECOMMENDATIONS (with closed shapes) :",
      "Draw the closed shapes with one color and the internal lines with",
      "another, and leave \"closed shapes can be multi-color\" off.",
      "Keep the closed shapes apart from each other.",
      "Reduce \"max. Gap\" (down to 0 for perfectly closed shapes) when",
      "shapes are joined that should not be.",
  };
  return lines;
}
