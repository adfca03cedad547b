/*
 * Writes pen and knife moves as DXF entities for two cutters, which have a state and settings each
 * but share the code that writes. An Open call resets the state; pen and knife calls only set
 * flags, and a move draws when either is on. Outside a block a drawn move is a LINE, inside one it
 * adds a VERTEX to a POLYLINE. The header leaves the ENTITIES section open for these and the
 * footer closes it.
 */
#include "plotting/DxfCutter.h"

#include <cmath>
#include <cstdio>

#include "core/Filing.h"
#include "core/Globals.h"
#include "core/PrefMachine.h"
#include "plotting/WriterPort.h"

namespace {

struct DxfWriterState {
  bool pen = false;
  bool knife = false;
  bool polyline = false;
  bool open = false;
  Point2D last;
  // What differs between the two cutters.
  double factor = 1;
  int decimals = 2;
  std::string cutLayer, inkLayer, cutColour, inkColour;
  bool zkt = false;
};
DxfWriterState dxf;
DxfWriterState zkt;

void Group(int code, const std::string& value) {
  WriteDxfGroup(code, value);
}

std::string Value(const DxfWriterState& s, double v) {
  // The factor applies on output only: with 0.03937 and three decimals, 100 is written as 3.937.
  return RealToStr(s.decimals, v * s.factor);
}
std::string Layer(const DxfWriterState& s) {
  // The knife wins when both tools are on, here and in Colour.
  return s.knife ? s.cutLayer : s.inkLayer;
}
std::string Colour(const DxfWriterState& s) {
  return s.knife ? s.cutColour : s.inkColour;
}

void Vertex(const DxfWriterState& s, const Point2D& p) {
  Group(0, "VERTEX");
  if (s.zkt) {
    Group(8, Layer(s));
    Group(62, Colour(s));
  } else {
    Group(8, "L");
  }
  Group(10, Value(s, p.x));
  Group(20, Value(s, p.y));
}

void SendPoint(DxfWriterState& s, const Point2D& p) {
  if (s.knife || s.pen) {
    if (!s.polyline) {
      Group(0, "LINE");
      Group(8, Layer(s));
      Group(62, Colour(s));
      Group(10, Value(s, s.last.x));
      Group(20, Value(s, s.last.y));
      Group(11, Value(s, p.x));
      Group(21, Value(s, p.y));
    } else {
      // The POLYLINE waits for the first drawn move of the block. The last position becomes its
      // first vertex, so that move writes two.
      if (!s.open) {
        Group(0, "POLYLINE");
        Group(8, Layer(s));
        Group(62, Colour(s));
        Group(66, "");
        Group(1, "");
        s.open = true;
        Vertex(s, s.last);
      }
      Vertex(s, p);
    }
  }
  // Kept on undrawn moves too, since the next LINE or POLYLINE starts here.
  s.last = p;
}

void EndBlock(DxfWriterState& s) {
  s.polyline = false;
  s.open = false;
  Group(0, "SEQEND");
}

// The choice below turns the byte into an int, so a stored 7 gives the text 7; a stored 0 with
// fallback 3 gives 3.
std::string ColourSetting(uint8_t stored, int fallback) {
  // A preferences file from before these settings holds 0 there, which no cutter reads as a
  // colour.
  return std::to_string(stored != 0 ? stored : fallback);
}

} // namespace

void WriteDxfGroup(int code, const std::string& value) {
  if (PlotterScreenOnly()) return;
  char head[16];
  // Codes are right-aligned in three places: 62 gets one space before it, 0 gets two.
  std::snprintf(head, sizeof head, "%3d", code);
  std::string line = head;
  TxReadWriteString(line);
  if (!value.empty()) {
    std::string v = value;
    TxReadWriteString(v);
  }
}

void DxfCutterHeader() {
  Group(0, "SECTION");
  Group(2, "HEADER");
  Group(0, "ENDSEC");
  Group(0, "SECTION");
  Group(2, "ENTITIES");
}
void DxfCutterFooter() {
  Group(0, "ENDSEC");
  Group(0, "EOF");
}

bool DxfCutterOpen(double, double) {
  dxf = DxfWriterState{};
  dxf.factor = 0.03937;
  dxf.decimals = 3;
  dxf.cutLayer = "CUT";
  dxf.inkLayer = "INK";
  dxf.cutColour = ColourSetting(DxfCutColour.get(), 1);
  dxf.inkColour = ColourSetting(DxfInkColour.get(), 3);
  return true;
}
void DxfCutterPenDown() {
  dxf.pen = true;
}
void DxfCutterPenUp() {
  dxf.pen = false;
}
void DxfCutterKnifeOn() {
  dxf.knife = true;
}
void DxfCutterKnifeOff() {
  dxf.knife = false;
}
void DxfCutterBeginBlock() {
  dxf.polyline = true;
  dxf.open = false;
}
void DxfCutterEndBlock() {
  EndBlock(dxf);
}
void DxfCutterSendPoint(const Point2D& p) {
  SendPoint(dxf, p);
}
void DxfCutterGetPenLoc(Point2D& p) {
  // In the caller's units, without the factor.
  p = dxf.last;
}

void ZktHeader() {
  Group(0, "SECTION");
  Group(2, "HEADER");
  Group(0, "ENDSEC");
  Group(0, "SECTION");
  Group(2, "TABLES");
  Group(0, "TABLE");
  Group(2, "LAYER");
  Group(70, "255");
  // ZktOpen puts these same two names on the entities, so they have to be changed together.
  for (const char* layer : {"plotting", "cutting"}) {
    Group(0, "LAYER");
    Group(2, layer);
    Group(70, "0");
    Group(62, "250");
  }
  Group(0, "ENDTAB");
  Group(0, "ENDSEC");
  Group(0, "SECTION");
  Group(2, "BLOCKS");
  Group(0, "ENDSEC");
  Group(0, "SECTION");
  Group(2, "ENTITIES");
}
void ZktFooter() {
  Group(0, "ENDSEC");
  Group(0, "EOF");
}

bool ZktOpen(double, double) {
  zkt = DxfWriterState{};
  zkt.zkt = true;
  zkt.factor = 1;
  // A scale smaller than 0.1, whatever its sign, gets two more decimals.
  zkt.decimals = std::fabs(XScale.get()) < 0.1 ? 4 : 2;
  zkt.cutLayer = "cutting";
  zkt.inkLayer = "plotting";
  zkt.cutColour = "1";
  zkt.inkColour = "163";
  return true;
}
void ZktPenDown() {
  zkt.pen = true;
}
void ZktPenUp() {
  zkt.pen = false;
}
void ZktKnifeOn() {
  zkt.knife = true;
}
void ZktKnifeOff() {
  zkt.knife = false;
}
void ZktBeginBlock() {
  zkt.polyline = true;
  zkt.open = false;
}
void ZktEndBlock() {
  EndBlock(zkt);
}
void ZktSendPoint(const Point2D& p) {
  SendPoint(zkt, p);
}
void ZktGetPenLoc(Point2D& p) {
  p = zkt.last;
}
