#pragma once
// Reading an ASCII DXF drawing: the stream of group-code/value pairs, the sections, the
// layer table, the blocks with the entities of each and the expansion of block inserts.
// What it leaves is ImportCurves: every curve of the drawing in drawing units, each with
// the list of layers through which it was reached (insert layers first, its own last).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Curves.h"
#include "core/maths.h"

struct DXFLayer {
  std::string name;
  uint8_t hidden = 0; // the entry's colour number is negative
  uint8_t frozen = 0; // bit 0 of the entry's flags
  // Length of the mark prefix of this layer's line in the layer preview list.
  int32_t prefixLength = 0;
};
// The layer table holds at most this many entries; further layers are reported once and
// their curves carry no index for them.
constexpr int32_t MaxDXFLayers = 1001;
extern std::vector<DXFLayer> DXFLayers;
int32_t FindDXFLayer(const std::string& name);
// The index of the layer, appended when it is new; -1 when the table is full.
int32_t AddDXFLayer(const std::string& name);
void ClearDXFLayers();

// Set when an entity could not be read whole.
extern bool DXFReadProblem;
// -1 unknown, 0 millimetres, 1 inches, from $INSUNITS.
extern int32_t DXFRecommendedUnits;

struct DXFInsert {
  Point2D at;
  double xScale = 1.0;
  double yScale = 1.0;
  double rotation = 0; // degrees
  std::string* blockName = nullptr;
  std::string* layerName = nullptr;
};

// A run of entities of one layer, or one insert.
struct DXFEntGroup {
  std::string layerName;
  int32_t layerIndex = -1;
  Curve* curves = nullptr; // newest first
  Curve* oldest = nullptr; // the end of `curves`
  // The number of `curves`: a large drawing's millions are counted as they are filed, not
  // walked to.
  int64_t count = 0;
  DXFInsert* insert = nullptr;
  DXFEntGroup* next = nullptr; // older
  // A drawing holds a group per run of one layer: hundreds of thousands.
};

// One per BLOCK record, and one (without a name) for the ENTITIES section.
struct DXFBlock {
  std::string* name = nullptr;
  Point2D base;
  DXFEntGroup* groups = nullptr; // newest first
  DXFBlock* next = nullptr;      // older
  uint8_t expanding = 0;         // its inserts are being expanded now
  uint8_t isEntities = 0;
  // Expanded with every insert of it taken in: expanding it again changes nothing.
  uint8_t settled = 0;
  int64_t curveCount = 0; // once settled
};
extern DXFBlock* DXFBlocks;

// The pair stream over the whole file. A line ends at CR, LF or CR LF.
void StartDXFPairs(std::string_view text);
// False at the end of the file. Each entity reader reads until a pair of code 0 and hands
// that pair back (UnreadDXFPair) for the main loop.
bool ReadDXFPair();
void UnreadDXFPair();
int32_t DXFGroupCode();
// The value trimmed of blanks, as it is and upper-cased; the value line untouched.
const std::string& DXFValue();
const std::string& DXFUpperValue();
const std::string& DXFRawValue();
// The value as a number (empty: 0); a value that is no number is reported and gives 0.
double DXFReal();
// The number rounded, within the range of int32.
int32_t DXFRounded();
int32_t DXFLinesRead();

// The layer (group code 8) of the entity being read, on this thread.
extern thread_local std::string DXFCurrentLayer;
// A large ENTITIES section is read in ranges of entities side by side, each on a thread of
// its own. Anything a range meets that the user would be told of, or that marks the drawing
// as damaged, gives that reading up, and the section is read again as one. Inside such a
// range this gives the reading up and returns true (the caller then says nothing);
// elsewhere it returns false.
bool DXFGiveUpRange();
void AddEnt();
void NewInsert();
DXFInsert* CurrentDXFInsert();
// Files a chain of curves made by an entity reader in the current block under the current
// layer.
void InsertDXFCurve2(Curve* chain);
DXFBlock* findBlock(const std::string* name);

// Reads the whole drawing into the blocks, expands the inserts and leaves the drawing's
// curves in ImportCurves; with `order`, also their array in list order.
void ParseDXF(std::string_view text, std::vector<Curve*>* order = nullptr);
void ProcessEntList(DXFBlock* block);
// Places block curves by the insert: the base point is taken off, then the scales, the
// rotation and the insertion point are applied. Circles and arcs keep their form under
// equal scales; under unequal ones they become the ellipses they are, as line curves.
void ProcessBlock(const DXFInsert& insert, const Point2D& base, Curve*& curves);
Curve* DuplicateEntListCurves(const DXFEntGroup* groups);
void AddInsertLayerIndexToCurveList(DXFEntGroup* group, int32_t index);
// Joins the drawing's groups into ImportCurves; with `order`, also their array in list order.
void BlocksToHPCurve(std::vector<Curve*>* order = nullptr);
void KillDXFBlocks();
