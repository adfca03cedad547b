#pragma once
// The design panels of a layout and the groups that make them: the panel record with its two
// rows of surface points, its triangle order, developed shape, allowances and display state;
// the panel groups with the parameters the user gave; the twist seams; the turnovers of the
// sail's outer edges; and the program-wide layout state that holds their lists.
//
// A panel is one heap record that stays where it was made until it is disposed: its rows
// live in a block of their own, so growing a row never moves the panel, and marks, panel
// lines and the offsets window can hold a panel across every edit of the list.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/maths.h"
#include "sail/LayoutState.h"

struct IntPolygon;
struct ViewRec;

// The kind of a panel and of its group.
enum PanelKind : uint8_t {
  KindCrossCut = 0,
  KindFanCut = 1,
  KindVertical = 2,
  KindRadialHead = 3,
  KindRadialClew = 4,
  KindRadialTack = 5,
  KindAcrossStrip = 6, // temporary panel that traces a seam line across the sail
  KindUpStrip = 7,     // temporary panel that traces a seam line up the sail
  KindTwist = 8
};

constexpr int MaxPanelEntries = 50;
constexpr int MaxTriangleSteps = 100;

// One point of a row: the surface point, its developed point on the flat panel and the
// surface normal the shaded 3-D view keeps there.
struct RowPoint {
  SurfacePoint surface;
  Point2D flat;
  Point3D normal;
};

struct PanelEntry {
  uint8_t battenMark = 0; // bottom point snapped to an inner point of the leech curve
  RowPoint bottom;
  RowPoint top;
};

struct RoundPoint {
  Point3D point;
  uint8_t rowEnd = 0; // 1: an end point of a panel row; 0: inserted on the round
  Point2D flat;
};

struct PanelMark {
  uint8_t kind = 0; // 8 and 10 start a polyline, 9 and 11 continue it
  Point3D point;
  Point2D flat;
  uint8_t option = 0;
  int16_t word1 = 0;
  int16_t word2 = 0;
  int32_t long1 = 0;
  int32_t long2 = 0;
  uint8_t option2 = 0;
  uint32_t colour = 0;
  PanelMark* next = nullptr;
};
// Every kind, when marks are deleted.
constexpr uint8_t AllMarkKinds = 4;

// The outer and inner widths of a panel's edges, in the order the nest takes them.
enum PanelAllowance : int {
  AllowBottomOuter = 0,
  AllowTopOuter,
  AllowLeftOuter,
  AllowRightOuter,
  AllowLeftRunOutOuter,
  AllowRightRunOutOuter,
  AllowBottomInner,
  AllowTopInner,
  AllowLeftInner,
  AllowRightInner,
  AllowLeftRunOutInner,
  PanelAllowanceCount
};

struct Panel3D {
  uint16_t size = 0; // GetPanelSize of the entries it holds
  Panel3D* next = nullptr;
  int16_t number = 0;
  uint8_t kind = 0;
  uint8_t subtype = 0;
  int32_t key = 0;
  uint8_t endMode = 0;
  uint8_t orientation = 0;
  uint8_t bottomInherited = 0;
  uint8_t bottomStraight = 0;
  uint8_t topStraight = 0;
  uint8_t battenPoints = 0;
  uint8_t hollows = 0;
  uint8_t splitBottomSeam = 0;
  uint8_t battensInstalled = 0;
  double fabricWidth = 0;
  double angleLimit = 0;
  double rotateFoot = 0;
  double allowances[PanelAllowanceCount] = {};
  double desiredEdgeA = -1;
  double desiredEdgeB = -1;
  int32_t bottomFirst = 1;
  int32_t bottomLast = 2;
  int32_t topFirst = 1;
  int32_t topLast = 2;
  int32_t topEdgeEnd = 2;
  int32_t bottomCount = 2;
  int32_t topCount = 2;
  PanelMark* marks = nullptr;
  uint8_t triangleOrder[MaxTriangleSteps] = {}; // step k at index k - 1
  uint16_t leftRoundCount = 0;
  RoundPoint* leftRound = nullptr;
  uint16_t rightRoundCount = 0;
  RoundPoint* rightRound = nullptr;
  double leftRoundDepth = 0;
  double rightRoundDepth = 0;
  uint8_t edgeRounds = 0; // EdgeRoundLeft, EdgeRoundRight: the round follows the membrane's edge
  IntPolygon* screenPolygon = nullptr;
  uint32_t colour = 0xFFFFFF;
  IntPolygon* regionPolygon = nullptr;
  uint32_t savedColour = 0;
  uint8_t coloured = 0;
  uint8_t developed = 0;
  uint8_t quiet = 0; // no limit messages and no progress question
  // What the last limit check found beyond the fabric width (mm) and the angle limit
  // (degrees), 0 within them: a build reports them once its panels have their numbers.
  uint8_t limitsChecked = 0;
  double fabricExcess = 0;
  double angleExcess = 0;
  double unfitted = 0; // how far off the cloth edge a fit that could not converge left it
  std::vector<PanelEntry> entries;
};

// Rows are numbered from 1.
inline int PanelCapacity(const Panel3D* p) {
  return static_cast<int>(p->entries.size());
}
inline RowPoint& BottomPt(Panel3D* p, int i) {
  return p->entries[i - 1].bottom;
}
inline RowPoint& TopPt(Panel3D* p, int i) {
  return p->entries[i - 1].top;
}
inline const RowPoint& BottomPt(const Panel3D* p, int i) {
  return p->entries[i - 1].bottom;
}
inline const RowPoint& TopPt(const Panel3D* p, int i) {
  return p->entries[i - 1].top;
}
inline uint8_t& TriangleStep(Panel3D* p, int k) {
  return p->triangleOrder[k - 1];
}
inline int TriangleStepCount(const Panel3D* p) {
  return (p->bottomCount - 1) + (p->topCount - 1);
}
// Whether the rows can take `bottom` and `top` points: the entries the panel holds, and the
// triangle steps between them. Shows "<n> in <routine>: panel full" and is false when not.
bool PanelRowsFit(const Panel3D* p, int bottom, int top, const char* routine);

struct PanelGroupRec {
  uint8_t kind = 0;
  uint8_t subtype = 0;
  uint8_t endMode = 0;
  uint8_t orientation = 0;
  double fabricWidth = 914;
  double seamWidth = 30;
  double angleLimit = 30; // cross-cut: rotation at the head, as shown + 30
  double number = 4;
  double ratioA = 1;
  double ratioB = 5;
  double ratioC = 1;
  double referenceSeam = 0.03;
  uint16_t limitWord = 99;
  uint8_t twistSeams = 1;
  int16_t shelfFoot = 0;
  double positionA = 0.5;
  double rotateFoot = 0;
  uint8_t option = 0;
  double positionB = 0.5;
  double positionC = 0.5;
  int32_t key = 0;
  RegionColorBlock* colours = nullptr;
  PanelGroupRec* next = nullptr;
};

struct TwistSeam {
  double luff = 1.0;
  double leech = 1.0;
  uint8_t orientation = 0;
  TwistSeam* next = nullptr;
  IntPoint luffScreen;
  IntPoint leechScreen;
};

// The seam allowances of the sail's outer edges.
struct TurnoverSettings {
  double luffOuter = 20;
  double leechOuter = 20;
  double footOuter = 20;
  double headOuter = 0;
  uint8_t innerSeams = 0;
  double luffInnerInUse = 0;
  double leechInnerInUse = 0;
  double footInnerInUse = 0;
  double headInnerInUse = 0;
  std::string comment; // at most 255 characters
  double luffInner = 0;
  double leechInner = 0;
  double footInner = 0;
  double headInner = 0;
};

// The layout's panels and groups, for the whole run. The interface curves and the layout
// code are the sail's (sail/LayoutState.h).
struct PanelLayoutState {
  Panel3D* panels = nullptr; // newest first; the head is the current panel
  int32_t panelsCreated = 0;
  PanelGroupRec* groups = nullptr; // in creation order
  TwistSeam* twistSeams = nullptr;
  TurnoverSettings turnovers;
  FitState fit;
  int32_t offsetsPanel = 1;    // the panel the offsets window shows
  ViewRec* mainView = nullptr; // where a finished panel is drawn; nil before the window
  DocStatus status;            // the layout document: modified by its commands and dialogs
  uint8_t widthAdvised = 0;    // bit per kind of panel: a too-wide one has said what to change
  // The last report prepared was the dimensions report (Print > Dimensions sets it, the
  // offsets report clears it).
  bool dimensionsReported = false;
};
extern PanelLayoutState PanelLayout;

inline Panel3D* CurrentPanel() {
  return PanelLayout.panels;
}

// Panels.
uint16_t GetPanelSize(int n);
Panel3D* NewPanel(int n, const PanelGroupRec& group);
void DisposePanel(Panel3D*& panel);
void DisposeAllPanels();
Panel3D* FindPreviousPanel3D(const Panel3D* panel);
// subtype 5 is any subtype, key 0 any key.
Panel3D* FindPanel(uint8_t kind, uint8_t subtype, int32_t key);
Panel3D* FindLastPanel(uint8_t kind, uint8_t subtype, int32_t key);
// A negative key -c deletes the keys of c and above; subtype 5 deletes every panel of the
// kind.
void DeletePanels(uint8_t kind, uint8_t subtype, int32_t key);
bool PanelInGroup(const Panel3D* panel, const PanelGroupRec* group);
int CountGroupPanels(const PanelGroupRec* group, Panel3D*& first);
void ApplyGroupColours();
// One more entry, as a batten point needs; false at 50 entries.
bool GrowPanel(Panel3D* panel);

void AddPanelMark(Panel3D* panel, uint8_t kind, const Point3D& point, uint8_t option, int16_t word1,
                  int16_t word2, int32_t long1, int32_t long2, uint8_t option2, uint32_t colour,
                  const Point2D& flat);
// Appends marks as AddPanelMark does, but at each panel's remembered tail rather than by a
// walk of its list: for a run of appends to many panels during which nothing else edits
// their mark lists (a panel's first append still finds its tail).
class PanelMarkAppender {
public:
  void Add(Panel3D* panel, uint8_t kind, const Point3D& point, uint8_t option, int16_t word1,
           int16_t word2, int32_t long1, int32_t long2, uint8_t option2, uint32_t colour,
           const Point2D& flat);

private:
  struct Tail {
    Panel3D* panel;
    PanelMark** link; // where the panel's next mark goes
  };
  std::vector<Tail> tails_;
  size_t last_ = 0; // the panel appended to last: runs of marks go to one panel
};
void DeleteMarksOfPanel(Panel3D* panel, uint8_t kind);
void DeletePanelMarks(uint8_t kind);

RoundPoint* NewRoundPointArray(int count);
void FreeRoundPointArray(Panel3D* panel, bool right);
void FreePanelPolygon(Panel3D* panel);
void FreePanelPolygons();

// Groups and twist seams.
PanelGroupRec* NewPanelGroup(uint8_t kind, uint8_t subtype, int32_t key, uint8_t endMode,
                             uint8_t orientation);
bool FindPanelGroup(uint8_t kind, uint8_t subtype, int32_t key, PanelGroupRec*& group);
PanelGroupRec* GetPanelGroup(uint8_t kind, uint8_t subtype, int32_t key, uint8_t endMode,
                             uint8_t orientation);
PanelGroupRec* FindPreviousGroup(const PanelGroupRec* group);
void DisposePanelGroup(PanelGroupRec*& group);
void FreePanelGroups();
TwistSeam* NewTwistSeam();
void FreeTwistSeams();

// Empties the nine interface curves of the layout.
void ClearInterfaces();

// Once at the start of a design program: empty lists, no layout, the turnovers and the
// interfaces at their defaults.
void InitPanelLayout();

bool LayoutHasInterface1(uint8_t code);
bool LayoutHasInterface2(uint8_t code);
bool LayoutHasInterface3(uint8_t code);
bool LayoutHasInterface4(uint8_t code);
bool LayoutHasInterface5(uint8_t code);
bool IsMitreLayout(uint8_t code);
