// The sewing check on a membrane whose answer is known: a cylinder cut into two panels along
// its length, developed exactly, and the same panels spoiled one way at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/SewingCheck.h"

namespace {

using sewing::Membrane;
using sewing::NestPiece;
using sewing::SewPanel;
using sewing::SewPoint;
using sewing::SewSide;

// A quarter of a cylinder of radius 2000 mm and length 3000 mm: u round it, v along it.
constexpr double R = 2000, L = 3000, Arc = R * M_PI / 2;

Point3D Surface(double u, double v) {
  const double a = u * M_PI / 2;
  return {R * std::cos(a), R * std::sin(a), L * v};
}

Membrane Cylinder() {
  Membrane m;
  m.name = "cylinder";
  m.surface = Surface;
  return m;
}

// The point at (u, v) of a developable surface whose flat is `width` by `height`.
SewPoint PointOf(Point3D (*surface)(double, double), double u, double v, double width,
                 double height) {
  SewPoint p;
  p.u = u;
  p.v = v;
  p.point = surface(u, v);
  p.flat = {u * width, v * height};
  return p;
}

SewPoint At(double u, double v) {
  return PointOf(Surface, u, v, Arc, L);
}

// A side from (u0, v0) to (u1, v1) through n points.
SewSide Side(const char* name, bool row, double u0, double v0, double u1, double v1, int n = 20) {
  SewSide s;
  s.name = name;
  s.row = row;
  for (int k = 0; k < n; ++k) {
    const double t = double(k) / (n - 1);
    s.points.push_back(At(u0 + t * (u1 - u0), v0 + t * (v1 - v0)));
  }
  return s;
}

// Panel 1 below v = 0.5, panel 2 above; the seam is a row of both.
std::vector<SewPanel> TwoPanels() {
  SewPanel a{"panel 1",
             {Side("bottom", true, 0, 0, 1, 0), Side("right end", false, 1, 0, 1, 0.5),
              Side("top", true, 1, 0.5, 0, 0.5), Side("left end", false, 0, 0.5, 0, 0)}};
  SewPanel b{"panel 2",
             {Side("bottom", true, 0, 0.5, 1, 0.5), Side("right end", false, 1, 0.5, 1, 1),
              Side("top", true, 1, 1, 0, 1), Side("left end", false, 0, 1, 0, 0.5)}};
  return {a, b};
}

// The nest: each panel turned a quarter and moved.
std::vector<NestPiece> Nest(const std::vector<SewPanel>& panels) {
  std::vector<NestPiece> nest;
  for (size_t i = 0; i < panels.size(); ++i) {
    NestPiece n;
    n.name = "nest panel " + std::to_string(i + 1);
    n.design = static_cast<int>(i);
    for (const Point2D& p : sewing::FlatOutline(panels[i]))
      n.outline.push_back({-p.y + 5000.0 * double(i), p.x + 100});
    n.outline.pop_back(); // the outline closes on its first point
    nest.push_back(n);
  }
  return nest;
}

std::string Folder() {
  const char* env = std::getenv("LOFT_TEST_OUTPUT");
  return env ? env : "test-output";
}

TEST(SewingCheck, ExactPanelsPassEveryLine) {
  const std::vector<SewPanel> panels = TwoPanels();
  const sewing::Report r = sewing::CheckLayout(Cylinder(), panels, Nest(panels), Folder(), "exact");
  EXPECT_TRUE(r.Ok()) << r.Text();
  EXPECT_NEAR(Arc * L, r.surfaceArea, 1e-3 * Arc * L);
  EXPECT_NEAR(r.surfaceArea, r.developedArea, 1e-3 * r.surfaceArea);
  EXPECT_NEAR(r.surfaceArea, r.nestArea, 1e-3 * r.surfaceArea);
  EXPECT_LT(r.worstSeam, 1e-6);
}

// One spoiling each, and the words that must name it.
struct Spoilt {
  const char* name;
  void (*spoil)(std::vector<SewPanel>&, std::vector<NestPiece>&);
  const char* fault;
};

const Spoilt Cases[] = {
    {"seam longer on one side",
     [](std::vector<SewPanel>& p, std::vector<NestPiece>&) {
       for (SewPoint& q : p[1].sides[0].points)
         q.flat.x *= 1.001;
     },
     "the seam of panel 1 top and panel 2 bottom"},
    {"end a chord of the curved edge",
     [](std::vector<SewPanel>& p, std::vector<NestPiece>&) {
       // The bottom's flat points pulled onto the chord's length.
       const double chord = std::sqrt(2.0) * R;
       for (SewPoint& q : p[0].sides[0].points)
         q.flat.x *= chord / Arc;
     },
     "panel 1 bottom on the boundary"},
    {"row folding back",
     [](std::vector<SewPanel>& p, std::vector<NestPiece>&) {
       std::swap(p[1].sides[2].points[5], p[1].sides[2].points[7]);
     },
     "panel 2 top folds back"},
    {"point off the surface",
     [](std::vector<SewPanel>& p, std::vector<NestPiece>&) { p[1].sides[2].points[3].u = -0.184; },
     "leaves the surface at u = -0.184"},
    {"panel over another",
     [](std::vector<SewPanel>& p, std::vector<NestPiece>&) {
       for (SewSide& s : p[1].sides)
         for (SewPoint& q : s.points)
           if (q.v < 0.75) q = At(q.u, q.v - 0.25);
     },
     "panel 2 lies over panel 1"},
    {"nest far away",
     [](std::vector<SewPanel>&, std::vector<NestPiece>& n) { n[1].outline[2].x = 3.2e16; },
     "nest panel 2 reaches"},
    {"mirror copy of the same hand",
     [](std::vector<SewPanel>&, std::vector<NestPiece>& n) {
       NestPiece copy = n[0];
       copy.name = "copy of nest panel 1";
       copy.mirrorOf = 0;
       for (Point2D& q : copy.outline)
         q = {-q.x + 20000, -q.y};
       n.push_back(copy);
     },
     "copy of nest panel 1's outline runs the same way round"},
};

TEST(SewingCheck, EachSpoilingIsNamed) {
  for (const Spoilt& c : Cases) {
    std::vector<SewPanel> panels = TwoPanels();
    std::vector<NestPiece> nest = Nest(panels);
    c.spoil(panels, nest);
    const sewing::Report r = sewing::CheckLayout(Cylinder(), panels, nest, Folder(), "spoilt");
    EXPECT_NE(std::string::npos, r.Text().find(c.fault)) << c.name << "\n" << r.Text();
    EXPECT_TRUE(std::filesystem::exists(Folder() + "/spoilt.svg")) << c.name;
  }
}

// Panel 2's bottom as a layout keeps an end: its two corners on the surface and round points
// between them on the 3-D chord (no (u, v) of their own), developed to the arc's length.
void ChordBottom(std::vector<SewPanel>& panels, double stretch) {
  SewSide& s = panels[1].sides[0];
  const SewPoint a = s.points.front(), b = s.points.back();
  s.points = {a};
  for (int k = 1; k <= 7; ++k) {
    const double t = k / 8.0;
    SewPoint q;
    q.uvKnown = false;
    q.point = {a.point.x + t * (b.point.x - a.point.x), a.point.y + t * (b.point.y - a.point.y),
               a.point.z};
    q.flat = {t * Arc * stretch, a.flat.y};
    s.points.push_back(q);
  }
  s.points.push_back(b);
  s.points.back().flat.x *= stretch;
  panels[1].sides[1].points.front().flat.x *= stretch;
}

TEST(SewingCheck, AnEndOffTheSurfaceIsSewnBetweenItsCorners) {
  std::vector<SewPanel> panels = TwoPanels();
  ChordBottom(panels, 1);
  sewing::Report r = sewing::CheckDesignPanels(Cylinder(), panels);
  EXPECT_TRUE(r.Ok()) << r.Text();
  panels = TwoPanels();
  ChordBottom(panels, 1.001);
  r = sewing::CheckDesignPanels(Cylinder(), panels);
  EXPECT_NE(std::string::npos, r.Text().find("the seam of panel 1 top and panel 2 bottom"))
      << r.Text();
}

// Staggered chords: a strip of the cylinder 9 degrees round (u) and 600 mm along (v), panel 1
// below v = 0.5 and panels 2 and 3 above it, meeting at u = 0.5. Each side along the seam is
// the layout's end of a panel laid on the 3-D chord between its corners (6.2 mm under the
// surface at the middle of panel 1's, 1.5 mm under panel 2's and 3's), its points keeping their
// (u, v) only where the chord is within a millimetre of the surface; panel 1's one end is sewn
// to the two ends of panels 2 and 3, whose shared corner lies on the surface well off panel 1's
// chord.
constexpr double StripAngle = M_PI / 20, StripArc = R * StripAngle, StripHeight = 600;

Point3D Strip(double u, double v) {
  const double a = (u - 0.5) * StripAngle;
  return {R * std::cos(a), R * std::sin(a), StripHeight * v};
}

SewPoint StripAt(double u, double v) {
  return PointOf(Strip, u, v, StripArc, StripHeight);
}

SewSide StripSide(const char* name, double u0, double v0, double u1, double v1) {
  SewSide s;
  s.name = name;
  for (int k = 0; k <= 8; ++k)
    s.points.push_back(StripAt(u0 + k / 8.0 * (u1 - u0), v0 + k / 8.0 * (v1 - v0)));
  return s;
}

// From corner (u0, v) to (u1, v) straight in 3-D, developed to the arc's length.
SewSide StripChord(const char* name, double u0, double u1, double v) {
  const SewPoint a = StripAt(u0, v), b = StripAt(u1, v);
  SewSide s;
  s.name = name;
  for (int k = 0; k <= 16; ++k) {
    const double t = k / 16.0;
    SewPoint q = StripAt(u0 + t * (u1 - u0), v);
    q.point = {a.point.x + t * (b.point.x - a.point.x), a.point.y + t * (b.point.y - a.point.y),
               a.point.z};
    const Point3D on = Strip(q.u, q.v);
    q.uvKnown = std::hypot(on.x - q.point.x, on.y - q.point.y) <= 1;
    s.points.push_back(q);
  }
  return s;
}

std::vector<SewPanel> StaggeredChords(double gapMm) {
  const double c = 0.5 + gapMm / StripArc; // where panel 3 begins
  return {
      {"panel 1",
       {StripSide("bottom", 0, 0, 1, 0), StripSide("right end", 1, 0, 1, 0.5),
        StripChord("top", 1, 0, 0.5), StripSide("left end", 0, 0.5, 0, 0)}},
      {"panel 2",
       {StripChord("bottom", 0, 0.5, 0.5), StripSide("right end", 0.5, 0.5, 0.5, 1),
        StripSide("top", 0.5, 1, 0, 1), StripSide("left end", 0, 1, 0, 0.5)}},
      {"panel 3",
       {StripChord("bottom", c, 1, 0.5), StripSide("right end", 1, 0.5, 1, 1),
        StripSide("top", 1, 1, c, 1), StripSide("left end", c, 1, c, 0.5)}},
  };
}

TEST(SewingCheck, AChordIsSewnToTheChordsAlongItBetweenStaggeredCorners) {
  Membrane strip;
  strip.name = "strip";
  strip.surface = Strip;
  // The cloth as laid sews; a panel 1 mm long on the chain, or a gap of 3 mm between the
  // chain's panels, does not.
  struct Case {
    const char* name;
    double gapMm, stretch;
    std::vector<std::string> faults;
  };
  const Case cases[] = {
      {"as laid", 0, 1, {}},
      {"panel 2 1 mm long",
       0,
       1 + 1 / (StripArc / 2),
       {"strip, design panels: panel 1 top is 314.16 mm flat and the panels sewn along it "
        "315.16 mm (313.8 mm on the surface)"}},
      {"a gap between panels 2 and 3",
       3,
       1,
       {"strip, design panels: panel 1 top has 3.0 mm of its 313.8 mm neither on the boundary "
        "nor sewn to another panel",
        "strip, design panels: panel 2 right end has 300.0 mm of its 300.0 mm neither on the "
        "boundary nor sewn to another panel",
        "strip, design panels: panel 3 left end has 300.0 mm of its 300.0 mm neither on the "
        "boundary nor sewn to another panel"}},
  };
  for (const Case& c : cases) {
    std::vector<SewPanel> panels = StaggeredChords(c.gapMm);
    for (SewPoint& q : panels[1].sides[0].points)
      q.flat.x *= c.stretch;
    const sewing::Report r = sewing::CheckDesignPanels(strip, panels);
    EXPECT_EQ(c.faults, r.faults) << c.name;
  }
}

TEST(SewingCheck, MirrorCopyTurnedOverPassesAndDxfShowsItsHand) {
  const std::vector<SewPanel> panels = TwoPanels();
  std::vector<NestPiece> nest = Nest(panels);
  NestPiece copy = nest[0];
  copy.name = "copy";
  copy.mirrorOf = 0;
  for (Point2D& q : copy.outline)
    q = {-q.x + 20000, q.y}; // turned over: the outline runs the other way round
  nest.push_back(copy);
  sewing::Report r = sewing::CheckLayout(Cylinder(), panels, nest, Folder(), "mirror");
  EXPECT_TRUE(r.Ok()) << r.Text();

  // A DXF file in inches with one LWPOLYLINE per nest panel, of the nest as it is...
  auto dxf = [](const std::vector<NestPiece>& n) {
    std::string t = "0\nSECTION\n2\nENTITIES\n";
    for (const NestPiece& p : n) {
      t += "0\nLWPOLYLINE\n70\n1\n";
      for (const Point2D& q : p.outline)
        t += "10\n" + std::to_string(q.x / 25.4) + "\n20\n" + std::to_string(q.y / 25.4) + "\n";
    }
    return t + "0\nENDSEC\n0\nEOF\n";
  };
  const sewing::DxfDrawing drawing = sewing::DxfLines(dxf(nest));
  ASSERT_EQ(nest.size(), drawing.outlines.size());
  sewing::DxfHands(nest, drawing, 1 / 25.4, "mirror", r);
  EXPECT_TRUE(r.Ok()) << r.Text();
  // A file without the copy: the copy fits its original's outline turned over, but that
  // outline is the original's, not a copy of its own.
  std::vector<NestPiece> pair = {nest[0], nest[2]};
  pair[1].mirrorOf = 0;
  sewing::Report missing;
  sewing::DxfHands(pair, sewing::DxfLines(dxf({nest[0]})), 1 / 25.4, "missing", missing);
  EXPECT_EQ("missing, DXF: copy is not in the file\n", missing.Text());
  // ...and of a nest whose copy is the original turned about (a step in its sides tells them
  // apart).
  std::vector<NestPiece> turned = nest;
  for (NestPiece* n : {&nest[0], &turned[0]})
    for (Point2D& q : n->outline)
      if (q.y > 1000 && q.y < 1300) q.x += 30; // a step in panel 1's long sides
  turned[2] = turned[0];
  turned[2].name = "copy";
  turned[2].mirrorOf = 0;
  for (Point2D& q : turned[2].outline)
    q = {-q.x + 20000, -q.y + 4000};
  sewing::Report bad;
  sewing::DxfHands(turned, sewing::DxfLines(dxf(turned)), 1 / 25.4, "turned", bad);
  EXPECT_NE(std::string::npos, bad.Text().find("copy is not nest panel 1 turned over"))
      << bad.Text();
}

// A panel as a cutter's DXF file draws it: its cut line (the outline offset outward by each
// side's allowance, the offset sides meeting at their corners) on the layer CUT, and on INK
// the seam line of each side that has an allowance, a notch from a corner of the cut line and
// a stroke of the label; in inches.
std::string CutterDxf(const std::vector<std::vector<Point2D>>& outlines,
                      const std::vector<std::vector<double>>& allowances) {
  std::string t = "0\nSECTION\n2\nENTITIES\n";
  auto line = [&](const char* layer, const Point2D& a, const Point2D& b) {
    t += std::string("0\nLINE\n8\n") + layer + "\n10\n" + std::to_string(a.x / 25.4) + "\n20\n" +
         std::to_string(a.y / 25.4) + "\n11\n" + std::to_string(b.x / 25.4) + "\n21\n" +
         std::to_string(b.y / 25.4) + "\n";
  };
  for (size_t p = 0; p < outlines.size(); ++p) {
    const std::vector<Point2D>& o = outlines[p];
    const size_t n = o.size();
    const double turn = sewing::SignedArea(o) > 0 ? 1 : -1;
    // Each side's line moved outward: a point on it and its direction.
    std::vector<Point2D> at(n), dir(n);
    for (size_t i = 0; i < n; ++i) {
      const Point2D& a = o[i];
      const Point2D& b = o[(i + 1) % n];
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      dir[i] = {(b.x - a.x) / len, (b.y - a.y) / len};
      const double w = allowances[p][i];
      at[i] = {a.x + turn * dir[i].y * w, a.y - turn * dir[i].x * w};
    }
    std::vector<Point2D> cut(n);
    for (size_t i = 0; i < n; ++i) {
      const size_t h = (i + n - 1) % n;
      const double den = dir[h].x * dir[i].y - dir[h].y * dir[i].x;
      const double s = ((at[i].x - at[h].x) * dir[i].y - (at[i].y - at[h].y) * dir[i].x) / den;
      cut[i] = {at[h].x + s * dir[h].x, at[h].y + s * dir[h].y};
    }
    Point2D centre{0, 0};
    for (const Point2D& q : o)
      centre = {centre.x + q.x / double(n), centre.y + q.y / double(n)};
    for (size_t i = 0; i < n; ++i) {
      line("CUT", cut[i], cut[(i + 1) % n]);
      if (allowances[p][i] > 0) line("INK", o[i], o[(i + 1) % n]);
      if (i == 0)
        line("INK", cut[2],
             {cut[2].x + 0.01 * (centre.x - cut[2].x), cut[2].y + 0.01 * (centre.y - cut[2].y)});
    }
    line("INK", centre, {centre.x, centre.y + 100});
  }
  return t + "0\nENDSEC\n0\nEOF\n";
}

// The copies' hands read from a cutter's file: an original of no symmetry with a side cut
// without allowance, and its copy, which carries one allowance less (that seam is taken on
// the original only), drawn as its mirror image, as the original turned, or not at all.
TEST(SewingCheck, DxfHandsOfPanelsPlottedAsCutLines) {
  const std::vector<Point2D> quad = {{1000, 500}, {3000, 500}, {2700, 1400}, {1300, 1200}};
  NestPiece original{"nest panel 1", 0, -1, quad};
  NestPiece copy{"copy", 0, 0, {}};
  const std::vector<double> allowed = {20, 30, 0, 20}, dropped = {20, 30, 0, 0};
  struct Case {
    const char* name;
    Point2D (*place)(const Point2D&);
    bool inFile;
    const char* fault; // "" for none
  };
  const Case cases[] = {
      {"mirror image",
       [](const Point2D& q) {
         return Point2D{8000 - q.x, q.y};
       },
       true, ""},
      {"turned",
       [](const Point2D& q) {
         return Point2D{8000 - q.x, 3000 - q.y};
       },
       true, "copy is not nest panel 1 turned over"},
      {"left out",
       [](const Point2D& q) {
         return Point2D{8000 - q.x, q.y};
       },
       false, "copy is not in the file"},
  };
  for (const Case& c : cases) {
    copy.outline.clear();
    for (const Point2D& q : quad)
      copy.outline.push_back(c.place(q));
    std::vector<std::vector<Point2D>> drawn = {original.outline};
    std::vector<std::vector<double>> allowances = {allowed};
    if (c.inFile) {
      drawn.push_back(copy.outline);
      allowances.push_back(dropped);
    }
    // The mirror image in the nest whatever the file holds: the check reads the file.
    NestPiece nestCopy = copy;
    nestCopy.outline.clear();
    for (const Point2D& q : quad)
      nestCopy.outline.push_back({8000 - q.x, q.y});
    sewing::Report r;
    sewing::DxfHands({original, nestCopy}, sewing::DxfLines(CutterDxf(drawn, allowances)), 1 / 25.4,
                     c.name, r);
    if (*c.fault == 0)
      EXPECT_TRUE(r.Ok()) << c.name << "\n" << r.Text();
    else
      EXPECT_NE(std::string::npos, r.Text().find(c.fault)) << c.name << "\n" << r.Text();
  }
}

// A file that draws, besides a panel's cut line, a panel of much its shape (one corner 3 mm
// off) by its outline alone: laid first on that one, the nest panel lies a few millimetres
// off it, and its own cut line, which holds it, must still be found.
TEST(SewingCheck, DxfHandsLookPastAPanelOfMuchTheSameShape) {
  const std::vector<Point2D> quad = {{1000, 500}, {3000, 500}, {2700, 1400}, {1300, 1200}};
  const NestPiece original{"nest panel 1", 0, -1, quad};
  NestPiece copy{"copy", 0, 0, {}};
  for (const Point2D& q : quad)
    copy.outline.push_back({8000 - q.x, q.y});
  std::vector<Point2D> alike;
  for (const Point2D& q : quad)
    alike.push_back({q.x, q.y + 3000});
  alike[2].y += 3;
  const std::vector<std::vector<Point2D>> drawn = {alike, quad, copy.outline};
  const std::vector<std::vector<double>> allowances = {
      {0, 0, 0, 0}, {20, 30, 0, 20}, {20, 30, 0, 0}};
  sewing::Report r;
  sewing::DxfHands({original, copy}, sewing::DxfLines(CutterDxf(drawn, allowances)), 1 / 25.4,
                   "look-alike", r);
  EXPECT_TRUE(r.Ok()) << r.Text();
}

// A long, thin panel whose curved sides the file draws as the curves through the nest
// outline's points, a few tenths of a millimetre off its straight spans between them: laid on
// those spans, the panel slides along its length and its end falls a millimetre off the file's,
// while laid on its own points it lies on the file's lines.
TEST(SewingCheck, DxfHandsOfALongThinPanelDrawnThroughItsPoints) {
  const double length = 4290, end = 100, width = 740;
  auto bottom = [&](double x) { return Point2D{x, width * std::pow(1 - x / length, 1.25)}; };
  auto side = [&](double y) {
    return Point2D{length + end * (1 - (1 - y / width) * (1 - y / width)), y};
  };
  auto top = [&](double x) { return Point2D{x, width + 28 * std::sin(M_PI * x / (length + end))}; };
  // The outline from the tip: the bottom side, the end and the top side back, each curve by
  // `spans` of its own.
  auto outline = [&](int bottomSpans, int endSpans, int topSpans) {
    std::vector<Point2D> o;
    for (int k = 0; k < bottomSpans; ++k)
      o.push_back(bottom(length * k / bottomSpans));
    for (int k = 0; k < endSpans; ++k)
      o.push_back(side(width * k / endSpans));
    for (int k = topSpans; k > 0; --k)
      o.push_back(top((length + end) * k / topSpans));
    return o;
  };
  const std::vector<Point2D> nest = outline(19, 4, 19), drawn = outline(860, 150, 880);
  auto mirrored = [](std::vector<Point2D> o) {
    for (Point2D& q : o)
      q = {12000 - q.x, q.y + 2000};
    return o;
  };
  const NestPiece original{"nest panel 1", 0, -1, nest};
  const NestPiece copy{"copy", 0, 0, mirrored(nest)};
  const std::vector<double> none(drawn.size(), 0);
  sewing::Report r;
  sewing::DxfHands({original, copy},
                   sewing::DxfLines(CutterDxf({drawn, mirrored(drawn)}, {none, none})), 1 / 25.4,
                   "long and thin", r);
  EXPECT_TRUE(r.Ok()) << r.Text();
}

} // namespace
