/*
 * Scans the text of a cutter file once, line by line, and turns its pen moves into nest panels.
 * Scaled points go into the shared run buffer, pen-ups flush that buffer into ImportCurves, and
 * each object end or the end of the text hands the gathered curves over to become panels. The run
 * and ImportCurves are global, so one read must finish before another starts. Settings must be
 * final before the reader is constructed, because it fixes the unit factor then.
 */
#include "panels/import/ImportVerarov.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Curves.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "panels/import/ImportPrefs.h"
#include "panels/import/ImportRuns.h"
#include "panels/import/Separate.h"
#include "platform/ui/Ui.h"

VerarovImportSettings VerarovSettings;
VerarovDialogRoutine VerarovDialog = RunVerarovImportDialog;

namespace {

// No cutting table spans a trillion units; a larger number is taken as one that does not read.
constexpr double MaxValue = 1e12;

double ReadValue(const std::string& text) {
  double v = 0;
  // Written as a negated comparison so that NaN, which fails every comparison, also gives 0.
  if (!StrToReal(text, v) || !(std::fabs(v) <= MaxValue)) return 0;
  return v;
}

class VerarovReader {
public:
  explicit VerarovReader(const std::string& text)
      : lines_(ImportTextLines(text, LongLineLength)),
        unitFactor_(VerarovSettings.units == 0 ? 1 : 25.4), xFactor_(unitFactor_),
        yFactor_(unitFactor_) {}

  void Read() {
    ResetImportWork();
    StartImportRun({0, 0});
    for (const std::string& line : lines_) {
      if (line.size() > 3 && line.starts_with("/*")) {
        Comment(line);
      } else if (line.size() > 5 && line.ends_with(" penup")) {
        penDown_ = false;
        // A run of one point is only a start position and makes no curve.
        if (ImportRunCount > 1) FlushImportRun(pen_);
      } else if (line.size() > 7 && line.ends_with(" pendown")) {
        penDown_ = true;
        // The line's first character picks the style, which then holds until the next pen-down.
        pen_ = line[0] == '1' || line[0] == '2' ? PenPlot : PenCut;
      } else if (line.size() >= 6 && line.ends_with(" acut")) {
        Point2D p;
        if (!ParseVerarovPoint(line, p)) continue;
        p.x *= xFactor_;
        p.y *= yFactor_;
        if (penDown_)
          AddImportPoint(p, pen_);
        else
          StartImportRun(p);
      }
    }
    // The open object ends with the file, also when objects end by comments: what follows the
    // last end-of-object comment (or a file without any) is not lost.
    FinishVerarovObject("");
    FreeImportCurves();
  }

private:
  void Comment(std::string text) {
    // Blanks and case are levelled so that "X Scale: 40" is found as "XSCALE:".
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    size_t at = text.find("ENDOFOBJECT#");
    if (at != std::string::npos && VerarovSettings.separateShapes) {
      size_t from = at + 12;
      std::string number;
      if (from < text.size()) {
        number = text.substr(from, 1);
        for (size_t i = from + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
          number += text[i];
      }
      FinishVerarovObject(number);
    }
    at = text.find("XSCALE:");
    // Read after the object has ended, so a scale affects only points that follow. It starts from
    // the unit factor, so a second scale replaces the first instead of multiplying it.
    if (at != std::string::npos) ParseVerarovScale(xFactor_, unitFactor_, text.substr(at + 7));
    at = text.find("YSCALE:");
    if (at != std::string::npos) ParseVerarovScale(yFactor_, unitFactor_, text.substr(at + 7));
  }

  void FinishVerarovObject(const std::string& number) {
    FinishTablePanels(pen_, VerarovSettings.separateShapes, VerarovSettings.maxGap,
                      VerarovSettings.clipSeam, number);
    // Points up to the next pen-down only move the start of the run; scales and pen style carry
    // over.
    penDown_ = false;
  }

  std::vector<std::string> lines_;
  double unitFactor_;
  double xFactor_;
  double yFactor_;
  uint8_t pen_ = PenPlot;
  bool penDown_ = false;
};

} // namespace

bool ParseVerarovPoint(const std::string& line, Point2D& p) {
  p = {0, 0};
  size_t blank = line.find(' ');
  if (blank == std::string::npos) return false;
  p.x = ReadValue(line.substr(0, blank));
  size_t end = line.find(' ', blank + 1);
  if (end == std::string::npos) end = line.size();
  p.y = ReadValue(line.substr(blank + 1, end - blank - 1));
  return true;
}

void ParseVerarovScale(double& factor, double unitFactor, const std::string& text) {
  size_t from = 0;
  while (from < text.size() && !((text[from] >= '0' && text[from] <= '9') || text[from] == '.'))
    ++from;
  size_t end = from;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
    ++end;
  double n = 0;
  if (end > from && StrToReal(text.substr(from, end - from), n) && n > 1e-5)
    factor = unitFactor / n;
}

void ReadVerarovText(const std::string& text) {
  VerarovReader(text).Read();
}

bool ReadVerarovFile(const ImportRequest& request) {
  if (VerarovDialog && VerarovDialog(request) != platform::mrOk) return false;
  std::string text;
  if (!ReadImportText(text)) {
    ShowMsg("file error reset: " + std::to_string(FileError) + " " + request.path);
    return false;
  }
  ReadVerarovText(text);
  return true;
}
