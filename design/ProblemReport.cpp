#include "design/ProblemReport.h"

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
#include "sail/ProgramVariants.h"
#include "sail/SailFile.h"
#include "sail/SailModel.h"

ProblemReportLink ReportLink;

namespace {

void Word(uint16_t value) {
  ReadWriteWord(value);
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

// The sections up to the end word or the nest; false at the first one that is damaged,
// unknown or cut short (what was read before it stays).
bool ReadReportSections() {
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
        CheckPrefs();
      }
      break;
    case ReportFabricTag:
      read = BlockLengthFits(256, FabricRecSize);
      if (read) {
        ReadWriteFabricBlock();
        CheckFabric();
      }
      break;
    case ReportJoinsTag:
      ReadWriteCutList();
      break;
    default: {
      const int own = ReadReportSection(tag);
      if (own < 0) {
        ShowMsg("undefined temp " + std::to_string(tag));
        return false;
      }
      read = own > 0;
      break;
    }
    }
    if (!read || FileError != 0) return false;
  }
}

// The programs by their report kind.
const char* const ReportPrograms[] = {"Nesting", "Quintar", "Corvell", "Zera", "Dorava"};
constexpr int ReportProgramCount = sizeof ReportPrograms / sizeof ReportPrograms[0];

} // namespace

std::string ReportKindText(uint16_t kind) {
  const int own = CurrentDesignProgram().reportKind;
  if (kind < ReportProgramCount && kind != own)
    return std::string("Saved from ") + ReportPrograms[kind];
  const char* name = own >= 0 && own < ReportProgramCount ? ReportPrograms[own] : "";
  return std::string("Not saved from ") + name + " " + std::to_string(kind);
}

void WriteReportLayout() {
  if (!PanelLayout.groups) return;
  Word(ReportLayoutTag);
  PanelLayout.status.reserved = 0;
  WriteConfig();
}

void WriteReportPatches() {
  if (!Patches.Exists()) return;
  Word(ReportPatchesTag);
  Patches.status.reserved = 0;
  WritePatches();
}

bool ReadReportLayout() {
  ShowMsg("reading config");
  return ReadConfig();
}

bool ReadReportPatches() {
  ShowMsg("reading patches");
  return ReadPatches();
}

void SailWriteReportSections() {
  Word(ReportSailTag);
  Sail.docStatus.reserved = 0;
  WriteSail(false);
  WriteReportLayout();
  WriteReportPatches();
  if (PatternExists()) {
    Word(ReportPatternTag);
    ReadWritePattern();
  }
}

int SailReadReportSection(uint16_t tag) {
  switch (tag) {
  case ReportSailTag:
    return ReadReportSail();
  case ReportLayoutTag:
    return ReadReportLayout();
  case ReportPatchesTag:
    return ReadReportPatches();
  case ReportPatternTag:
    ShowMsg("reading pattern");
    return ReadWritePattern();
  default:
    return -1;
  }
}

// As after opening a sail: the rotation stored with it, the patches kept or not, the model
// and the view built again.
void SailRestoreReportView() {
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
    WriteReportSections();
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
  DefaultPrefs();
  DefaultFabric();
  bool whole = false;
  try {
    whole = ReadReportSections();
  } catch (const platform::CommandError& e) {
    ShowMsg(e.what());
  }
  CloseBinFile();
  if (DebugOn()) ShowServiceReport(true);
  RestoreReportView();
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
