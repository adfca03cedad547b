#include "panels/import/ImportEastman.h"

#include <cmath>
#include <vector>

#include "core/Curves.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "panels/import/ImportPrefs.h"
#include "panels/import/ImportRuns.h"
#include "panels/import/Separate.h"
#include "platform/ui/Ui.h"

EastmanImportSettings EastmanSettings;
EastmanDialogRoutine EastmanDialog = RunEastmanImportDialog;

namespace {

constexpr double NotchHalfLength = 5;
// No cutting table spans a trillion units; a larger number is taken as one that does not read.
constexpr double MaxValue = 1e12;

bool IsStart(char c) {
  return (c >= '0' && c <= '9') || c == '.';
}

// The number from position `from` on; `end` is left after its text.
double ValueFrom(const std::string& line, size_t from, size_t& end) {
  end = line.find(' ', from);
  if (end == std::string::npos) end = line.size();
  double v = 0;
  if (!StrToReal(line.substr(from, end - from), v) || !(std::fabs(v) <= MaxValue)) return 0;
  // Panels drawn about their own origin have negative coordinates; their sign is kept.
  if (from > 0 && line[from - 1] == '-') v = -v;
  return v;
}

double UnitFactor() {
  switch (EastmanSettings.units) {
  case 0:
    return 1;
  case 1:
    return 10;
  default:
    return 25.4;
  }
}

class EastmanReader {
public:
  explicit EastmanReader(const std::string& text)
      : lines_(ImportTextLines(text, LongLineLength)), factor_(UnitFactor()) {}

  void Read() {
    ResetImportWork();
    StartImportRun({0, 0});
    size_t i = 0;
    while (i < lines_.size()) {
      const std::string& line = lines_[i++];
      if (line.starts_with("<PANO>") && line.size() > 6) {
        if (EastmanSettings.separateShapes) FinishEastmanPanels(label_);
        label_ = line.substr(6);
      } else if (line.starts_with("<PNC") && line.size() > 5) {
        Point2D p;
        if (Scaled(line, p)) {
          TwoPointCut({p.x - NotchHalfLength, p.y}, {p.x + NotchHalfLength, p.y});
          TwoPointCut({p.x, p.y - NotchHalfLength}, {p.x, p.y + NotchHalfLength});
        }
      } else if ((line.starts_with("<SEGP") || line.starts_with("<SEGA")) && line.size() >= 5) {
        i = ReadSegment(i, line[4] == 'P');
      }
    }
    FinishEastmanPanels(label_);
    FreeImportCurves();
  }

private:
  bool Scaled(const std::string& line, Point2D& p) const {
    if (!ParseEastmanPoint(line, p)) return false;
    p.x *= factor_;
    p.y *= factor_;
    return true;
  }

  void TwoPointCut(const Point2D& a, const Point2D& b) {
    StartImportRun(a);
    ImportRun[ImportRunCount++] = b;
    FlushImportRun(PenCut);
  }

  // The segment whose record line came before line `i`; returns the line after it.
  size_t ReadSegment(size_t i, bool plotted) {
    uint8_t pen = plotted ? PenPlot : PenCut;
    Point2D p;
    Scaled(lines_[i - 1], p);
    StartImportRun(p);
    while (i < lines_.size() && !lines_[i].empty() && lines_[i][0] == ' ') {
      if (Scaled(lines_[i], p)) AddImportPoint(p, pen);
      ++i;
    }
    // A plotted segment is plotted in every piece, however often it breaks; only a short
    // two-point one is a notch mark, moved back along itself and cut.
    if (plotted && ImportRunCount == 2) {
      Point2D p0 = ImportRun[0], p1 = ImportRun[1];
      double d = Distance2D(p0, p1);
      if (d > 0.001 && d < 6) {
        double s = EastmanSettings.shiftNotches / d;
        Point2D shift{(p0.x - p1.x) * s, (p0.y - p1.y) * s};
        ImportRun[0] = Add2D(p0, shift);
        ImportRun[1] = Add2D(p1, shift);
        pen = PenCut;
      }
    }
    FlushImportRun(pen);
    return i;
  }

  void FinishEastmanPanels(const std::string& label) {
    FinishTablePanels(PenPlot, EastmanSettings.separateShapes, EastmanSettings.maxGap,
                      EastmanSettings.clipSeam, label);
  }

  std::vector<std::string> lines_;
  double factor_;
  std::string label_;
};

} // namespace

bool ParseEastmanPoint(const std::string& line, Point2D& p) {
  p = {0, 0};
  if (line.empty()) return false;
  size_t x = 0;
  while (x < line.size() && !IsStart(line[x]))
    ++x;
  if (x == line.size()) return true;
  size_t end;
  p.x = ValueFrom(line, x, end);
  size_t y = end;
  while (y < line.size() && !IsStart(line[y]))
    ++y;
  if (y < line.size()) p.y = ValueFrom(line, y, end);
  return true;
}

void ReadEastmanText(const std::string& text) {
  EastmanReader(text).Read();
}

bool ReadEastmanFile(const ImportRequest& request) {
  if (EastmanDialog && EastmanDialog(request) != platform::mrOk) return false;
  std::string text;
  if (!ReadImportText(text)) {
    ShowMsg("file error reset: " + std::to_string(FileError) + " " + request.path);
    return false;
  }
  ReadEastmanText(text);
  return true;
}
