#pragma once
// Every dialog of a layout build answered OK unchanged, without a form, the chooser on the
// cross-cut: for the benchmarks that time what comes around the dialogs.
#include <string>

#include "layout/LayoutBuild.h"

namespace benchdialogs {

class AcceptAll final : public LayoutDialogs {
public:
  bool Chooser(int& button) override {
    button = LayoutButtonOf(1);
    return true;
  }
  bool Turnovers(TurnoverSettings&, bool& changed) override { return !(changed = false); }
  bool Cross(PanelGroupRec&, bool, bool, bool& changed) override { return !(changed = false); }
  bool Widths(const std::string&, PanelGroupRec&, bool& changed) override {
    return !(changed = false);
  }
  bool Twist(const TwistDialogInput&, bool& changed) override { return !(changed = false); }
  bool CrossMid(PanelGroupRec&, bool& changed) override { return !(changed = false); }
  bool Radial(RadialDialog&, bool& changed) override { return !(changed = false); }
  bool VertMid(VertMidDialog&, bool& changed) override { return !(changed = false); }
};

} // namespace benchdialogs
