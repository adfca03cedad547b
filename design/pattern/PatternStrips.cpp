#include "design/pattern/PatternStrips.h"

#include <algorithm>

#include "core/Messages.h"
#include "core/Panel2D.h"
#include "design/pattern/PatternFill.h"

namespace {

void ClearNegativeKeys(PatternBoundary* b) {
  for (BoundaryPoint& p : b->points)
    if (p.key < 0) p.key = 0;
}

} // namespace

int CrossCutPanelCount() {
  int n = 0;
  for (const Panel2D* p = Pattern.crossCutPanels; p; p = p->next)
    ++n;
  return n;
}

void MakeStrips() {
  if (Pattern.regions) InformationBox("2742");
  const int n = CrossCutPanelCount();
  for (int i = 1; i <= n; ++i) {
    PatternRegion* strip = NewRegion(0);
    strip->stripFlag = 1;
    strip->stripKey = static_cast<uint8_t>(i);
    AppendRegion(strip);
  }
  Pattern.selectedRegion = Pattern.regions;
  Pattern.selectedInterface = nullptr;
}

bool FitStrips() {
  if (!Pattern.crossCutPanels) {
    InformationBox("2744");
    return false;
  }
  if (!Pattern.regions) {
    InformationBox("2736");
    return false;
  }
  if (!Pattern.sailOutline) {
    InformationBox("2737");
    return false;
  }
  const int panels = CrossCutPanelCount();
  int strips = 0;
  PatternRegion* lastStrip = nullptr;
  for (PatternRegion* r = Pattern.regions; r; r = r->next)
    if (r->stripFlag) {
      ++strips;
      lastStrip = r;
    }
  if (panels < strips) {
    InformationBox("There are not enough cross-cut panels for this pattern");
    return false;
  }
  const int excess = lastStrip ? lastStrip->stripKey - panels : 0;
  if (excess > 0) {
    InformationBox("Shifting region borders to fit regions");
    int position = 0, lastD = 0;
    for (PatternRegion* r = Pattern.regions; r; r = r->next) {
      ++position;
      if (!r->stripFlag) continue;
      const int d = r->stripKey - position;
      if (r == lastStrip) lastD = d;
      if (d > 0) r->stripKey = static_cast<uint8_t>(r->stripKey - std::min(excess, d));
    }
    if (excess > lastD) {
      InformationBox("2738");
      return false;
    }
  }
  PatternBoundary* copy = CopyBoundary(Pattern.sailOutline);
  bool reachedLast = false;
  for (PatternRegion* r = Pattern.regions; r; r = r->next) {
    if (!r->next || !r->next->stripFlag) {
      ClearNegativeKeys(copy);
      DisposeBoundary(r->boundary);
      r->boundary = copy;
      copy->owner = r;
      copy = nullptr;
      reachedLast = true;
      break;
    }
    const int i = r->next->stripKey;
    if (panels < i) InformationBox("2739");
    int p = 0, q = 0;
    if (!FindKeyPoint(copy, -i, p)) {
      InformationBox("2740");
      DisposeBoundary(copy);
      return false;
    }
    if (!FindKeyPoint(copy, -(i + 1000), q)) {
      InformationBox("2741 + " + std::to_string(i));
      DisposeBoundary(copy);
      return false;
    }
    const int16_t e = r->order;
    const Point2D pp = copy->at(p).p, qp = copy->at(q).p;
    DisposeInterfaceLine(r->interfaceLine);
    r->interfaceLine = NewInterfaceLine(0, e);
    AddInterfacePoint(r->interfaceLine, pp, nullptr, 0);
    AddInterfacePoint(r->interfaceLine, qp, nullptr, 1);
    int beforeQ = q, beforeP = p;
    StepBoundaryIndex(copy, -1, beforeQ);
    StepBoundaryIndex(copy, -1, beforeP);
    PatternBoundary* upper = nullptr;
    SubBoundary(copy, pp, qp, upper, e, 2 * e + 3, 2 * e + 4, p, beforeQ);
    upper->points.front().code = 0;
    DisposeBoundary(r->boundary);
    SubBoundary(copy, qp, pp, r->boundary, e, 2 * e + 4, 2 * e + 3, q, beforeP);
    r->boundary->points.front().code = 0;
    ClearNegativeKeys(r->boundary);
    r->boundary->owner = r;
    DisposeBoundary(copy);
    copy = upper;
  }
  DisposeBoundary(copy);
  if (!reachedLast) InformationBox("2750");
  return true;
}
