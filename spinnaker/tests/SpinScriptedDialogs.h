#pragma once
// The spinnaker's layout dialogs answered by the test: each dialog is a function that edits the
// copy it is given and answers OK (true) or Cancel; an unset one answers OK unchanged, as
// does a user who only presses OK. Installed for the life of the object.
#include <functional>

#include "layout/DesignPanel.h"
#include "spinnaker/SpinLayouts.h"

namespace spintest {

// The dialogs answered by the test; unset ones answer OK unchanged.
class ScriptedSpinDialogs final : public SpinLayoutDialogs {
public:
  std::function<bool(int&)> chooser;
  std::function<bool(SinterHValues&, double)> interH;
  std::function<bool(PanelGroupRec&)> fabric;
  std::function<bool(PanelGroupRec&, double)> graded;
  std::function<bool(TurnoverSettings&)> turnovers;
  int interHCalls = 0, fabricCalls = 0, gradedCalls = 0, turnoverCalls = 0;
  // Whether the answer is to say a field was read back.
  bool changes = false;
  int opened = -2;

  ScriptedSpinDialogs() : old_(InstallSpinLayoutDialogs(this)) {}
  ~ScriptedSpinDialogs() override { InstallSpinLayoutDialogs(old_); }
  ScriptedSpinDialogs(const ScriptedSpinDialogs&) = delete;
  ScriptedSpinDialogs& operator=(const ScriptedSpinDialogs&) = delete;

  bool Chooser(int& button) override {
    opened = button;
    return chooser ? chooser(button) : true;
  }
  bool InterH(SinterHValues& copy, double lowerLimit, bool& changed) override {
    ++interHCalls;
    changed = true;
    return interH ? interH(copy, lowerLimit) : true;
  }
  bool Fabric(PanelGroupRec& copy, bool& changed) override {
    ++fabricCalls;
    changed = changes;
    return fabric ? fabric(copy) : true;
  }
  bool Graded(PanelGroupRec& copy, double length, bool& changed) override {
    ++gradedCalls;
    changed = changes;
    return graded ? graded(copy, length) : true;
  }
  bool Turnovers(TurnoverSettings& copy, bool& changed) override {
    ++turnoverCalls;
    changed = changes;
    return turnovers ? turnovers(copy) : true;
  }

private:
  SpinLayoutDialogs* old_;
};

} // namespace spintest
