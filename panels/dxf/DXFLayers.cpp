/*
 * Keeps the layer list of a drawing in LayerPreview, index for index beside DXFLayers, and answers
 * from it which curves take part, which are cut and which are selected. Opening the preview, or
 * matching without it, first settles the list; the commands then change its ticks, marks and
 * flags, and LayerVisibility reads the result for the drawing functions, the hit test and the
 * import. Closing stores the cut layers in the preferences. The cut mark has no field of its own:
 * it is the first character of an item's text, so code that rewrites a text must read the mark
 * first and carry it over.
 */
#include "panels/dxf/DXFLayers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Panel2D.h"
#include "core/View.h"
#include "panels/NestDraw.h"
#include "panels/dxf/DXFRead.h"
#include "platform/ui/Canvas.h"

LayerPreviewState LayerPreview;

namespace {

constexpr int PrefixPixels = 60;
// Red is the lowest byte: 0x0000FF is red, and 0x00FFFF, red with green, is yellow.
constexpr uint32_t Red = 0x0000FF;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Yellow = 0x00FFFF;
constexpr uint32_t Black = 0x000000;

bool ValidLayer(int index) {
  return index >= 0 && index < static_cast<int>(DXFLayers.size());
}

bool ValidItem(int index) {
  return index >= 0 && index < static_cast<int>(LayerPreview.items.size());
}

// An empty slot remembers nothing, so that a layer without a name is not taken for it.
bool RememberedCutLayer(const std::string& name) {
  for (const auto& slot : {dxfCutLayer1, dxfCutLayer2, dxfCutLayer3}) {
    std::string remembered = slot.get();
    if (!remembered.empty() && remembered == name) return true;
  }
  return false;
}

// The list as a closing left it still names the drawing's layers in their order.
bool ListNamesLayers() {
  // Names are compared from the second character on, so only one-character prefixes match: "CWALL"
  // names the layer "WALL", while a text still padded for the window does not, and its list is
  // rebuilt.
  const auto& items = LayerPreview.items;
  if (items.size() != DXFLayers.size()) return false;
  // compare throws when its start lies past the end of the text, hence the test for an empty text
  // before it.
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].text.empty() || items[i].text.compare(1, std::string::npos, DXFLayers[i].name))
      return false;
  return true;
}

// Settles only whether the boxes can be used, not whether they are ticked. One curve with text is
// enough, so that search stops at the first.
void EnableCheckBoxes(Curve* curves) {
  LayerPreviewState& s = LayerPreview;
  s.allowTextEnabled = false;
  for (Curve* c = curves; c && !s.allowTextEnabled; c = c->next)
    s.allowTextEnabled = c->hasText() != 0;
  s.allowHiddenEnabled = s.thawFrozenEnabled = false;
  for (const DXFLayer& l : DXFLayers) {
    s.allowHiddenEnabled = s.allowHiddenEnabled || l.hidden;
    s.thawFrozenEnabled = s.thawFrozenEnabled || l.frozen;
  }
}

// A list made afresh for the drawing; `width` nil gives the one-character prefix that a
// closing leaves.
void RebuildList(const TextWidthFn* width) {
  LayerPreviewState& s = LayerPreview;
  s.items.clear();
  for (DXFLayer& l : DXFLayers) {
    bool cut = RememberedCutLayer(l.name);
    std::string prefix =
        width ? LayerItemPrefix(cut, l.hidden, l.frozen, *width) : std::string(1, cut ? 'C' : ' ');
    // The prefix has at least one character, so this length is never 0 after a match;
    // PrepareDXFLayerVisibility relies on that.
    l.prefixLength = static_cast<int32_t>(prefix.size());
    LayerListItem item;
    item.text = prefix + l.name;
    item.checked = item.enabled = !l.hidden && !l.frozen;
    s.items.push_back(item);
  }
  s.itemIndex = s.items.empty() ? -1 : 0;
}

// Call it only when ListNamesLayers holds: DXFLayers is indexed by the item's position without a
// check. Cut marks and ticks of the previous drawing live on, while the "h" and "f" marks come
// from the new layers.
void KeepList(const TextWidthFn* width) {
  LayerPreviewState& s = LayerPreview;
  for (size_t i = 0; i < s.items.size(); ++i) {
    LayerListItem& item = s.items[i];
    DXFLayer& l = DXFLayers[i];
    bool cut = LayerItemCut(item);
    std::string prefix =
        width ? LayerItemPrefix(cut, l.hidden, l.frozen, *width) : std::string(1, cut ? 'C' : ' ');
    l.prefixLength = static_cast<int32_t>(prefix.size());
    item.text = prefix + l.name;
    item.enabled = LayerItemEnabled(static_cast<int>(i));
    // A tick survives only on an item that can be used: a layer that is frozen in this drawing
    // loses it unless frozen layers are thawed.
    item.checked = item.enabled && item.checked;
  }
  if (!ValidItem(s.itemIndex)) s.itemIndex = s.items.empty() ? -1 : 0;
}

// Null for other curve types and for curves without points, so callers may read points[0] of a
// result.
const PointArrayHeader* ShownPoints(const Curve* c) {
  if (c->curveType != LineCurveType) return nullptr;
  const PointArrayHeader* a = CurvePoints(c);
  return a && a->points && a->count > 0 ? a : nullptr;
}

} // namespace

std::string LayerItemPrefix(bool cut, bool hidden, bool frozen, const TextWidthFn& width) {
  std::string prefix{cut ? 'C' : ' ', ' ', hidden ? 'h' : ' ', frozen ? 'f' : ' '};
  int marks = width(prefix);
  int blank = width(" ");
  // Rounding to the nearest blank brings the names to about one column. With marks 20 pixels wide
  // and a blank of 6, 40 / 6 = 6.67 gives 7 blanks, thus 62 pixels and 11 characters. A blank of
  // no width would divide by zero and adds no padding.
  if (marks < PrefixPixels && blank > 0) {
    double blanks = std::nearbyint(static_cast<double>(PrefixPixels - marks) / blank);
    prefix.append(static_cast<size_t>(blanks), ' ');
  }
  return prefix;
}

bool LayerItemCut(const LayerListItem& item) {
  return !item.text.empty() && item.text[0] == 'C';
}

std::string LayerItemName(int index) {
  return ValidLayer(index) ? DXFLayers[index].name : std::string();
}

// A layer that is both hidden and frozen needs both flags; an index outside DXFLayers is never
// enabled.
bool LayerItemEnabled(int index) {
  if (!ValidLayer(index)) return false;
  const DXFLayer& l = DXFLayers[index];
  return !(l.hidden && !LayerPreview.allowHidden) && !(l.frozen && !LayerPreview.thawFrozen);
}

void OpenLayerPreview(Curve* curves, const TextWidthFn& width) {
  LayerPreviewState& s = LayerPreview;
  s.curves = curves;
  if (ListNamesLayers())
    KeepList(&width);
  else
    RebuildList(&width);
  EnableCheckBoxes(curves);
  // The text choice is read from the preferences at each opening, while allowHidden and thawFrozen
  // keep their values from before.
  s.allowText = dxfAllowText.get() != 0;
  if (ValidItem(s.itemIndex)) s.items[s.itemIndex].selected = true;
}

void CloseLayerPreview() {
  bool first = true;
  auto& items = LayerPreview.items;
  for (size_t i = 0; i < items.size(); ++i) {
    LayerListItem& item = items[i];
    // ListNamesLayers recognises the list at the next opening only with its prefixes cut back to
    // this one character.
    if (ValidLayer(static_cast<int>(i)))
      item.text = std::string(1, LayerItemCut(item) ? 'C' : ' ') + DXFLayers[i].name;
    if (!LayerItemCut(item)) continue;
    std::string name = item.text.substr(1, 60);
    // The first cut item takes slot 1 and empties the other two, so no name of an earlier drawing
    // stays beside it. Later names are stored only if they differ from those compared: cut layers
    // A and B give A, B and an empty slot.
    if (first) {
      dxfCutLayer1.set(name);
      dxfCutLayer2.set("");
      dxfCutLayer3.set("");
      first = false;
    } else if (name != dxfCutLayer1.get()) {
      if (dxfCutLayer2.get().empty())
        dxfCutLayer2.set(name);
      else if (name != dxfCutLayer2.get())
        dxfCutLayer3.set(name);
    }
  }
}

void MatchLayerListWithoutPreview() {
  if (ListNamesLayers())
    KeepList(nullptr);
  else
    RebuildList(nullptr);
}

// Both flags are false whenever the result is false. A curve without a layer list is shown,
// unmarked, unless it is a text and texts are off.
bool LayerVisibility(const Curve* curve, bool& cut, bool& selected) {
  const LayerPreviewState& s = LayerPreview;
  cut = selected = false;
  if (!curve) return false;
  if (curve->hasText() && !s.allowText) return false;
  const LayerIndexNode* node = curve->firstDxfLayer;
  if (!node) return true;
  for (; node; node = node->next) {
    int index = node->index;
    if (ValidLayer(index) && DXFLayers[index].frozen && !s.thawFrozen) return false;
    // A frozen layer anywhere in the list hides the curve, but only the last node, the curve's own
    // layer, decides by its hidden state, tick and marks. With the list insert layer, own layer, a
    // frozen insert layer hides the curve and a hidden one does not.
    if (node->next) continue;
    if (ValidLayer(index) && DXFLayers[index].hidden && !s.allowHidden) return false;
    if (!ValidItem(index) || !s.items[index].checked) return false;
    cut = LayerItemCut(s.items[index]);
    selected = s.items[index].selected;
  }
  return true;
}

// The match writes to the list and to DXFLayers, so it has to be over before several threads test
// curves. After it the first length is nonzero and further calls change nothing, which lets
// DXFLayerVisible call this for each curve.
void PrepareDXFLayerVisibility() {
  // A table the window has seen carries the prefix lengths of its items; a fresh one from
  // the reader does not.
  if (!DXFLayers.empty() && DXFLayers[0].prefixLength == 0) MatchLayerListWithoutPreview();
}

bool DXFLayerVisible(const Curve* curve, bool& cut, bool& selected) {
  PrepareDXFLayerVisibility();
  return LayerVisibility(curve, cut, selected);
}

uint32_t LayerCurveColour(bool cut, bool selected) {
  if (cut) return selected ? Red : White;
  return selected ? Yellow : Black;
}

void ShowAllLayers() {
  for (LayerListItem& item : LayerPreview.items)
    item.checked = item.enabled;
}

void HideAllLayers() {
  LayerPreviewState& s = LayerPreview;
  for (LayerListItem& item : s.items)
    item.checked = false;
  s.allowText = false;
  // Turning a flag off also disables the items of its layers; with the flag already off there is
  // nothing to undo.
  if (s.allowHidden) SetAllowHiddenLayers(false);
  if (s.thawFrozen) SetThawFrozenLayers(false);
}

std::vector<int> ToggleLayerCut(const TextWidthFn& width) {
  std::vector<int> changed;
  auto& items = LayerPreview.items;
  for (size_t i = 0; i < items.size(); ++i) {
    LayerListItem& item = items[i];
    if (!item.selected || !item.enabled || !ValidLayer(static_cast<int>(i))) continue;
    DXFLayer& l = DXFLayers[i];
    // The padding is worked out anew because "C" and a blank may differ in width; the stored
    // prefix length has to follow.
    std::string prefix = LayerItemPrefix(!LayerItemCut(item), l.hidden, l.frozen, width);
    l.prefixLength = static_cast<int32_t>(prefix.size());
    item.text = prefix + l.name;
    changed.push_back(static_cast<int>(i));
  }
  return changed;
}

void ToggleSelectedLayerTicks() {
  for (LayerListItem& item : LayerPreview.items)
    if (item.selected && item.enabled) item.checked = !item.checked;
}

// Sets the tick together with the enabled state, so earlier ticks of hidden layers are lost. Each
// hidden layer's index is returned, even where its tick ends up as it was.
std::vector<int> SetAllowHiddenLayers(bool on) {
  LayerPreview.allowHidden = on;
  std::vector<int> changed;
  for (size_t i = 0; i < LayerPreview.items.size() && i < DXFLayers.size(); ++i) {
    if (!DXFLayers[i].hidden) continue;
    LayerListItem& item = LayerPreview.items[i];
    item.checked = item.enabled = on && !DXFLayers[i].frozen;
    changed.push_back(static_cast<int>(i));
  }
  return changed;
}

std::vector<int> SetThawFrozenLayers(bool on) {
  LayerPreview.thawFrozen = on;
  std::vector<int> changed;
  for (size_t i = 0; i < LayerPreview.items.size() && i < DXFLayers.size(); ++i) {
    if (!DXFLayers[i].frozen) continue;
    LayerListItem& item = LayerPreview.items[i];
    item.checked = item.enabled = on && !DXFLayers[i].hidden;
    changed.push_back(static_cast<int>(i));
  }
  return changed;
}

void SelectOnlyLayer(int index) {
  // An index without an item, such as the -1 of NearestLayerAt, leaves the selection as it is.
  if (!ValidItem(index)) return;
  for (LayerListItem& item : LayerPreview.items)
    item.selected = false;
  LayerPreview.items[index].selected = true;
  LayerPreview.itemIndex = index;
}

// Insert layers are pushed at the head of the list, which leaves the curve's own layer at the end.
int CurveOwnLayer(const Curve* curve) {
  const LayerIndexNode* node = curve ? curve->firstDxfLayer : nullptr;
  if (!node) return -1;
  while (node->next)
    node = node->next;
  return node->index;
}

void BuildLayerDisplayList(ViewRec* view) {
  if (!view || !view->canvas) return;
  // An existing display list is emptied and filled again, so calling this after each change does
  // not pile up points.
  if (view->displayList) {
    view->displayList->count = 0;
    view->displayList->transformed = 0;
  } else if (!NewDisplayList(view, 10000, true)) {
    return;
  }
  for (Curve* c = LayerPreview.curves; c; c = c->next) {
    bool cut, selected;
    const PointArrayHeader* a = ShownPoints(c);
    if (!a || !LayerVisibility(c, cut, selected)) continue;
    view->canvas->SetPenColor(LayerCurveColour(cut, selected));
    for (int32_t i = 0; i < a->count; ++i)
      AddDisplayPoint(view, a->points[i], i > 0);
  }
}

// With a colour of 0 or more the layer's curves are drawn even when they are not visible; a
// negative one skips those. The 64-bit type keeps -1 apart from every 32-bit colour.
void DrawLayerCurves(ViewRec* view, int layer, int64_t colour) {
  if (!view || !view->canvas) return;
  for (Curve* c = LayerPreview.curves; c; c = c->next) {
    const PointArrayHeader* a = ShownPoints(c);
    if (!a || CurveOwnLayer(c) != layer) continue;
    bool cut, selected;
    bool shown = LayerVisibility(c, cut, selected);
    if (colour < 0 && !shown) continue;
    view->canvas->SetPenColor(colour < 0 ? LayerCurveColour(cut, selected)
                                         : static_cast<uint32_t>(colour));
    for (int32_t i = 0; i < a->count; ++i)
      ForceDrawTo2D(view, a->points[i], i > 0);
  }
}

void DrawLayerTexts(ViewRec* view) {
  if (!view || !view->canvas) return;
  // The drawing's texts lie in drawing coordinates: a panel at the origin, unturned, puts
  // them where they are.
  Panel2D* sheet = nullptr;
  for (Curve* c = LayerPreview.curves; c; c = c->next) {
    bool cut, selected;
    if (!c->hasText() || !c->text() || !c->textStyle() || !ShownPoints(c)) continue;
    if (!LayerVisibility(c, cut, selected)) continue;
    // Made at the first text to be drawn, then shared by the others and freed after the loop.
    if (!sheet) sheet = NewPanel2D();
    // The conversion to local coordinates works on a copy, cut loose from the list, so the
    // drawing's own curve keeps its global points.
    Curve* local = DuplicateCurve(c);
    if (!local) continue;
    local->next = local->prev = nullptr;
    GlobalToLocalArray(local);
    view->canvas->SetPenColor(LayerCurveColour(cut, selected));
    DrawCurveText(view, sheet, local, *c->text());
    KillCurvePtr(local);
  }
  if (sheet) KillPanelPtr(sheet);
}

double SegmentDistance(const IntPoint& p, const IntPoint& a, const IntPoint& b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double px = p.x - a.x, py = p.y - a.y;
  double lengthSq = dx * dx + dy * dy;
  // t is the place of the point's foot along the segment, 0 at a and 1 at b. For a = (0,0) and b =
  // (10,0), the point (4,3) has t = 0.4 and distance 30 / 10 = 3; (13,4) has t = 1.3 and is
  // measured to b, giving 5. A segment of no length takes t = 0, the distance to a.
  double t = lengthSq > 0 ? (px * dx + py * dy) / lengthSq : 0;
  if (t <= 0) return std::hypot(px, py);
  if (t >= 1) return std::hypot(p.x - b.x, p.y - b.y);
  return std::fabs(px * dy - py * dx) / std::sqrt(lengthSq);
}

int NearestLayerAt(ViewRec* view, const IntPoint& point) {
  if (!view) return -1;
  double best = std::numeric_limits<double>::infinity();
  int layer = -1;
  for (Curve* c = LayerPreview.curves; c; c = c->next) {
    bool cut, selected;
    const PointArrayHeader* a = ShownPoints(c);
    if (!a || !LayerVisibility(c, cut, selected)) continue;
    IntPoint previous;
    WorldToScreen(view, a->points[0], previous);
    // Starting with the first point as a segment of no length lets a curve of a single point be
    // hit too.
    double d = SegmentDistance(point, previous, previous);
    for (int32_t i = 1; i < a->count; ++i) {
      IntPoint next;
      WorldToScreen(view, a->points[i], next);
      d = std::min(d, SegmentDistance(point, previous, next));
      previous = next;
    }
    // Of curves equally near, the first in the list wins. No distance is too far, and the result
    // is also -1 when the nearest curve has no layer list.
    if (d < best) {
      best = d;
      layer = CurveOwnLayer(c);
    }
  }
  return layer;
}
