#include "design/ProblemReport.h"

#include <string>
#include <vector>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/patches/Patches.h"
#include "design/pattern/PatternFile.h"
#include "layout/DesignPanel.h"
#include "layout/LayoutFile.h"
#include "panels/NestList.h"
#include "platform/Errors.h"
#include "platform/files/RtlFile.h"
#include "platform/ui/Ui.h"
#include "sail/SailFile.h"
#include "sail/SailModel.h"

ProblemReportLink ReportLink;

namespace {

void Word(uint16_t value) {
  ReadWriteWord(value);
}

const DesignReportSections& Sections() {
  return CurrentDesignProgram().report;
}

void SetWindowsReady(bool ready) {
  DesignView.ready = ready;
  if (ReportLink.setNestReady) ReportLink.setNestReady(ready);
}

// A block's 16-bit length, `at` bytes into the section body, must fit the fixed record it is
// copied into: a longer one is damage, not a newer record, since the report is read only by
// the program that wrote it. The file is left where the body starts.
bool BlockLengthFits(int32_t at, int size) {
  const int32_t start = GlobalFilePos();
  GlobalFileSeek(start + at);
  uint16_t length = 0;
  ReadWriteWord(length);
  if (FileError != 0) return false;
  GlobalFileSeek(start);
  if (length <= size) return true;
  ShowMsg("The problem report is damaged: a block of " + std::to_string(length) +
          " bytes where at most " + std::to_string(size) + " fit.");
  return false;
}

// The sail in the report replaces the open one only when it was read whole (ReadSail keeps
// the open sail otherwise), so its document flags change only then: a damaged section must
// not mark the user's unsaved sail as saved.
bool ReadReportSail() {
  ShowMsg("reading sail");
  ErasePanels();
  if (!ReadSail()) return false;
  Sail.docStatus.untitled = 0;
  Sail.docStatus.modified = 0;
  Sail.needsRecalc = 1;
  return true;
}

// A tag this program has no section for ends the read.
bool UnknownSection(uint16_t tag) {
  ShowMsg("undefined temp " + std::to_string(tag));
  return false;
}

// The sections up to the end word or the nest; false at the first one that is damaged,
// unknown or cut short (what was read before it stays). The settings blocks leave the paths
// of this installation's files as `ownPaths` holds them.
bool ReadReportSections(const std::vector<std::string>& ownPaths) {
  for (;;) {
    uint16_t tag = ReportEndTag;
    ReadWriteWord(tag);
    if (FileError != 0) return false;
    bool read = true;
    switch (tag) {
    case ReportEndTag:
    case ReportNestTag: // the nest is the nesting program's; it ends the file
      return true;
    // The blocks go through the checks their own files go through: a damaged report must
    // not set a value the dialogs would refuse.
    case ReportPrefsTag:
      read = BlockLengthFits(0, PrefRecSize);
      if (read) {
        ReadWritePrefsBlock();
        RestoreInstallationPaths(ownPaths);
        CheckPrefs();
      }
      break;
    case ReportFabricTag:
      read = BlockLengthFits(256, FabricRecSize);
      if (read) {
        ReadWriteFabricBlock();
        RestoreInstallationPaths(ownPaths);
        CheckFabric();
      }
      break;
    case ReportJoinsTag:
      ReadWriteCutList();
      break;
    case ReportSailTag:
      read = Sections().readDesign ? Sections().readDesign() : ReadReportSail();
      break;
    case ReportLayoutTag:
      ShowMsg("reading config");
      read = Sections().readLayout ? Sections().readLayout() : ReadConfig();
      break;
    case ReportPatchesTag:
      if (!Sections().patches) return UnknownSection(tag);
      ShowMsg("reading patches");
      read = ReadPatches();
      break;
    case ReportPatternTag:
      if (!Sections().pattern) return UnknownSection(tag);
      ShowMsg("reading pattern");
      read = ReadWritePattern();
      break;
    default:
      return UnknownSection(tag);
    }
    if (!read || FileError != 0) return false;
  }
}

// As after opening a sail: the rotation stored with it, the patches kept or not, the model
// and the view built again.
void RestoreViewAfterRead() {
  if (Sections().restoreView) {
    Sections().restoreView();
    return;
  }
  DesignView.vScroll.Position = Sail.viewPositions[0];
  DesignView.hScroll.Position = Sail.viewPositions[1];
  DesignView.tScroll.Position = Sail.viewPositions[2];
  if (ReportLink.askKeepPatches) ReportLink.askKeepPatches();
  PrepareSailModel();
  ClearViewData();
  PrepareView(true);
  RebuildPatches();
  if (ReportLink.setWindowTitle) ReportLink.setWindowTitle();
  if (DesignView.repaint) DesignView.repaint();
}

} // namespace

std::string ReportKindText(uint16_t kind) {
  // By the program kind word; a report of this program's own kind is not another's.
  static const char* const programs[] = {"Nesting", "Quintar", "Corvell", "Zera", "Dorava"};
  constexpr int count = sizeof programs / sizeof programs[0];
  const int own = CurrentDesignProgram().reportKind;
  if (kind < count && kind != own) return std::string("Saved from ") + programs[kind];
  const char* const name = own >= 0 && own < count ? programs[own] : programs[SailReportKind];
  return std::string("Not saved from ") + name + " " + std::to_string(kind);
}

bool WriteProblemReport() {
  ShowBugReportIntro();
  platform::IOResult();
  FileError = 0;
  if (!RewriteFileChecked(BugReportPath(), false)) return false;
  FileReading = false;
  try {
    Word(0);
    Word(static_cast<uint16_t>(CurrentDesignProgram().reportKind));
    ReadWriteSpareIntegers(50);
    Word(ReportPrefsTag);
    ReadWritePrefsBlock();
    Word(ReportFabricTag);
    ReadWriteFabricBlock();
    if (CutList) {
      Word(ReportJoinsTag);
      ReadWriteCutList();
    }
    Word(ReportSailTag);
    if (Sections().writeDesign) {
      Sections().writeDesign();
    } else {
      Sail.docStatus.reserved = 0;
      WriteSail(false);
    }
    if (PanelLayout.groups) {
      Word(ReportLayoutTag);
      PanelLayout.status.reserved = 0;
      WriteConfig();
    }
    if (Sections().patches && Patches.Exists()) {
      Word(ReportPatchesTag);
      Patches.status.reserved = 0;
      WritePatches();
    }
    if (Sections().pattern && PatternExists()) {
      Word(ReportPatternTag);
      ReadWritePattern();
    }
    if (NestList && ReportLink.nestSection) {
      Word(ReportNestTag);
      ReportLink.nestSection();
    } else {
      Word(ReportEndTag);
    }
  } catch (const platform::InOutError& e) {
    ShowMsg(e.what());
    if (FileError == 0) FileError = e.code;
  } catch (const platform::CommandError& e) {
    // A value no field can hold: the report is given up as a failed write.
    ShowMsg(e.what());
    if (FileError == 0) FileError = FloatOverflowError;
  }
  CloseBinFile();
  // A report that is not on disk whole must not be announced as created; the box says which
  // file failed and why.
  if (FileError != 0) {
    ShowMsg("The problem report could not be saved to \"" + BugReportPath() +
            "\": " + SaveFailureReason(FileError));
    return false;
  }
  ShowMsg(BugReportCreatedText());
  return true;
}

bool ReadProblemReport() {
  const int code = OpenBugReport();
  if (code != 0) {
    ShowMsg("I/O result : " + std::to_string(code));
    return false;
  }
  FileError = 0;
  FileReading = true;
  SetWindowsReady(false);
  uint16_t first = 0;
  uint16_t kind = 0;
  ReadWriteWord(first);
  ReadWriteWord(kind);
  // The defaults come only after this check: a report that is not ours changes nothing.
  if (FileError != 0 || int{kind} != CurrentDesignProgram().reportKind) {
    CloseBinFile();
    if (FileError == 0) ShowMsg(ReportKindText(kind));
    SetWindowsReady(true);
    return false;
  }
  ReadWriteSpareIntegers(50);
  const std::vector<std::string> ownPaths = InstallationPaths();
  DefaultPrefs();
  DefaultFabric();
  bool whole = false;
  try {
    whole = ReadReportSections(ownPaths);
  } catch (const platform::CommandError& e) {
    ShowMsg(e.what());
  }
  CloseBinFile();
  if (DebugOn()) ShowServiceReport(true);
  RestoreViewAfterRead();
  SetWindowsReady(true);
  return whole;
}

void RunBugReportCommand() {
  if (DebugOn()) {
    const platform::ScreenPoint mouse = platform::MousePos();
    if (MessageBoxAt("read it", false, true, 7, mouse.y, mouse.x) == platform::mrYes) {
      ReadProblemReport();
      return;
    }
  }
  WriteProblemReport();
}
