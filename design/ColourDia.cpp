/*
 * Lets the user recolour design panels or pattern pieces on the dialog's own copy of the drawing.
 * Edits go to a working colour in each item, and the real colours change when EndColourDia is
 * called with ok. The actions are operation codes handed to Routine; SailRoutine carries out such
 * a code by walking the items in a fixed order. StartColourDia has to come first, as it copies the
 * view and resets the working colours, and EndColourDia releases what was built. A press saves a
 * snapshot of the working colours, moves repaint against it, and the release drops it if nothing
 * changed.
 */
#include "design/ColourDia.h"

#include <algorithm>

#include "core/Messages.h"
#include "core/Polygons.h"
#include "core/PrefDisplay.h"
#include "design/DesignView.h"
#include "design/pattern/PatternRegions.h"
#include "layout/DesignPanel.h"
#include "layout/PanelDisplay.h"
#include "platform/ui/Canvas.h"
#include "sail/ProgramVariants.h"
#include "sail/SailShape.h"

// The one state of the dialog, shared by the functions below, so two dialogs cannot run at once.
ColourDiaState ColourDia;

// An item holds either a panel or a piece, and the other pointer is null. The accessors return
// references, so callers assign through them to the underlying record.
uint32_t& ColourItem::Colour() const {
  return panel ? panel->colour : piece->colour;
}

// For a panel the working colour lives in savedColour; cancelling leaves Colour() as it was.
uint32_t& ColourItem::Working() const {
  return panel ? panel->savedColour : piece->workingColour;
}

uint8_t& ColourItem::Coloured() const {
  return panel ? panel->coloured : piece->coloured;
}

IntPolygon* ColourItem::Polygon() const {
  return panel ? panel->regionPolygon : static_cast<IntPolygon*>(piece->dialogPolygon);
}

void ColourItem::DropPolygon() const {
  if (panel) {
    KillPolygon(panel->regionPolygon);
  } else {
    auto* polygon = static_cast<IntPolygon*>(piece->dialogPolygon);
    KillPolygon(polygon);
    // KillPolygon was given a local copy of the pointer, so the field has to be cleared here;
    // otherwise DrawItem would find a freed polygon and use it.
    piece->dialogPolygon = nullptr;
  }
}

namespace {

// Pattern mode colours the pieces of the leaf regions that have an outline and a fill
// record; design mode every design panel, in list order.
template <class F> void ForEachItem(F f) {
  if (ColourDia.patternMode) {
    for (PatternRegion* r = Pattern.regions; r; r = r->next) {
      if (r->firstChild || r->secondChild || !r->boundary || !r->pattern) continue;
      for (PatternBoundary* piece = r->pattern->pieces; piece; piece = piece->next)
        f(ColourItem{nullptr, piece});
    }
  } else {
    for (Panel3D* p = PanelLayout.panels; p; p = p->next)
      f(ColourItem{p, nullptr});
  }
}

void BuildItemPolygon(const ColourItem& item) {
  ViewRec* view = &ColourDia.view;
  if (item.panel) {
    BuildPanelPolygon(view, item.panel, item.panel->regionPolygon);
    return;
  }
  // The old outline goes first, so a piece without points, or a failed allocation, ends with no
  // polygon rather than an outdated one.
  item.DropPolygon();
  const PatternBoundary& b = *item.piece;
  if (b.count <= 0) return;
  // One place more than the points, since the first is added again to close the outline: four
  // corners make five entries. The piece's points are numbered from 1.
  IntPolygon* polygon = NewPolygon(b.count + 1);
  if (!polygon) return;
  IntPoint s;
  for (int i = 1; i <= b.count; ++i) {
    WorldToScreen(view, b.at(i).p, s);
    AddPolygonPoint(s, polygon);
  }
  WorldToScreen(view, b.at(1).p, s);
  AddPolygonPoint(s, polygon);
  item.piece->dialogPolygon = polygon;
}

void DrawItem(const ColourItem& item) {
  platform::Canvas* canvas = ColourDia.view.canvas;
  if (!canvas) return;
  // Outlines are built on first use, as ColourReset has dropped them. An item that still has none
  // is skipped.
  if (!item.Polygon()) BuildItemPolygon(item);
  const IntPolygon* polygon = item.Polygon();
  if (!polygon) return;
  canvas->SetPenMode(platform::PenMode::Copy);
  canvas->SetPenStyle(platform::PenStyle::Solid);
  // A design panel fills as the program fills it (a half panel with its mirror image).
  if (item.panel)
    return FillPanel(&ColourDia.view, item.panel, item.panel->regionPolygon, item.Working());
  FillPolygon(*canvas, polygon, item.Working());
  // The outline comes after the fill, which would otherwise cover its inner half.
  canvas->SetPenColor(0);
  DrawPolygonOutline(*canvas, polygon);
}

void PushSnapshot() {
  // The empty list must be in place before Routine runs: SailRoutineStart takes the last undo
  // entry as the one to fill.
  ColourDia.undo.emplace_back();
  ColourDia.undo.back().reserve(static_cast<size_t>(ColourItemCount()));
  uint32_t colour = 0;
  Routine(ColourSnapshotAdd, IntPoint{}, colour);
}

// Also true when there is no snapshot at all, because SailRoutineStart begins with that answer.
bool ChangedSinceSnapshot() {
  uint32_t colour = 0;
  return Routine(ColourChanged, IntPoint{}, colour);
}

// A colour list of at least n entries, its count set to what is used: the first n entries,
// or all a block can hold when n is more than that.
int32_t ColoursFor(RegionColorBlock*& colours, int32_t n) {
  if (!colours || colours->count < n) {
    DisposeRegionColor(colours);
    colours = NewRegionColor(n);
  }
  if (!colours) return 0;
  const int32_t m = std::min(n, colours->count);
  // A reused block may be longer than needed. Cutting a count of 10 to 4 gives a size of 6 + 4 * 4
  // = 22 bytes, and a later request for more than 4 then gets a new block.
  colours->count = m;
  colours->blockSize = static_cast<uint16_t>(6 + 4 * m);
  return m;
}

} // namespace

int32_t ColourItemCount() {
  int32_t n = 0;
  ForEachItem([&n](const ColourItem&) { ++n; });
  return n;
}

// An unknown code is reported here, once, before any item is touched.
bool SailRoutineKnows(int32_t operation) {
  switch (operation) {
  case ColourApply:
  case ColourReset:
  case ColourPaintAt:
  case ColourBuildPolygons:
  case ColourDrawAll:
  case ColourDropPolygons:
  case ColourPaintAll:
  case ColourPick:
  case ColourBoxPaint:
  case ColourChanged:
  case ColourSnapshotAdd:
  case ColourUndoTop:
    return true;
  default:
    ShowMsg(ColourDia.patternMode ? "2 in Routine" : "1 in Routine");
    return false;
  }
}

ColourRoutinePass SailRoutineStart(int32_t operation, IntPoint point, uint32_t& colour) {
  ColourDiaState& d = ColourDia;
  ColourRoutinePass pass{operation, point, &colour};
  // Points into the undo list, so that list must not grow or shrink until the pass is over.
  pass.top = d.undo.empty() ? nullptr : &d.undo.back();
  RectOfPoints(d.anchor, point, pass.box);
  pass.result = operation == ColourChanged && !pass.top;
  return pass;
}

// Applies one operation to one item; i must be the item's position in the walk. The colour is the
// caller's variable, which ColourPick changes.
void SailRoutineItem(ColourRoutinePass& pass, size_t i, const ColourItem& item) {
  std::vector<uint32_t>* top = pass.top;
  const IntPoint point = pass.point;
  uint32_t& colour = *pass.colour;
  // The snapshot holds one colour per item; an item past its end keeps what it has.
  auto snapshot = [top](size_t index, uint32_t fallback) {
    return top && index < top->size() ? (*top)[index] : fallback;
  };
  switch (pass.operation) {
  case ColourApply:
    item.Colour() = item.Working();
    item.Coloured() = 1;
    break;
  case ColourReset:
    // The outline is in screen units of an earlier view and no longer fits, so it is dropped and
    // built again when drawn.
    item.DropPolygon();
    item.Working() = item.Colour();
    break;
  case ColourPaintAt:
    if (PointInPolygon(point, item.Polygon())) {
      item.Working() = colour;
      DrawItem(item);
    }
    break;
  case ColourBuildPolygons:
    BuildItemPolygon(item);
    break;
  case ColourDrawAll:
    DrawItem(item);
    break;
  case ColourDropPolygons:
    item.DropPolygon();
    break;
  case ColourPaintAll:
    item.Working() = colour;
    DrawItem(item);
    break;
  case ColourPick:
    // The walk goes on after a hit, so of overlapping items the last one counts, which is also the
    // one drawn on top.
    if (PointInPolygon(point, item.Polygon())) colour = item.Working();
    break;
  case ColourBoxPaint: {
    const IntPolygon* polygon = item.Polygon();
    const bool inBox = PointInPolygon(point, polygon) || PolygonMeetsRect(polygon, pass.box);
    // An item the box has left gets its snapshot colour back. If a red item is painted blue as the
    // box grows over it, it turns red again when the box shrinks away.
    const uint32_t wanted = inBox ? colour : snapshot(i, item.Working());
    // Redraws just the items whose colour differs, as this runs on each mouse move.
    if (item.Working() != wanted) {
      item.Working() = wanted;
      DrawItem(item);
    }
    break;
  }
  case ColourChanged:
    // Sets the answer and never clears it, so one differing item is enough. An item beyond the
    // snapshot's end counts as changed.
    if (top && (i >= top->size() || (*top)[i] != item.Working())) pass.result = true;
    break;
  case ColourSnapshotAdd:
    if (top) top->push_back(item.Working());
    break;
  case ColourUndoTop:
    // Changes the colour without drawing; ColourDiaUndo redraws the whole picture afterwards.
    item.Working() = snapshot(i, item.Working());
    break;
  }
}

void ForEachColourItem(const std::function<void(const ColourItem&)>& f) {
  ForEachItem(f);
}

bool SailRoutine(int32_t operation, IntPoint point, uint32_t& colour) {
  if (!SailRoutineKnows(operation)) return false;
  ColourRoutinePass pass = SailRoutineStart(operation, point, colour);
  size_t index = 0;
  ForEachItem([&](const ColourItem& item) { SailRoutineItem(pass, index++, item); });
  return pass.result;
}

void DrawColourDiaBox(const IntPoint& point) {
  platform::Canvas* canvas = ColourDia.view.canvas;
  if (!canvas) return;
  const ColourDiaState& d = ColourDia;
  canvas->SetClipRect(d.clip);
  // Inverting twice restores the pixels, so a second call with the same point and drag state
  // removes the box or cross.
  canvas->SetPenMode(platform::PenMode::Invert);
  canvas->SetPenStyle(platform::PenStyle::Dot);
  canvas->SetBrushStyle(platform::BrushStyle::Clear);
  if (d.dragState == ColourDragBox) {
    IntRect box;
    RectOfPoints(d.anchor, point, box);
    canvas->Rectangle(box.Left, box.Top, box.Right + 1, box.Bottom + 1);
  } else {
    constexpr int Far = 4000;
    canvas->MoveTo(point.x - Far, point.y);
    canvas->LineTo(point.x + Far, point.y);
    canvas->MoveTo(point.x, point.y - Far);
    canvas->LineTo(point.x, point.y + Far);
  }
  canvas->SetPenMode(platform::PenMode::Copy);
  canvas->SetPenStyle(platform::PenStyle::Solid);
  // DrawItem sets the pen for itself but not the brush style, so a clear brush left here would
  // carry over into its fills.
  canvas->SetBrushStyle(platform::BrushStyle::Solid);
}

void SailColourDiaShape1MouseMove(IntPoint point) {
  ColourDiaState& d = ColourDia;
  if (d.dragState != ColourDragPressed && d.dragState != ColourDragBox) return;
  // The old box must go before items are repainted: inverting it over fresh colours would leave
  // marks. The first move after a press has no box to remove.
  if (d.dragState == ColourDragBox) DrawColourDiaBox(d.boxPoint);
  d.dragState = ColourDragBox;
  uint32_t colour = d.currentColour;
  Routine(ColourBoxPaint, point, colour);
  d.boxPoint = point;
  DrawColourDiaBox(point);
}

bool StartColourDia(const ViewRec* callerView, bool patternMode, platform::Canvas* canvas,
                    const IntRect& drawRect) {
  ColourDiaState& d = ColourDia;
  d.undo.clear();
  d.dragState = ColourDragNone;
  d.copyMode = false;
  d.visible = false;
  d.patternMode = patternMode;
  // Has to precede the assignment of the view below, which would overwrite the pointer to the
  // dialog's old list.
  KillDisplayList(&d.view);
  // The picture keeps the caller's turn of the sail; only its size and place are the
  // dialog's own.
  d.view = callerView ? *callerView : ViewRec{};
  // The copied record still points to the caller's list. Clearing it keeps the dialog from freeing
  // that list, and copysurface refuses a target that already has one.
  d.view.displayList = nullptr;
  d.view.canvas = canvas;
  if (!copysurface(callerView, &d.view)) return false;
  d.drawRect = drawRect;
  d.clip = platform::ScreenRect{drawRect.Left, drawRect.Top, drawRect.Right, drawRect.Bottom};
  ZoomToFit(&d.view, d.drawRect);
  TakeLastColour();
  uint32_t colour = d.currentColour;
  // Starts the working colours from the real ones, which also discards edits left by a cancelled
  // dialog.
  Routine(ColourReset, IntPoint{}, colour);
  return true;
}

void EndColourDia(bool ok) {
  ColourDiaState& d = ColourDia;
  uint32_t colour = d.currentColour;
  if (ok) {
    // Comes before the store, which reads the real colours and would otherwise save the old ones.
    Routine(ColourApply, IntPoint{}, colour);
    StoreColourDiaColours(d.patternMode);
  }
  Routine(ColourDropPolygons, IntPoint{}, colour);
  d.undo.clear();
  d.undo.shrink_to_fit();
  d.dragState = ColourDragNone;
  d.copyMode = false;
  d.visible = false;
  KillDisplayList(&d.view);
  // With no canvas the paint and box functions return at once if they are called after the dialog
  // has closed.
  d.view.canvas = nullptr;
}

void ColourDiaResize(const IntRect& drawRect) {
  ColourDiaState& d = ColourDia;
  d.drawRect = drawRect;
  d.clip = platform::ScreenRect{drawRect.Left, drawRect.Top, drawRect.Right, drawRect.Bottom};
  ZoomToFit(&d.view, d.drawRect);
  uint32_t colour = d.currentColour;
  // Outlines are held in screen units, so they are rebuilt after the fit has changed the view.
  Routine(ColourBuildPolygons, IntPoint{}, colour);
}

void ColourDiaPaint() {
  platform::Canvas* canvas = ColourDia.view.canvas;
  if (!canvas) return;
  // The clip is lifted so that the white reaches the whole canvas, then set again for the items.
  canvas->ClearClip();
  canvas->SetBrushStyle(platform::BrushStyle::Solid);
  canvas->SetBrushColor(0xFFFFFF);
  canvas->FillRect(platform::ScreenRect{0, 0, canvas->Width(), canvas->Height()});
  canvas->SetClipRect(ColourDia.clip);
  uint32_t colour = ColourDia.currentColour;
  Routine(ColourDrawAll, IntPoint{}, colour);
}

void ColourDiaMakeAll() {
  PushSnapshot();
  uint32_t colour = ColourDia.currentColour;
  Routine(ColourPaintAll, IntPoint{}, colour);
  // If everything already had this colour, the snapshot is taken off again, so undo has no step
  // without effect.
  if (!ChangedSinceSnapshot()) ColourDia.undo.pop_back();
}

void ColourDiaCopy() {
  ColourDia.copyMode = true;
}

void ColourDiaMouseDown(const IntPoint& point) {
  ColourDiaState& d = ColourDia;
  uint32_t colour = d.currentColour;
  if (d.copyMode) {
    // A click beside the items leaves colour at the current one, and copy mode ends all the same.
    Routine(ColourPick, point, colour);
    d.copyMode = false;
    SetCurrentColour(colour);
    return;
  }
  d.anchor = point;
  d.boxPoint = point;
  d.dragState = ColourDragPressed;
  // Taken before the click paints, so undoing also covers the item under the press.
  PushSnapshot();
  Routine(ColourPaintAt, point, colour);
}

bool ColourDiaMouseUp() {
  ColourDiaState& d = ColourDia;
  if (d.dragState != ColourDragPressed && d.dragState != ColourDragBox) return false;
  if (d.dragState == ColourDragBox) DrawColourDiaBox(d.boxPoint);
  // The stack is checked first because an undo during the drag may already have removed the
  // snapshot.
  if (!d.undo.empty() && !ChangedSinceSnapshot()) d.undo.pop_back();
  d.dragState = ColourDragNone;
  return true;
}

void ColourDiaUndo() {
  ColourDiaState& d = ColourDia;
  if (d.undo.empty()) return;
  uint32_t colour = d.currentColour;
  Routine(ColourUndoTop, IntPoint{}, colour);
  // Removed after the restore, which reads it as the top entry.
  d.undo.pop_back();
  Routine(ColourDrawAll, IntPoint{}, colour);
}

void TakeLastColour() {
  ColourDia.currentColour = static_cast<uint32_t>(LastChosenColour.get());
}

void SetCurrentColour(uint32_t colour) {
  ColourDia.currentColour = colour;
  LastChosenColour.set(static_cast<int32_t>(colour));
}

void StoreColourDiaColours(bool patternMode) {
  if (patternMode) {
    for (PatternRegion* r = Pattern.regions; r; r = r->next) {
      if (!r->pattern) continue;
      int32_t n = 0;
      for (const PatternBoundary* p = r->pattern->pieces; p; p = p->next)
        ++n;
      if (n == 0) continue;
      const int32_t m = ColoursFor(r->colours, n);
      // The first piece takes the last entry, as ApplyRegionColours reads them.
      const PatternBoundary* p = r->pattern->pieces;
      // With three pieces the first goes to index 2 and the last to index 0. If the block holds
      // fewer entries than there are pieces, the later pieces are left out.
      for (int32_t i = 0; i < m && p; ++i, p = p->next)
        r->colours->colors[m - 1 - i] = p->colour;
    }
    return;
  }
  for (PanelGroupRec* g = PanelLayout.groups; g; g = g->next) {
    Panel3D* first = nullptr;
    const int32_t n = CountGroupPanels(g, first);
    if (n == 0) continue;
    const int32_t m = ColoursFor(g->colours, n);
    // From the group's first panel on, as ApplyGroupColours walks them: the first takes the
    // last entry.
    const Panel3D* p = first;
    // CountGroupPanels supplies the first panel, and the walk takes m panels on from there, so it
    // relies on the group's panels standing together in the list.
    for (int32_t i = 0; i < m && p; ++i, p = p->next)
      g->colours->colors[m - 1 - i] = p->colour;
  }
}

bool ColourPanelsCommand() {
  PrepareView(false);
  // The dialog copies this list and cannot start without one, so a mesh is built when the view has
  // none.
  if (!DesignView.view.displayList) {
    BuildSailMesh(&DesignView.view, 4, 4, true);
    DesignView.displayKind = DisplayMesh;
  }
  if (!PanelLayoutHasPanels()) return false;
  if (!RunColourDialog(&DesignView.view, false)) return false;
  // Reached after the dialog was accepted; a cancel returns above, with the layout not marked as
  // modified.
  RedrawView();
  PanelLayout.status.modified = 1;
  return true;
}
