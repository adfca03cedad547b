#pragma once
// The designed panels into the nest: every design panel becomes a nest panel of outline
// curves with its seam allowances and marks, appended to the nest list, and the nesting
// window is brought up to date with the new list.
#include <cstdint>

struct Panel2D;
struct Panel3D;

// What the step into the nest asks of the nesting window and of the patch plies, both of
// which sit above layout: the window (nesting/korvidScreen.cpp) and the program start-up
// fill these in. Unset, the list is still rebuilt and nothing is shown or redrawn.
struct NestHandOverLink {
  // The window's paint-ready flag: off while the nest list is rebuilt.
  void (*setPaintReady)(bool ready) = nullptr;
  // Shows the nesting window, not modal.
  void (*show)() = nullptr;
  // Re-initialises the window for a replaced nest list (new-list and ask-width flags).
  void (*refreshAfterLoad)(bool newList, bool askWidth) = nullptr;
  // The drawing area and the ruler are to be painted again.
  void (*invalidate)() = nullptr;
  // The nest panels of one corner's patch plies ('t', 'c', 'h' or 'g'), appended after
  // lastPanel.
  void (*patchesToNest)(char corner, Panel2D*& lastPanel, int& drawingOrder,
                        uint8_t weave) = nullptr;
  // Whether the sail has reinforcement patches; unset, it has none.
  bool (*patchesExist)() = nullptr;
};
extern NestHandOverLink NestHandOver;
// Where the nest panels come from: NewPanel2D, nil when memory runs out.
extern Panel2D* (*NewNestPanel)();

// One nest panel from one design panel, after lastPanel (nil: as the head of the nest
// list); false when no nest panel could be made.
bool SailPanelToNest(const Panel3D* panel, Panel2D*& lastPanel, int& drawingOrder,
                     bool generatePatches);
// Turns the start and end points of every curve of the panel (chord-local curves turn with
// them) about the origin.
void RotatePanelCurves(Panel2D* panel, double c, double s);
// Replaces a nest panel that holds every piece of a fan ply (each piece's curves under its
// own contour number, the last of them the line along which the piece is laid) by one panel
// per piece, named after the panel with the piece number, laid along the warp (weave 1) or
// the fill; the combined panel leaves the nest and lastPanel becomes the nest's last panel.
void SplitFanPatch(Panel2D*& panel, Panel2D*& lastPanel, uint8_t weave);
// Rebuilds the nest list from the design panels and, when asked, the patch plies. The first
// flag is the other design programs' (only the strip kinds): the sail takes every panel.
void SailMakeNestList(bool onlyStripKinds, bool generatePatches, uint8_t weave);
// The "Generate New Panels" dialog: true on "&New Panels", with the four choices written
// back; without patches the generate-patches choice is cleared.
bool SailAskGenerateNesting(bool patchesExist, uint8_t& generatePatches, uint8_t& weave,
                            uint8_t& markBase, uint8_t& seamsOnFanPatches);
// Shows the nesting window, rebuilds its nest list from the design and refreshes it.
void SendPanelsToNesting(bool generatePatches, uint8_t weave);
// The design window's Nesting command: with design panels the "Generate New Panels" dialog
// decides whether the nest is rebuilt from them before the window is shown.
void NestingCommand();
