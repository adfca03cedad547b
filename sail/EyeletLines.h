#pragma once
// The eyelet and mark lines of the sail design (reef rows, single eyelets, two-ply lines):
// the records and their list as the sail file stores them. Turning them into placed points
// on the panels comes with the panel layout.
#include <cstdint>

struct PanelMarkNode;

constexpr int32_t MaxEyeletLines = 200;

struct EyeletLine {
  uint16_t kind = 0; // 0 reef line, 1 single eyelet, 2 two-ply line
  double luffPos = 0.2;
  double leechPos = 0.2;
  double curve = 0; // sagitta as a fraction of the line's length
  uint16_t number = 5;
  PanelMarkNode* placed = nullptr;
  double distance = 0;
  double lastPos = 0;
  double spacing1 = 10;
  double width = 20;
  double spacing3 = 10;
  int32_t lineOption = 0;
  uint16_t flags = 0; // bit 0: a two-ply line starts on the leech
};

struct EyeletLineList {
  int32_t count = 0;
  EyeletLine lines[MaxEyeletLines]; // lines[0] is line 1
};

extern EyeletLineList EyeletLines;

void InitEyeletLine(EyeletLine& line);
// The first eyelet part of the sail file: a count, then kind, positions, curve and number of
// each line. Writing stores the list's count as it stands (the sail file passes at most 10).
// Reading keeps at most 200 lines (a negative count is none), reads and drops the others,
// and returns the count the file held, so that later sections can be read in step.
int32_t ReadWriteEyeletFirstPart(EyeletLineList& list, bool reading);
