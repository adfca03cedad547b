#include "tent/TentLayout.h"

#include "design/GL.h"
#include "dorava/DoravaLayout.h"
#include "dorava/DoravaModel.h"
#include "layout/Chain.h"
#include "layout/DesignPanel.h"
#include "layout/Fit.h"
#include "layout/PanelEnds.h"
#include "layout/VertMid.h"
#include "sail/ProgramVariants.h"

bool SelectTentLayout() {
  const uint8_t old = Layout.layoutCode;
  bool radial = old == TentRadialCode;
  if (!RunTentPanDialog(radial)) return false;
  Layout.layoutCode = radial ? TentRadialCode : TentCrossCutCode;
  if (Layout.layoutCode != old) DisposeAllPanels();
  return true;
}

bool EditTentTurnovers() {
  TurnoverSettings copy = PanelLayout.turnovers;
  bool changed = false;
  if (!RunTentTurnoverDialog(copy, changed)) return false;
  if (changed) PanelLayout.status.modified = 1;
  PanelLayout.turnovers = copy;
  return true;
}

namespace {

// n + 1 surface points from (uA, vA) to (uB, vB) with their running lengths.
void Line(int n, uint8_t mode, double uA, double vA, double uB, double vB, InterfaceCurve& curve) {
  GetDoravaGirthArray(n, mode, true, uA, vA, uB, vB, curve.points);
}

void MarkNewestTopStraight() {
  if (PanelLayout.panels) PanelLayout.panels->topStraight = 1;
}

// The main seams between the radial edges, then the corner seams (stored negated at the head
// of the list) between the ground edges from the outer corner; the list is joined again in
// its old order afterwards.
void BuildCrossCut(const TurnoverSettings& saved) {
  TurnoverSettings& t = PanelLayout.turnovers;
  t.footOuter = 0;
  // The chains are kept apart while the generator runs, so a seam it adds or deletes in one
  // never leaves the other pointing at it.
  TwistSeam* split = SplitPoint();
  TwistSeam* corner = split ? PanelLayout.twistSeams : nullptr;
  TwistSeam* main = split ? split->next : PanelLayout.twistSeams;
  if (split) split->next = nullptr;
  PanelLayout.twistSeams = main;
  Line(15, 1, -1, 0, -1, 1, Layout.luffCurve);
  getTwistseam(false, 0);
  main = PanelLayout.twistSeams;
  MarkNewestTopStraight();
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    p->kind = KindCrossCut;
  if (PanelLayout.groups) PanelLayout.groups->kind = KindCrossCut;
  Layout.layoutCode = 1;
  Line(15, 0, 0, 0, -1, 0, Layout.luffCurve);
  Line(15, 0, 0, 0, 1, 0, Layout.leechCurve);
  // From the outer corner along the ground edges the corner seams count forward.
  PanelLayout.twistSeams = corner;
  NegateTwistLuff();
  t.luffOuter = t.leechOuter = saved.footOuter;
  getTwistseam(false, 0);
  MarkNewestTopStraight();
  Layout.layoutCode = TentCrossCutCode;
  // The panels end on the bay's edges and on the ground edge as the membrane does.
  FollowEdgeEndsOfAll(MembraneEdges{{-1, 1}, {0, 1}});
  if (PanelLayout.twistSeams) {
    NegateTwistLuff();
    LastSeam(PanelLayout.twistSeams)->next = main;
  } else {
    PanelLayout.twistSeams = main;
  }
}

// The half from the centre line to the u = +1 edge, then the half from the u = -1 edge to the
// centre line, which closes its last panel at the group end.
void BuildRadial(const TurnoverSettings& saved) {
  TurnoverSettings& t = PanelLayout.turnovers;
  if (PanelGroupRec* g = PanelLayout.groups) {
    g->kind = KindVertical;
    if (g->next) g->next->kind = KindVertical;
  }
  // The centre line is a seam, not an edge.
  t.luffOuter = 0;
  Line(15, 1, 0, 0, 0, 1, Layout.luffCurve);
  InterfaceCurve& third = Layout.interfaces[2];
  InterfaceCurve local;
  Line(10, 0, 0, 0, 1, 0, third);
  Line(10, 0, 0, 1, 1, 1, local);
  if (!MakeVertMidGroup(local, third, nullptr, t.headOuter, t.footOuter, 2, 0)) return;
  t = saved;
  if (Panel3D* newest = PanelLayout.panels) {
    t.leechOuter = newest->allowances[AllowBottomOuter];
    TopRowToCurve(newest, Layout.leechCurve.points);
  }
  Line(15, 1, -1, 0, -1, 1, Layout.luffCurve);
  Line(10, 0, -1, 0, 0, 0, third);
  Line(10, 0, -1, 1, 0, 1, local);
  MakeVertMidGroup(local, third, nullptr, t.headOuter, t.footOuter, 3, 1);
}

} // namespace

void MakeTentPanels() {
  Line(15, 1, 1, 0, 1, 1, Layout.leechCurve);
  DisposeAllPanels();
  TurnoverSettings& t = PanelLayout.turnovers;
  const TurnoverSettings saved = t;
  if (Layout.layoutCode == TentCrossCutCode)
    BuildCrossCut(saved);
  else if (Layout.layoutCode == TentRadialCode)
    BuildRadial(saved);
  t = saved;
  NumberPanels();
  ApplyGroupColours();
  CalcPanelNormals();
}

void GenerateTentPanels() {
  if (!EditTentTurnovers()) return;
  BuildInLayoutWindow(TentLayoutLink(), MakeTentPanels);
}

void NewTentLayoutCommand() {
  ClearDocStatus(PanelLayout.status);
  PanelLayout.status.modified = 1;
  PanelLayout.status.untitled = 1;
  if (SelectTentLayout()) GenerateTentPanels();
}

DoravaLayoutWindow& TentLayoutLink() {
  static DoravaLayoutWindow link;
  return link;
}
