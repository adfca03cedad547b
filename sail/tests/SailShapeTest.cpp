#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/View.h"
#include "sail/DesignModel.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/tests/SailTestUtil.h"

using sailtest::DefaultSailOfType;
using sailtest::MessageLog;

namespace {

double Measured(const DataPointList& l) {
  return LineLength(l);
}

// A dimension is met when the measurement lies within 0.1 mm of it, or the search said how
// far it stayed off.
void ExpectMetOrReported(const MessageLog& log, double measured, double wanted, const char* residue,
                         const std::string& name) {
  if (std::fabs(measured - wanted) > 0.1) {
    EXPECT_TRUE(log.Saw(residue)) << name << ": measured " << measured << " for " << wanted;
  }
}

// Luff 6000, foot 4000, gaff 3000: the diagonal and the leech a little longer than with
// the gaff and the foot square to the luff.
void GaffDims() {
  Sail.luffLength = 6000;
  Sail.dims[0] = 4000;
  Sail.dims[4] = 3000;
  Sail.dims[5] = 7400;
  Sail.dims[2] = 6300;
}

// A depth curve whose first span is a shelf.
void ShelfDepth() {
  SplineRec& d = Sail.curves[SlotDepth];
  KillSpline(d);
  NewSpline(4, 4, d, 0.1);
  d.points[0].y = 0.02;
  d.points[1] = {0.2, 0.08};
  d.shelfSlope = 0.5;
  Sail.shelfFoot = 1;
}

TEST(SailShape, RecalcMeetsTheDimensionsOfEachSail) {
  struct Case {
    std::string name;
    uint8_t type;
    std::function<void()> setup;
    std::function<void(const MessageLog&, const std::string&)> check;
  };
  auto leechMet = [](const MessageLog& log, const std::string& name) {
    BuildLeechLine();
    ExpectMetOrReported(log, Measured(leechLine), Sail.dims[2], "Head-Clew tolerance= ", name);
  };
  const Case cases[] = {
      {"default jib", SailTypeJib, [] {}, leechMet},
      {"main with clew up", SailTypeMain,
       [] {
         Sail.clewUpMode = 1;
         Sail.dims[3] = 600;
         Sail.luffLength = 12000;
       },
       [](const MessageLog&, const std::string& name) {
         BuildLeechLine();
         EXPECT_NEAR(Measured(leechLine), Sail.dims[2], 1e-9) << name;
         double theta = std::asin(600 / Length2D(Sail.clewPoint)) + GetLuffangle();
         EXPECT_NEAR(std::atan2(Sail.clewPoint.y, Sail.clewPoint.x), theta, 1e-9) << name;
       }},
      {"main with head-clew", SailTypeMain,
       [] {
         Sail.clewUpMode = 0;
         Sail.luffLength = 12000;
         Sail.dims[2] = 12300;
       },
       leechMet},
      {"jib in LP mode", SailTypeJib,
       [] {
         Sail.modeFlag = 1;
         Sail.clewUpMode = 0;
         Sail.dims[1] = 3600;
       },
       [](const MessageLog& log, const std::string& name) {
         BuildLPLine();
         ExpectMetOrReported(log, Measured(measureLine), Sail.dims[1], "LP tolerance= ", name);
         BuildLeechLine();
         ExpectMetOrReported(log, Measured(leechLine), Sail.dims[2], "Head-Clew tolerance= ", name);
         EXPECT_NEAR(GetSectionArcLength(0), Sail.dims[0], 1e-6) << name;
       }},
      {"gennaker", SailTypeGennaker,
       [] {
         Sail.clewUpMode = 0;
         Sail.dims[2] = 9800;
         Sail.dims[0] = 5500;
       },
       leechMet},
      {"plain gaff", SailTypeGaff, GaffDims,
       [](const MessageLog&, const std::string& name) {
         BuildLeechLine();
         EXPECT_NEAR(1, Measured(leechLine) / Sail.dims[2], 2e-4) << name;
         GetGirthArray(17, 0, true, 0, GetGaffCornerV(), 1, 0, measureLine);
         EXPECT_NEAR(1, Measured(measureLine) / Sail.dims[5], 2e-4) << name;
       }},
      {"high-aspect gaff", SailTypeGaff,
       [] {
         GaffDims();
         Sail.modeFlag = 1;
       },
       [](const MessageLog&, const std::string& name) {
         BuildLeechLine();
         EXPECT_NEAR(1, Measured(leechLine) / Sail.dims[2], 2e-4) << name;
       }},
      {"both-angle gaff", SailTypeGaff,
       [] {
         GaffDims();
         Sail.gaffAngleMode = 1;
         Sail.gaffAngle = 60;
         Sail.footAngleMode = 1;
         Sail.footAngle = 95;
       },
       [](const MessageLog&, const std::string& name) {
         EXPECT_EQ(60, Sail.gaffAngle) << name;
         EXPECT_EQ(95, Sail.footAngle) << name;
         BuildLeechLine();
         EXPECT_NEAR(Measured(leechLine), Sail.dims[2], 1e-6) << name;
         GetGirthArray(17, 0, true, 0, GetGaffCornerV(), 1, 0, measureLine);
         EXPECT_NEAR(Measured(measureLine), Sail.dims[5], 1e-6) << name;
         Point2D gaff = Subtract2D(Sail.headPoint, Sail.peakPoint);
         EXPECT_NEAR(30, std::atan2(gaff.y, gaff.x) * 180 / M_PI, 1e-6) << name;
       }},
  };
  for (const Case& c : cases) {
    DefaultSailOfType(c.type);
    c.setup();
    PrepareSailModel();
    MessageLog log;
    EXPECT_TRUE(RecalcSailShape()) << c.name;
    EXPECT_EQ(0, Sail.needsRecalc) << c.name;
    EXPECT_NEAR(Sail.luffFactor * Sail.luffLength, Length2D(Sail.headPoint), 1e-6) << c.name;
    c.check(log, c.name);
    for (const std::string& t : log.texts())
      ADD_FAILURE() << c.name << " said: " << t;
  }
}

TEST(SailShape, LPBelowTheTackIsReported) {
  DefaultSailOfType(SailTypeJib);
  Sail.modeFlag = 1;
  Sail.clewUpMode = 1;
  Sail.dims[3] = -3000; // the clew far below the tack: the perpendicular foot lies below it
  PrepareSailModel();
  MessageLog log;
  RecalcSailShape();
  EXPECT_TRUE(log.Saw("LP intersects luff below tack"));
}

TEST(SailShape, HeadClewSearchStopsWhereTheLeechDoesNotMove) {
  // With no foot the clew stays at the tack whatever its angle: the leech cannot change, so
  // the search keeps its angle and reports what is left.
  DefaultSailOfType(SailTypeMain);
  Sail.clewUpMode = 0;
  Sail.dims[0] = 0;
  PrepareSailModel();
  MessageLog log;
  EXPECT_TRUE(RecalcSailShape());
  EXPECT_TRUE(log.Saw("Head-Clew tolerance= "));
  EXPECT_TRUE(std::isfinite(Sail.clewPoint.x));
  EXPECT_TRUE(std::isfinite(Sail.clewPoint.y));
  EXPECT_TRUE(std::isfinite(Sail.dims[3]));
}

TEST(SailShape, MeshRows) {
  DefaultSailOfType(SailTypeMain);
  std::vector<double> rows = SailMeshRows();
  ASSERT_EQ(16u, rows.size());
  EXPECT_EQ(0, rows.front());
  EXPECT_EQ(1, rows.back());
  ShelfDepth();
  PrepareSailModel();
  rows = SailMeshRows();
  ASSERT_EQ(21u, rows.size());
  double x1 = Sail.curves[SlotDepth].points[1].x;
  EXPECT_NEAR(x1 * 4 / 5, rows[4], 1e-12);
  EXPECT_NEAR(x1, rows[5], 1e-12);
  // A gaff sail has a row at its gaff corner.
  DefaultSailOfType(SailTypeGaff);
  Sail.luffLength = 6000;
  rows = SailMeshRows();
  EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), 6000.0 / 9000));

  DefaultSailOfType(SailTypeJib);
  ViewRec view;
  InitView(nullptr, view);
  BuildSailMesh(&view, 10, 4, true);
  ASSERT_NE(nullptr, view.displayList);
  // 16 rows of 11 points, 15 sets of 11 links to the row below (a move and a line each),
  // 5 chord lines of 16 points and their closing line.
  EXPECT_EQ(16 * 11 + 15 * 22 + 5 * 17, view.displayList->count);
  KillDisplayList(&view);
}

} // namespace
