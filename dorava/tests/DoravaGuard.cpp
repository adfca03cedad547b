// The dorava program's records, as every dorava test finds them: the current design with
// its status, and the stored views its file carries.
#include "dorava/DoravaModel.h"
#include "platform/testing/GlobalGuard.h"
#include "sail/StoredViews.h"

namespace {

[[maybe_unused]] const bool DoravaGuarded = uitest::GuardGlobalRecord("dorava design", [] {
  return uitest::RestoreRoutine([design = Dorava, status = DoravaStatus, views = DesignViews] {
    Dorava = design;
    DoravaStatus = status;
    DesignViews = views;
  });
});

} // namespace
