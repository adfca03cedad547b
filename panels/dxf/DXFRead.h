#pragma once
// Reading an ASCII DXF drawing: the stream of group-code/value pairs, the sections, the
// layer table, the blocks with the entities of each and the expansion of block inserts.
// What it makes is a list of every curve of the drawing in drawing units, each with the list
// of layers through which it was reached (insert layers first, its own last).
#include <atomic>
#include <cstddef>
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
  // 1: its curves are still to take its layer's node, which the walk that lays out the
  // drawing's array gives them (BlocksToHPCurve) rather than a walk of its own. In the room
  // after the index: the record keeps its size.
  uint8_t layerPending = 0;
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
  // The groups newest first, as the reading of an ENTITIES section on all threads leaves
  // them: the walks over a large drawing's hundreds of thousands of groups then ask for the
  // groups ahead of them instead of waiting on each. It stands for the list only while its
  // first is the list's first (groups only ever come in front).
  std::vector<DXFEntGroup*> groupArray;
};
extern DXFBlock* DXFBlocks;

struct DXFEntityState;

// One reading of the group-code/value pairs of a DXF text, and what the entity readers that
// take the pairs from it work with: the layer of the entity being read, the block new groups
// go to and the entity's buffers. The whole file is read through one; a range of the
// ENTITIES section read on a worker has one of its own, so that nothing is shared between
// readings. A line ends at CR, LF or CR LF.
class DXFReader {
public:
  // The whole text; a DOS end-of-file mark ends it. Groups go to the newest block.
  explicit DXFReader(std::string_view text);
  // The pairs of [begin, end) of the same text, as a range of the ENTITIES section. Its
  // groups go to `block`, and anything in it the user would be told of, or that marks the
  // drawing as damaged, sets `givenUp` and gives the reading up (GiveUp).
  DXFReader(std::string_view text, size_t begin, size_t end, DXFBlock* block,
            std::atomic<bool>* givenUp);
  ~DXFReader();
  DXFReader(const DXFReader&) = delete;
  DXFReader& operator=(const DXFReader&) = delete;

  // False at the end of the text. Each entity reader reads until a pair of code 0 and hands
  // that pair back (UnreadPair) for the main loop.
  bool ReadPair();
  void UnreadPair() { pushedBack_ = true; }
  int32_t Code() const { return code_; }
  // The value trimmed of blanks, as it is and upper-cased; the value line untouched.
  const std::string& Value();
  const std::string& UpperValue();
  const std::string& RawValue();
  // The value upper-cased is `keyword`, without making its copy.
  bool ValueIs(std::string_view keyword) const;
  // The value as a number (empty: 0); a value that is no number is reported and gives 0.
  double Real();
  // The number rounded, within the range of int32.
  int32_t Rounded();
  int32_t LinesRead() const { return linesRead_; }
  // Where the code line of the pair read last begins, and the lines before it.
  size_t PairStart() const { return pairStart_; }
  int32_t LinesBeforePair() const { return linesBeforePair_; }
  // Where the next pair begins, and whether the last one was handed back.
  size_t Position() const { return pos_; }
  bool PushedBack() const { return pushedBack_; }
  std::string_view Text() const { return text_; }
  // Moves on to `pos`, `lines` lines further (the pairs between were read elsewhere).
  void SkipTo(size_t pos, int32_t lines);
  // With the total, the progress window follows the lines read.
  void FollowProgress(int32_t totalLines) { totalLines_ = totalLines; }

  // In the reading of a range: gives it up and returns true (the caller then says nothing).
  // In the reading of the whole file: false.
  bool GiveUp();
  // The block new groups go to.
  DXFBlock* Block() const;
  // Made when an entity reader first needs it.
  DXFEntityState& Entity();
  // The layer (group code 8) of the entity being read.
  std::string currentLayer;

private:
  bool ReadLine(std::string_view& line);
  int32_t ParseGroupCode(std::string_view s);
  // Whether a message about a damaged value is to be shown; it counts the message either
  // way. Asked before the text is made: a damaged file has thousands of such pairs and
  // shows only the first few.
  bool ValueMessageDue();
  void ShowProgress();

  std::string_view text_;
  size_t pos_ = 0;
  int32_t linesRead_ = 0;
  int32_t totalLines_ = 0;
  int32_t progressStep_ = 0;
  int32_t valueMessages_ = 0;
  bool pushedBack_ = false;
  int32_t code_ = 0;
  size_t pairStart_ = 0;
  int32_t linesBeforePair_ = 0;
  // The value line as it stands in the text and trimmed; the copies and the upper-cased
  // value are made only for the few pairs whose readers ask for them.
  std::string_view rawLine_;
  std::string_view trimmed_;
  std::string value_, raw_, upper_;
  bool valueMade_ = false, rawMade_ = false, upperMade_ = false;
  DXFBlock* block_ = nullptr;
  std::atomic<bool>* givenUp_ = nullptr;
  DXFEntityState* entity_ = nullptr;
};

void AddEnt(DXFReader& r);
void NewInsert(DXFReader& r);
DXFInsert* CurrentDXFInsert(DXFReader& r);
// Files a chain of curves made by an entity reader in the reader's block under its current
// layer.
void InsertDXFCurve2(DXFReader& r, Curve* chain);
DXFBlock* findBlock(const std::string* name);

// Reads the whole drawing into the blocks, expands the inserts and returns the drawing's
// curves; with `order`, also their array in list order. Out of memory (std::bad_alloc)
// leaves nothing of the drawing behind.
Curve* ReadDXFCurves(std::string_view text, std::vector<Curve*>* order = nullptr);
// The same, the curves left in ImportCurves (what it held is freed first).
void ParseDXF(std::string_view text, std::vector<Curve*>* order = nullptr);
void ProcessEntList(DXFBlock* block);
// Places block curves by the insert: the base point is taken off, then the scales, the
// rotation and the insertion point are applied. Circles and arcs keep their form under
// equal scales; under unequal ones they become the ellipses they are, as line curves.
void ProcessBlock(const DXFInsert& insert, const Point2D& base, Curve*& curves);
Curve* DuplicateEntListCurves(const DXFEntGroup* groups);
void AddInsertLayerIndexToCurveList(DXFEntGroup* group, int32_t index);
// Joins the drawing's groups into one list and returns it (the groups are left empty); with
// `order`, also their array in list order.
Curve* BlocksToHPCurve(std::vector<Curve*>* order = nullptr);
void KillDXFBlocks();
