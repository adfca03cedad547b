#pragma once
// What the spinnaker tests share: the default spinnaker as a new one is made and fitted, and
// the lengths of its edges as the fit measures them.
#include "core/maths.h"
#include "spinnaker/SpinModel.h"

namespace spintest {

// The program's steps for a new spinnaker; the fit's messages are the caller's to answer.
inline void NewFittedSpinnaker() {
  KillSpinSplines();
  NewSpinnaker();
  PrepareSpinSplines();
  ScaleSpinnaker();
}

// The edge of the head part (u = 1, h from 0 to 1) or of the lower part (s from 0 to 1) in
// ten chords.
inline double EdgeLength(bool head) {
  double length = 0;
  Point3D last;
  for (int i = 0; i <= 10; ++i) {
    Point3D p;
    if (head)
      GetHeadPt(p, 1, i / 10.0);
    else
      GetLowerPt(p, 1, i / 10.0);
    if (i > 0) length += Distance3D(last, p);
    last = p;
  }
  return length;
}

} // namespace spintest
