/*
 * Cuts a copy of a region's boundary into panel pieces, working from the start side towards the
 * end side. FillRegion finds the four corners and passes the copy to one of three loops, chosen by
 * fill mode. Each loop works out the two ends of the next cut, and CutPiece splits off a piece and
 * leaves the rest as the new working boundary, with its start side on the cut. What remains after
 * the loop becomes the last piece in FinishPiece. Side A is followed forwards through the points
 * and side B backwards.
 */
#include "design/pattern/PatternFill.h"

#include <algorithm>
#include <cmath>

#include "core/Messages.h"
#include "design/pattern/PatternDialogs.h"

namespace {

constexpr int32_t CornerKey1 = -1, CornerKey2 = -2, CornerKey3 = -3, CornerKey4 = -4;

// The vector v turned by the angle (radians, anticlockwise).
Point2D Turn(Point2D v, double angle) {
  Rotate2D(v, std::cos(angle), std::sin(angle));
  return v;
}
Point2D Along(const Point2D& p, const Point2D& unit, double distance) {
  return {p.x + unit.x * distance, p.y + unit.y * distance};
}

// The working boundary of one fill with the two ends of the next cut: A on side A, B on
// side B, each with the index of the point it is at or the edge it lies on.
struct FillState {
  PatternBoundary* working = nullptr;
  PatternRec* record = nullptr;
  PatternRegion* region = nullptr;
  int i1 = 0, i2 = 0; // B's and A's indices
  int32_t k3 = 0, k4 = 0;
};

// Indices start at 1 and the boundary is closed, so in one of 6 points the point before 1 is 6.
int PreviousIn(const PatternBoundary* b, int index) {
  return index <= 1 ? b->count : index - 1;
}

// One cut fewer than pieces, as the remainder is a piece too: 3 gives 2 cuts, while 3.4 gives 3
// and leaves a narrower last piece.
int Cuts(double n) {
  // A count read from a damaged file may be no number or far past what the dialog takes.
  if (!(n >= 1)) return 0;
  n = std::min(n, MaxPanelNumber);
  int cuts = static_cast<int>(std::trunc(n));
  if (n == std::trunc(n)) --cuts;
  return std::max(cuts, 0);
}

// Unscaled width of piece k, rising evenly from n - 1 for the first to ratio times that for the
// last. With ratio 2 and n 3 the widths are 2, 3 and 4.
double Grade(double ratio, double n, int k) {
  return (ratio - 1) * k + (n - 1);
}

// CutPiece reads A's edge from i2 and then overwrites it with A's index in the rest, so the edge
// has to be stored there first.
void Cut(FillState& s, const Point2D& b, const Point2D& a, int16_t codeB, int16_t codeA, int edgeB,
         int edgeA) {
  s.i2 = edgeA;
  CutPiece(s.working, s.record, s.region, b, a, codeB, codeA, edgeB, s.i1, s.i2);
}

// Both side lengths are taken before the first cut, so the shares refer to the whole side although
// each walk starts at the previous cut. A side of 90 with ratio 2 and number 3 is cut after 20 and
// again 30 further on, leaving 40.
void EdgeDivision(FillState& s, int i3, int i4) {
  PatternRec* rec = s.record;
  PatternBoundary* w = s.working;
  const double la = BoundaryLength(w, s.i2, i4, 1);
  const double lb = BoundaryLength(w, s.i1, i3, -1);
  rec->longestEdge = std::max(la, lb);
  // A side whose two corners lie within 1 of each other is not walked; its end stays put and the
  // cuts fan out from there.
  const bool walkA = Distance2D(w->at(s.i2).p, w->at(i4).p) > 1;
  const bool walkB = Distance2D(w->at(s.i1).p, w->at(i3).p) > 1;
  const double f = FirstWidthFactor(rec->ratio, rec->number);
  const int cuts = Cuts(rec->number);
  for (int k = 0; k < cuts && s.working; ++k) {
    const double g = Grade(rec->ratio, rec->number, k);
    Point2D a = s.working->at(s.i2).p, b = s.working->at(s.i1).p;
    // Defaults for an end that is not walked: A goes by its own point's index, B by the one before
    // it.
    int edgeA = s.i2, edgeB = PreviousIn(s.working, s.i1);
    int16_t codeA = 0, codeB = 0;
    if (walkA) a = WalkBoundary(s.working, s.i2, 1, f * la * g, a, edgeA, codeA);
    if (walkB) b = WalkBoundary(s.working, s.i1, -1, f * lb * g, b, edgeB, codeB);
    Cut(s, b, a, codeB, codeA, edgeB, edgeA);
  }
}

void AngleDivision(FillState& s, int i3, int i4) {
  PatternRec* rec = s.record;
  PatternBoundary* w = s.working;
  const Point2D c1 = w->at(s.i1).p, c2 = w->at(s.i2).p, c3 = w->at(i3).p, c4 = w->at(i4).p;
  double cs = 0, sn = 0;
  const double theta = AngleBetweenLines2D(c1, c2, c3, c4, cs, sn);
  rec->angle = std::fabs(theta);
  // The sign of the angle picks the side that is measured and walked; the end on the other side
  // comes from a boundary crossing.
  const bool onB = std::sin(theta) >= 0;
  const double length = onB ? BoundaryLength(w, s.i1, i3, -1) : BoundaryLength(w, s.i2, i4, 1);
  const bool walks = onB ? Distance2D(c1, c3) > 1 : Distance2D(c2, c4) > 1;
  const double f = FirstWidthFactor(rec->ratio, rec->number);
  const int cuts = Cuts(rec->number);
  double phi = 0;
  for (int k = 0; k < cuts && s.working; ++k) {
    const double g = Grade(rec->ratio, rec->number, k);
    phi += f * rec->angle * g;
    Point2D a = s.working->at(s.i2).p, b = s.working->at(s.i1).p;
    int edgeA = s.i2, edgeB = PreviousIn(s.working, s.i1);
    int16_t codeA = 0, codeB = 0;
    // The start side's direction, turned towards the end side by the angle so far.
    const Point2D dir = onB ? Turn(Subtract2D(b, a), -phi) : Turn(Subtract2D(a, b), phi);
    // A reference, so the walk below moves this end before the crossing line is laid through it.
    Point2D& walked = onB ? b : a;
    if (walks) {
      if (onB)
        b = WalkBoundary(s.working, s.i1, -1, f * length * g, b, edgeB, codeB);
      else
        a = WalkBoundary(s.working, s.i2, 1, f * length * g, a, edgeA, codeA);
    }
    int32_t fi = 0, li = 0;
    Point2D first, last;
    int16_t fc = 0, lc = 0;
    if (GetBoundaryCrossings(s.working, Add2D(walked, dir), walked, fi, li, first, last, fc, lc,
                             false)) {
      if (onB) {
        a = first;
        edgeA = fi;
        codeA = fc;
      } else {
        b = first;
        edgeB = fi;
        codeB = fc;
      }
    } else {
      // Without a crossing the opposite end keeps its old point, and the cut is still made after
      // the message.
      InformationBox(onB ? "2717" : "2716");
    }
    Cut(s, b, a, codeB, codeA, edgeB, edgeA);
  }
}

void FabricWidth(FillState& s, int i3, int i4) {
  PatternRec* rec = s.record;
  const PatternBoundary* w = s.working;
  const bool aDegenerate = Distance2D(w->at(s.i2).p, w->at(i4).p) < 1;
  // B counts as degenerate only when A does not, so at least one end is free to move.
  const bool bDegenerate = !aDegenerate && Distance2D(w->at(s.i1).p, w->at(i3).p) < 1;
  // A fabric width no wider than the seam between panels would cut for ever.
  if (rec->fabricWidth - Pattern.panelSeamWidth < MinFabricAdvance) return;
  bool firstPiece = true;
  while (s.working) {
    const Point2D a = s.working->at(s.i2).p, b = s.working->at(s.i1).p;
    // A start side this short gives no dependable direction for the normal.
    if (Distance2D(a, b) <= 1) break;
    const Point2D ab = Subtract2D(a, b);
    const double len = std::hypot(ab.x, ab.y);
    const Point2D n = {-ab.y / len, ab.x / len};
    double width = rec->fabricWidth;
    if (firstPiece) {
      // Whatever bulges behind the start side uses up fabric too: a width of 36 with an overhang
      // of 4 moves the first cut 32. Later pieces give up the panel seam instead.
      const double over = Overhang(s.working, {-ab.y, ab.x}, a);
      if (over < width) width -= over;
    } else {
      width -= Pattern.panelSeamWidth;
    }
    firstPiece = false;
    const Point2D movedA = Along(a, n, width), movedB = Along(b, n, width);
    int32_t fi = 0, li = 0;
    Point2D first, last;
    int16_t fc = 0, lc = 0;
    // No crossing means that the remainder is narrower than the step; it is left for FinishPiece.
    if (!GetBoundaryCrossings(s.working, movedA, movedB, fi, li, first, last, fc, lc, false)) break;
    Point2D newA = a, newB = b;
    int edgeA = s.i2, edgeB = PreviousIn(s.working, s.i1);
    int16_t codeA = 0, codeB = 0;
    if (!aDegenerate) {
      newA = first;
      edgeA = fi;
      codeA = fc;
    }
    if (!bDegenerate) {
      newB = last;
      edgeB = li;
      codeB = lc;
    }
    // A cut that does not move on along the normal would repeat for ever.
    const double advance = std::max((newA.x - a.x) * n.x + (newA.y - a.y) * n.y,
                                    (newB.x - b.x) * n.x + (newB.y - b.y) * n.y);
    if (advance < MinFabricAdvance / 2) break;
    Cut(s, newB, newA, codeB, codeA, edgeB, edgeA);
  }
}

} // namespace

// Inverse of the sum of the Grade widths, n(n - 1)(ratio + 1) / 2, so that the shares of a whole
// number of pieces add up to 1. Ratio 2 and n 3 give 1/9 and shares of 2/9, 3/9 and 4/9. Near n =
// 1 the formula would divide by zero.
double FirstWidthFactor(double ratio, double n) {
  if (n <= 1.00001) return 1;
  return 2 / (n * (ratio + 1) * (n - 1));
}

// The caller owns the copy. Filling consumes and re-keys it, while the region's own boundary stays
// as it was.
PatternBoundary* CopyBoundary(const PatternBoundary* source) {
  if (!source) return nullptr;
  PatternBoundary* copy = nullptr;
  NewBoundary(copy);
  for (const BoundaryPoint& p : source->points)
    AddBoundaryPoint(copy, p.p, p.originFlag, p.code, p.key);
  copy->owner = source->owner;
  return copy;
}

// Distance of the farthest point behind the line through start square to the normal, or 0 when
// none lies behind. The normal may have any length: with normal (0, 2) and start (0, 0), the point
// (5, -3) gives 3.
double Overhang(const PatternBoundary* boundary, const Point2D& normal, const Point2D& start) {
  const double len = std::hypot(normal.x, normal.y);
  if (!boundary || len < 0.01) return 0;
  double most = 0;
  for (const BoundaryPoint& p : boundary->points) {
    const double behind = -((p.p.x - start.x) * normal.x + (p.p.y - start.y) * normal.y) / len;
    most = std::max(most, behind);
  }
  return most;
}

void CutPiece(PatternBoundary*& working, PatternRec* record, PatternRegion* region,
              const Point2D& b, const Point2D& a, int16_t codeB, int16_t codeA, int indexB,
              int& index1, int& index2) {
  if (!working) {
    InformationBox("2748");
    return;
  }
  PatternBoundary* piece = nullptr;
  // The piece runs from B to A and the rest from A back to B, so the seam is the end side of one
  // and the start side of the other. Both calls need indices into the old boundary, so index2 may
  // change only after them.
  SubBoundary(working, b, a, piece, 0, CornerKey3, CornerKey4, indexB, index2);
  piece->points.front().code = codeB;
  PatternBoundary* rest = nullptr;
  SubBoundary(working, a, b, rest, 0, CornerKey2, CornerKey1, index2, indexB);
  rest->points.front().code = codeA;
  piece->owner = region;
  rest->owner = region;
  if (PatternRegion* line = FindInterfaceRegion(codeA))
    AddInterfacePoint(line->interfaceLine, a, record, 3);
  if (PatternRegion* line = FindInterfaceRegion(codeB))
    AddInterfacePoint(line->interfaceLine, b, record, 3);
  DisposeBoundary(working);
  working = rest;
  // The rest starts at A and ends at B, hence 1 and count; the next cut relies on this.
  index2 = 1;
  index1 = working->count;
  // A piece whose corners cannot be established is dropped, but the working boundary has moved on
  // all the same.
  if (GetBoundCorner(piece))
    AppendPiece(record, piece);
  else
    DisposeBoundary(piece);
}

void FinishPiece(PatternRec* record, PatternBoundary*& working, int32_t key4, int32_t key3) {
  if (!working) {
    InformationBox("2714");
    return;
  }
  int index = 0;
  // The end corner may have been cut away with an earlier piece. The side has then shrunk to its
  // start corner, which is doubled so that the last piece still has four corners.
  if (FindKeyPoint(working, key3, index)) {
    working->at(index).key = CornerKey3;
  } else if (FindKeyPoint(working, CornerKey1, index)) {
    DuplicateBoundaryPoint(working, index, 0, CornerKey3);
  } else {
    InformationBox("2715");
  }
  if (FindKeyPoint(working, key4, index))
    working->at(index).key = CornerKey4;
  else if (FindKeyPoint(working, CornerKey2, index))
    DuplicateBoundaryPoint(working, index, 1, CornerKey4);
  if (GetBoundCorner(working)) {
    AppendPiece(record, working);
    // The record has taken the boundary over; clearing the pointer keeps FillRegion from disposing
    // of it.
    working = nullptr;
  } else {
    DisposeBoundary(working);
  }
}

// A record that already has pieces is left alone, so they must be freed before a refill.
void FillRegion(PatternRegion* region) {
  if (!region || !region->boundary || !region->pattern || region->pattern->pieces) return;
  PatternRec* rec = region->pattern;
  FillState s;
  s.working = CopyBoundary(region->boundary);
  s.working->owner = region;
  s.record = rec;
  s.region = region;
  int32_t k[4] = {rec->corners[0], rec->corners[1], rec->corners[2], rec->corners[3]};
  // Coinciding corners get a point of their own each, so that every corner is distinct.
  auto duplicate = [&](int32_t key, int direction, int32_t newKey) {
    int index = 0;
    if (FindKeyPoint(s.working, key, index))
      DuplicateBoundaryPoint(s.working, index, direction, newKey);
  };
  // The tests run in this order on the updated keys. If all four corners are key 5, they end as 5,
  // 30002, 30000 and 30001.
  if (k[0] == k[2]) {
    duplicate(k[0], 0, 30000);
    k[2] = 30000;
  }
  if (k[1] == k[3]) {
    duplicate(k[1], 1, 30001);
    k[3] = 30001;
  }
  if (k[0] == k[1]) {
    duplicate(k[0], 1, 30002);
    k[1] = 30002;
  }
  if (k[2] == k[3]) {
    duplicate(k[2], 0, 30003);
    k[3] = 30003;
  }
  // Looked up after the doubling, since inserted points shift the indices. A key of 0 or one not
  // on the boundary leaves the region unfilled.
  int idx[4] = {0, 0, 0, 0};
  bool found = true;
  for (int c = 0; c < 4; ++c)
    found = found && k[c] != 0 && FindKeyPoint(s.working, k[c], idx[c]);
  if (found) {
    s.working->at(idx[0]).key = CornerKey1;
    s.working->at(idx[1]).key = CornerKey2;
    // Corners 3 and 4 keep their own keys until FinishPiece, because CutPiece gives -3 and -4 to
    // the ends of every cut.
    s.k3 = s.working->at(idx[2]).key;
    s.k4 = s.working->at(idx[3]).key;
    s.i1 = idx[0];
    s.i2 = idx[1];
    switch (rec->fillMode) {
    case FillFabricWidth:
      FabricWidth(s, idx[2], idx[3]);
      break;
    case FillAngleDivision:
      AngleDivision(s, idx[2], idx[3]);
      break;
    default:
      EdgeDivision(s, idx[2], idx[3]);
      break;
    }
    if (s.working) FinishPiece(rec, s.working, s.k4, s.k3);
  }
  DisposeBoundary(s.working);
}
