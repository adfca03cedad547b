#pragma once
// The dialogs of a layout build answered by the test: each dialog is a function that edits
// the copy it is given and answers OK (true) or Cancel; an unset one answers OK unchanged.
// Installed for the life of the object; every call is counted.
#include <functional>
#include <string>

#include "layout/Interfaces.h"
#include "layout/LayoutBuild.h"
#include "layout/VertMid.h"

namespace layouttest {

class ScriptedDialogs final : public LayoutDialogs {
public:
  std::function<bool(int&)> chooser;
  std::function<bool(TurnoverSettings&)> turnovers;
  std::function<bool(PanelGroupRec&, bool panelsExist, bool mitre)> cross;
  std::function<bool(const std::string&, PanelGroupRec&)> widths;
  std::function<bool(const TwistDialogInput&)> twist;
  std::function<bool(PanelGroupRec&)> crossMid;
  // The radial and vertical-middle groups: the dialog's record, its divisions recomputed by
  // the caller after OK.
  std::function<bool(RadialDialog&)> radial;
  std::function<bool(VertMidDialog&)> vertMid;
  int radialCalls = 0, vertMidCalls = 0;
  // The interface dialogs a build meets: the mitre's (OK unless set) and the base of the
  // head panels (Cancel unless set).
  std::function<bool()> mitre;
  std::function<bool(Panel3D*&)> headBase;
  // The horizontal (1 to 4) and vertical (5) interfaces: OK with their settings unless set.
  std::function<bool(int, InterfaceSettings&)> interface;
  int crossCalls = 0, twistCalls = 0, widthCalls = 0;
  std::string lastCaption;

  ScriptedDialogs() : old_(InstallLayoutDialogs(this)), steps_(BuildSteps()) {
    BuildSteps().RunMitreDia = [this] { return mitre ? mitre() : true; };
    BuildSteps().RunHorizCrossDia = [this](Panel3D*& p) { return headBase ? headBase(p) : false; };
    BuildSteps().Interface = [this](int n, double& above, double& below) {
      InterfaceSettings& s = Layout.settings[n - 1];
      const bool ok = interface ? interface(n, s) : true;
      InterfaceSeams(s, below, above);
      if (ok) BuildHorizInterface(Layout.interfaces[n - 1], s);
      return ok;
    };
    BuildSteps().VInterface = [this](InterfaceCurve& upper, double& tack, double& clew) {
      InterfaceSettings& s = Layout.settings[4];
      const bool ok = interface ? interface(5, s) : true;
      InterfaceSeams(s, clew, tack);
      if (ok) BuildVertInterface(upper, nullptr);
      return ok;
    };
  }
  ~ScriptedDialogs() override {
    InstallLayoutDialogs(old_);
    BuildSteps() = steps_;
  }
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  bool Chooser(int& button) override { return chooser ? chooser(button) : true; }
  bool Turnovers(TurnoverSettings& copy, bool& changed) override {
    changed = true;
    return turnovers ? turnovers(copy) : true;
  }
  bool Cross(PanelGroupRec& copy, bool panelsExist, bool mitre, bool& changed) override {
    ++crossCalls;
    changed = true;
    return cross ? cross(copy, panelsExist, mitre) : true;
  }
  bool Widths(const std::string& caption, PanelGroupRec& copy, bool& changed) override {
    ++widthCalls;
    lastCaption = caption;
    changed = true;
    return widths ? widths(caption, copy) : true;
  }
  bool Twist(const TwistDialogInput& input, bool& changed) override {
    ++twistCalls;
    changed = true;
    return twist ? twist(input) : true;
  }
  bool CrossMid(PanelGroupRec& copy, bool& changed) override {
    changed = true;
    return crossMid ? crossMid(copy) : true;
  }
  bool Radial(RadialDialog& d, bool& changed) override {
    ++radialCalls;
    changed = true;
    return radial ? radial(d) : true;
  }
  bool VertMid(VertMidDialog& d, bool& changed) override {
    ++vertMidCalls;
    changed = true;
    return vertMid ? vertMid(d) : true;
  }

private:
  LayoutDialogs* old_;
  LayoutBuildSteps steps_;
};

} // namespace layouttest
