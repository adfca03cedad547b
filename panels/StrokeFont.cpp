/*
 * Turns characters into pen strokes and places panel labels and curve texts with them. A glyph
 * starts as polylines in font units, is carried into the drawing by a position and a size vector,
 * and goes to the canvas, the NTV text output or StrokeToOutput. The current machine picks the
 * font and the output; a nonzero screen argument picks the canvas instead and turns mirroring off.
 * A label first chooses an envelope curve, then a place beside it. On the NTV machine placing a
 * label stores its origin, which later strokes are measured from, so the label must be placed
 * first.
 */
#include "panels/StrokeFont.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/Curves.h"
#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/MachineTypes.h"
#include "core/Panel2D.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/View.h"
#include "panels/NestDraw.h"
#include "platform/ui/Canvas.h"

Point2D NtvLabelOrigin;
Point2D NtvLabelDirection{1, 0};
void (*StrokeToOutput)(const Point2D& from, const Point2D& to, bool draw) = nullptr;

namespace {

// Points are pairs of digits, x then y, on a grid whose centre is 5,5. 'L' is "2A 2080": move to
// (-3,5), draw to (-3,-5), then on to (3,-5).
struct HexGlyph {
  char c;
  const char* strokes;
};
const HexGlyph HexTable[] = {
    {'*', "33 73773733"},
    {'0', "10 909A1A10"},
    {'1', "50 5A"},
    {'2', "1A 9A1090"},
    {'3', "1A 9A559010"},
    {'4', "60 6A1595"},
    {'5', "10 9095151A9A"},
    {'6', "9A 1A10909515"},
    {'7', "1A 9A10"},
    {'8', "10 901A9A10"},
    {'9', "90 9A1A1595"},
    {'A', "00 5AA0 84 24"},
    {'B', "25 2A6A888765252060828365"},
    {'C', "82 604022284A6A88"},
    {'D', "20 2A6A88826020"},
    {'E', "80 202A8A 75 25"},
    {'F', "20 2A8A 75 25"},
    {'G', "64 8482604022284A6A88"},
    {'H', "20 2A 8A 80 85 25"},
    {'I', "30 70 50 5A 7A 3A"},
    {'J', "4A 8A 6A 61503021"},
    {'K', "20 2A 8A 2580"},
    {'L', "2A 2080"},
    {'M', "10 1A559A90"},
    {'N', "20 2A808A"},
    {'O', "22 284A6A8882604022"},
    {'P', "20 2A6A88866424"},
    {'Q', "22 284A6A8882604022 53 80"},
    {'R', "20 2A6A88866424 64 80"},
    {'S', "22 4060827436284A6A88"},
    {'T', "2A 8A 5A 50"},
    {'U', "2A 224060828A"},
    {'V', "2A 508A"},
    {'W', "1A 2055809A"},
    {'X', "2A 80 20 8A"},
    {'Y', "2A 558A 55 50"},
    {'Z', "2A 8A2080"},
};
// A diamond about the centre of the cell: (0,-3), (3,0), (0,3), (-3,0) and back to the start.
const char* const HexDefault = "52 85582552";

// '0' has no test of its own: it ends at the final return, as does a character that is not an
// upper-case hex digit.
int HexDigit(char c) {
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// One stroke point: the text's frame, mirrored as the machine needs.
struct Frame {
  // d and n carry the text height as their length, n being d turned a quarter to the left, so a
  // fraction of the height times either is already a distance in the drawing.
  Point2D pos, d, n;
  double unit;
  bool hershey;
  bool mirrorAlong, mirrorAcross;
  Point2D At(Point2D u) const {
    // The mirroring acts on the glyph's own coordinates before the position is added, so a glyph
    // flips in place and does not move across the drawing.
    if (mirrorAlong) u.x = -u.x;
    double along = u.x / unit;
    // The y of the stroke font points down and is centred on -1.5: with 21 units, y -12 gives 0.5
    // and y 9 gives -0.5. The hex font already points up from its centre.
    double across = hershey ? -(u.y + 1.5) / unit : u.y / unit;
    if (mirrorAcross) across = -across;
    return {pos.x + along * d.x + across * n.x, pos.y + along * d.y + across * n.y};
  }
};

// Both points outlive a stroke. The receiver of a move is told where the pen was left, and a drawn
// line begins at the point handled just before.
Point2D NtvPrev;
Point2D OutputPrev;

// The first point is a move and the rest are lines. With screen set but no canvas the stroke is
// dropped; it does not fall through to the machine output.
void EmitStroke(ViewRec* view, uint8_t screen, const std::vector<Point2D>& pts) {
  const MachineKind type = CurrentMachine();
  for (size_t i = 0; i < pts.size(); ++i) {
    const Point2D& p = pts[i];
    bool draw = i > 0;
    if (screen) {
      if (!view || !view->canvas) continue;
      IntPoint s;
      WorldToScreen(view, p, s);
      if (draw)
        view->canvas->LineTo(s.x, s.y);
      else
        view->canvas->MoveTo(s.x, s.y);
    } else if (type == MachineKind::Ntv) {
      // A move writes nothing here. Remembering the point is enough, as a line record holds both
      // of its ends.
      if (draw) {
        // Millimetres to inches from the label origin: x 50.8 with the origin at 25.4 is written
        // as 1.000000.
        auto in = [](double v, double o) { return (v - o) / 25.4; };
        char buf[160];
        std::snprintf(buf, sizeof buf, "A (%.6f,%.6f)  (%.6f,%.6f) 0 0",
                      in(NtvPrev.x, NtvLabelOrigin.x), in(NtvPrev.y, NtvLabelOrigin.y),
                      in(p.x, NtvLabelOrigin.x), in(p.y, NtvLabelOrigin.y));
        std::string head = "1A L 0 P 0 0 0", line = buf;
        TxReadWriteString(head);
        TxReadWriteString(line);
      }
      NtvPrev = p;
    } else {
      if (StrokeToOutput) StrokeToOutput(OutputPrev, p, draw);
      OutputPrev = p;
    }
  }
}

} // namespace

bool UsesHersheyFont(int machineType) {
  const MachineKind k = MachineKindOf(machineType);
  return k == MachineKind::DxfCutter || k == MachineKind::CutterMkIII || IsRailSideMachine(k);
}

std::vector<std::vector<Point2D>> HersheyStrokes(char character) {
  std::vector<std::vector<Point2D>> strokes;
  unsigned char c = static_cast<unsigned char>(character);
  int index = c == 127 ? HersheyGlyphCount - 1 : c - '!';
  // '!' is index 0. A blank comes out as -1 and codes from 128 upward as 95 or more, so these
  // return no strokes.
  if (index < 0 || index >= HersheyGlyphCount) return strokes;
  const std::string g = HersheyGlyphs[index];
  std::vector<Point2D> cur;
  // The first pair of a glyph gives its left and right bounds and is no point, so reading starts
  // at 2. The bounds go unused, as the callers space the characters themselves.
  for (size_t i = 2; i + 1 < g.size(); i += 2) {
    // The pair " R" lifts the pen: the polyline so far is complete and the next pair starts
    // another.
    if (g[i] == ' ' && g[i + 1] == 'R') {
      if (!cur.empty()) strokes.push_back(cur);
      cur.clear();
      continue;
    }
    // Coordinates count from 'R' as zero: 'M' is -5 and 'W' is 5.
    cur.push_back({double(g[i] - 'R'), double(g[i + 1] - 'R')});
  }
  if (!cur.empty()) strokes.push_back(cur);
  return strokes;
}

std::vector<std::vector<Point2D>> HexStrokes(char character) {
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
  std::vector<std::vector<Point2D>> strokes;
  if (c == ' ') return strokes;
  const char* s = HexDefault;
  for (const HexGlyph& g : HexTable)
    if (g.c == c) s = g.strokes;
  std::string t = s;
  // The first pair moves; each blank switches between moving and drawing.
  bool drawing = false;
  // cur holds the polyline being drawn. 'T' is "2A 8A 5A 50", so the blanks give move, draw, move,
  // draw and two strokes result: (-3,5) to (3,5) and (0,5) to (0,-5).
  std::vector<Point2D> cur;
  bool first = true;
  for (size_t i = 0; i < t.size();) {
    if (t[i] == ' ') {
      drawing = !drawing;
      ++i;
      continue;
    }
    // An odd digit at the end has no partner and is ignored.
    if (i + 1 >= t.size()) break;
    Point2D p{double(HexDigit(t[i]) - 5), double(HexDigit(t[i + 1]) - 5)};
    i += 2;
    if (first || !drawing) {
      // A move that no line followed leaves a single point, which is dropped.
      if (cur.size() > 1) strokes.push_back(cur);
      cur.assign(1, p);
      first = false;
    } else {
      cur.push_back(p);
    }
  }
  if (cur.size() > 1) strokes.push_back(cur);
  return strokes;
}

void PlotGlyph(ViewRec* view, const Point2D& position, char character, uint8_t screen,
               const Point2D& size) {
  const MachineKind type = CurrentMachine();
  Frame f;
  f.hershey = UsesHersheyFont(MachineNumber(type));
  f.unit = f.hershey ? 21 : 11;
  f.pos = position;
  // size is the text direction times the height, so this one vector sets the slant and the scale.
  f.d = size;
  f.n = {-size.y, size.x};
  // This stored option bit decides the mirroring across the text for machines other than PlexoCan,
  // which goes by the inverse of NegativeHomeOption.
  bool negHomeStored = (MachineOptions.get() & 8) != 0;
  f.mirrorAlong = !screen && NegativeXOption.get();
  f.mirrorAcross =
      !screen && (type == MachineKind::PlexoCan ? !NegativeHomeOption.get() : negHomeStored);
  auto strokes = f.hershey ? HersheyStrokes(character) : HexStrokes(character);
  for (const auto& s : strokes) {
    std::vector<Point2D> pts;
    for (const Point2D& u : s)
      pts.push_back(f.At(u));
    EmitStroke(view, screen, pts);
  }
}

void PlotText(ViewRec* view, const std::string& text, const Point2D& centre, uint8_t screen,
              double height, const Point2D& direction) {
  std::string t = text.substr(0, 100);
  if (t.empty()) return;
  int count = static_cast<int>(t.size());
  if (t[0] == '0') t.erase(0, 1);
  Point2D adv{direction.x * height, direction.y * height};
  // Steps back from the centre by half the distance between the first and last character: "ABC"
  // with height 10 along x stands at -10, 0 and 10 from the centre.
  Point2D first{centre.x - adv.x * (count - 1) / 2, centre.y - adv.y * (count - 1) / 2};
  Point2D size{direction.x * height, direction.y * height};
  int n = static_cast<int>(t.size());
  bool reverse = !screen && NegativeXOption.get();
  for (int k = 0; k < n; ++k) {
    // Reversing changes the order of plotting and nothing else, since the position and the
    // character use the same index.
    int i = reverse ? n - 1 - k : k;
    Point2D pos{first.x + adv.x * i, first.y + adv.y * i};
    PlotGlyph(view, pos, t[i], screen, size);
  }
}

namespace {

// Places the label beside the curve at 0.2 of its chord. pos and dir are written on success alone,
// so a caller must not use them after false.
bool SidePlacement(const Panel2D* panel, Curve* c, double height, Point2D& pos, Point2D& dir) {
  std::vector<Point2D> pts = StoredPointsOfCurve(c);
  if (pts.size() < 2) return false;
  Point2D chord = Subtract2D(pts.front(), pts.back());
  double len = Length2D(chord);
  if (len <= 10) return false;
  // The chord point is carried to the curve by one coordinate, that of the chord's longer extent.
  // For a chord from (0,0) to (100,20) the search is for the place on the curve where x is 20.
  bool alongX = std::fabs(chord.x) > std::fabs(chord.y);
  Point2D ref = Interpolate2D(pts.front(), pts.back(), 0.2);
  double want = alongX ? ref.x : ref.y;
  bool found = false;
  Point2D p;
  for (size_t i = 1; i < pts.size() && !found; ++i) {
    double a = alongX ? pts[i - 1].x : pts[i - 1].y, b = alongX ? pts[i].x : pts[i].y;
    // A segment that hardly advances in that coordinate is passed over, as the division below
    // would blow up its error.
    if (std::fabs(b - a) <= 1) continue;
    double t = (want - a) / (b - a);
    // The slack of one percent keeps a target at the joint of two segments from slipping between
    // them through rounding.
    if (t >= -0.01 && t <= 1.01) {
      p = Interpolate2D(pts[i - 1], pts[i], t);
      found = true;
    }
  }
  if (!found) return false;
  // Mirroring in both axes is a half turn and keeps the sense of the outline; mirroring in one
  // alone reverses it, and with it the side on which the offset falls.
  bool mirrored = panel->mirrorX != panel->mirrorY;
  Point2D u{chord.x / len, chord.y / len};
  if (!mirrored) u = {-u.x, -u.y};
  // The middle of the seam allowance, or half the text height where there is no seam, so that the
  // characters then stand next to the curve.
  double off = c->outerSeam() > 0.001 ? c->outerSeam() / 2 : height / 2;
  pos = {p.x + u.y * off, p.y - u.x * off};
  dir = u;
  return true;
}

// Where the line from a to b (parameter s, 0 at a, 1 at b) crosses the segment p q.
bool LineCrossesSegment(const Point2D& a, const Point2D& b, const Point2D& p, const Point2D& q,
                        double& s) {
  const Point2D r{b.x - a.x, b.y - a.y}, t{q.x - p.x, q.y - p.y};
  // The cross product of the two directions: zero means parallel, with no single crossing to
  // report.
  const double den = r.x * t.y - r.y * t.x;
  if (std::fabs(den) < 1e-12) return false;
  const Point2D w{p.x - a.x, p.y - a.y};
  // s is not limited to 0 to 1, so crossings before a or beyond b are reported too. The line (0,0)
  // to (10,0) and the segment (5,-1) to (5,1) give s 0.5.
  s = (w.x * t.y - w.y * t.x) / den;
  const double u = (w.x * r.y - w.y * r.x) / den;
  return u >= 0 && u <= 1;
}

// The label along the curve from a corner of the envelope: it begins where its band, in the
// seam allowance, clears the curves that lead into that corner.
bool CornerPlacement(const Panel2D* panel, Curve* chosen, double height, size_t characters,
                     Point2D& pos, Point2D& dir) {
  Curve* before = chosen->prev;
  if (!before)
    for (before = panel->envelopeList; before && before->next; before = before->next) {
    }
  if (!before || before == chosen) return false;
  std::vector<Point2D> pts = StoredPointsOfCurve(chosen);
  std::vector<Point2D> prevPts = StoredPointsOfCurve(before);
  // The two curves have to meet at the start of the chosen one, or there is no corner to start
  // from.
  if (pts.size() < 2 || prevPts.empty() || !Equal2DTol(prevPts.back(), pts.front(), 0.1))
    return false;
  // The segments of the curves that come before the chosen one in the list.
  std::vector<std::pair<Point2D, Point2D>> earlier;
  for (Curve* c = panel->envelopeList; c && c != chosen; c = c->next) {
    std::vector<Point2D> q = StoredPointsOfCurve(c);
    for (size_t i = 1; i < q.size(); ++i)
      earlier.push_back({q[i - 1], q[i]});
  }
  const bool mirrored = panel->mirrorX != panel->mirrorY;
  const double seam = chosen->outerSeam();
  // Distance of the label's centre line from the chord. With height 10, a seam of 15 gives 7.5,
  // its middle; a seam of 8 gives 6, which leaves a tenth of the height between band and chord.
  const double d = seam >= height && seam > 0.001 ? 0.5 * seam : 0.6 * height;
  const double labelLength = static_cast<double>(characters) * height;
  const Point2D start = pts.front();
  // Tries chords from the corner to later and later points. The first one longer than the label
  // whose band is crossed on both edges is taken.
  for (size_t k = 1; k < pts.size(); ++k) {
    const Point2D q = pts[k];
    const double L = Distance2D(start, q);
    if (L <= 10 || L <= labelLength) continue;
    const Point2D along{(q.x - start.x) / L, (q.y - start.y) / L};
    const Point2D u = mirrored ? along : Point2D{-along.x, -along.y};
    const Point2D n{u.y, -u.x}; // across the curve, as the side placement offsets
    auto offset = [&](const Point2D& p, double extra) {
      return Point2D{p.x + n.x * (d + extra), p.y + n.y * (d + extra)};
    };
    // The nearest crossing on each edge of the band; an entry has a value once its met flag is
    // set.
    double reach[2];
    bool met[2] = {false, false};
    for (int edge = 0; edge < 2; ++edge) {
      const double extra = edge == 0 ? height / 2 : -height / 2;
      const Point2D a = offset(start, extra), b = offset(q, extra);
      for (const auto& [p0, p1] : earlier) {
        // Only the parts of the neighbouring curves that lie inward of the band count.
        const double side0 = (p0.x - a.x) * n.x + (p0.y - a.y) * n.y;
        const double side1 = (p1.x - a.x) * n.x + (p1.y - a.y) * n.y;
        // Skipped when both ends lie more than the height behind this edge, against n; a segment
        // with one end nearer is still tested.
        if (side0 < -height && side1 < -height) continue;
        double s;
        if (LineCrossesSegment(a, b, p0, p1, s) && s > -2 && (!met[edge] || s < reach[edge])) {
          reach[edge] = s;
          met[edge] = true;
        }
      }
    }
    if (!met[0] || !met[1]) continue;
    // The later of the two crossings, so that both edges of the band are clear where the label
    // starts.
    const double s = std::max(reach[0], reach[1]);
    const Point2D a = offset(start, 0), b = offset(q, 0);
    const Point2D from{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)};
    // PlotText centres its text, so the position moves on from the start by half the label length.
    pos = {from.x + along.x * labelLength / 2, from.y + along.y * labelLength / 2};
    dir = u;
    return true;
  }
  return false;
}

} // namespace

bool PlotPanelLabel(ViewRec* view, const Panel2D* panel, uint8_t screen) {
  if (!panel) return false;
  double height = NumberSize.get() == 1 ? 10 : 5;
  Curve* chosen = nullptr;
  if (NumberSeamedPanels.get()) {
    double best = 0;
    for (Curve* c = panel->envelopeList; c; c = c->next) {
      if (!HasPointArray(c) || CurvePoints(c)->count < 2) continue;
      // Chord length times seam: 100 with a seam of 10 scores 1000 and beats 150 with a seam of 5.
      // A curve whose ends meet scores 0 and is not chosen; on a tie the earlier curve stays.
      double v = Distance2D(c->startPoint, c->endPoint) * c->outerSeam();
      if (v > best) {
        best = v;
        chosen = c;
      }
    }
  }
  if (!chosen && NumberUnseamedPanels.get()) {
    double best = 0;
    for (Curve* c = panel->envelopeList; c; c = c->next) {
      if (!HasPointArray(c) || CurvePoints(c)->count < 2 || c->outerSeam() > 1e-5) continue;
      double v = Distance2D(c->startPoint, c->endPoint);
      if (v > best) {
        best = v;
        chosen = c;
      }
    }
  }
  if (!chosen) return false;
  std::string label = GetPanelLabel(panel);
  if (panel->mirrorX != panel->mirrorY) label = "*" + label;
  // The same limit as in PlotText, so the length tested at the corner belongs to the characters
  // that can be plotted.
  label = label.substr(0, 100);
  Point2D pos, dir;
  bool placed =
      NumberInCorner.get() && CornerPlacement(panel, chosen, height, label.size(), pos, dir);
  if (!placed && !SidePlacement(panel, chosen, height, pos, dir)) return false;
  if (MoveNumbersInside.get()) {
    // Keeps the text height within the fabric: with width 1500, pen lift 5 and height 10, pos.y is
    // held between 11 and 1489.
    double top = FabricWidth.get() - PenLift.get() - 1;
    double bottom = PenLift.get() + 1;
    if (pos.y + height / 2 > top)
      pos.y = top - height / 2;
    else if (pos.y - height / 2 < bottom)
      pos.y = bottom + height / 2;
  }
  // No strokes for this label: its place is stored, and EmitStroke subtracts the origin from what
  // it writes afterwards.
  if (CurrentMachine() == MachineKind::Ntv && !screen) {
    NtvLabelOrigin = pos;
    NtvLabelDirection = dir;
    return true;
  }
  PlotText(view, label, pos, screen, height, dir);
  return true;
}

void PlotPanelTexts(const Panel2D* panel) {
  for (Curve* c = panel->firstCurve; c; c = c->next) {
    // Both the text and its style are dereferenced below, so a curve lacking either is left out.
    if (!c->hasText() || !c->text() || !c->textStyle()) continue;
    for (const GlyphPlace& g : LayoutCurveText(panel, c, *c->text())) {
      double h = c->textStyle()->height;
      Point2D size{g.direction.x * h, g.direction.y * h};
      Point2D pos{g.centre.x - size.x / 2, g.centre.y - size.y / 2};
      // A null view will do, because EmitStroke looks at the view for screen output alone.
      PlotGlyph(nullptr, pos, g.character, 0, size);
    }
  }
}

void DrawCurveTextStrokes(ViewRec* view, const Panel2D* panel, Curve* curve,
                          const std::string& text) {
  if (!curve->textStyle()) return;
  // The text comes from the caller and may differ from the curve's own; the curve supplies the
  // path and the style.
  for (const GlyphPlace& g : LayoutCurveText(panel, curve, text)) {
    double h = curve->textStyle()->height;
    Point2D size{g.direction.x * h, g.direction.y * h};
    Point2D pos{g.centre.x - size.x / 2, g.centre.y - size.y / 2};
    PlotGlyph(view, pos, g.character, 1, size);
  }
}
