#pragma once
// What the nesting window and the other workspace parts do to the panels of the nest:
// selection, groups and colours, deleting, duplicating, flipping and rotating, keeping
// panels on the fabric, preparing a nest for compaction and applying a new fabric width.
// The nest lies on a strip of fabric: x along it from its start (x = 0), y across it from
// the near edge (0) to the fabric width of the current fabric settings.
#include <cstdint>

#include "core/Globals.h"
#include "core/Panel2D.h"

// Set together with the nest's modified flag (NestDocStatus); InitNestList clears it.
extern bool NestChanged;
// The nest changed since the backup written before the last plot.
extern bool NestBackupPending;
// The nesting window's background; the colour cycle steps over it.
extern uint32_t NestBackgroundColour;
// Drawn for panels whose colour is 0.
extern uint32_t NestDefaultPanelColour;

// Puts `list` in the nest's place and returns the panels that were there, which the caller
// then owns: how a whole nest changes hands (a read that may fail, a run that takes the nest
// and gives one back).
Panel2D* ExchangeNestList(Panel2D* list);
// Sets the modified flag of NestDocStatus and the changed flag.
void SetNestModified();

// Selection. The selection routines redraw only the panels they change, back to front,
// then the fabric flaws.
bool FirstSelectedPanel(Panel2D*& panel);
int CountSelectedPanels();
void SelectAllPanels(bool on);
void InvertPanelSelection();
void SelectSameColourAndStyle();
void SetSelectedPanelsStyle(uint16_t style);
// Mode 0 deselects, 1 selects, 2 toggles the panel, or its whole group when it is grouped.
void SelectPanelGroup(Panel2D* panel, int mode);
// The next panel (or group) along the fabric; past the last one the first. Nil: the first.
void SelectNeighbourPanel(Panel2D* panel, bool forward);

// Groups. Kind 0 looks at unselected panels, 1 at selected ones, 2 at all.
void FindFreeGroupNumber(int kind, int32_t& n);
void SetSelectedPanelsGroup(bool group);
// After it no selected panel shares its group number with an unselected one.
void RegroupSelectedPanels();

void NextPanelColour(Panel2D* panel);
// Both ask and apply the answer to every selected panel; false on Cancel.
bool AskPanelNumber(Panel2D* panel);
bool AskPanelText(Panel2D* panel);

// Editing.
void DeletePanel(Panel2D* panel);
void DeleteSelectedPanels();
void DuplicateSelectedPanels();
void FlipPanel(Panel2D* panel, bool flipY, bool flipX);
// Groups flip as one piece.
void FlipSelectedPanels(bool flipY, bool flipX);
// Angles in degrees. onlyForNest keeps the curves and changes `rotation`; otherwise the turn
// is built into the curves and `rotation` becomes 0.
void RotatePanel(Panel2D* panel, bool onlyForNest, bool increment, double angle);
// Groups turn as one piece about the centre of their box.
void RotateSelectedPanels(bool onlyForNest, bool increment, double angle, bool erase);

// Keeping panels on the fabric.
void KeepPanelOnFabric(Panel2D* panel);
void KeepAllPanelsOnFabric();
void KeepSelectedPanelsOnFabric();
// True when the panel belongs at the far edge (y = fabric width).
bool PrefersFarEdge(const Panel2D* panel);

// Preparing a nest for compaction.
void SpreadPanels();
void FlipAlternatePanels();
void MovePanelsToFabricEdges();
// After the fabric width changed; yMax and yMin are the nest's extents across the fabric.
void ApplyFabricWidth(double yMax, double yMin);

void GetNestLengthExtents(double& xMin, double& xMax);
// The panel of `list` not yet placed by the compaction with the smallest compaction-box x
// min (leftmost) or the greatest x max; nil when there is none.
void FindExtremePanel(Panel2D* list, bool leftmost, Panel2D*& panel);
void GetNestWidthExtents(double& yMin, double& yMax, double& height);

// Where a dragged panel started: its boxes, copies of its sheet lists and of its polygon.
// The owner frees the copies with KillSavedPanelPlace.
struct SavedPanelPlace {
  Point2D origin;
  RealRect box;
  RealRect envelopeBox;
  Curve* envelopeList = nullptr;
  Curve* compactList = nullptr;
  Curve* seamList = nullptr;
  IntPolygon* polygon = nullptr;
};
void SavePanelPlace(const Panel2D* panel, SavedPanelPlace& saved);
void KillSavedPanelPlace(SavedPanelPlace& saved);
// Puts the panel at its saved place moved by (dx, dy) mm; its polygon is the saved one
// shifted on the screen by the nest view.
void MovePanelFromSaved(Panel2D* panel, const SavedPanelPlace& saved, double dx, double dy);

void ReplaceCurvePenStyle(Panel2D* panel, uint8_t from, uint8_t to, bool& found);

// Forgets the nest (the panels are not freed) and resets the nest view.
void InitNestList();
