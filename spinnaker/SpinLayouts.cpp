#include "spinnaker/SpinLayouts.h"

#include <cmath>
#include <string>

#include "core/Messages.h"
#include "layout/DesignPanel.h"
#include "layout/Interfaces.h"
#include "layout/LayoutBuild.h"
#include "layout/PanelDisplay.h"
#include "sail/DesignModel.h"
#include "sail/EdgeCalc.h"
#include "sail/Girths.h"
#include "sail/ProgramVariants.h"

const SpinLayoutButton SpinLayoutButtons[SpinLayoutButtonCount] = {
    {1, "SpeedButton1", "cross-cut"},  {12, "SpeedButton2", ""}, {3, "SpeedButton3", ""},
    {5, "SpeedButton4", "tri-radial"}, {7, "SpeedButton5", ""},  {9, "SpeedButton6", ""},
    {15, "SpeedButton7", "fan-cut"},   {16, "SpeedButton8", ""}, {17, "SpeedButton9", ""},
    {13, "SpeedButton10", ""},
};

namespace {

SpinLayoutDialogs* installed = nullptr;

// Until the program's start-up installs the forms, a dialog asked for says so, as the layout
// engine's own do, instead of passing for a Cancel.
bool Unanswered(const char* dialog) {
  ShowMsg(std::string("0 in layout dialog ") + dialog);
  return false;
}

int ButtonOf(int code) {
  for (int i = 0; i < SpinLayoutButtonCount; ++i)
    if (SpinLayoutButtons[i].code == code) return i;
  return -1;
}

} // namespace

SpinLayoutDialogs* CurrentSpinLayoutDialogs() {
  return installed;
}

SpinLayoutDialogs* InstallSpinLayoutDialogs(SpinLayoutDialogs* dialogs) {
  SpinLayoutDialogs* old = installed;
  installed = dialogs;
  return old;
}

int OpenSpinLayoutChoice() {
  const int button = ButtonOf(LayoutCodePref.get());
  if (button >= 0) return button;
  LayoutCodePref.set(7);
  return ButtonOf(7);
}

bool AcceptSpinLayoutChoice(int button, uint8_t& code) {
  if (button < 0 || button >= SpinLayoutButtonCount) return false;
  code = SpinLayoutButtons[button].code;
  LayoutCodePref.set(code);
  return true;
}

bool SelectSpinLayout(uint8_t& code) {
  int button = OpenSpinLayoutChoice();
  SpinLayoutDialogs* d = CurrentSpinLayoutDialogs();
  if (!d) return Unanswered("Chooser");
  if (!d->Chooser(button)) return false;
  return AcceptSpinLayoutChoice(button, code);
}

double SinterHLowerLimit(int interfaceNumber) {
  if (interfaceNumber <= 1 || interfaceNumber > 4) return 0.1;
  return 1.05 * Layout.settings[interfaceNumber - 2].luffPosition;
}

bool SinterHPositionAccepted(double position, double lowerLimit) {
  // Compared as the dialog shows them, in percent to the fourth decimal.
  const double p = std::round(position * 1e6), lo = std::round(lowerLimit * 1e6);
  return p >= lo && p <= std::round(SinterHMaxPosition * 1e6);
}

bool SinterH(InterfaceCurve& curve, InterfaceSettings& settings, double& seamAbove,
             double& seamBelow, double lowerLimit, uint8_t stripMode) {
  SinterHValues copy{settings.luffPosition, settings.seamWidth};
  bool changed = false;
  SpinLayoutDialogs* d = CurrentSpinLayoutDialogs();
  if (!d) return Unanswered("InterH");
  if (!d->InterH(copy, lowerLimit, changed)) return false;
  settings.luffPosition = copy.luffPosition;
  settings.seamWidth = copy.seamWidth;
  if (changed) PanelLayout.status.modified = 1;
  if (PanelLayout.mainView) DrawInterfaces(PanelLayout.mainView);
  if (!DeleteInterfacePanels(InterfaceNumber(settings))) {
    DeletePanels(KindRadialClew, 5, 0);
    DeletePanels(KindRadialTack, 5, 0);
    ShowMsg("10 in SinterH");
  }
  InterfaceCurve& edge = Layout.leechCurve;
  InitInterfaceWalk(edge, -1);
  InitInterfaceWalk(Layout.luffCurve, -1);
  const DataPointList& l = edge.points;
  const double length = l.count > 0 ? l.points[l.count - 1].length : 0;
  SurfacePoint e = l.count > 0 ? l.points[l.count - 1] : SurfacePointAt(1, 1);
  if (!InterfaceLengthToUVPt(edge, false, e, settings.luffPosition * length))
    ShowMsg("1 in GetHInterface");
  const SurfacePoint c = SurfacePointAt(0, e.v);
  SeamLineBetween(PanelLayout.fit, c, e, nullptr, curve.points, stripMode, KindAcrossStrip, 21);
  if (PanelLayout.mainView) DrawDataCurve(PanelLayout.mainView, true, curve.points);
  if (SeamsOnBothSides()) {
    seamAbove = seamBelow = settings.seamWidth;
  } else {
    InterfaceSeams(settings, seamBelow, seamAbove);
  }
  return true;
}

void ComputeGradedEdges(double ratio, double number, double length, double& first, double& last) {
  first = FirstPanelWidth(ratio, number, length);
  last = LastPanelWidth(ratio, number, first, length);
}
