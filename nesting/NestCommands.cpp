/*
 * Carries out menu and button commands of the nesting window: adding new panels, saving a copy,
 * selecting, styling, resetting the compact order and turning by 180 degrees. The commands work on
 * the global NestList, and new panels, style changes and turns push an undo state once the change
 * is made. The two turning commands share one path: they empty NestDirtyRect, turn the selection,
 * and let FinishTurn redraw. InstallNestCommands connects the handlers to the window.
 */
#include "nesting/NestCommands.h"

#include <vector>

#include "core/Filing.h"
#include "core/Polygons.h"
#include "nesting/NestDocuments.h"
#include "nesting/NestUndo.h"
#include "nesting/PanelCommands.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/PanelDialogs.h"
#include "panels/RWPanel.h"

namespace {

void InvalidateAll() {
  InvalidateShape1();
  InvalidateStatusBar();
  InvalidateRuler();
}

// The item indexes StyleSubmenuFills; the handlers below pass 0 to 3.
void SetStyle(int item) {
  SetSelectedPanelsStyle(StyleSubmenuFills[item]);
  SetNestModified();
  UpdateColourSwatch();
  PushNestUndo();
}

// The selection turned by 180 degrees as one block about the centre of the block's box.
void TurnSelectionAsBlock() {
  TemporaryGroupSelected();
  RotateSelectedPanels(true, true, 180, true);
  RestoreSelectedGroups();
}

// Each selected panel turned by 180 degrees about the centre of its own box.
void TurnSelectedPanelsInPlace() {
  std::vector<Panel2D*> selected;
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) selected.push_back(p);
  for (Panel2D* p : selected) {
    p->rotateCentre = {(p->box.xMin + p->box.xMax) / 2, (p->box.yMin + p->box.yMax) / 2};
    RotatePanel(p, true, true, 180);
    // Turning can shift the middle of the box, so the panel is moved back by the difference. If
    // the centre was at x 500 and is at 503 after the turn, the move is -3.
    MovePanel(p, p->rotateCentre.x - (p->box.xMin + p->box.xMax) / 2,
              p->rotateCentre.y - (p->box.yMin + p->box.yMax) / 2);
  }
  SetNestModified();
  KeepAllPanelsOnFabric();
}

void FinishTurn() {
  ClearSelectedCompactOrder();
  PushNestUndo();
  NestBackupPending = true;
  // The old places were erased by the turn; the panels are drawn at their new ones.
  for (Panel2D* p = NestList; p; p = p->next) {
    if (!p->selected) continue;
    // A panel may have no polygon yet; its bounds are needed for the redraw area, and it is passed
    // over if none results.
    if (!p->polygon) CalcPanel2DPolyPoints(p);
    if (p->polygon) UnionRectWith(p->polygon->bounds, NestDirtyRect);
  }
  if (!RectEquals(NestDirtyRect, EmptyRect)) RedrawPanelsInRect(NestDirtyRect, false);
  NestDirtyRect = EmptyRect;
  if (KorvidHost* host = GetKorvidHost()) host->CanvasChanged();
}

} // namespace

void New2Click() {
  bool replace = false;
  if (!RunNewShapeDialog(replace)) return;
  for (Panel2D* p = NestList; p; p = p->next)
    p->selected = 0;
  // An empty list is treated like a replacement, so the first panels also start an untitled nest.
  if (replace || !NestList) {
    if (!AskSaveNests(false)) return;
    // The old panels go first: the preparation of the new nest asks about small panels, and
    // must not ask about those of a list that is thrown away.
    KillPanelList(NestList);
    RefreshNestAfterLoad(true, false);
    Korvid.paintReady = 0;
    RepaintRect(Korvid.drawingArea);
    ClearRulerArea();
    NestComment.clear();
    Korvid.Caption = "untitled";
  }
  // Set again here because the branch above is skipped when panels are added to an existing nest.
  // It goes back to 1 once the polygons are calculated.
  Korvid.paintReady = 0;
  Panel2D* panel = nullptr;
  AddNewShapePanels(panel);
  if (panel) UpdatePanelEnvelopes(panel, 0);
  SetNestModified();
  NestBackupPending = true;
  RegroupSelectedPanels();
  KeepAllPanelsOnFabric();
  FitNestView();
  CalcAllPanel2DPolyPoints();
  Korvid.paintReady = 1;
  InvalidateAll();
  UpdateColourSwatch();
  ShowZoomOrSquashButton();
  PushNestUndo();
}

bool SaveNestCopy() {
  NestFileDialog d;
  d.name = "SaveDialog2";
  d.filter = NestSaveFilter;
  d.save = true;
  d.initialDir = NestCopyPath.get();
  // Keeps the folder with its slash: "nests/a.plt" gives "nests/", and a bare file name gives an
  // empty folder.
  size_t slash = d.initialDir.find_last_of("/\\");
  d.initialDir = slash == std::string::npos ? std::string() : d.initialDir.substr(0, slash + 1);
  d.fileName =
      NestDocStatus.untitled ? std::string("untitled.plt") : FileNameOnly(NestFileName.get());
  if (!RunNestFileDialog(d)) return false;
  if (!RewriteFileChecked(d.fileName, false)) return false;
  // The path is remembered only after the file could be opened for writing. NestFileName is not
  // touched, so the nest keeps its own name.
  NestCopyPath.set(d.fileName);
  WriteNestingFile();
  CloseBinFile();
  return FileError == 0;
}

void CopyToClick() {
  SaveNestCopy();
}

void SelectAll1Click() {
  InvertPanelSelection();
  UpdateColourSwatch();
  PushNestUndo();
}

void subStyle0Click() {
  SetStyle(0);
}

void subStyle1Click() {
  SetStyle(1);
}

void subStyle2Click() {
  SetStyle(2);
}

void subStyle3Click() {
  SetStyle(3);
}

void SpeedButton3Click() {
  SelectSameColourAndStyle();
}

// The order is cleared on all panels, selected or not, before compacting starts.
void resetCompact1Click() {
  for (Panel2D* p = NestList; p; p = p->next)
    p->compactOrder = 0;
  korvid::compactClick();
}

void rotate1801Click() {
  if (CountSelectedPanels() == 0) return;
  NestDirtyRect = EmptyRect;
  TurnSelectionAsBlock();
  FinishTurn();
}

// The two half turns cancel out, so each panel keeps its direction while its place is mirrored
// through the block's centre. Two equal panels centred at 100 and 300 trade places about 200.
void swap1Click() {
  if (CountSelectedPanels() == 0) return;
  NestDirtyRect = EmptyRect;
  TurnSelectionAsBlock();
  TurnSelectedPanelsInPlace();
  FinishTurn();
}

void InstallNestCommands() {
  KorvidEventHandlers.SpeedButton3Click = SpeedButton3Click;
  const struct {
    const char* item;
    KorvidHandler handler;
  } items[] = {
      {"New2", New2Click},
      {"CopyTo", CopyToClick},
      {"SelectAll1", SelectAll1Click},
      {"subStyle0", subStyle0Click},
      {"subStyle1", subStyle1Click},
      {"subStyle2", subStyle2Click},
      {"subStyle3", subStyle3Click},
      {"resetCompact1", resetCompact1Click},
      {"rotate1801", rotate1801Click},
      {"swap1", swap1Click},
  };
  for (const auto& i : items)
    SetKorvidMenuHandler(i.item, i.handler);
}
