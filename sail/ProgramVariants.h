#pragma once
// Which version of a shared design routine a program runs. A design program other than the
// sail program replaces some shared routines by its own (same name, same contract); every
// shared routine that calls one reaches that program's version. The routines are grouped
// into four tables of function objects (engine, drawing, reports, nest); each program's
// start-up fills its set (the sail's versions, design/SailVersions.h, with its own in their
// place) and installs it before any window exists. Shared code calls each routine by its own
// name: the name is a thin call through the installed table. A test can install a set of
// its own, so one test binary can run two programs' behaviour.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/maths.h"
#include "sail/LayoutState.h"

struct EdgeDivisionTable;
struct InterfaceCurve;
struct IntPolygon;
struct OffsetBlock;
struct Panel3D;
struct PanelGroupRec;
struct PanelLineItems;
struct PanelOffsetTable;
struct PatchDrawLine;
struct PatchRec;
struct PlyOutline;
struct SplineRec;
struct TwistDialogInput;
struct ViewRec;
namespace platform {
class Canvas;
}

// The programs that may have a version of a routine.
constexpr uint8_t VariantCorvell = 1; // spinnakers
constexpr uint8_t VariantDorava = 2;  // dorava tents and hypar roofs
constexpr uint8_t VariantZera = 4;    // tents

#define LOFT_MEMBER(name, signature, programs) std::function<signature> name;
#define LOFT_SKIP(name, signature, programs)
#define LOFT_ENGINE LOFT_MEMBER
#define LOFT_DRAWING LOFT_SKIP
#define LOFT_REPORTS LOFT_SKIP
#define LOFT_NEST LOFT_SKIP
struct EngineVariants {
#include "sail/ProgramVariantList.h"
};
#undef LOFT_ENGINE
#undef LOFT_DRAWING
#define LOFT_ENGINE LOFT_SKIP
#define LOFT_DRAWING LOFT_MEMBER
struct DrawingVariants {
#include "sail/ProgramVariantList.h"
};
#undef LOFT_DRAWING
#undef LOFT_REPORTS
#define LOFT_DRAWING LOFT_SKIP
#define LOFT_REPORTS LOFT_MEMBER
struct ReportVariants {
#include "sail/ProgramVariantList.h"
};
#undef LOFT_REPORTS
#undef LOFT_NEST
#define LOFT_REPORTS LOFT_SKIP
#define LOFT_NEST LOFT_MEMBER
struct NestVariants {
#include "sail/ProgramVariantList.h"
};
#undef LOFT_ENGINE
#undef LOFT_DRAWING
#undef LOFT_REPORTS
#undef LOFT_NEST
#undef LOFT_MEMBER
#undef LOFT_SKIP

struct ProgramVariants {
  EngineVariants engine;
  DrawingVariants drawing;
  ReportVariants reports;
  NestVariants nest;
};

// Installs a set and returns the one it replaces. Until a set is installed every entry is
// empty.
ProgramVariants InstallProgramVariants(const ProgramVariants& set);
const ProgramVariants& InstalledVariants();

// One line of the table of routines with variants.
struct VariantRoutine {
  const char* name;
  const char* group;
  uint8_t programs; // VariantCorvell | VariantDorava | VariantZera
};
extern const VariantRoutine VariantRoutines[];
extern const int VariantRoutineCount;

// A call with an empty entry reaches no version: it is reported as an internal failure
// ("0 in " and the routine's name) and gives the result type's zero. Every call goes
// through the entry this way; no caller tests an entry itself.
void ReportUnboundVariant(const char* name);

template <auto Group, auto Member, class Signature> struct VariantCall;
template <auto Group, auto Member, class R, class... A> struct VariantCall<Group, Member, R(A...)> {
  const char* name;
  R operator()(A... args) const {
    const auto& f = InstalledVariants().*Group.*Member;
    if (!f) {
      ReportUnboundVariant(name);
      return R();
    }
    return f(std::forward<A>(args)...);
  }
};

#define LOFT_CALL(group, name, signature)                                                          \
  inline constexpr VariantCall<&ProgramVariants::group, &decltype(ProgramVariants::group)::name,   \
                               signature>                                                          \
      name{#name};
#define LOFT_ENGINE(name, signature, programs) LOFT_CALL(engine, name, signature)
#define LOFT_DRAWING(name, signature, programs) LOFT_CALL(drawing, name, signature)
#define LOFT_REPORTS(name, signature, programs) LOFT_CALL(reports, name, signature)
#define LOFT_NEST(name, signature, programs) LOFT_CALL(nest, name, signature)
#include "sail/ProgramVariantList.h"
#undef LOFT_ENGINE
#undef LOFT_DRAWING
#undef LOFT_REPORTS
#undef LOFT_NEST
#undef LOFT_CALL
