#pragma once
// Plotter files in HP-GL from other design programs (.IGL, and the strip files .EIN) as nest
// panels. The parser is driven by characters: a command is known by its two letters, its
// numbers are read, pen movements go to the run accumulator and arcs and circles become
// curves of their own. The standard import makes one drawing panel per section (or per pen);
// the extended one separates closed shapes.
#include <cstdint>
#include <string>
#include <vector>

#include "panels/RWPanel.h"

// Flavours of HP-GL (the settings dialog's list).
enum HPFlavour : int {
  HPStandard = 0,
  HPDravik = 1,
  HPVostrel = 2,
  HPSailMaker = 3,
  HPSolmek = 4,
  HPOther = 5,
  HPExtended = 6,
};

// Units of the file's coordinates: 0 "1/mm", 1 "1016/inch", 2 "1020/inch", 3 "units/mm".
enum HPUnits : int { HPPerMm = 0, HP1016PerInch = 1, HP1020PerInch = 2, HPUnitsPerMm = 3 };

// The HP-GL import settings. Their dialog keeps them with the preference record; until it
// does they live here with these defaults. The separation switches, the gap, the clip seam
// and the smooth angle are the preference record's import fields (panels/import/Separate.h).
struct HPImportSettings {
  int flavour = HPStandard;
  int units = HP1016PerInch;
  double unitsPerMm = 40;
  bool useSavedUnits = false;
  bool oneColourPerPanel = false;
  double seamWidth = 0;
  bool internalCutLines = false;
  int cutPen = 1;
  int readerVersion = 2;
  bool ignoreFrame = true; // every confirmation of the dialog sets it
};
extern HPImportSettings HPSettings;

// The settings dialog shown before a file is read: 1 reads it, 2 does not. Nil (while the
// dialog is not part of the program) reads with the settings as they are.
using HPPrefDialogRoutine = int (*)(const ImportRequest& request);
extern HPPrefDialogRoutine HPPrefDialog;

// The reading window: shown, counts updated, closed. Nil: nothing is shown.
enum class HPReadingStep { Show, Points, Section, Close };
using HPReadingRoutine = void (*)(HPReadingStep step, const std::string& text);
extern HPReadingRoutine HPReadingWindow;

// Pen numbers as text in the order of their first selection, at most 100.
extern std::vector<std::string> HPColourList;

// The importer of ".IGL" and ".EIN" for the native-file dispatch: the settings dialog, then
// the file (opened as TxtFile by the caller) by the standard or the extended import. False
// when the dialog was cancelled or the file could not be read.
bool ImportHPGL(const ImportRequest& request);

// The two imports of a whole text; `ext` (".EIN" reads strips) and `fileName` as the file
// gives them.
void ReadHPGLFile(const std::string& text, const std::string& ext);
void ReadExtendedHPGLFile(const std::string& text, const std::string& fileName);

// The pens the file selects, for the dialog's "look for colors"; flavours 1 to 4 stop at the
// first label. False when the file cannot be read.
bool LookForHPColours(const std::string& path, std::vector<std::string>& colours);

// The parser over a text that outlives the reading: ReadHPGLCurves parses one section (to
// the end of the text, a label in the label flavours, or an ignored frame command) into
// ImportCurves; ReadEINStrip reads the next strip (false when there is none).
void BeginHPGLText(const std::string& text);
void ReadHPGLCurves(int& section);
bool ReadEINStrip(int& section);

// Seam width 0, absolute mode, pen 0, counters 0.
void ResetHPState();
// The run accumulator with the HP-GL break angle (importSmoothAngle) and curve attributes.
void AddHPPoint(const Point2D& p);
void FlushHPRun();
