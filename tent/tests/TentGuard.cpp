// The tent program's records, as every tent test finds them: the current tent with its
// status, and the stored views its file carries.
#include "platform/testing/GlobalGuard.h"
#include "sail/StoredViews.h"
#include "tent/TentModel.h"

namespace {

[[maybe_unused]] const bool TentGuarded = uitest::GuardGlobalRecord("tent", [] {
  return uitest::RestoreRoutine([tent = Tent, status = TentStatus, views = DesignViews] {
    Tent = tent;
    TentStatus = status;
    DesignViews = views;
  });
});

} // namespace
