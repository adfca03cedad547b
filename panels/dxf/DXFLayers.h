#pragma once
// The layer preview of a DXF drawing: which layers take part in the import, which are cut
// rather than plotted, and whether texts, hidden and frozen layers count. The window's list
// and check boxes are held here, so that the reader's visibility test and the tests read
// them without the window; the window (DXFLayersForm.cpp) mirrors them. Also the plain pick
// list of the importers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Globals.h"
#include "core/PrefImport.h"

struct ViewRec;

// One line of the layer list, for the layer of the same index in DXFLayers. Its text is the
// mark prefix ("C" or a blank, a blank, "h" or a blank, "f" or a blank, padding) and the
// name; after the window closed the prefix is cut back to its first character.
struct LayerListItem {
  std::string text;
  bool checked = false;
  bool enabled = true;
  bool selected = false;
};

struct LayerPreviewState {
  std::vector<LayerListItem> items;
  int itemIndex = -1; // the current item
  bool allowText = false;
  bool allowHidden = false;
  bool thawFrozen = false;
  bool allowTextEnabled = false;
  bool allowHiddenEnabled = false;
  bool thawFrozenEnabled = false;
  Curve* curves = nullptr; // the drawing shown, in global coordinates; not owned
};
// One for the program's run: the choices of one import are the next one's start.
extern LayerPreviewState LayerPreview;

// Pixel width of a text in the list's font.
using TextWidthFn = std::function<int(const std::string&)>;

// The prefix padded with blanks to at least 60 pixels.
std::string LayerItemPrefix(bool cut, bool hidden, bool frozen, const TextWidthFn& width);
bool LayerItemCut(const LayerListItem& item);
// The layer's name as its item shows it.
std::string LayerItemName(int index);
// A hidden layer needs "allow Hidden layers", a frozen one "thaw Frozen layers".
bool LayerItemEnabled(int index);

// The window's opening: the list is kept when it still names the drawing's layers in order,
// else it is rebuilt with the remembered cut layers marked; the check boxes are enabled by
// what the drawing holds.
void OpenLayerPreview(Curve* curves, const TextWidthFn& width);
// The window's closing (OK and Cancel alike): prefixes cut back, cut layers remembered.
void CloseLayerPreview();
// The later files of an "OK to All" batch are not shown: their layers are matched to the
// list as the opening would, without the window.
void MatchLayerListWithoutPreview();

// Whether the curve takes part, and whether its layer is marked for cutting or selected.
bool LayerVisibility(const Curve* curve, bool& cut, bool& selected);
// The list matched to the drawing when no window was shown for it: the table the import's
// visibility test reads, built before the curves are looked at.
void PrepareDXFLayerVisibility();
// The reader's visibility test of one curve, with the preparation first.
bool DXFLayerVisible(const Curve* curve, bool& cut, bool& selected);
// Red, white, yellow or black.
uint32_t LayerCurveColour(bool cut, bool selected);

// The commands of the window, on the list.
void ShowAllLayers();
// Also clears the three check boxes.
void HideAllLayers();
// "Plot / Cut": the selected, enabled items change their cut mark; the items changed.
std::vector<int> ToggleLayerCut(const TextWidthFn& width);
// Double-click: the selected, enabled items change their tick.
void ToggleSelectedLayerTicks();
// "allow Hidden layers" and "thaw Frozen layers"; the items whose tick changed.
std::vector<int> SetAllowHiddenLayers(bool on);
std::vector<int> SetThawFrozenLayers(bool on);
// A click in the drawing selects only this item.
void SelectOnlyLayer(int index);

// The own layer of a curve (the last of its layer-index list); -1 without one.
int CurveOwnLayer(const Curve* curve);
// Every shown curve as a polyline in its colour.
void BuildLayerDisplayList(ViewRec* view);
// The curves of one layer drawn at once; a colour of -1 takes each curve's own colour.
void DrawLayerCurves(ViewRec* view, int layer, int64_t colour);
// The texts of the shown curves along their curves, in their colours.
void DrawLayerTexts(ViewRec* view);
// The own layer of the shown curve whose segment lies nearest to the screen point; -1 when
// nothing is shown.
int NearestLayerAt(ViewRec* view, const IntPoint& point);
// Pixels from a point to a segment (to its nearer end past either end).
double SegmentDistance(const IntPoint& p, const IntPoint& a, const IntPoint& b);

// The window's run routine: mrOk or mrCancel.
int RunLayerPreview(const std::string& fileName, Curve* curves);

// The pick list: the caller's caption and entries; the entry double-clicked, or -1.
int PickDXFListEntry(const std::string& caption, const std::vector<std::string>& items);
