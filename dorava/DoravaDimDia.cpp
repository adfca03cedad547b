/*
 * The rules and plan arithmetic behind the dorava's two dialogs, kept free of any window. Each
 * function works on the record it is given, never on the open design.
 */
#include "dorava/DoravaDimDia.h"

#include <cmath>

DoravaRecord DoravaDimCopy(const DoravaRecord& design) {
  DoravaRecord W = design;
  if (W.ShapeKind != DoravaGore) {
    W.ShapeKind = DoravaGore;
    SetupShape(W);
  }
  return W;
}

std::string DoravaApexProblem(const DoravaRecord& R) {
  if (R.HighApex >= R.LowApex) return {};
  return "Low Apex can not be greater than High Apex";
}

std::string DoravaLegAngleProblem(double legAngle) {
  // The range message has already refused what lies outside 91 to 189.
  if (DoravaLegAngleAllowed(legAngle) || !InDialogRange(legAngle, 91, 189)) return {};
  return "A Leg Angle of 180 gives the dorava no width";
}

namespace {

double PlanShare(const DoravaRecord& R) {
  return std::fabs(std::sin(R.LegAngle * DegreeFactor));
}

} // namespace

double DoravaPlanSide(const DoravaRecord& R) {
  return PlanShare(R) * R.LowApex;
}

double DoravaPlanSideMax(const DoravaRecord& R) {
  // With apexes 4000 and 2000 and a leg angle of 150, the limit is 0.5 * 100000 * 2000 / 4000 =
  // 25000, which scales the longer apex to 100000.
  const double longer = std::fmax(R.HighApex, R.LowApex);
  return std::fmin(100000, PlanShare(R) * 100000 * R.LowApex / longer);
}

void SetDoravaPlanSide(DoravaRecord& R, double planSide) {
  const double L = planSide / PlanShare(R);
  // Taken before LowApex is overwritten, so that HighApex grows by the same factor.
  const double ratio = L / R.LowApex;
  R.LowApex = L;
  R.HighApex = R.HighApex * ratio;
}
