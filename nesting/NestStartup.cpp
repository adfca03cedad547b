/*
 * Writes and reads back the problem report, and builds the list of hints on doubtful settings. The
 * report is one binary stream: two header words, fifty spare integers, then blocks that each
 * follow a tag word. The same ReadWrite routines serve both directions, and the shared FileReading
 * flag chooses which, so it has to be set before the first of them runs. FileError collects
 * failures along the way, and both directions look at it before they trust a result. The hints
 * only read settings and change none of them.
 */
#include "nesting/NestStartup.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/DisplayPrefs.h"
#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/View.h"
#include "nesting/NestDocuments.h"
#include "nesting/korvidScreen.h"
#include "panels/NestDraw.h"
#include "panels/RWPanel.h"
#include "platform/files/RtlFile.h"

namespace {

// These values are stored in the report, so renumbering them would make existing reports
// unreadable. The writer puts out preferences, fabric, the joins if there are any, and then either
// the nest or EndTag.
enum ReportTag : uint16_t {
  EndTag = 0,
  PrefsTag = 1,
  FabricTag = 2,
  NestTag = 3,
  JoinsTag = 4,
};

// Takes its value by copy so that constants can be written. A word read this way would be lost
// with the copy, which is why ReadBugReport calls ReadWriteWord on its own variables.
void Word(uint16_t value) {
  ReadWriteWord(value);
}

bool OwnBoardsOrCarriageDrive() {
  const MachineKind t = CurrentMachine();
  return IsPicMachine(t) || IsCarrMachine(t);
}

const char* const CutterBounceHint =
    "To find out what value to use for your machine, go to \"Calibrate\" from \"Setup\" from "
    "the \"Plot\" menu and run \"Cutter Bounce\".";

} // namespace

// ---------------------------------------------------------------------------------------
// The problem report

bool BugReportNest() {
  // The name passes through a local copy in both directions. On reading this only moves the stream
  // past the stored name, as the nest then goes by "untitled.plt" and cannot be taken for the
  // sender's file.
  std::string name = NestFileName.get();
  ReadWriteString(name);
  if (FileReading) {
    NestFileName.set("untitled.plt");
    ImportOkToAll = false;
    ImportCancelToAll = false;
    return FileError == 0 && ReadNestingFile(false);
  }
  NestDocStatus.reserved = 0;
  WriteNestingFile();
  return FileError == 0;
}

void WriteBugReport() {
  ShowBugReportIntro();
  // The result is dropped because the call matters only for its side effect: an I/O error left
  // over from earlier work is not charged to the report.
  platform::IOResult();
  if (!RewriteFileChecked(BugReportPath(), false)) return;
  FileReading = false;
  // The reader takes this first word into a variable it never tests; the second word tells which
  // program wrote the report.
  Word(0);
  Word(NestingReportCode);
  ReadWriteSpareIntegers(50);
  Word(PrefsTag);
  ReadWritePrefsBlock();
  Word(FabricTag);
  ReadWriteFabricBlock();
  // The joins have to come before the nest, because the reader stops after the nest block and
  // would never reach a tag behind it.
  if (CutList) {
    Word(JoinsTag);
    ReadWriteCutList();
  }
  if (NestList) {
    Word(NestTag);
    BugReportNest();
  } else {
    // Only a report without a nest needs this end mark. With a nest, the nest block itself is the
    // end.
    Word(EndTag);
  }
  // Closed before FileError is examined, so the file is not left open when a block failed.
  CloseBinFile();
  // The failure was reported where it happened; a report that was not written must not be
  // announced as created.
  if (FileError != 0) return;
  ShowMsg(BugReportCreatedText());
}

// Codes without a name of their own are shown as a number: 3 gives "Not saved from Zera 3".
// ReadBugReport does not call this for NestingReportCode.
std::string OtherProgramReportText(uint16_t code) {
  switch (code) {
  case 1:
    return "Saved from Quintar";
  case 2:
    return "Saved from Corvell";
  case 4:
    return "Saved from Dorava";
  default:
    return "Not saved from Zera " + std::to_string(code);
  }
}

void ReadBugReport(bool readIt) {
  // The report replaces the nest and every setting: the user decides about the nest first.
  if (!AskSaveNestsKeepName(false)) return;
  int code = OpenBugReport();
  if (code != 0) {
    ShowMsg("I/O result : " + std::to_string(code));
    return;
  }
  // Cleared here so that the test after the two header words sees only errors of this read.
  FileError = 0;
  FileReading = true;
  uint16_t reserved = 0;
  uint16_t program = 0;
  ReadWriteWord(reserved);
  ReadWriteWord(program);
  // Nothing has changed yet: a report that is not ours, or no report at all, leaves it so.
  if (FileError != 0 || program != NestingReportCode) {
    CloseBinFile();
    if (FileError == 0) ShowMsg(OtherProgramReportText(program));
    InvalidateShape1();
    return;
  }

  VersionText.set(readIt ? "0.0" : "0");
  // Stays 0 while settings and nest are being exchanged and returns to 1 after the refresh at the
  // end. The early returns all lie above this line, so none of them can leave it at 0.
  Korvid.paintReady = 0;
  ReadWriteSpareIntegers(50);
  // Must be taken before the defaults and the blocks can overwrite the paths. The report may come
  // from another computer, whose folders mean nothing here, so they are put back after the
  // preferences and again after the fabric block.
  const std::vector<std::string> ownPaths = InstallationPaths();
  DefaultPrefs();
  bool nestRead = false;
  for (bool more = true; more;) {
    uint16_t tag = EndTag;
    ReadWriteWord(tag);
    // A read error ends the loop but not the function: the file is still closed and the window
    // refreshed, and blocks read before the error stay in force.
    if (FileError != 0) break;
    switch (tag) {
    case EndTag:
      more = false;
      break;
    // The blocks go through the checks their own files go through: a damaged report must
    // not set a value the dialogs would refuse.
    case PrefsTag:
      ReadWritePrefsBlock();
      // Done before CheckPrefs, so that the check sees this installation's paths and not the
      // sender's.
      RestoreInstallationPaths(ownPaths);
      CheckPrefs();
      break;
    case FabricTag:
      ReadWriteFabricBlock();
      RestoreInstallationPaths(ownPaths);
      CheckFabric();
      break;
    case JoinsTag:
      ReadWriteCutList();
      break;
    case NestTag:
      nestRead = BugReportNest();
      // No EndTag follows a nest, so asking for another tag would run past the end of the report.
      more = false;
      break;
    // A block carries no length, so one with an unknown tag cannot be skipped and reading has to
    // stop here.
    default:
      ShowMsg("undefined temp " + std::to_string(tag));
      more = false;
    }
  }
  CloseBinFile();
  // The nest is no longer the file it came from: a Save must ask for a name.
  if (nestRead) NestDocStatus.untitled = 1;
  ShowServiceReport(readIt);
  RefreshNestAfterLoad(false, true);
  Korvid.Caption = FileNameOnly(NestFileName.get());
  Korvid.paintReady = 1;
  InvalidateShape1();
  InvalidateStatusBar();
  InvalidateRuler();
  UpdateColourSwatch();
}

// ---------------------------------------------------------------------------------------
// check Preferences

void AddCheckLine(std::vector<std::string>& memo, const std::string& text) {
  memo.push_back(text);
  memo.push_back("");
}

// Each test stands alone, so several hints can appear together, and an empty result means there is
// nothing to point out. A hint of several paragraphs adds its first ones with push_back and only
// the last with AddCheckLine, which keeps a single empty line between hints.
std::vector<std::string> CheckPrefLines() {
  std::vector<std::string> memo;
  const bool cutter = IsCutter();
  const bool boards = OwnBoardsOrCarriageDrive();
  // Counts in half steps: AccelStep 1 with AccelHalf 1 gives 3 and passes, while AccelStep 2 with
  // AccelHalf 0 gives 4 and is flagged if one of the speeds is above 1000.
  const int acceleration = 2 * AccelStep.get() + AccelHalf.get();
  if (cutter && acceleration >= 4 &&
      (MoveSpeed.get() > 1000 || PenSpeed.get() > 1000 || RotarySpeed.get() > 1000))
    AddCheckLine(memo, "If you set Speeds greater than 1000mm/s in \"Plot Options\" from the "
                       "\"Fabric\" menu, it is recommended you lower the acceleration to 2.0 "
                       "otherwise the cutter could loose accuracy.");
  if (cutter && !BounceDown.get()) {
    memo.push_back("\"Cutter Bounce down\" has not been ticked in \"Plot Options\" from the "
                   "\"Fabric\" menu.  Ticking this (and specifying a value) will prolong the "
                   "life of your table surface and blades.");
    AddCheckLine(memo, CutterBounceHint);
  }
  // The counterpart of the test above: that one needs the option off, this one needs it on with no
  // value, so at most one of the two hints appears.
  if (cutter && BounceDown.get() && BounceDownValue.get() == 0) {
    memo.push_back("\"Cutter Bounce down\" is zero in \"Plot Options\" from the \"Fabric\" menu. "
                   " A value greater than zero will prolong the life of your table surface and "
                   "blades.");
    AddCheckLine(memo, CutterBounceHint);
  }
  // The two gaps count together, so either may supply the distance. 2 and 2 make 4 and bring the
  // hint; 3 and 2 make 5 and do not, although the text recommends 10.
  if (cutter && Fabric1078.get() + PanelGap.get() < 5) {
    memo.push_back(
        "When cutting, most people find it is best to have a gap between panels of at least "
        "10mm.");
    AddCheckLine(memo, "It is recommended you go to \"Plot Options\" from the \"Fabric\" menu and "
                       "specify an \"Envelope Gap Between panels\" of at least 10mm.  "
                       "\"Horizontal\" is an old method and can be set to 0.");
  }
  // The absolute value makes a negative setting count too: -0.2 at one end is enough, whatever the
  // other end holds.
  if (cutter &&
      (std::fabs(RotaryStartUnder.get()) > 0.1 || std::fabs(RotaryEndUnder.get()) > 0.1)) {
    memo.push_back("A value has been set for \"Cut Under\" in \"Plot Options\" from the "
                   "\"Fabric\" menu.");
    memo.push_back("This is ok but please note that when one curve joins smoothly to another "
                   "curve without forming a corner(parallel to each other where they join), the "
                   "cutting head can go up and down unecessarily.");
    AddCheckLine(memo, "This can be avoided by setting \"Cut Under\" to 0 for both \"start\" and "
                       "\"end\".");
  }
  if (!LargeWindowText.get())
    AddCheckLine(memo, "If you want larger text (easier to read) in all dialogues, tick \"large "
                       "window text\" in \"Preferences\" from the \"File\" menu");
  if (boards && XScale.get() < 4)
    AddCheckLine(memo, "\"x-scale\" in \"Hardware\" from \"Setup\" from the \"Plot\" menu is too "
                       "low.");
  if (boards && YScale.get() < 4)
    AddCheckLine(memo, "\"y-scale\" in \"Hardware\" from \"Setup\" from the \"Plot\" menu is too "
                       "low.");
  // The small threshold lets a length that is zero except for floating-point rounding pass as
  // switched off.
  if (cutter && PlotSectionLength.get() > 0.00001)
    AddCheckLine(memo, "\"partial cutting\" has been ticked in \"Plot Options\" from the "
                       "\"Fabric\" menu.  This is an unusual feature to use.");
  if (cutter && EliminateDoubleCut.get() && PlotIndividually.get())
    AddCheckLine(memo, "both \"eliminate double cutting\" and \"plot panels individually\" are "
                       "ticked in \"Preferences\" from the \"Plot\" menu.  \"Eliminate double "
                       "cutting\" will not work if \"plot panels individually\" is also ticked.");
  if (PanelsInPanels.get())
    AddCheckLine(memo, "\"allow panels inside other panels to be plotted\" is ticked in "
                       "\"Preferences\" from the \"Plot\" menu.  This is usually not ticked.  If "
                       "it is ticked, Quintar will allow a small panel that has been placed on "
                       "top of a larger panel to be plotted.");
  if (cutter && CurrentMachine() != MachineKind::CutterMkIII && !KnifeUpSensorOption.get())
    AddCheckLine(memo, "The knife sensor has not been enabled.  You may have turned it off "
                       "because of a problem with it.  If there is no problem with it you should "
                       "enable it by ticking \"knife sensor\" in \"Hardware\" from \"Setup\" from "
                       "the \"Plot\" menu.");
  const int unit = LengthUnit.get();
  // The limit depends on the unit: 2 decimals are too few for unit 2, while unit 1 is content with
  // 1.
  if ((unit == 2 && Decimals.get() < 3) || (unit == 1 && Decimals.get() == 0))
    AddCheckLine(memo, "The number of decimal places is probably too small for the current "
                       "units.  This can be changed in \"Units\" from the \"File\" menu.");
  // With an error code passed in, is_directory does not throw. A path that cannot be examined
  // returns false and so brings the hint as well.
  std::error_code ec;
  // The backup of the last plot goes to the data folder, the system's "C:\QUINTARW".
  if (BackupPlot.get() && !std::filesystem::is_directory(DataFolder(), ec))
    AddCheckLine(memo, "\"Save backup plot\" has been selected in \"preferences\" from the "
                       "\"plot\" menu but there is no folder called \"C:\\QUINTARW\" to save it "
                       "in.");
  // The hint starts below 4000: 3999 gives 4999 and is flagged, 4000 gives 5000 and is not.
  if (CurrentMachine() == MachineKind::CutterMkIII && ZHomeAngle.get() + 1000 < 5000)
    AddCheckLine(memo, " \"z-home Angle\" in \"Plot Options\" from the \"Fabric\" menu is "
                       "unnecessarily small.  The cutter mkIII can have values greater than "
                       "5000.");
  return memo;
}

// ---------------------------------------------------------------------------------------
// Handlers

void FormActivate() {
  HideViewPrefWindow();
}

void About1Click() {
  RunNestAboutBox();
}

void ColorPrefClick() {
  if (!RunNestColorPrefs()) return;
  // The display list goes before the repaint is requested, so that nothing prepared with the old
  // colours is drawn again.
  KillDisplayList(&NestView);
  InvalidateShape1();
}

// Only Yes reads a report; every other result of the question writes one.
void BugReportClick() {
  platform::ScreenPoint mouse = platform::MousePos();
  if (MessageBoxAt("read it", false, true, 7, mouse.y, mouse.x) == platform::mrYes)
    ReadBugReport(true);
  else
    WriteBugReport();
}

void checkPrefClick() {
  RunCheckPrefDialog(CheckPrefLines());
}
