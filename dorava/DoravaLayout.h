#pragma once
// The dorava program's one panel layout: twist seams across the membrane between a luff and
// a leech edge line, in one pass over a dorava gore and in two halves over a hypar, whose
// sides are then cut into the hollows its poles ask for. The twist seams of both hypar
// halves live in the one seam list: the lower half's first, their luff fractions stored
// negated, then the upper half's.
#include <cstdint>
#include <functional>

#include "core/maths.h"

struct Panel3D;
struct TwistSeam;
struct SurfacePoint;
struct TwistDialogInput;

// The dorava's twist-seam generator (the variants table's getTwistseam; the tent lays its
// panels with it too): one twist-seam panel per seam of the list, the first from a row along
// the head or from the newest cross-cut panel's top row, the last laid along the foot when
// lastIsFoot is set. The second argument of the shared generator has no use here.
void DoravagetTwistseam(uint8_t lastIsFoot, uint8_t unused);

// Every seam of the current seam list with its luff fraction negated.
void NegateTwistLuff();
// The last seam whose stored luff fraction is below zero (the end of the seams stored negated
// at the head of the list), nil when there is none.
TwistSeam* SplitPoint();
// The last seam of a chain, nil for none.
TwistSeam* LastSeam(TwistSeam* chain);

// The temporary strip of AddHollow, at the head of the panel list: A becomes the bottom
// point and B the top point of a new last entry; a full strip has its last entry replaced.
void AppendStripRow(const SurfacePoint& A, const SurfacePoint& B);
// Entry k of P's bottom row and of the next panel's top row take the cut points.
struct SideCut {
  Point2D bottomFlat; // on P's developed bottom row
  Point2D topFlat;    // on the next panel's developed top row
  Point3D point;      // on P's bottom row in 3-D
};
void SetSideRowPoint(Panel3D* P, int k, const SideCut& cut);
// Moves the luff (or leech) end of the seam between P and the next panel of the list inward
// along the seam by the developed length d; the entries passed over take the cut point.
void CutRowAtSide(Panel3D* P, bool luffSide, double d);
// The radius of the end rounds of a side cut into a hollow of that fraction of its chord c:
// the circle through the chord's ends whose sagitta is hollow x c, practically straight for
// no hollow.
double HollowRadius(double hollow, double chord);
// Cuts the luff side (or the leech side) of the panels from the head of the list up to, not
// including, stop (nil: to the end) into a hollow of depth hollow x the side's chord, and
// gives each panel's end on that side its round. "Can not add hollow" for a seam the hollow
// does not meet.
void AddHollow(bool luffSide, Panel3D* stop, double hollow);

// The share of cloth a gore's panels may have more or less than its membrane: beyond it the
// layout says so with the seams to add.
constexpr double GoreClothTolerance = 0.03;

// Replaces every design panel by the panels of the current design. The seam list, the foot
// turnover (of a hypar) and the layout code are as they were afterwards. A gore whose panels
// have more or less cloth than its membrane by more than GoreClothTolerance is named in a
// message that says to add seams.
void BuildDoravaLayout();

// What ApplyLayout asks of the design window; the window fills it in. An empty entry does
// nothing, so a layout is built the same without a window.
enum DoravaViewButton : int {
  ViewButtonMould = 1,
  ViewButtonGrid,
  ViewButtonPanels,
  ViewButtonConstruction
};
struct DoravaLayoutWindow {
  std::function<bool()> renderMode;
  std::function<void(bool)> setRenderMode;
  // The drawing rectangle filled with the background inside its clip region, the layout's
  // interfaces drawn on the window's view.
  std::function<void()> clearToInterfaces;
  std::function<void(int)> pressViewButton;
  std::function<int()> pressedViewButton;
  std::function<void()> dropDisplayList;
  std::function<void(bool)> prepareView;
  std::function<void()> redrawView;
  // The panel and construction-view buttons enabled, and the picture toolbar's panel
  // pictures shown or faded.
  std::function<void(bool)> showPanelButtons;
  std::function<void()> repaint;
};
DoravaLayoutWindow& DoravaLayoutLink();
// The entries filled with the shared design window's steps (design/DesignView.h), as the
// dorava's and the tent's windows link their builds.
void LinkLayoutWindowToDesignView(DoravaLayoutWindow& w);

// A build shown in the window: the bare design drawn in the construction view while the
// panels are laid (render mode and "Remove inflexions" off meanwhile, both put back), then the
// view chosen by the result.
void BuildInLayoutWindow(const DoravaLayoutWindow& w, void (*build)());
// The design window's layout command (Panel > New, and after a layout file was read): the
// hypar's lengths checked ("Invalid Dimensions", the old panels kept), the turnovers asked,
// the panels built with the window showing the bare design meanwhile, and the view chosen
// by the result.
void ApplyLayout();

// The dorava's panel-layout reader: the shared reader taking the lower half's negated luff
// fractions, down to -1.
bool ReadDoravaLayout();
