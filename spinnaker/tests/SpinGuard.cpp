// The spinnaker model as every test finds it: the shaping curves a test made are freed after
// it, the record, the model's state and its document name put back, and the sail model bound
// again.
#include "platform/testing/GlobalGuard.h"
#include "sail/DesignModel.h"
#include "sail/StoredViews.h"
#include "spinnaker/SpinModel.h"

namespace {

[[maybe_unused]] const bool SpinnakerGuarded = uitest::GuardGlobalRecord("spinnaker", [] {
  return uitest::RestoreRoutine(
      [record = Spinnaker, state = SpinState, name = SpinFileName, views = DesignViews] {
        if (Spinnaker.LowerCentreShape.points != record.LowerCentreShape.points)
          KillSpline(Spinnaker.LowerCentreShape);
        if (Spinnaker.FootRound.points != record.FootRound.points) KillSpline(Spinnaker.FootRound);
        Spinnaker = record;
        SpinState = state;
        SpinFileName = name;
        DesignViews = views;
        BindDesignModel(nullptr);
      });
});

} // namespace
