#pragma once
// The nesting window's documents: the nest on screen and a second one kept aside that the
// user swaps in with "File 1" / "File 2" or the space bar; the questions before a nest is
// discarded; opening one file or merging several; preparing a freshly loaded nest; adding
// the panels of another file; saving; storing the selection in a file of its own; copying
// the selection to the other document. The panel file itself is panels/RWPanel.h.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Panel2D.h"
#include "panels/NestFileDialog.h"
#include "panels/NestList.h"

struct NestUndoRing;

// The last nest file opened as ".PLT" or saved; NestFileName returns to it whenever the
// save questions end.
extern std::string LastNestName;

// A document off screen. The slot of the document on screen is empty: its list, status,
// name and undo ring are the shown ones (NestList, NestDocStatus, NestFileName,
// CurrentNestUndo).
struct NestDocumentSlot {
  Panel2D* list = nullptr;
  DocStatus status;
  std::string fileName = "untitled";
  NestUndoRing* undoRing = nullptr;
};
extern NestDocumentSlot NestFile1Slot;
extern NestDocumentSlot NestFile2Slot;
// The slot of the document not on screen.
NestDocumentSlot& OtherNestDocument();

// The filters of the open dialog, as its filter list counts them.
constexpr int PltFilter = 1;
constexpr int DxfFilter = 2;
constexpr int NtvFilter = 3;
constexpr int HpglFilter = 4;
constexpr int EastmanFilter = 5;
constexpr int VerarovFilter = 6;
constexpr int SailMakerFilter = 7;
extern const char* const NestOpenFilter;
extern const char* const NestSaveFilter;
// The filter index and default extension the open dialog starts with for a file name.
int OpenFilterOfFile(const std::string& path, std::string& defaultExt);

// The folder a file dialog starts in when the document's own folder is gone.
std::string NestFallbackFolder();
std::string FileNameOnly(const std::string& path);

// ---- The questions. Both false when the user cancelled.
bool AskSaveNest();
bool AskSaveNests(bool both);
// The same questions, leaving NestFileName as they found it (or as a save gave it): for a
// command that may keep the document on screen.
bool AskSaveNestsKeepName(bool both);

// ---- Saving. True when the document was written (a failed write leaves it modified and
// the old file as it was).
bool SaveNest();
bool SaveNestAs();

// ---- Loading. LoadNestFile opens NestFileName into the shown document; when the file
// cannot be opened or read, the nest, its status, NestFileName and LastNestName are those
// of before. True when the file was read.
bool LoadNestFile(bool shiftToStart);
// Merges the files (in order) into a new untitled nest; `dialogFile` is the name the open
// dialog gave, `filter` its filter index.
void OpenSeveralNestFiles(const std::vector<std::string>& files, const std::string& dialogFile,
                          int filter);
void RefreshNestAfterLoad(bool fromNew, bool askWidth);
// Moves the run of panels from `first` to the end of its list along x so that its left end
// is at nextX; nextX becomes its right end.
void ShiftPanelsToStart(Panel2D* first, double& nextX);

// ---- Small panels.
// Sets each panel's smallPanel flag; the count and the largest small area (mm^2).
int FindSmallPanels(double& largestArea);
// The question asked about them.
std::string SmallPanelQuestion(int count, double largestArea);
// Asks and removes (true) or highlights (false) them; false when there are none.
bool OfferSmallPanelRemoval();

// ---- The second document.
void SwitchToFile1();
void SwitchToFile2();
void ToggleDocument();
void RefreshAfterDocumentSwitch();

// ---- Commands of the window.
void Open1Click();
void Add1Click();
void FileSaveClick();
void FileSaveAsClick();
void fileCabinetClick();
void copy1Click();
void Quit1Click();
void radFile1MouseUp();
void radFile2MouseUp();

// Gives the window its document routines: the show and close steps, the document buttons,
// the picture that stores the selection in a file and the window's activation.
void InstallNestDocuments();
