/*
 * Turns a layout code into the panels of a sail. The chooser puts a code in the preference;
 * BuildPanelLayout clears what belonged to another code, lays the luff and leech curves, runs the
 * generators of the code through CodeSteps and ends with FinishLayout, which rounds panel ends and
 * adds marks, numbers and colours. Many of the steps go through the replaceable entries of
 * BuildSteps, and the dialogs through the installed LayoutDialogs. The steps share Layout,
 * PanelLayout and one buffer of edge points, where a finished group leaves its boundary for the
 * group below, so their order matters.
 */
#include "layout/LayoutBuild.h"

#include <algorithm>
#include <vector>

#include "core/Messages.h"
#include "layout/Chain.h"
#include "layout/EyeletMarks.h"
#include "layout/Finish.h"
#include "layout/Fit.h"
#include "layout/Generators.h"
#include "layout/Hollows.h"
#include "layout/Interfaces.h"
#include "layout/PanelEnds.h"
#include "layout/Radial.h"
#include "layout/VertMid.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"

// ---- The chooser.

const LayoutButton LayoutButtons[LayoutButtonCount] = {
    {0, 0, 1, "twist seams"},
    {1, 0, 2, "cross-cut"},
    {11, 0, 3, "fan-cut"},
    {2, 0, 4, "vertical-cut"},
    {19, 0, 5, "mitre-cut"},
    {3, 1, 1, "c-cut"},
    {4, 1, 2, "star-cut"},
    {12, 1, 3, ""},
    {18, 1, 4, ""},
    {5, 2, 1, ""},
    {6, 2, 2, "tri-radial"},
    {7, 2, 3, ""},
    {8, 2, 4, ""},
    {9, 3, 1, ""},
    {10, 3, 2, ""},
    {13, 4, 1, ""},
    {14, 4, 2, ""},
};

int LayoutButtonOf(int code) {
  for (int i = 0; i < LayoutButtonCount; ++i)
    if (LayoutButtons[i].code == code) return i;
  return -1;
}

bool AcceptLayoutChoice(int button, uint8_t& code) {
  // With no valid button neither the preference nor `code` is touched.
  if (button < 0 || button >= LayoutButtonCount) return false;
  code = LayoutButtons[button].code;
  LayoutCodePref.set(code);
  return true;
}

bool SailSelectPanelLayout() {
  // The stored code may have no button, such as 15: the chooser is then given -1, and OK without a
  // pick fails in AcceptLayoutChoice. Cancel leaves the preference as it was.
  int button = LayoutButtonOf(LayoutCodePref.get());
  if (!CurrentLayoutDialogs().Chooser(button)) return false;
  uint8_t code = 0;
  return AcceptLayoutChoice(button, code);
}

// ---- Turnovers.

TurnoverLabels TurnoverRowLabels() {
  TurnoverLabels l{"luff", "head", true};
  if (!IsGaffSail()) return l;
  // A corner at v = 0.8 puts luff and gaff on the same edge, u = 0, so they share one row. Above
  // 0.99 the corner counts as the top of that edge; the gaff is then the head edge and takes over
  // the head row's label.
  if (GetGaffCornerV() <= 0.99) {
    l.luff = "luff/gaff";
  } else {
    l.luff = "luff only";
    l.head = "gaff";
  }
  return l;
}

void SetOuterTurnover(TurnoverSettings& t, int edge, double value) {
  // Both tables follow the edge numbers, so one index picks an outer value and its inner partner.
  // Reordering one alone would pair different edges.
  double* outer[] = {&t.leechOuter, &t.luffOuter, &t.footOuter, &t.headOuter};
  double* inner[] = {&t.leechInner, &t.luffInner, &t.footInner, &t.headInner};
  if (edge < 0 || edge > 3) return;
  *outer[edge] = value;
  if (t.innerSeams && InnerSeamsWithTurnovers.get()) *inner[edge] = value;
}

void AcceptTurnovers(TurnoverSettings& target, const TurnoverSettings& copy, bool changed) {
  target = copy;
  if (changed) PanelLayout.status.modified = 1;
  // With the box off the typed values stay stored and only the in-use ones become 0: luffInner 12
  // gives luffInnerInUse 0, and ticking the box later brings the 12 back into use.
  const bool on = target.innerSeams != 0;
  target.luffInnerInUse = on ? target.luffInner : 0;
  target.leechInnerInUse = on ? target.leechInner : 0;
  target.footInnerInUse = on ? target.footInner : 0;
  target.headInnerInUse = on ? target.headInner : 0;
}

bool SailEditTurnovers() {
  // The dialog edits a copy, so Cancel leaves the layout's turnovers and its modified flag alone.
  TurnoverSettings copy = PanelLayout.turnovers;
  bool changed = false;
  if (!CurrentLayoutDialogs().Turnovers(copy, changed)) return false;
  AcceptTurnovers(PanelLayout.turnovers, copy, changed);
  return true;
}

// ---- The dialogs.

namespace {

// Before a program's start-up installs its forms no one can answer: a dialog reached then is
// an internal failure, said as the unbound routines say theirs, and answers Cancel.
class Uninstalled final : public LayoutDialogs {
public:
  bool Chooser(int&) override { return Unanswered("Chooser"); }
  bool Turnovers(TurnoverSettings&, bool&) override { return Unanswered("Turnovers"); }
  bool Cross(PanelGroupRec&, bool, bool, bool&) override { return Unanswered("Cross"); }
  bool Widths(const std::string&, PanelGroupRec&, bool&) override { return Unanswered("Widths"); }
  bool Twist(const TwistDialogInput&, bool&) override { return Unanswered("Twist"); }
  bool CrossMid(PanelGroupRec&, bool&) override { return Unanswered("CrossMid"); }
  bool Radial(RadialDialog&, bool&) override { return Unanswered("Radial"); }
  bool VertMid(VertMidDialog&, bool&) override { return Unanswered("VertMid"); }

private:
  static bool Unanswered(const char* dialog) {
    ShowMsg(std::string("0 in layout dialog ") + dialog);
    return false;
  }
};

// Not owned: nothing here deletes the set, so whoever installs it keeps it alive for as long as it
// is installed.
LayoutDialogs* installed = nullptr;

} // namespace

LayoutDialogs& CurrentLayoutDialogs() {
  static Uninstalled none;
  return installed ? *installed : none;
}

LayoutDialogs* InstallLayoutDialogs(LayoutDialogs* dialogs) {
  LayoutDialogs* old = installed;
  installed = dialogs;
  return old;
}

bool SailShowTwistSeams(const TwistDialogInput& input, bool& changed) {
  return CurrentLayoutDialogs().Twist(input, changed);
}

void WriteGroupBack(PanelGroupRec& group, const PanelGroupRec& copy) {
  // Assigning the whole record would also overwrite these two pointers with the ones in the copy,
  // and the group would lose its successor in the list and its own colour block.
  PanelGroupRec* next = group.next;
  RegionColorBlock* colours = group.colours;
  group = copy;
  group.next = next;
  group.colours = colours;
}

void OpenCrossDialog(PanelGroupRec& copy, bool mitre) {
  if (mitre) {
    copy.twistSeams = 0;
    copy.shelfFoot = 0;
  } else {
    // Only code 11 opens as fan-cut; code 12 opens as cross-cut like code 1. A mitre keeps the
    // kind its group already has.
    copy.kind = Layout.layoutCode == 11 ? KindFanCut : KindCrossCut;
  }
}

void AcceptCrossDialog(PanelGroupRec& group, PanelGroupRec copy, bool mitre, bool changed) {
  // Cleared here as well as on opening: whatever the dialog left in the copy, a mitre group is
  // stored without twist seams or a shelf foot.
  if (mitre) {
    copy.twistSeams = 0;
    copy.shelfFoot = 0;
  }
  WriteGroupBack(group, copy);
  if (changed) PanelLayout.status.modified = 1;
  if (!mitre) {
    LayoutCodePref.set(Layout.layoutCode);
    // The code follows the kind just written back, so accepting the dialog can turn a cross-cut
    // layout into a fan-cut one or the reverse.
    Layout.layoutCode = group.kind == KindFanCut ? 11 : 1;
  }
}

// ---- The build.

namespace {

// The boundary of the group the build finished last, for the group below it.
GroupEdgePoints& BuildEdgePoints() {
  // One buffer serves all groups, so a boundary has to be used before the next GetGroupEdgePts
  // call fills it again.
  static GroupEdgePoints points;
  return points;
}

// The interface the corner groups hang from: the lowest horizontal one of the code.
InterfaceCurve& LowestInterface() {
  // Codes 3 and 4 give interface 1, 7 and 8 give 2, 9 and 10 give 3, 13 and 14 give 4. This has to
  // agree with the number of middle groups RadialLayout makes, since the corners start where the
  // last of them ends.
  const uint8_t c = Layout.layoutCode;
  int n = 1;
  if (c >= 5 && c <= 8) n = 2;
  if (c == 9 || c == 10) n = 3;
  if (c == 13 || c == 14) n = 4;
  return Layout.interfaces[n - 1];
}

} // namespace

LayoutBuildSteps& BuildSteps() {
  // Filled once, on the first call, and handed out by reference: an entry that a caller replaces
  // stays replaced for later builds.
  static LayoutBuildSteps steps = [] {
    LayoutBuildSteps s;
    s.RunMitreDia = [] { return ::RunMitreDia(); };
    s.RunHorizCrossDia = [](Panel3D*& before) {
      return ::RunHorizCrossDia(Layout.settings[0], before);
    };
    s.FreeAllEyeletPoints = [] { ::FreeAllEyeletPoints(EyeletLines); };
    s.BuildEyeletLines = [] { ::BuildEyeletLines(EyeletLines); };
    s.AddEyeletMarks = [] { ::AddEyeletMarks(EyeletLines); };
    s.AddBattenMarks = [] { ::AddBattenMarks(); };
    s.MarkAllPatchPlies = [] { ::MarkAllPatchPlies(); };
    s.ApplyEdgeHollows = [] { ::ApplyEdgeHollows(); };
    s.AddLeechHollow = [] { ::AddLeechHollow(); };
    // The entry takes the allowances as above, below, but interH wants below first, so they are
    // swapped in the call. From the second interface on, the one nearer the head goes along as the
    // older curve.
    s.Interface = [](int n, double& above, double& below) {
      const InterfaceCurve* older = n > 1 ? &Layout.interfaces[n - 2] : nullptr;
      return interH(older, nullptr, Layout.interfaces[n - 1], below, above, Layout.settings[n - 1]);
    };
    s.VInterface = [](InterfaceCurve& upper, double& tack, double& clew) {
      return GetVInterface(upper, nullptr, tack, clew);
    };
    s.MakeHeadGroup = [](double allowance) { return ::MakeHeadGroup(1, allowance); };
    s.HeadGroupEdgePoints = [] { return GetGroupEdgePts(KindRadialHead, 0, BuildEdgePoints()); };
    s.ClewCorner = [](double allowance) {
      MakeClewCorner(LowestInterface(), &BuildEdgePoints(), allowance);
    };
    s.ClewTackCorner = [](double allowance) {
      MakeClewTackCorner(LowestInterface(), &BuildEdgePoints(), allowance);
    };
    // Middle group g lies between interfaces g and g + 1 and gets subtype g + 1. Three groups thus
    // have subtypes 2, 3 and 4, the ones FinishLayout rounds.
    s.MakeVertMidGroup = [](int g, double above, double below) {
      return ::MakeVertMidGroup(Layout.interfaces[g - 1], Layout.interfaces[g], &BuildEdgePoints(),
                                above, below, static_cast<uint8_t>(g + 1), 1);
    };
    s.VertMidEdgePoints = [](int g) {
      return GetGroupEdgePts(KindVertical, static_cast<uint8_t>(g + 1), BuildEdgePoints());
    };
    s.MakeMitreFootPanels = [](double allowance) { ::MakeMitreFootPanels(allowance); };
    return s;
  }();
  return steps;
}

namespace {

template <class F, class... A> void Run(const F& f, A... args) {
  // Calling an empty std::function would throw, so a step without a function is passed over.
  if (f) f(args...);
}
// A generator step without its code yet goes on as if it had succeeded.
template <class F, class... A> bool RunStep(const F& f, A... args) {
  return f ? f(args...) : true;
}

void AppendSurfacePoint(DataPointList& list, double u, double v) {
  Point3D p;
  GetSurfacePoint(p, u, v);
  AddDataPoint(list, p, true, u, v);
}

// The line of n points from (uA, vA) to (uB, vB) without the repeated end.
void SurfaceLine(int n, double uA, double vA, double uB, double vB, DataPointList& list) {
  GetSurfaceLine(n, 1, true, uA, vA, uB, vB, list);
  if (list.count > n) list.count = static_cast<int16_t>(n);
}

// Whether every point of the curve lies where the surface now has its (u, v).
bool OnTheSail(const DataPointList& curve) {
  // An empty curve passes, which is why BuildPanelLayout tests the count of the leech curve
  // separately. A single point more than 1e-3 away fails the whole curve.
  for (int i = 0; i < curve.count; ++i) {
    const SurfacePoint& s = curve.points[i];
    Point3D now;
    GetSurfacePoint(now, s.u, s.v);
    if (Distance3D(now, s.point) > 1e-3) return false;
  }
  return true;
}

void DrawLayoutCurves() {
  ViewRec* view = PanelLayout.mainView;
  if (!view) return;
  DrawInterfaces(view);
  DrawDataCurve(view, false, Layout.leechCurve.points);
}

// The cross-cut generator until it reports success; a cancelled dialog counts as success.
// The cap only guards against a dialog that accepts the same failing values for ever.
void RepeatCross(uint8_t& shelf, bool mitre) {
  for (int round = 0; !GetCross(shelf, mitre); ++round)
    if (round >= MaxGeneratedPanels) {
      ShowMsg("1 in BuildPanelLayout");
      return;
    }
}

void TwistBelowCross(uint8_t shelf) {
  getTwistseam(shelf ? 0 : 1, shelf);
}

void HeadReplacement() {
  Panel3D* newest = CurrentPanel();
  // There is nothing to replace in an empty list, nor when the newest panel is already a radial
  // head panel.
  if (!newest || newest->kind == KindRadialHead) return;
  Panel3D* before = nullptr;
  if (!BuildSteps().RunHorizCrossDia || !BuildSteps().RunHorizCrossDia(before) || !before) return;
  // Must come before the loop below, which disposes of `before` and its top row with it. The row
  // becomes interface 1, on which the new head group is built.
  TopRowToCurve(before, Layout.interfaces[0].points);
  // The picked panel is the one made just after `before`, nearer the foot: it becomes the
  // last of the list and every panel made before it goes.
  Panel3D* picked = nullptr;
  // The list runs from the newest panel to the oldest, so the one made after `before` is the one
  // pointing to it. With E, D, C, B, A and `before` at B, C is picked; B and A are disposed of,
  // and E, D and C stay.
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    if (p->next == before) picked = p;
  if (!picked) return;
  while (picked->next) {
    Panel3D* gone = picked->next;
    picked->next = gone->next;
    gone->next = nullptr;
    DisposePanel(gone);
  }
  Run(BuildSteps().MakeHeadGroup, 0.0);
}

// Codes 3 to 14: interfaces, the radial head, the middle groups and the corners.
void RadialLayout(uint8_t code) {
  LayoutBuildSteps& s = BuildSteps();
  // Even codes end in the clew-and-tack corner step, odd ones in the clew corner step.
  const bool tack = code % 2 == 0;
  auto corner = [&](double seam) {
    if (tack)
      Run(s.ClewTackCorner, seam);
    else
      Run(s.ClewCorner, seam);
  };
  // The head group takes the allowance above interface 1, and the one below it goes to the next
  // group down. A step that returns false ends the steps of the code, but panels already made stay
  // and FinishLayout still runs.
  double below1 = 0, above1 = 0;
  if (!RunStep(s.Interface, 1, above1, below1)) return;
  if (!RunStep(s.MakeHeadGroup, above1)) return;
  if (code == 3 || code == 4) {
    if (!RunStep(s.HeadGroupEdgePoints)) return;
    corner(below1);
    Run(s.ApplyEdgeHollows);
    return;
  }
  if (code == 5 || code == 6) {
    if (!MakeCrossMidGroup(Layout.settings[0].squareFromLuff != 0, above1)) return;
    // An interface gives its seam width to one side and nothing to the other, so the larger value
    // is the width itself: 0 and 30 give 30, whichever side has it.
    corner(std::max(below1, above1));
    Run(s.ApplyEdgeHollows);
    return;
  }
  // Codes 7 and 8 have one vertical group, 9 and 10 two, 13 and 14 three. Codes 11 and 12 never
  // get here, as CodeSteps handles them in cases of their own.
  const int middles = code <= 8 ? 1 : (code <= 10 ? 2 : 3);
  double upperBelow = below1;
  double above = 0, below = 0;
  for (int g = 1; g <= middles; ++g) {
    // A group can be made only once the interface under it exists and the edge buffer holds the
    // group above: the head group in the first round, then the vertical group of the round before.
    if (!RunStep(s.Interface, g + 1, above, below)) return;
    if (g == 1 && !RunStep(s.HeadGroupEdgePoints)) return;
    if (!RunStep(s.MakeVertMidGroup, g, upperBelow, above)) return;
    if (g == 1) Run(s.ApplyEdgeHollows);
    if (!RunStep(s.VertMidEdgePoints, g)) return;
    // What lies below this interface is the top allowance of the next group. With code 9, the
    // allowances below interfaces 1 and 2 go to groups 1 and 2, and the one below interface 3 goes
    // to the corner.
    upperBelow = below;
  }
  corner(below);
  if (middles > 1) Run(s.ApplyEdgeHollows);
}

void CodeSteps(uint8_t code) {
  LayoutBuildSteps& s = BuildSteps();
  uint8_t shelf = 0;
  switch (code) {
  case 0:
    getTwistseam(1, 0);
    Run(s.ApplyEdgeHollows);
    break;
  case 1:
  case 11:
    RepeatCross(shelf, false);
    // A cancelled dialog also ends RepeatCross, so there may be no panel to continue from.
    if (CurrentPanel()) TwistBelowCross(shelf);
    Run(s.ApplyEdgeHollows);
    break;
  case 2:
    MakeVerticalPanels();
    Run(s.ApplyEdgeHollows);
    break;
  case 19:
    // Asked before the panels are disposed of, so that Cancel leaves those of an earlier mitre
    // layout in place.
    if (!RunStep(s.RunMitreDia)) break;
    LayoutCodePref.set(Layout.layoutCode);
    DisposeAllPanels();
    RepeatCross(shelf, true);
    if (CurrentPanel())
      Run(s.MakeMitreFootPanels, Layout.mitre.mitreTopSeam ? 0.0 : Layout.mitre.mitreSeamWidth);
    BuildLuffCurve(code);
    Run(s.ApplyEdgeHollows);
    break;
  case 12:
    RepeatCross(shelf, false);
    // AcceptCrossDialog leaves the layout code at 1 or 11, so 12 is put back here, both in the
    // layout and in the preference.
    Layout.layoutCode = 12;
    LayoutCodePref.set(12);
    if (!CurrentPanel()) break;
    TwistBelowCross(shelf);
    Run(s.ApplyEdgeHollows);
    HeadReplacement();
    break;
  case 18:
    LayoutCodePref.set(Layout.layoutCode);
    getTwistseam(1, 0);
    Run(s.ApplyEdgeHollows);
    HeadReplacement();
    break;
  default:
    if (code >= 3 && code <= 14) RadialLayout(code);
    break; // 15, 16, 17: no panels
  }
}

// The panels of the list from the oldest to the newest.
std::vector<Panel3D*> OldestFirst() {
  std::vector<Panel3D*> list;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    list.push_back(p);
  std::reverse(list.begin(), list.end());
  return list;
}

void HeadGroupRounds() {
  Panel3D* first = FindPanel(KindRadialHead, 5, 0);
  if (!first) return;
  Panel3D* last = nullptr;
  // The oldest panel whose subtype is not 7 closes the range. If it is no radial head panel, the
  // layout did not start with the head group and its ends are left alone.
  for (Panel3D* p : OldestFirst())
    if (p->subtype != 7) {
      last = p;
      break;
    }
  if (!last || last->kind != KindRadialHead) return;
  const EndRoundSpec e{-11, true};
  ExtendRoundBetween(first, last, e, e, e);
}

void VertMidRounds(uint8_t subtype) {
  Panel3D* first = FindPanel(KindVertical, subtype, 0);
  Panel3D* last = FindLastPanel(KindVertical, subtype, 0);
  if (!first || !last) return;
  const EndRoundSpec right{-2, false};
  ExtendRoundBetween(first, last, right, right, right);
  Panel3D* left = last;
  // The luff is at u = 0, so a panel whose bottom row starts below 1e-4 has its left end on the
  // luff. The left rounds begin at the first panel that starts clear of it; if there is none, the
  // range is just the last panel.
  for (Panel3D* p = first; p; p = p->next)
    if (p->kind == KindVertical && p->subtype == subtype &&
        BottomPt(p, p->bottomFirst).surface.u >= 1e-4) {
      left = p;
      break;
    }
  const EndRoundSpec l{2, false};
  ExtendRoundBetween(left, last, l, l, l);
}

// The vertical groups' right ends are sewn along an interface to the group beside them, whose
// corners fall elsewhere along it: once every group is rounded, both sides follow the
// interface.
void VertMidInterfaces() {
  for (const InterfaceCurve& c : Layout.interfaces)
    for (Panel3D* p = PanelLayout.panels; p; p = p->next)
      if (p->kind == KindVertical &&
          (EndCaseOnCurve(p, -2, c.points) || EndCaseOnCurve(p, -1, c.points))) {
        // One touching panel is enough, because the call works on the whole curve; going on would
        // repeat it for the same interface.
        SidesFollowCurve(c.points);
        break;
      }
}

void FinishLayout() {
  LayoutBuildSteps& s = BuildSteps();
  // Reached even when the steps of the code stopped early or made no panel, so the finishing has
  // to cope with an empty list and with missing groups.
  HeadGroupRounds();
  for (uint8_t sub = 2; sub <= 4; ++sub)
    VertMidRounds(sub);
  VertMidInterfaces();
  if (!NoBattenRoach()) Run(s.AddLeechHollow);
  Run(s.BuildEyeletLines);
  Run(s.AddEyeletMarks);
  Run(s.MarkAllPatchPlies);
  Run(s.AddBattenMarks);
  NumberPanels();
  ApplyGroupColours();
  Run(s.CalcPanelNormals);
}

} // namespace

void BuildLuffCurve(uint8_t code) {
  DataPointList& luff = Layout.luffCurve.points;
  luff.count = 0;
  if (!IsGaffSail()) {
    SurfaceLine(15, 0, 0, 0, 1, luff);
    return;
  }
  if (Sail.sailType == SailTypeGaff && Sail.modeFlag) {
    // The gaff continues the luff on the same edge, so v is shared out by length. A luff of 8000
    // and a gaff of 2000 give t = 0.8, and the gaff points fall at v = 0.84, 0.88, 0.92, 0.96 and
    // 1.
    const double t = Sail.luffLength / (Sail.luffLength + Sail.dims[4]);
    SurfaceLine(10, 0, 0, 0, t, luff);
    for (int k = 1; k <= 5; ++k)
      AppendSurfacePoint(luff, 0, t + (1 - t) * k / 5);
    return;
  }
  SurfaceLine(10, 0, 0, 0, 1, luff);
  // For these codes the curve goes on along the head edge, at u = 0.2 to 1 with v = 1; for the
  // others it stops at the top of the luff.
  const bool alongHead =
      code == 1 || code == 2 || code == 11 || code == 12 || code == 18 || code == 19;
  if (alongHead)
    for (int k = 1; k <= 5; ++k)
      AppendSurfacePoint(luff, k / 5.0, 1);
}

void BuildPanelLayout(uint8_t code) {
  Run(BuildSteps().FreeAllEyeletPoints);
  DeletePanelMarks(AllMarkKinds);
  // Another code drops the panels, groups and interfaces of the old one. The same code keeps them,
  // so a rebuild starts from the groups and interface settings already there.
  if (code != Layout.layoutCode) {
    DisposeAllPanels();
    FreePanelGroups();
    ClearInterfaces();
    Layout.layoutCode = code;
  }
  // Has to be a named local: a temporary would end on this line instead of lasting through the
  // generators and the report at the end.
  DeferPanelLimits deferred;
  BuildLuffCurve(code);
  // The edges kept from an earlier build follow the sail only while it keeps its shape: a
  // layout is built from the sail as it is now.
  if (!OnTheSail(Layout.footCurve.points)) Layout.footCurve.points.count = 0;
  // Rebuilt at once, since the next step draws it and the generators follow.
  if (Layout.leechCurve.points.count == 0 || !OnTheSail(Layout.leechCurve.points))
    BuildLeechCurve();
  DrawLayoutCurves();
  CodeSteps(code);
  FinishLayout();
  ReportPanelLimits();
}

bool StartPanelLayout(uint8_t code) {
  if (!EditTurnovers()) return false;
  BuildPanelLayout(code);
  return true;
}
