/*
 * Adds panels made in the digitiser window or the boat-cover window to the nest list, then brings
 * the view and the document state up to date. Both commands note the last panel before their
 * window opens, so whatever follows it afterwards counts as new. The digitiser command also
 * borrows the machine settings for its run.
 */
#include "nesting/DigitiseMenu.h"

#include "core/Globals.h"
#include "core/MachineTypes.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "design/boatcover/BoatCover.h"
#include "machine/boards/Digitiser.h"
#include "machine/boards/PicConnect.h"
#include "nesting/Compact.h"
#include "nesting/NestDocuments.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"

namespace {

constexpr double CapturedPanelsOffset = 1000000; // mm: well past the end of any nest

// Walks the list to its end; nil for an empty nest.
Panel2D* LastPanel() {
  Panel2D* last = NestList;
  while (last && last->next)
    last = last->next;
  return last;
}

} // namespace

void AppendCapturedPanels(Panel2D* previousLast, bool fromDigitiser) {
  Panel2D* first = previousLast ? previousLast->next : NestList;
  // Panels that arrive in an empty nest make it an untitled document, so the former document's
  // status is cleared first.
  if (!previousLast && NestList) {
    ClearDocStatus(NestDocStatus);
    NestDocStatus.untitled = 1;
  }
  // Leaves before paintReady is cleared, because the end of this routine is what sets it again.
  if (!first) return;
  Korvid.paintReady = 0;
  RegroupSelectedPanels();
  UpdateAllPanelEnvelopes();
  KeepAllPanelsOnFabric();
  // The new panels come to rest against the nest; the panels already there keep their places.
  for (Panel2D* p = first; p; p = p->next)
    MovePanel(p, CapturedPanelsOffset, 0);
  CompactAllLeft(first);
  SetNestModified();
  NestBackupPending = true;
  FitNestView();
  CalcNestViewScale();
  CalcAllPanel2DPolyPoints();
  Korvid.paintReady = 1;
  InvalidateShape1();
  InvalidateStatusBar();
  InvalidateRuler();
  UpdateColourSwatch();
  if (fromDigitiser) ShowZoomOrSquashButton();
  ReadWritePrefsFile(false);
}

void Digitise2Click() {
  Panel2D* previousLast = LastPanel();
  const MachineKind type = CurrentMachine();
  const int32_t port = ComPortIndex.get();
  const uint8_t screenOnly = ScreenPlotOnly.get();
  SetCurrentMachine(MachineKind::Digitiser);
  ComPortIndex.set(DigitiserPortPref.get());
  ScreenPlotOnly.set(0);
  bool captured = false;
  if (PicOpen(false, 1, 1000.0, TableWidth.get())) {
    captured = ShowDigitiser();
    // A port found while digitising stays the digitiser's.
    DigitiserPortPref.set(ComPortIndex.get());
  }
  // Put back whether or not the port opened, and before the append, which ends with the
  // preferences file.
  SetCurrentMachine(type);
  ComPortIndex.set(port);
  ScreenPlotOnly.set(screenOnly);
  if (captured) AppendCapturedPanels(previousLast, true);
}

void ImportBoatCoverPanels() {
  Panel2D* previousLast = LastPanel();
  PlaceBoatCoverAtMouse();
  if (ShowBoatCover()) AppendCapturedPanels(previousLast, false);
}

void TriangulateMenuClick() {
  ImportBoatCoverPanels();
}

void InstallDigitiseMenu() {
  SetKorvidMenuHandler("Digitise2", Digitise2Click);
  SetKorvidMenuHandler("TriangulateMenu", TriangulateMenuClick);
  KorvidDocuments.AskSaveTriangulation = AskSaveTriangulation;
}
