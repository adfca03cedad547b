#pragma once
// The panel offsets window and the two preference dialogs of the panel layout, apart from
// their forms: which panel the window shows, its offsets labels and its drawing, and the
// offsets preferences as the dialog shows and stores them.
#include <array>
#include <cstdint>
#include <string>

#include "core/maths.h"

struct Panel3D;
struct ViewRec;

// An offset in the display unit: centimetres with 2 decimals, the inch units as decimal
// inches with 2 decimals, anything else millimetres with 1 decimal. No suffix.
std::string FormatOffsetValue(double mm);
// The suffix the window puts after its fifth value: " cm", " \"" or " mm".
std::string OffsetUnitSuffix();

int CountDesignPanels();
// The panel the window shows at a scroll position: count - position steps from the head of
// the panel list, so the bar's bottom end shows panel 1.
Panel3D* PanelAtPosition(int position);

struct PanelOffsetLabels {
  std::array<std::string, 5> top; // the bottom row's stations
  std::array<std::string, 5> bot; // the top row's, empty with a straight top row
};
PanelOffsetLabels GetPanelOffsetLabels(Panel3D* panel);
// The same with the rule that shows each row's first and last offset as 0 given.
PanelOffsetLabels GetPanelOffsetLabels(Panel3D* panel, bool zeroEnds);
// "cross-cut 4", "head 12", ... ; only the number for kinds without a name.
std::string PanelOffsetCaption(const Panel3D* panel);
// The sail program's versions of DrawPanelOffsetOutline and ShowPanelOffsetValues (the
// variants table): the developed outline into the view's display list, the bottom row's
// offsets from its chord multiplied by `scale`, with `triangles` the development's
// triangles too; the "Panel Offsets" window's panel at its scroll position, drawn, with its
// offsets in the labels.
void SailDrawPanelOffsetOutline(ViewRec* view, const Panel3D* panel, double scale, bool triangles);
void SailShowPanelOffsetValues();
// The outline with the top row's offsets from its chord multiplied by `topScale` as well.
void DrawPanelOffsetOutlineScaled(ViewRec* view, const Panel3D* panel, double scale,
                                  double topScale, bool triangles);

// The offsets preferences as the dialog holds them.
struct OffsetPrefs {
  int number = 9; // stations per seam, 5..9
  bool xPositions = true;
  bool yFromFabricWidth = true;
  bool endsAsPairs = true;
  int headNumber = 5;
  bool headXPositions = true;
  int headYMode = 2;
};
// The stored settings, numbers outside 5..9 read as 5 and a head Y mode above 2 as 0.
OffsetPrefs ReadOffsetPrefs();
void WriteOffsetPrefs(const OffsetPrefs& prefs);
int OffsetsScale();
void SetOffsetsScale(int scale);

// The run routines (the form file defines them).
bool SailEditOffsetPrefs(bool enable);
bool SailRunPanelPrefDia();
// The two dialogs as a program shows them: the offsets preferences with or without the "Head
// offsets" group (300 or 200 pixels high); the panel preferences with the caption of "Seams
// on both sides" and whether "Internal marks for battens" shows (its value is kept either
// way). True on OK, which stores them.
bool RunOffsetPrefDialog(bool enable, bool headOffsets);
bool RunPanelPrefDialog(const char* seamsCaption, bool battenMarks);
void ShowPanelOffsets(bool enablePrefs);
