#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "sail/DesignModel.h"
#include "sail/EdgeCalc.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/tests/DesignModelDoubles.h"
#include "sail/tests/SailTestUtil.h"

using sailtest::MessageLog;

namespace {

// Installs a set for the life of a test and puts the old one back.
class InstalledSet {
public:
  explicit InstalledSet(const ProgramVariants& set) : old_(InstallProgramVariants(set)) {}
  ~InstalledSet() { InstallProgramVariants(old_); }

private:
  ProgramVariants old_;
};

template <class R, class... A>
void Record(std::function<R(A...)>& entry, std::vector<std::string>& log, const char* name) {
  entry = [&log, name](A...) -> R {
    log.push_back(name);
    return R();
  };
}

// A zero argument of a parameter type: a value, or for a reference a zeroed block the
// recording entries never read (the referred types of the folders above are incomplete
// here).
template <class T> T Zero() {
  if constexpr (std::is_reference_v<T>) {
    alignas(std::max_align_t) static unsigned char block[4096] = {};
    return *reinterpret_cast<std::remove_reference_t<T>*>(block);
  } else {
    return T{};
  }
}

// Calls a routine by its name with zero arguments of its parameter types.
template <auto Group, auto Member, class R, class... A>
void CallWithZeros(const VariantCall<Group, Member, R(A...)>& call) {
  call(Zero<A>()...);
}

TEST(ProgramVariants, EveryListedRoutineIsReachedThroughTheInstalledTable) {
  std::vector<std::string> log;
  ProgramVariants recording;
#define LOFT_ENGINE(name, signature, programs) Record(recording.engine.name, log, #name);
#define LOFT_DRAWING(name, signature, programs) Record(recording.drawing.name, log, #name);
#define LOFT_REPORTS(name, signature, programs) Record(recording.reports.name, log, #name);
#define LOFT_NEST(name, signature, programs) Record(recording.nest.name, log, #name);
#include "sail/ProgramVariantList.h"
#undef LOFT_ENGINE
#undef LOFT_DRAWING
#undef LOFT_REPORTS
#undef LOFT_NEST
  InstalledSet installed(recording);
  std::vector<std::string> called;
#define LOFT_ANY(name, signature, programs)                                                        \
  log.clear();                                                                                     \
  CallWithZeros(name);                                                                             \
  EXPECT_EQ(std::vector<std::string>{#name}, log);                                                 \
  called.push_back(#name);
#define LOFT_ENGINE LOFT_ANY
#define LOFT_DRAWING LOFT_ANY
#define LOFT_REPORTS LOFT_ANY
#define LOFT_NEST LOFT_ANY
#include "sail/ProgramVariantList.h"
#undef LOFT_ENGINE
#undef LOFT_DRAWING
#undef LOFT_REPORTS
#undef LOFT_NEST
#undef LOFT_ANY
  // The table in code names the same routines, each once, each with a program.
  ASSERT_EQ(called.size(), size_t(VariantRoutineCount));
  std::set<std::string> names;
  for (int i = 0; i < VariantRoutineCount; ++i) {
    const VariantRoutine& r = VariantRoutines[i];
    EXPECT_EQ(called[i], r.name);
    EXPECT_TRUE(names.insert(r.name).second) << r.name;
    EXPECT_NE(0, r.programs & (VariantCorvell | VariantDorava | VariantZera)) << r.name;
    EXPECT_TRUE(std::set<std::string>({"engine", "drawing", "reports", "nest"}).count(r.group));
  }
}

TEST(ProgramVariants, TwoProgramsSideBySide) {
  ProgramVariants spinnaker = InstalledVariants();
  ProgramVariants tent = InstalledVariants();
  std::string which;
  spinnaker.engine.FinishPanel = [&](const FitState&, Panel3D*&) { which = "spinnaker"; };
  tent.engine.FinishPanel = [&](const FitState&, Panel3D*&) { which = "tent"; };
  tent.nest.AskGenerateNesting = [](bool, uint8_t& make, uint8_t&, uint8_t&, uint8_t&) {
    make = 0;
    return true;
  };
  Panel3D* panel = nullptr;
  FitState fit;
  {
    InstalledSet s(spinnaker);
    FinishPanel(fit, panel);
    EXPECT_EQ("spinnaker", which);
    InstalledSet t(tent);
    FinishPanel(fit, panel);
    EXPECT_EQ("tent", which);
    uint8_t make = 1, weave = 0, seams = 0, mark = 0;
    EXPECT_TRUE(AskGenerateNesting(true, make, weave, seams, mark));
    EXPECT_EQ(0, make);
  }
  // Back on the set installed before, empty here (the versions live in the folders above):
  // a call that reaches no version says so and gives nothing.
  MessageLog log;
  which.clear();
  FinishPanel(fit, panel);
  EXPECT_EQ("", which);
  uint8_t make = 1, weave = 0, seams = 0, mark = 0;
  EXPECT_FALSE(AskGenerateNesting(true, make, weave, seams, mark));
  EXPECT_EQ((std::vector<std::string>{"0 in FinishPanel", "0 in AskGenerateNesting"}), log.texts());
}

TEST(DesignModelBinding, SharedCodeReachesTheBoundModel) {
  sailtest::PlaneModel plane(400, 800);
  {
    sailtest::BoundModel bound(plane);
    EXPECT_EQ(&plane, &CurrentDesignModel());
    Point3D p;
    GetSurfacePoint(p, 0.5, 0.25);
    EXPECT_EQ(200, p.x);
    EXPECT_EQ(200, p.y);
    double u = -1, v = -1;
    EXPECT_TRUE(FindSurfaceUV(true, u, v, 100, 400, 0, 0));
    EXPECT_EQ(0.25, u);
    EXPECT_EQ(0.5, v);
    EXPECT_EQ(nullptr, GetFootRoundCurve());
    DataPointList l;
    GetSurfaceLine(4, 0, true, 0, 0, 1, 0, l);
    EXPECT_EQ(5, l.count);
    EXPECT_NEAR(400, l.points[4].length, 1e-9);
  }
  EXPECT_EQ(&SailDesignModel(), &CurrentDesignModel());
  sailtest::CylinderModel cylinder(100, 800);
  DesignModel* old = BindDesignModel(&cylinder);
  double u = 0.3, v = 0.3;
  EXPECT_FALSE(FindSurfaceUV(false, u, v, 1, 1, 0.5, 0.5));
  EXPECT_EQ(0.3, u);
  BindDesignModel(nullptr);
  EXPECT_EQ(old, &CurrentDesignModel());
}

} // namespace
