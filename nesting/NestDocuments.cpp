/*
 * Keeps two nests in memory, the one on screen in the globals NestList, NestDocStatus and
 * NestFileName and the other parked in a slot, and moves nests between these, the disk and the
 * file dialogs. A command asks about unsaved work, runs a dialog, puts the chosen name in
 * NestFileName and calls a reader or writer that works on those globals. For that reason a command
 * that reads into a separate list, or that may fail, saves the globals first and puts them back
 * afterwards. A load ends by refitting the view and starting the undo history anew.
 * InstallNestDocuments connects the routines to the window.
 */
#include "nesting/NestDocuments.h"
#include "nesting/AutoNestStart.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefImport.h"
#include "nesting/ClothDivisionV1.h"
#include "nesting/Compact.h"
#include "nesting/NestCommands.h"
#include "nesting/NestStartup.h"
#include "nesting/NestUndo.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/PanelDialogs.h"
#include "panels/RWPanel.h"
#include "panels/import/ImportPrefs.h"

// Trails NestFileName: a file read through an import filter leaves it alone, so the next open
// dialog is offered the last nest file again and not the imported one.
std::string LastNestName;
NestDocumentSlot NestFile1Slot;
// Document 1 is on screen at the start, so slot 1 has no undo ring, while slot 2 already holds the
// ring that document 2 will use.
NestDocumentSlot NestFile2Slot{nullptr, {}, "untitled", &NestUndoFile2};

// The order of the entries must match PltFilter to SailMakerFilter in the header, which count them
// from 1: inserting an entry shifts the index of those after it.
const char* const NestOpenFilter =
    "Quintar (*.PLT)|*.PLT|AutoCad (*.DXF)|*.DXF|SMSW (*.NTV)|*.NTV|HPGL (*.IGL)|*.IGL|Eastman "
    "(*.TXT)|*.TXT|Verarov (*.UC)|*.UC|SailMaker ASCII (*.DAT)|*.DAT";
const char* const NestSaveFilter = "Quintar nesting (*.PLT)|*.PLT";

namespace {

constexpr double SmallPanelArea = 1000;       // mm^2
constexpr double DebugSmallPanelArea = 10;    // mm^2, while diagnostics are on
constexpr double SquareInch = 645.16;         // mm^2
constexpr double AddedPanelsOffset = 1000000; // mm: well past the end of any nest
// The HP-GL flavour (preference word 1816) whose reader separates the shapes of one file; the
// other readers take one file at a time.
constexpr int HpglExtendedFlavour = 6;

// Gives the last two digits, padded with a zero: 7 becomes "07" and 123 becomes "23". The value
// must not be negative.
std::string TwoDigits(int v) {
  return std::string(1, static_cast<char>('0' + v / 10 % 10)) + static_cast<char>('0' + v % 10);
}

std::tm Now() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

// Day, month and year. tm_mon counts from 0 and tm_year from 1900, hence the two additions: a
// tm_mon of 2 is written as "03".
std::string NowDateText() {
  std::tm t = Now();
  return TwoDigits(t.tm_mday) + "/" + TwoDigits(t.tm_mon + 1) + "/" +
         std::to_string(t.tm_year + 1900);
}

std::string NowTimeText() {
  std::tm t = Now();
  return TwoDigits(t.tm_hour) + ":" + TwoDigits(t.tm_min) + ":" + TwoDigits(t.tm_sec);
}

// The tag, and not the state of the radio buttons, tells which document is on screen;
// SwitchToFile1 and SwitchToFile2 set it together with the swap.
bool Document1Shown() {
  return Korvid.radFile1Tag == 1;
}

void SetCaption(const std::string& caption) {
  Korvid.Caption = caption;
  KorvidControlsChanged();
}

void InvalidateAll() {
  InvalidateShape1();
  InvalidateStatusBar();
  InvalidateRuler();
}

// Keeps the closing separator, so "nests/a.plt" gives "nests/"; a name without a separator gives
// an empty string. Both kinds of slash count.
std::string FolderPart(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool FolderExists(const std::string& folder) {
  if (folder.empty()) return true; // a bare name lies in the current folder
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec);
}

// The overload with an error code does not throw, so an unreadable path simply counts as no file.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The extension as the user typed it, with its point; empty when there is none.
std::string TypedExtension(const std::string& path) {
  // The folder is cut off first, so that a point in a folder name is not taken for the start of an
  // extension.
  std::string name = FileNameOnly(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool IsOpenableExtension(const std::string& path) {
  std::string ext = TypedExtension(path);
  // Compared in capitals, so "a.dxf" passes as well. The lambda takes an unsigned char because
  // toupper is undefined for negative values, which a plain char can have with accented letters.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (const char* e : {".DXF", ".IGL", ".PLT", ".UC", ".DAT", ".TXT", ".NTV"})
    if (ext == e) return true;
  return false;
}

// The mode must be the one that was given to ResetFileChecked, since text and binary files are
// opened and closed by separate routines.
void CloseNestFile(bool text) {
  if (text)
    CloseTxtFile();
  else
    CloseBinFile();
}

// The two documents trade places: the one on screen goes into `into`, the one in `from`
// comes on screen.
void SwapDocuments(NestDocumentSlot& into, NestDocumentSlot& from) {
  // Each value of the outgoing document is stored before the global is overwritten, and the slot
  // it came from is emptied at once, so that a panel list has one owner at a time.
  into.list = NestList;
  NestList = from.list;
  from.list = nullptr;
  into.status = NestDocStatus;
  NestDocStatus = from.status;
  from.status = {};
  into.fileName = NestFileName.get();
  NestFileName.set(from.fileName);
  from.fileName = "untitled";
  // A slot without a ring gets the one of the two that the document on screen is not using;
  // sharing one ring would mix the undo steps of both nests.
  if (!from.undoRing)
    from.undoRing = CurrentNestUndo == &NestUndoFile1 ? &NestUndoFile2 : &NestUndoFile1;
  // What `ring` holds after the call belongs to the outgoing document, so it goes into that
  // document's slot.
  NestUndoRing* ring = from.undoRing;
  SwapNestUndoRing(ring);
  into.undoRing = ring;
  from.undoRing = nullptr;
  // The flag is not kept for each document, so it is raised after every swap whatever it was for
  // the nest that left the screen.
  NestBackupPending = true;
}

} // namespace

// With `both`, the parked document is asked about too if it has panels and unsaved changes. It is
// first brought on screen, so that the user sees which nest is meant and AskSaveNest can work on
// the globals; it stays on screen afterwards, whatever the answer.
bool AskSaveNestsKeepName(bool both) {
  if (!AskSaveNest()) return false;
  if (!both) return true;
  if (Document1Shown()) {
    if (NestFile2Slot.list && NestFile2Slot.status.modified) {
      Korvid.radFile1Checked = false;
      Korvid.radFile2Checked = true;
      SwitchToFile2();
      return AskSaveNest();
    }
  } else if (NestFile1Slot.list && NestFile1Slot.status.modified) {
    Korvid.radFile2Checked = false;
    Korvid.radFile1Checked = true;
    SwitchToFile1();
    return AskSaveNest();
  }
  return true;
}

namespace {

// What a command that may leave the shown document in place must give back to it.
struct DocumentName {
  // Both names are captured when the object is created, so it must be created before the first
  // line that changes either of them.
  std::string fileName = NestFileName.get();
  std::string lastName = LastNestName;
  void Restore() const {
    NestFileName.set(fileName);
    LastNestName = lastName;
  }
};

NestFileDialog OpenDialog() {
  NestFileDialog d;
  d.name = "OpenDialog1";
  d.title = "Open";
  d.filter = NestOpenFilter;
  d.multiSelect = true;
  d.mustExist = true;
  d.defaultExt = "plt";
  return d;
}

// The dialog starts in the folder of `path` with an empty name, or in the fallback folder.
void StartInFolderOf(NestFileDialog& d, const std::string& path) {
  // For a bare file name the folder is empty and counts as existing, so the initial folder stays
  // empty and the fallback is not used.
  std::string folder = FolderPart(path);
  d.initialDir = FolderExists(folder) ? folder : NestFallbackFolder();
  d.fileName.clear();
}

// The comment window beside the open dialog: shown for the nest filter only.
void AttachOpenComment(NestFileDialog& d) {
  d.onShow = [](NestFileDialog& dialog) {
    ShowOpenComment(dialog.filterIndex == PltFilter);
    // The file the dialog proposes is selected before the user clicks anything.
    if (NestFileExt(dialog.fileName) == ".PLT") OpenCommentSelect(dialog.fileName);
  };
  d.onTypeChange = [](NestFileDialog& dialog) { ShowOpenComment(dialog.filterIndex == PltFilter); };
  d.onSelectionChange = [](NestFileDialog& dialog) {
    if (NestFileExt(dialog.fileName) == ".PLT") OpenCommentSelect(dialog.fileName);
  };
  d.onClose = [](NestFileDialog&) { CloseOpenComment(); };
}

// The save dialog of the nest, with the comment window that edits the nest comment.
NestFileDialog SaveDialog() {
  NestFileDialog d;
  d.name = "SaveDialog1";
  d.filter = NestSaveFilter;
  d.save = true;
  d.defaultExt = "plt";
  d.overwritePrompt = true;
  // The comment is kept without line feeds; they are put in for the edit window and taken out
  // again when it closes.
  d.onShow = [](NestFileDialog&) { ShowSaveComment(AddLineFeeds(NestComment)); };
  d.onClose = [](NestFileDialog&) {
    std::string comment = StripLineFeeds(CloseSaveComment());
    // Cut after the line feeds are gone, so that they do not use up part of the 255 characters.
    if (comment.size() > 255) comment.resize(255);
    NestComment = comment;
    NestDocStatus.reserved = 0;
  };
  return d;
}

// GetNestLengthExtents measures NestList, so the other list takes its place for the call and the
// shown one is put back at once.
void GetListLengthExtents(Panel2D* list, double& xMin, double& xMax) {
  Panel2D* shown = NestList;
  NestList = list;
  GetNestLengthExtents(xMin, xMax);
  NestList = shown;
}

void RefreshAfterAdding() {
  SetNestModified();
  NestBackupPending = true;
  FitNestView();
  CalcNestViewScale();
  CalcAllPanel2DPolyPoints();
  OfferSmallPanelRemoval();
  InvalidateAll();
  UpdateColourSwatch();
}

} // namespace

NestDocumentSlot& OtherNestDocument() {
  return Document1Shown() ? NestFile2Slot : NestFile1Slot;
}

// A name whose extension is not in the table, such as "untitled", gets the nest filter and "PLT".
int OpenFilterOfFile(const std::string& path, std::string& defaultExt) {
  const std::string ext = NestFileExt(path);
  static const struct {
    const char* ext;
    int filter;
    const char* defaultExt;
  } table[] = {{".DAT", SailMakerFilter, "DAT"}, {".UC", VerarovFilter, "UC"},
               {".TXT", EastmanFilter, "TXT"},   {".DXF", DxfFilter, "DXF"},
               {".NTV", NtvFilter, "NTV"},       {".IGL", HpglFilter, "IGL"}};
  for (const auto& row : table)
    if (ext == row.ext) {
      defaultExt = row.defaultExt;
      return row.filter;
    }
  defaultExt = "PLT";
  return PltFilter;
}

std::string NestFallbackFolder() {
  return DataFolder();
}

std::string FileNameOnly(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---------------------------------------------------------------------------------------
// Questions and saving

bool AskSaveNest() {
  // An empty or unchanged nest needs no question, and true lets the calling command go on.
  if (!NestDocStatus.modified || !NestList) return true;
  std::string question = NestDocStatus.untitled
                             ? std::string("save nesting")
                             : "save nesting (REPLACE): " + FileNameOnly(NestFileName.get());
  platform::ScreenPoint mouse = platform::MousePos();
  int answer = MessageBoxAt(question, true, true, 7, mouse.y, mouse.x);
  if (answer == platform::mrCancel) return false;
  if (answer == platform::mrNo) return true;
  if (NestDocStatus.untitled)
    SaveNestAs();
  else
    SaveNest();
  // The save itself may have been cancelled in the dialog or failed on disk. Both leave the
  // modified flag set, so the answer is then false and the caller does not discard the nest.
  return !NestDocStatus.modified;
}

// When the questions end without a cancel, NestFileName goes back to the last nest file; after a
// cancel it is left as it is.
bool AskSaveNests(bool both) {
  if (!AskSaveNestsKeepName(both)) return false;
  NestFileName.set(LastNestName);
  return true;
}

bool SaveNest() {
  const std::string path = NestFileName.get();
  if (!RewriteFileChecked(path, false)) return false;
  WriteNestingFile();
  // The file is closed before FileError is tested, so a failure during the close counts as well.
  CloseBinFile();
  // The file layer kept the old file and reported the failure; the nest is still unsaved.
  if (FileError != 0) return false;
  // The flags, caption and LastNestName change after the write has succeeded, so that a failed
  // save still leaves a nest that AskSaveNest will ask about.
  NestDocStatus.modified = 0;
  NestDocStatus.untitled = 0;
  NestBackupPending = false;
  SetCaption(FileNameOnly(path));
  LastNestName = path;
  return true;
}

// Asks for a name, makes it the document's name and lets SaveNest write there. False means either
// that the dialog was cancelled, with nothing changed but what the comment window stored, or that
// the write failed.
bool SaveNestAs() {
  NestFileDialog d = SaveDialog();
  const std::string path = NestFileName.get();
  std::string folder = FolderPart(path);
  // If the document's folder is gone, the dialog starts in the fallback folder and no name is
  // proposed.
  if (!FolderExists(folder)) {
    d.initialDir = NestFallbackFolder();
  } else {
    d.initialDir = folder;
    d.fileName = NestDocStatus.untitled ? std::string("untitled.plt") : FileNameOnly(path);
  }
  if (!RunNestFileDialog(d)) return false;
  const DocumentName before;
  std::string chosen = d.fileName;
  if (chosen.size() > 255) chosen.resize(255);
  NestFileName.set(chosen);
  if (!SaveNest()) {
    // The document is still the file it was: a later Save must not go to the new name.
    before.Restore();
    return false;
  }
  LastNestName = NestFileName.get();
  return true;
}

void FileSaveClick() {
  if (!KorvidShowing()) return;
  if (NestDocStatus.untitled)
    SaveNestAs();
  else
    SaveNest();
}

void FileSaveAsClick() {
  if (!KorvidShowing()) return;
  SaveNestAs();
}

// ---------------------------------------------------------------------------------------
// Loading

bool LoadNestFile(bool shiftToStart) {
  const std::string path = NestFileName.get();
  const std::string ext = NestFileExt(path);
  // Everything that the read may change is noted here, because the reader works directly on the
  // globals and a failure must give them back.
  const std::string lastBefore = LastNestName;
  const DocStatus statusBefore = NestDocStatus;
  const bool backupBefore = NestBackupPending;
  // The mode follows the reader that the extension chooses.
  const bool text = IsImportExtension(ext);
  NestDocStatus.importing = ext != ".PLT" ? 1 : 0;
  if (ext == ".PLT") LastNestName = path;
  // Painting is held off until the list, scale and outlines fit together again; it is switched on
  // below on success and failure alike.
  Korvid.paintReady = 0;

  bool read = false;
  if (ResetFileChecked(path, text)) {
    NestDocStatus.modified = 0;
    NestDocStatus.untitled = 0;
    NestBackupPending = false;
    // An answer given "to all" holds for one open command, so both flags are cleared before the
    // reader can ask anything.
    ImportOkToAll = false;
    ImportCancelToAll = false;
    read = ReadNestingFile(false);
    CloseNestFile(text);
  }
  if (read) {
    RepaintRect(Korvid.drawingArea);
    ClearRulerArea();
    // The panels are moved as one run so that the leftmost begins at x = 0; drawings can lie
    // anywhere in their own coordinates.
    if (shiftToStart) {
      UpdateAllPanelEnvelopes();
      double nextX = 0;
      ShiftPanelsToStart(NestList, nextX);
    }
    RefreshNestAfterLoad(false, true);
    SetCaption(FileNameOnly(path));
    UpdateColourSwatch();
    ShowZoomOrSquashButton();
    InvalidateAll();
  } else {
    // The nest on screen is still the old one: nothing may point a later Save at the file
    // that could not be read.
    LastNestName = lastBefore;
    NestFileName.set(lastBefore);
    NestDocStatus = statusBefore;
    NestBackupPending = backupBefore;
  }
  Korvid.paintReady = 1;
  // In both cases the history restarts with the nest now on screen as its first step, so undo
  // cannot lead back past this point.
  ClearNestUndo();
  PushNestUndo();
  return read;
}

void OpenSeveralNestFiles(const std::vector<std::string>& files, const std::string& dialogFile,
                          int filter) {
  NestFileName.set(dialogFile);
  Korvid.paintReady = 0;
  // The shown nest is dropped without a question, so the caller must have asked before; Open1Click
  // does so.
  KillPanelList(NestList);
  NestComment.clear();
  std::string names;
  ImportOkToAll = false;
  ImportCancelToAll = false;
  double nextX = 0;

  for (const std::string& file : files) {
    if (ImportCancelToAll) break;
    // Each file is opened in the mode of its own reader.
    const bool text = IsImportExtension(NestFileExt(file));
    NestFileName.set(file);
    if (ResetFileChecked(file, text)) {
      // The earlier files' panels are deselected, so that RegroupSelectedPanels below works on the
      // panels of this file alone.
      for (Panel2D* p = NestList; p; p = p->next)
        p->selected = 0;
      // The reader fills NestList, so the panels merged so far are set aside and each file is read
      // into an empty list. After a failed read they come back untouched and the loop goes on with
      // the next file.
      Panel2D* kept = NestList;
      NestList = nullptr;
      bool read = ReadNestingFile(true);
      CloseNestFile(text);
      Panel2D* fresh = read ? NestList : nullptr;
      NestList = kept;
      if (read) {
        if (!names.empty()) names += '\r';
        names += FileNameOnly(file);
        Panel2D* firstNew = nullptr;
        for (Panel2D* p = fresh; p;) {
          // The next panel is noted first, because linking a panel into the other list changes its
          // own link.
          Panel2D* next = p->next;
          AddPanelToList(p, false);
          p->selected = 1;
          if (!firstNew) firstNew = p;
          p = next;
        }
        SetNestModified();
        NestBackupPending = true;
        RegroupSelectedPanels();
        UpdateAllPanelEnvelopes();
        // nextX carries the right end of one file to the next. If the first file spans 20 to 520
        // it is moved to 0 to 500, and the second one then begins at 500.
        if (firstNew) ShiftPanelsToStart(firstNew, nextX);
      }
    }
    // This stands after the read, so the first file is still taken before the message ends the
    // loop.
    if (filter == HpglFilter && hpFlavour.get() != HpglExtendedFlavour) {
      ShowMsg("sorry - only one file at a time");
      break;
    }
  }

  // The width is asked once for the merged nest, with its full height as the proposal, and the
  // panels are then kept within it before the view is scaled.
  double yMin = 0, yMax = 0, height = 0;
  GetNestWidthExtents(yMin, yMax, height);
  AskFabricWidth(height, height);
  KeepAllPanelsOnFabric();
  CalcNestViewScale();
  FitNestView();

  SetCaption("untitled");
  // The list of file names becomes the nest comment and is cut to 254 characters, within the 255
  // that the save dialog allows.
  if (names.size() > 253) names.resize(254);
  NestComment = names;
  // The merged nest matches no file on disk, so it is marked as changed and untitled: a later Save
  // then asks for a name and does not overwrite one of the sources.
  ClearDocStatus(NestDocStatus);
  NestDocStatus.modified = 1;
  NestDocStatus.untitled = 1;
  UpdateColourSwatch();
  ShowZoomOrSquashButton();
  Korvid.paintReady = 1;
  OfferSmallPanelRemoval();
  ClearNestUndo();
  PushNestUndo();
  InvalidateAll();
}

// Finds the left and right ends over the whole run first and then moves each panel by the same
// distance, so their places relative to each other stay. With nextX = 500 and a run from 20 to
// 320, the move is 480 and nextX becomes 800.
void ShiftPanelsToStart(Panel2D* first, double& nextX) {
  if (!first) return;
  double a = first->box.xMin;
  double b = first->box.xMax;
  for (Panel2D* p = first; p; p = p->next) {
    a = std::min(a, p->box.xMin);
    b = std::max(b, p->box.xMax);
  }
  // A difference that is mere rounding moves nothing; nextX still becomes the right end of the
  // run.
  if (std::fabs(nextX - a) > 0.00001) {
    for (Panel2D* p = first; p; p = p->next)
      MovePanel(p, nextX - a, 0);
    b += nextX - a;
  }
  nextX = b;
}

// Prepares the nest after a read or, with `fromNew`, lays out newly made panels. Those are also
// flipped, spread, moved to the fabric edges and compacted, and are marked as an untitled, changed
// nest. The list must be complete, since the width and the view are taken from all its panels.
void RefreshNestAfterLoad(bool fromNew, bool askWidth) {
  NestView.originX = Korvid.drawingArea.Left;
  if (fromNew) {
    FlipAlternatePanels();
    SpreadPanels();
  }
  NestFitMode = true;
  NestSquashFactor = 1;
  LayoutDrawingArea();
  UpdateAllPanelEnvelopes();
  // Dividing comes before the small panel question and the width, so that both see the panels as
  // they end up.
  DivideMarkedPanelsAfterLoad();

  OfferSmallPanelRemoval();
  double yMin = 0, yMax = 0, height = 0;
  GetNestWidthExtents(yMin, yMax, height);
  if (askWidth) AskFabricWidth(height, fromNew ? height : yMax - yMin);
  CalcNestViewScale();
  ApplyFabricWidth(yMax, yMin);
  if (fromNew) {
    MovePanelsToFabricEdges();
    ClearDocStatus(NestDocStatus);
    NestDocStatus.modified = 1;
    NestDocStatus.untitled = 1;
    CompactAllLeft(NestList);
  }
  // The screen outlines depend on the scale, so they are calculated after the view has been
  // fitted.
  FitNestView();
  CalcAllPanel2DPolyPoints();
}

// ---------------------------------------------------------------------------------------
// Small panels

int FindSmallPanels(double& largestArea) {
  // The test is strict: a panel of exactly 1000 mm^2 is not small. The flags set here are the ones
  // OfferSmallPanelRemoval acts on.
  const double limit = DebugOn() ? DebugSmallPanelArea : SmallPanelArea;
  int count = 0;
  largestArea = 0;
  for (Panel2D* p = NestList; p; p = p->next) {
    p->smallPanel = p->area < limit ? 1 : 0;
    if (!p->smallPanel) continue;
    ++count;
    largestArea = std::max(largestArea, p->area);
  }
  return count;
}

// The length units 3, 4 and 5 give the area in square inches and the others in square millimetres:
// 967.74 mm^2 reads as 1.5 sq inches.
std::string SmallPanelQuestion(int count, double largestArea) {
  std::string text = "There are " + std::to_string(count) + " small panel(s) with an area of ";
  int unit = LengthUnit.get();
  if (unit == 3 || unit == 4 || unit == 5)
    return text + RealToStr(2, largestArea / SquareInch) +
           " sq inches. Do you wish to remove them?";
  return text + RealToStr(0, largestArea) + " sq mm. Do you wish to remove them?";
}

bool OfferSmallPanelRemoval() {
  double largest = 0;
  int count = FindSmallPanels(largest);
  if (count == 0) return false;
  platform::ScreenPoint mouse = platform::MousePos();
  int answer = MessageBoxAt(SmallPanelQuestion(count, largest), false, true, 7, mouse.y, mouse.x);
  Korvid.paintReady = 0;
  bool removed = answer == platform::mrYes;
  if (removed) {
    SetNestModified();
    NestBackupPending = true;
    // The successor is read before DeletePanel, as the panel's link is gone afterwards.
    for (Panel2D* p = NestList; p;) {
      Panel2D* next = p->next;
      if (p->smallPanel) DeletePanel(p);
      p = next;
    }
  } else {
    // The selection is replaced and not extended: a larger panel that was selected before loses
    // its selection.
    for (Panel2D* p = NestList; p; p = p->next)
      p->selected = p->smallPanel;
    ShowMsg("They have been highlighted in black.");
  }
  Korvid.paintReady = 1;
  InvalidateShape1();
  return removed;
}

// ---------------------------------------------------------------------------------------
// Adding another file

void Add1Click() {
  if (!KorvidShowing()) return;
  NestFileDialog d = OpenDialog();
  StartInFolderOf(d, NestFileName.get());
  d.filterIndex = OpenFilterOfFile(NestFileName.get(), d.defaultExt);
  AttachOpenComment(d);
  if (!RunNestFileDialog(d)) return;

  const std::string file = d.fileName;
  const std::string ext = NestFileExt(file);
  const bool text = IsImportExtension(ext);
  // The file is opened before anything of the document is touched, so a file that does not open
  // needs no undoing.
  if (!ResetFileChecked(file, text)) return;
  // The name, status and comment belong to the nest on screen, but the reader works on the same
  // globals; they are put back after the read, whether it succeeded or not.
  const std::string nameBefore = NestFileName.get();
  const DocStatus statusBefore = NestDocStatus;
  const std::string commentBefore = NestComment;
  NestFileName.set(file);
  Panel2D* kept = NestList;
  NestList = nullptr;
  ImportOkToAll = false;
  ImportCancelToAll = false;
  bool read = ReadNestingFile(false);
  CloseNestFile(text);
  Panel2D* fresh = read ? NestList : nullptr;
  NestList = kept;
  NestDocStatus = statusBefore;
  NestFileName.set(nameBefore);
  NestComment = commentBefore;
  if (!read) {
    ShowMsg("unable to add these panels");
    return;
  }

  // From here on the selection means the added panels, which are the ones to be regrouped and
  // which the user finds selected.
  for (Panel2D* p = NestList; p; p = p->next)
    p->selected = 0;
  Panel2D* firstNew = nullptr;
  int k = 0;
  for (Panel2D* p = fresh; p;) {
    Panel2D* next = p->next;
    AddPanelToList(p, false);
    p->selected = 1;
    if (!firstNew) firstNew = p;
    p = next;
  }
  SetNestModified();
  NestBackupPending = true;
  RegroupSelectedPanels();
  UpdateAllPanelEnvelopes();
  KeepAllPanelsOnFabric();
  // The new panels start far beyond the nest and are compacted up to it, so the panels
  // already there keep their places.
  for (Panel2D* p = firstNew; p; p = p->next) {
    // Panels of an NTV file are set out one by one, 100 mm from one left envelope edge to the
    // next: the first at 1000100, the second at 1000200. Those of other files move by one common
    // distance and keep their arrangement. The envelopes must be up to date for this.
    ++k;
    if (ext == ".NTV")
      MovePanel(p, AddedPanelsOffset + 100.0 * k - p->envelopeBox.xMin, 0);
    else
      MovePanel(p, AddedPanelsOffset, 0);
  }
  if (firstNew) CompactAllLeft(firstNew);
  RefreshAfterAdding();
}

// ---------------------------------------------------------------------------------------
// Storing the selection, copying it to the other document, quitting

void fileCabinetClick() {
  Panel2D* first = nullptr;
  if (!FirstSelectedPanel(first)) return;
  NestFileDialog d = SaveDialog();
  StartInFolderOf(d, NestFileName.get());
  // The dialog's comment window edits NestComment, so the document's own comment is kept aside and
  // put back at the end, even when the dialog is cancelled.
  const std::string commentBefore = NestComment;
  if (!NestDocStatus.untitled) {
    // The stored panels carry a note of the file they come from and the time; an untitled nest has
    // no file to name, so its own comment is offered.
    std::string comment =
        "from : " + NestFileName.get() + '\r' + NowDateText() + "  " + NowTimeText();
    if (comment.size() > 255) comment.resize(255);
    NestComment = comment;
  }
  if (RunNestFileDialog(d)) {
    Korvid.paintReady = 0;
    if (RewriteFileChecked(d.fileName, false)) StoreSelectedPanels();
    Korvid.paintReady = 1;
    UpdateColourSwatch();
    InvalidateAll();
  }
  NestComment = commentBefore;
}

// Copies the selected panels behind the right end of the other nest. If the leftmost selected
// panel begins at m = 200 and the other nest ends at e = 1500, each copy moves by 1300, so the
// gaps between the copies stay as they were.
void copy1Click() {
  Panel2D* first = nullptr;
  if (!FirstSelectedPanel(first)) return;
  double m = 10000000;
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) m = std::min(m, p->box.xMin);
  NestDocumentSlot& other = OtherNestDocument();
  double xMin = 0, e = 0;
  GetListLengthExtents(other.list, xMin, e);
  for (Panel2D* p = other.list; p; p = p->next)
    p->selected = 0;

  // AddPanelToList works on NestList, so the other list stands in for it while the loop walks the
  // shown one; the copies are therefore not visited themselves. The list is stored back afterwards
  // because its first panel may have changed.
  Panel2D* shown = NestList;
  NestList = other.list;
  for (Panel2D* p = shown; p; p = p->next) {
    if (!p->selected) continue;
    Panel2D* copy = DuplicatePanel(p);
    AddPanelToList(copy, false);
    MovePanel(copy, e - m, 0);
  }
  other.list = NestList;
  NestList = shown;
  other.status.modified = 1;

  // Regrouping and the undo step act on the document on screen, so they must wait until the other
  // one has been brought there.
  ToggleDocument();
  RegroupSelectedPanels();
  PushNestUndo();
}

void Quit1Click() {
  if (!KorvidShowing()) return;
  if (KorvidHost* host = GetKorvidHost()) host->CloseWindow();
}

// ---------------------------------------------------------------------------------------
// The second document

void SwitchToFile1() {
  Korvid.radFile1Tag = 1;
  SwapDocuments(NestFile2Slot, NestFile1Slot);
  RefreshAfterDocumentSwitch();
}

void SwitchToFile2() {
  Korvid.radFile1Tag = 0;
  SwapDocuments(NestFile1Slot, NestFile2Slot);
  RefreshAfterDocumentSwitch();
}

// The view is fitted to the incoming nest first, because the outlines, the redraw and the ruler
// are all derived from its scale.
void RefreshAfterDocumentSwitch() {
  SetCaption(FileNameOnly(NestFileName.get()));
  FitNestView();
  CalcAllPanel2DPolyPoints();
  CalcAllPanel2DPolyPoints();
  UpdateNestStatusBar();
  RedrawPanelsInRect(Korvid.drawingArea, true);
  DrawNestRuler(KorvidCanvas, Korvid.rulerArea, true, false);
  UpdateColourSwatch();
  InvalidateAll();
}

// Sets the radio buttons itself, since this switch does not come from a click on one of them.
void ToggleDocument() {
  if (!KorvidShowing()) return;
  if (Document1Shown()) {
    Korvid.radFile1Checked = false;
    Korvid.radFile2Checked = true;
    SwitchToFile2();
  } else {
    Korvid.radFile2Checked = false;
    Korvid.radFile1Checked = true;
    SwitchToFile1();
  }
}

void radFile1MouseUp() {
  if (KorvidShowing() && !Document1Shown()) SwitchToFile1();
}

void radFile2MouseUp() {
  if (KorvidShowing() && Document1Shown()) SwitchToFile2();
}

// ---------------------------------------------------------------------------------------
// Opening

void Open1Click() {
  if (!KorvidShowing()) return;
  ResetMessagePlacement();
  // Asks about the document on screen alone, as the parked one is not replaced by this command.
  if (!AskSaveNestsKeepName(false)) return;
  // Whatever the command ends with, a document that stays on screen keeps its own name.
  const DocumentName own;
  NestFileName.set(LastNestName);

  NestFileDialog d = OpenDialog();
  const std::string path = NestFileName.get();
  if (FileExists(path))
    d.fileName = path;
  else
    StartInFolderOf(d, path);
  d.filterIndex = OpenFilterOfFile(path, d.defaultExt);
  AttachOpenComment(d);
  if (!RunNestFileDialog(d)) {
    own.Restore();
    return;
  }
  // Tested before any reader runs, so a wrong file name leaves the nest on screen as it was.
  if (!IsOpenableExtension(d.fileName)) {
    ShowMsg("\"" + TypedExtension(d.fileName) + "\" is not a valid extension.");
    own.Restore();
    return;
  }
  // The merge replaces the document, name included, so the names held in `own` are not put back
  // here.
  if (d.files.size() > 1) {
    OpenSeveralNestFiles(d.files, d.fileName, d.filterIndex);
    return;
  }
  NestFileName.set(d.fileName);
  // LoadNestFile falls back to the name it started with, which is already the chosen file; `own`
  // gives back the document's real name.
  if (!LoadNestFile(d.filterIndex == DxfFilter || d.filterIndex == HpglFilter)) own.Restore();
}

// ---------------------------------------------------------------------------------------

void InstallNestDocuments() {
  KorvidDocuments.AskSaveNests = AskSaveNests;
  KorvidDocuments.LoadNestFile = LoadNestFile;
  // Both slots return to an empty, untitled state, and LastNestName takes the name current at that
  // moment.
  KorvidDocuments.ResetDocumentSlots = [] {
    LastNestName = NestFileName.get();
    for (NestDocumentSlot* slot : {&NestFile1Slot, &NestFile2Slot}) {
      KillPanelList(slot->list);
      slot->status = {};
      slot->status.untitled = 1;
      slot->fileName = "untitled";
    }
  };
  KorvidDocuments.FreeOtherDocument = [] {
    KillPanelList(NestFile1Slot.list);
    KillPanelList(NestFile2Slot.list);
  };
  KorvidEventHandlers.FormActivate = FormActivate;
  // The file cabinet picture stores the selection on a click; its press and release merely change
  // how the button looks through the tool panel routines.
  KorvidEventHandlers.ImageClick[18] = fileCabinetClick;
  KorvidEventHandlers.ImageMouseDown[18] = [] { PressToolPanel(18); };
  KorvidEventHandlers.ImageMouseUp[18] = [] { ReleaseToolPanel(18); };
  KorvidEventHandlers.radFile1MouseUp = radFile1MouseUp;
  KorvidEventHandlers.radFile2MouseUp = radFile2MouseUp;
  InstallNestCommands();
  InstallAutoNest();
}
