#pragma once
// The nest panel: one flat piece of cloth placed on the fabric, its curve lists, its
// placement and the caches the nesting code derives from it. All panels of the open nest
// form one singly linked list whose head is NestList.
#include <cstdint>
#include <string>

#include "core/Curves.h"
#include "core/maths.h"

struct IntPolygon;

// Panel kinds.
constexpr int16_t OrdinaryPanel = 0;
constexpr int16_t TextPanel = 1;
// A drawing inside a non-plotting envelope: its envelope comes from `seamList`.
constexpr int16_t BluePanel = 2;

struct Panel2D {
  int16_t panelKind = 0;
  int16_t spareWord = 0;
  uint16_t panelNumber = 0;  // 0: none
  uint16_t drawingOrder = 0; // 1: frontmost; the nest keeps 1..n without gaps
  uint16_t compactOrder = 0; // order of manual compaction; 0: not placed
  int32_t colourIndex = 2;   // index in the 16-colour cycle of the older files
  uint8_t mirrorY = 0;       // mirrored across the origin's horizontal line
  uint8_t mirrorX = 0;       // mirrored across the origin's vertical line
  uint8_t selected = 0;
  double heightRef = 1000; // multiplied by the factor whenever the panel is scaled in y
  double rotation = 0;     // degrees, clockwise on the fabric
  RealRect box;
  Point2D origin; // sheet position of the panel's own (0, 0)
  double fabricWidth = 0;
  double factorA = 1;
  double factorB = 1;
  int16_t textWord1 = 0;
  int16_t textWord2 = 0;
  double slant = 0; // text panels: x gains y tan(slant)
  double textScale = 1;
  int32_t group = 0;
  int32_t colour = 0x8000;
  uint16_t fillStyle = 0;
  std::string* name = nullptr;
  Curve* firstCurve = nullptr; // panel coordinates
  int32_t autoSequence = 0;
  RealRect envelopeBox;
  // These four hold sheet coordinates and move with the panel.
  Curve* envelopeList = nullptr;
  Curve* compactList = nullptr;
  Curve* seamList = nullptr;     // a blue panel's drawing
  Curve* partnerList = nullptr;  // inner seam lines
  IntPolygon* polygon = nullptr; // outline in screen pixels, nil when not built
  // Scratch of the nesting window, the importers and automatic nesting.
  double area = 0;
  Point2D labelPoint;
  int32_t workMark = 0;
  int32_t savedGroup = 0;
  void* autoWork = nullptr; // owned by automatic nesting
  int32_t filePosition = 0;
  uint8_t visited = 0;
  Point2D rotateCentre;
  void* autoShape = nullptr;        // owned by automatic nesting
  void* autoShapeRotated = nullptr; // owned by automatic nesting
  uint8_t autoTurned = 0;
  uint8_t smallPanel = 0;
  Panel2D* autoPartner = nullptr;
  uint8_t scratchByte = 0;
  // The shape editor's undo list of this panel; it belongs to the shape editor.
  void* undoFirst = nullptr;
  int32_t undoCount = 0;
  void* undoCurrent = nullptr;
  Panel2D* next = nullptr;
};

extern Panel2D* NestList;

Panel2D* NewPanel2D();
void NewTrianglePanel(Panel2D*& panel);
Panel2D* DuplicatePanel(const Panel2D* panel);
Panel2D* DuplicatePanelInList(Panel2D* panel, bool renumber);
bool AddPanelToList(Panel2D* panel, bool renumber);
// The routines without a list work on the nest.
bool AddPanelToList(Panel2D*& list, Panel2D* panel, bool renumber);
Panel2D* CopyPanelList(const Panel2D* first, bool selectedOnly);
void KillPanelPtr(Panel2D*& panel);
void KillPanelList(Panel2D*& head);
// Links `panels` (one panel or a list) after the last panel of `list`, as its head when
// `list` is empty.
void AppendPanels(Panel2D*& list, Panel2D* panels);
// Links the panel in front of `list`.
void PrependPanel(Panel2D*& list, Panel2D* panel);
// Takes the panel out of `list` (it keeps its own next link); false when it was not there.
bool UnlinkPanel(Panel2D*& list, Panel2D* panel);
void KillAllPanelPolygons();
int GetMaxDrawingOrder();
int GetMaxDrawingOrder(const Panel2D* list);
Panel2D* DrawingOrderToPanel2D(int order);
void PanelToFirstDrawingOrder(Panel2D* panel);
void PanelToFirstDrawingOrder(Panel2D* list, Panel2D* panel);
Panel2D* FindPreviousPanel(Panel2D* head, const Panel2D* panel);
void AssignFreePanelNumber(Panel2D* panel);
void AssignFreePanelNumber(const Panel2D* list, Panel2D* panel);
void SetPanelListMark(Panel2D* head, int32_t value);
void MovePanel(Panel2D* panel, double dx, double dy);
void MoveAllPanels(double dx, double dy);
void MirrorInPanel(const Panel2D* panel, Point2D& p);
// Lays the panel as the mirror image of the outline it holds, turned half round: the copy for
// the other half of a symmetric sail. One mirror flag does it; both together are a half turn.
void SetMirrorImage(Panel2D* panel);
void GetCurveEndsInPanel(const Panel2D* panel, const Curve* curve, Point2D& start, Point2D& end,
                         Point2D& normal);
void PanelPointToSheet(const Panel2D* panel, Point2D& p);
void PanelCurveToSheet(const Panel2D* panel, Curve* curve);
std::string GetPanelLabel(const Panel2D* panel);
