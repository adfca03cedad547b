// The program-wide records every test finds as they were before it: registered with the
// test main's guard when the test executable starts (this file is linked into every test
// executable above the platform layer, so its initialisers always run).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "platform/testing/GlobalGuard.h"

namespace {

using uitest::GuardGlobalRecord;
using uitest::RestoreRoutine;

[[maybe_unused]] const bool PrefsGuarded = GuardGlobalRecord("preference record", [] {
  std::vector<uint8_t> rec(PrefRec, PrefRec + PrefRecSize);
  return RestoreRoutine([rec = std::move(rec), size = PrefSize, skew = SkewCorrection] {
    std::copy(rec.begin(), rec.end(), PrefRec);
    PrefSize = size;
    SkewCorrection = skew;
  });
});

[[maybe_unused]] const bool FabricGuarded = GuardGlobalRecord("fabric record", [] {
  std::vector<uint8_t> rec(FabricRec, FabricRec + FabricRecSize);
  return RestoreRoutine([rec = std::move(rec), size = FabricSize] {
    std::copy(rec.begin(), rec.end(), FabricRec);
    FabricSize = size;
  });
});

// A list a test built is killed; the one it found is put back (with the guard in place that
// is the empty list the program starts with).
[[maybe_unused]] const bool JoinsGuarded = GuardGlobalRecord("knife joins", [] {
  return RestoreRoutine(
      [list = CutList, limit = AngleLimit, limitTan = AngleLimitTan, all = AllJoins] {
        if (CutList != list) {
          KillCutList();
          CutList = list;
        }
        AngleLimit = limit;
        AngleLimitTan = limitTan;
        AllJoins = all;
      });
});

[[maybe_unused]] const bool NestGuarded = GuardGlobalRecord("nest list", [] {
  return RestoreRoutine([list = NestList] {
    if (NestList != list) {
      KillPanelList(NestList);
      NestList = list;
    }
  });
});

[[maybe_unused]] const bool FileStateGuarded = GuardGlobalRecord("file state", [] {
  return RestoreRoutine([reading = FileReading, error = FileError, debug = DebugOn()] {
    FileReading = reading;
    FileError = error;
    SetDebugOn(debug);
  });
});

} // namespace
