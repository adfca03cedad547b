#pragma once
// Fibre layouts: each membrane is a family of fibre paths between boundary lines on the flat
// sail plan, divided into sub-membranes with their own path count and spacing. The layout is
// one program-wide document with its ".MEM" file; on OK of the membrane window every path is
// laid on the design panels as marks of kinds 12 and 13.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/maths.h"

constexpr int32_t MaxMembranes = 10;
constexpr int32_t MaxSubMembranes = 10; // 11 lines
constexpr int32_t MaxMembraneNodes = 10;
constexpr int32_t MinMembraneNodes = 3;
constexpr int32_t MaxMembranePaths = 900;
constexpr int32_t MembraneDrawSamples = 20;
constexpr int32_t MembraneMarkSamples = 60;
constexpr uint8_t FibreMarkStart = 12;
constexpr uint8_t FibreMarkContinue = 13;

enum MembraneKind : uint8_t { MembraneLeech = 0, MembraneLuff = 1, MembraneFoot = 2 };

// A boundary line; line k also holds the settings of sub-membrane k.
struct MembraneLine {
  int32_t e1 = 10;       // paths inside the sub-membrane, 0..900
  uint8_t on = 1;        // the sub-membrane is displayed
  uint8_t direction = 1; // 1: the gaps grow from the lower line; 0: they shrink
  double e2 = 1.0;       // ratio of the last gap to the first, 1..30
  double e3 = 0;         // edited and stored only
  Point2D startA, startB, endA, endB;
  double startOffset = 0, startT = 0; // offset in foot lengths, fraction along the segment
  double endOffset = 0, endT = 0;
  // Entry i is node i + 1, (t, v) in the chord frame; entries 0 and nodeCount - 1 stand for
  // the end points.
  Point2D nodes[MaxMembraneNodes];
};

struct MembraneRec {
  std::string name;
  uint8_t enabled = 1;
  uint8_t shown = 1;
  int32_t subCount = 2; // 1..10
  uint8_t kind = MembraneLeech;
  int32_t nodeCount = 4; // 3..10
  MembraneLine lines[MaxSubMembranes + 1];
};

struct MembraneLayout {
  int32_t count = 0;
  MembraneRec membranes[MaxMembranes];
};

extern MembraneLayout Membranes;
extern DocStatus MembraneDocStatus;

// ---- The layout.
// Appends a membrane with the starting values of its kind; false at MaxMembranes.
bool NewMembrane(MembraneLayout& layout, const std::string& name, uint8_t kind);
// Untitled and modified, the path "untitled.mem" in the stored path's folder, and the three
// starting membranes; only the first stays shown unless `multiple`.
void NewMembraneLayout(bool multiple);
// Every line's four segment points from the sail, by its membrane's kind.
void SetMembraneEnds(MembraneLayout& layout);
// The sail's foot length, the unit of the offsets.
double MembraneFootLength();

// ---- Geometry.
void MembraneLineEnds(const MembraneLine& line, Point2D& start, Point2D& end);
// The boundary line as `samples` points (2..63), its first and last the exact ends.
void SampleMembraneLine(const MembraneLine& line, int32_t nodeCount, int32_t samples,
                        std::vector<Point2D>& points);
// The fractions between the lower and upper line of the e1 paths of a sub-membrane.
std::vector<double> PathFractions(int32_t e1, uint8_t direction, double e2);
// Sample by sample, the point at fraction f from the lower line to the upper.
void PathBetween(const std::vector<Point2D>& lower, const std::vector<Point2D>& upper, double f,
                 std::vector<Point2D>& path);
// Calls `each` with every line a membrane lays (lower line, paths, and the last sub-membrane's
// upper line), sampled at `samples`; sub-membranes are taken whatever their display flags.
template <typename F> void ForEachMembranePath(const MembraneRec& m, int32_t samples, F&& each);

// ---- Marks: removes the kind 12 and 13 marks of every design panel, then lays the paths
// of every enabled membrane on the panels they cross. `laid` (when set) sees each path as it
// is laid. A run that takes more than a second shows the progress window.
void LayMembraneMarks(const MembraneLayout& layout,
                      const std::function<void(const std::vector<Point2D>&)>& laid = {});
// Paths that LayMembraneMarks would lay.
int64_t CountMembranePaths(const MembraneLayout& layout);

// ---- The file, on the open binary file (BinFile).
// Only a file read whole and within every limit replaces `layout`; false with a message.
bool ReadMembranes(MembraneLayout& layout);
// False with "Unable to save Membrane" when a field could not be written.
bool WriteMembranes(const MembraneLayout& layout);

// ---- The document (the path is kept in the preference record).
// Reads `path` into the layout; true when read. The layout is unchanged on failure.
bool OpenMembraneFile(const std::string& path);
bool SaveMembraneFile(const std::string& path);
bool SaveMembranes();   // Save As when untitled
bool SaveMembranesAs(); // through the save dialog
// "save membrane : " and the file name, Yes/No/Cancel; false on Cancel or when a Yes did not
// save. The design window's close asks it after the patches.
bool AskSaveMembranes();

// ---------------------------------------------------------------------------------------

template <typename F> void ForEachMembranePath(const MembraneRec& m, int32_t samples, F&& each) {
  std::vector<Point2D> lower, upper, path;
  SampleMembraneLine(m.lines[0], m.nodeCount, samples, lower);
  for (int32_t k = 1; k <= m.subCount && k <= MaxSubMembranes; ++k) {
    SampleMembraneLine(m.lines[k], m.nodeCount, samples, upper);
    each(lower, k, -1);
    const std::vector<double> fractions =
        PathFractions(m.lines[k].e1, m.lines[k].direction, m.lines[k].e2);
    for (size_t i = 0; i < fractions.size(); ++i) {
      PathBetween(lower, upper, fractions[i], path);
      each(path, k, static_cast<int>(i));
    }
    if (k == m.subCount) each(upper, k, -2);
    lower.swap(upper);
  }
}
