#include "design/pattern/PatternIntake.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Comments.h"
#include "core/CurveConvert.h"
#include "core/Curves.h"
#include "core/Filing.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefFiles.h"
#include "design/DesignProgram.h"
#include "design/DocPaths.h"
#include "design/pattern/PatternEdit.h"
#include "design/pattern/PatternRegions.h"
#include "design/pattern/PatternStrips.h"
#include "layout/DesignPanel.h"
#include "layout/PanelsToNest.h"
#include "panels/Envelopes.h"
#include "panels/NestFileDialog.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"

void (*PatternWindowClearPicks)() = nullptr;
void (*PatternWindowFitView)() = nullptr;

std::string CrossCutFileName;
const char* const CrossCutFilter = "cross-cut panels  (*.PLT)|*.PLT";

namespace {

constexpr int32_t SidePoints = 25;
// The gap left between a panel's top and the bottom of the panel stacked on it.
constexpr double StackGap = 1;

// The nest document of the nesting window, set aside while cross-cut panels are made in the
// nest's place, and put back, whatever happens, when the load ends: the user's panels, the
// file they belong to, their comment and their saved state.
class NestSetAside {
public:
  NestSetAside()
      : panels_(ExchangeNestList(nullptr)), fileName_(NestFileName.get()), comment_(NestComment),
        status_(NestDocStatus) {}
  ~NestSetAside() {
    Panel2D* left = ExchangeNestList(panels_);
    KillPanelList(left);
    // A read names the nest after the panel file; the user's nest is not that file, and a
    // save of it must not overwrite the cross-cut panels.
    NestFileName.set(fileName_);
    NestComment = comment_;
    NestDocStatus = status_;
  }
  NestSetAside(const NestSetAside&) = delete;
  NestSetAside& operator=(const NestSetAside&) = delete;

  // The panels made in the nest's place, which the caller then owns; the nest is empty again.
  static Panel2D* TakeMade() { return ExchangeNestList(nullptr); }

private:
  Panel2D* panels_;
  std::string fileName_;
  std::string comment_;
  DocStatus status_;
};

// The dialog's comment window follows the selected panel file.
void FollowPanelFileComments(NestFileDialog& d) {
  d.onShow = [](NestFileDialog& dialog) {
    ShowOpenComment(true);
    // The proposed file is selected before the user clicks anything.
    if (UpperFileExt(dialog.fileName) == ".PLT") OpenCommentSelect(dialog.fileName);
  };
  d.onSelectionChange = [](NestFileDialog& dialog) {
    if (UpperFileExt(dialog.fileName) == ".PLT") OpenCommentSelect(dialog.fileName);
  };
  d.onClose = [](NestFileDialog&) { CloseOpenComment(); };
}

// The cross-cut panel file as the shared Open takes it: no status of its own, and its name
// kept only once the file was read.
const DesignDocument& CrossCutDocument() {
  static const DesignDocument doc = [] {
    DesignDocument d;
    d.kind = "cross-cut panels";
    d.openFilter = CrossCutFilter;
    d.defaultExt = "plt";
    d.openDialog = "OpenCrossCut";
    d.path = [] { return CrossCutFileName.empty() ? NestFileName.get() : CrossCutFileName; };
    d.setPath = [](const std::string& path) { CrossCutFileName = path; };
    d.prepareOpen = FollowPanelFileComments;
    // On a failed read the nest file name is put back by the reader.
    d.read = [](const std::string& path) { return OpenNestingFile(path, false); };
    return d;
  }();
  return doc;
}

// The chosen panel file read into the (empty) nest; false when none was chosen or it could
// not be read, each failure reported by the reader.
bool ReadCrossCutFile() {
  return OpenDocument(CrossCutDocument());
}

// False, with nothing made, when memory ran out for a panel.
bool DesignPanelsToNest() {
  Panel2D* last = nullptr;
  int drawingOrder = 0;
  for (const Panel3D* p = PanelLayout.panels; p; p = p->next) {
    if (p->kind != KindCrossCut && p->kind != KindFanCut && p->kind != KindTwist) continue;
    if (!SailPanelToNest(p, last, drawingOrder, false)) {
      // A sail short of some cloths is no sail to lay a pattern on.
      KillPanelList(NestList);
      return false;
    }
  }
  return true;
}

// Every curve of the lists a cross-cut panel is drawn and clipped from.
template <class F> void EachCurve(Panel2D* panel, F f) {
  for (Curve* list :
       {panel->envelopeList, panel->firstCurve, panel->partnerList, panel->compactList})
    for (Curve* c = list; c; c = c->next)
      f(c);
}

// Every point of a panel whose line curves hold their points as they stand.
template <class F> void EachPoint(Panel2D* panel, F f) {
  EachCurve(panel, [&f](Curve* c) {
    f(c->startPoint);
    f(c->endPoint);
    if (c->curveType != LineCurveType) return;
    if (PointArrayHeader* a = CurvePoints(c))
      for (int32_t i = 0; i < a->count; ++i)
        f(a->points[i]);
  });
}

// The panel's line curves in the frame of its envelope: global points placed on the sheet
// as the envelope is, the panel's own frame then being the sheet's.
void OutlineToSheet(Panel2D* panel) {
  for (Curve* list : {panel->firstCurve, panel->partnerList})
    for (Curve* c = list; c; c = c->next) {
      if (c->curveType == LineCurveType) {
        Point2D s, e, n;
        GetCurveEnds(c, s, e, n);
        LocalToGlobalArray(c, s, e, n);
        PanelCurveToSheet(panel, c);
      }
      PanelPointToSheet(panel, c->startPoint);
      PanelPointToSheet(panel, c->endPoint);
    }
  panel->origin = {0, 0};
  panel->rotation = 0;
  panel->slant = 0;
}

// Every curve of the panel's own list as lines, marks as two crossing lines.
void OutlineToLines(Panel2D* panel) {
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    switch (c->curveType) {
    case LineCurveType:
      break;
    case SplineCurveType:
    case BSplineCurveType:
      ConvertToLineCurve(panel->firstCurve, c, SidePoints, false);
      break;
    case CrossCurveType:
    case CircleCurveType:
      crossOrCircle(panel, c);
      break;
    default:
      InformationBox("found an unknown curve type");
    }
  }
}

struct Turn {
  double c = 1, s = 0;
};

// The turn about the origin that points the curve (first to last point) along +x (sign 1)
// or -x (sign -1); none for a curve without length.
Turn TurnAlong(const Curve* curve, int sign) {
  const PointArrayHeader* a = CurvePoints(curve);
  if (!a || a->count < 2) return {};
  const Point2D d = Subtract2D(a->points[0], a->points[a->count - 1]);
  const double length = Length2D(d);
  if (length < 1e-12) return {};
  return {sign * d.x / length, -sign * d.y / length};
}

void TurnPanel(Panel2D* panel, const Turn& t) {
  EachPoint(panel, [&t](Point2D& p) { Rotate2D(p, t.c, t.s); });
}

void ShiftPanel(Panel2D* panel, const Point2D& by) {
  EachPoint(panel, [&by](Point2D& p) { p = Add2D(p, by); });
}

const Curve* TopCurve(const Panel2D* panel) {
  int last = 0, top = 0;
  TopCurveIndex(panel, last, top);
  return GetCurve(panel, top);
}

// N laid on P: both as P's top curve points -x, N's bottom curve along +x, centred on P's
// top and clear of its highest point; then both turned back as P was.
void StackOn(Panel2D* below, Panel2D* above, bool belowTurned) {
  const Turn belowTurn = belowTurned ? Turn{} : TurnAlong(TopCurve(below), -1);
  TurnPanel(below, belowTurn);
  TurnPanel(above, TurnAlong(GetCurve(above, 0), 1));
  const PointArrayHeader* top = CurvePoints(TopCurve(below));
  const PointArrayHeader* bottom = CurvePoints(GetCurve(above, 0));
  if (top && top->count > 0 && bottom && bottom->count > 0) {
    double highest = top->points[0].y;
    for (int32_t i = 1; i < top->count; ++i)
      highest = std::max(highest, top->points[i].y);
    const double topMiddle = (top->points[0].x + top->points[top->count - 1].x) / 2;
    const Point2D first = bottom->points[0];
    const double bottomMiddle = (first.x + bottom->points[bottom->count - 1].x) / 2;
    ShiftPanel(above, {topMiddle - bottomMiddle, highest + StackGap - first.y});
  }
  const Turn back{belowTurn.c, -belowTurn.s};
  TurnPanel(below, back);
  TurnPanel(above, back);
}

void UpdateBoxes(Panel2D* panel) {
  EachCurve(panel, [](Curve* c) {
    const PointArrayHeader* a = CurvePoints(c);
    if (a && a->count > 0) CalcCurveFrame(c);
  });
  if (panel->envelopeList) CalcEnvFrame(panel->envelopeList, panel->envelopeBox);
  if (panel->compactList) CalcEnvFrame(panel->compactList, panel->box);
}

void StackPanels() {
  std::vector<Panel2D*> panels;
  for (Panel2D* p = Pattern.crossCutPanels; p; p = p->next)
    panels.push_back(p);
  if (panels.empty()) return;
  TurnPanel(panels[0], TurnAlong(TopCurve(panels[0]), -1));
  for (size_t k = 0; k + 1 < panels.size(); ++k)
    StackOn(panels[k], panels[k + 1], k == 0);
  for (Panel2D* p : panels)
    UpdateBoxes(p);
}

} // namespace

bool PrepareCrossCutPanels() {
  if (!Pattern.crossCutPanels || !CheckCrossCutPanels()) return false;
  for (Panel2D* p = Pattern.crossCutPanels; p; p = p->next)
    p->mirrorX = p->mirrorY = 0;
  UpdateAllPanelEnvelopesOf(Pattern.crossCutPanels);
  for (Panel2D* p = Pattern.crossCutPanels; p; p = p->next) {
    OutlineToLines(p);
    OutlineToSheet(p);
  }
  StackPanels();
  return true;
}

bool LoadCrossCutPanels(bool fromFile) {
  if (PatternWindowClearPicks) PatternWindowClearPicks();
  NestSetAside nest;
  if (fromFile) {
    if (!ReadCrossCutFile()) return false;
  } else if (!DesignPanelsToNest()) {
    return false;
  }
  Panel2D* made = NestSetAside::TakeMade();
  UpdateAllPanelEnvelopesOf(made);
  Panel2D* old = Pattern.crossCutPanels;
  Pattern.crossCutPanels = made;
  bool prepared = false;
  try {
    prepared = PrepareCrossCutPanels();
  } catch (...) {
    KillPanelList(Pattern.crossCutPanels);
    Pattern.crossCutPanels = old;
    throw;
  }
  if (!prepared) {
    KillPanelList(Pattern.crossCutPanels);
    Pattern.crossCutPanels = old;
    return false;
  }
  KillPanelList(old);
  FreeAllPieces();
  FreeRegionBoundaries();
  BuildSailOutline();
  if (PatternWindowFitView) PatternWindowFitView();
  if (!Pattern.regions) MakeStrips();
  if (FitStrips())
    RebuildRegions();
  else
    NewPattern();
  return true;
}

void NewPattern() {
  KillAllRegions();
  Pattern.panelSeamWidth = DefaultPatternSeamWidth;
  Pattern.comment = "comments";
  MakeStrips();
  if (FitStrips())
    RebuildRegions();
  else
    ShowMsg("2803");
}
