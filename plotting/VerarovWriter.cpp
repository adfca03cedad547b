#include "plotting/VerarovWriter.h"

#include <cmath>

#include "core/Filing.h"
#include "core/MachineTypes.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "plotting/WriterPort.h"

namespace {

struct VerarovState {
  Point2D last;
  double frameLength = 0;
  double tableWidth = 0;
};
VerarovState verarov;

std::string Rounded(double v) {
  return FixedStr(0, std::round(v) + 0.0); // no "-0"
}

// A label is one comment line of the file. Its text comes from panel names of imported
// files, so a line break or an early end of comment in it would turn the rest of the name
// into commands for the cutter: both are taken out, keeping the comment's own markers.
std::string CommentSafe(const std::string& text) {
  std::string body = text;
  std::string head;
  std::string tail;
  if (body.size() >= 4 && body.compare(0, 2, "/*") == 0 &&
      body.compare(body.size() - 2, 2, "*/") == 0) {
    head = "/*";
    tail = "*/";
    body = body.substr(2, body.size() - 4);
  }
  std::string clean;
  for (char c : body)
    if (c != '\r' && c != '\n') clean += c;
  for (size_t at; (at = clean.find("*/")) != std::string::npos ||
                  (at = clean.find("/*")) != std::string::npos;)
    clean.erase(at, 2);
  return head + clean + tail;
}

} // namespace

void VerarovWriteLine(std::string text) {
  if (text.size() > 100) text.resize(100);
  if (text.empty()) return;
  AncByteCount += static_cast<int32_t>(text.size());
  if (PlotterScreenOnly()) return;
  TxReadWriteString(text);
}

void VerarovStartPlot() {
  VerarovWriteLine("start_plot");
}
void VerarovEndPlot() {
  VerarovWriteLine("end_plot");
}

bool VerarovOpen(double frameLength, double tableWidth) {
  verarov = VerarovState{};
  verarov.frameLength = frameLength;
  verarov.tableWidth = tableWidth;
  return true;
}

void VerarovPenDown() {
  VerarovWriteLine("1 pendown");
}
void VerarovPenUp() {
  VerarovWriteLine("1 penup");
}
void VerarovKnifeOn() {
  if (CurrentMachine() == MachineKind::VerarovCutter && KnifeActiveFlag.get())
    VerarovWriteLine("0 pendown");
}
void VerarovKnifeOff() {
  if (CurrentMachine() == MachineKind::VerarovCutter && KnifeActiveFlag.get())
    VerarovWriteLine("0 penup");
}

void VerarovSendPoint(const Point2D& p) {
  VerarovWriteLine(Rounded(p.x) + " " + Rounded(p.y) + " acut");
  verarov.last = p;
}

void VerarovDelay(double milliseconds) {
  VerarovWriteLine(Rounded(milliseconds / 10) + " delay");
}

void VerarovLabel(const std::string& text) {
  VerarovWriteLine(CommentSafe(text));
}

void VerarovGetPenLoc(Point2D& p) {
  p = verarov.last;
}
