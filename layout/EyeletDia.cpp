/*
 * Keeps the editing session behind the eyelets and marks window. OpenEyeletLines fills a working
 * copy of the sail's lines, the add, delete and choose functions change that copy and its 1-based
 * current index, and CloseEyeletLines either moves the copy into EyeletLines or drops it. Each
 * line carries a raw chain of placed points, so whenever a line is copied one side has to give up
 * its pointer. Opening and closing belong together, because opening takes marks off the panels
 * that closing puts back.
 */
#include "layout/EyeletDia.h"

#include <algorithm>
#include <cmath>

#include "layout/DesignPanel.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"

EyeDiaState& EyeDia() {
  static EyeDiaState state;
  return state;
}

std::string LayerOrdinal(int n) {
  switch (n) {
  case 1:
    return "1st";
  case 2:
    return "2nd";
  case 3:
    return "3rd";
  default:
    return std::to_string(n) + "th";
  }
}

namespace {

// One more than the number of option 3 lines strictly above the current one: current at 1000 with
// such lines at 2000 and 3000 gives 3. The current line never counts itself.
int LayerNumber(const EyeDiaState& s) {
  const EyeletLineList& w = *s.work;
  const double pos = s.current >= 1 ? w.lines[s.current - 1].luffPos : 0;
  int k = 1;
  for (int i = 0; i < w.count; ++i)
    if (w.lines[i].lineOption == 3 && w.lines[i].luffPos > pos) ++k;
  return k;
}

double LuffReference() {
  double l = Sail.luffLength;
  if (Sail.sailType == SailTypeGaff && Sail.modeFlag) l += Sail.dims[4];
  return l;
}

} // namespace

std::string DivideLayerCaption(const EyeDiaState& s) {
  return "divide layer-step out (" + LayerOrdinal(LayerNumber(s)) + " layer)";
}

std::string AddLayerCaption(const EyeDiaState& s) {
  return "add layer to leech (" + LayerOrdinal(LayerNumber(s) + 1) + " layer)";
}

void OpenEyeletLines(EyeDiaState& s) {
  if (Layout.leechCurve.points.count == 0) BuildLeechCurve();
  for (uint8_t kind : {0, 5, 6, 8, 9})
    DeletePanelMarks(kind);
  BuildEyeletLines(EyeletLines);
  FreeAllEyeletPoints(*s.work);
  CopyEyeletLines(EyeletLines, *s.work);
  for (int i = 0; i < s.work->count; ++i) {
    EyeletLine& line = s.work->lines[i];
    // An option outside 0 to 3 becomes 0, as the window has just four choices to show it with.
    if (line.lineOption > 3 || line.lineOption < 0) line.lineOption = 0;
    BuildEyeletLine(line);
  }
  s.current = s.work->count;
  s.luffReference = LuffReference();
}

void CloseEyeletLines(EyeDiaState& s, bool ok) {
  if (ok) {
    Sail.docStatus.modified = 1;
    // The old points go before their lines are overwritten; then each chain changes owner, and the
    // working pointer is cleared so that one list alone holds it.
    FreeAllEyeletPoints(EyeletLines);
    EyeletLines.count = s.work->count;
    for (int i = 0; i < s.work->count; ++i) {
      EyeletLines.lines[i] = s.work->lines[i];
      s.work->lines[i].placed = nullptr;
    }
  } else {
    FreeAllEyeletPoints(*s.work);
  }
  s.work->count = 0;
  s.current = 0;
  AddEyeletMarks(EyeletLines);
}

bool EyeletListFull(const EyeDiaState& s) {
  return s.work->count >= MaxEyeletLines;
}

bool AddEyeletLine(EyeDiaState& s, uint16_t kind) {
  if (EyeletListFull(s)) return false;
  EyeletLine line;
  const EyeletLine* current = s.Current();
  if (current && current->kind == kind) {
    line = *current;
  } else {
    InitEyeletLine(line);
    line.kind = kind;
  }
  if (s.work->count > 0) {
    // The search starts from the new line itself. With lines at luff 1000, leech 1200 and luff
    // 3000, leech 2800, a copy of either gets 500 and 600.
    const EyeletLine* lowest = &line;
    for (int i = 0; i < s.work->count; ++i)
      if (s.work->lines[i].luffPos < lowest->luffPos) lowest = &s.work->lines[i];
    const double luff = lowest->luffPos / 2, leech = lowest->leechPos / 2;
    line.luffPos = luff;
    line.leechPos = leech;
  }
  // A copy of the current line still points at that line's chain; it must build its own.
  line.placed = nullptr;
  s.work->lines[s.work->count++] = line;
  s.current = s.work->count;
  BuildEyeletLine(*s.Current());
  return true;
}

void DeleteEyeletLine(EyeDiaState& s) {
  EyeletLineList& w = *s.work;
  if (w.count < 1 || s.current < 1) return;
  FreeEyeletPoints(w.lines[s.current - 1]);
  for (int i = s.current; i < w.count; ++i)
    w.lines[i - 1] = w.lines[i];
  // After the shift the last slot repeats the pointer of the slot before it.
  w.lines[w.count - 1].placed = nullptr;
  --w.count;
  // The following line becomes current, or the new last one: deleting 3 of 3 leaves 2.
  s.current = std::min(s.current, w.count);
}

bool SelectNearestLine(EyeDiaState& s, const Point2D& world) {
  int best = 0;
  double nearest = 0;
  for (int i = 0; i < s.work->count; ++i) {
    const PanelMarkNode* first = s.work->lines[i].placed;
    if (!first) continue;
    const PanelMarkNode* last = first;
    while (last->next)
      last = last->next;
    const Point2D a{first->point.x, first->point.y}, b{last->point.x, last->point.y};
    const Point2D ab = Subtract2D(a, b);
    const double len2 = ab.x * ab.x + ab.y * ab.y;
    // A line whose ends coincide has no direction, so t is 0 and the distance is to that point.
    double t = len2 > 0 ? ((world.x - a.x) * ab.x + (world.y - a.y) * ab.y) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const Point2D at{a.x + t * ab.x, a.y + t * ab.y};
    const double d2 = (world.x - at.x) * (world.x - at.x) + (world.y - at.y) * (world.y - at.y);
    if (best == 0 || d2 < nearest) {
      best = i + 1;
      nearest = d2;
    }
  }
  if (best == 0 || best == s.current) return false;
  s.current = best;
  return true;
}

bool StepToLine(EyeDiaState& s, bool up) {
  const EyeletLineList& w = *s.work;
  if (w.count < 2 || s.current < 1) return false;
  const double pos = w.lines[s.current - 1].luffPos;
  int candidate = 0;
  double bestDiff = 1e30;
  for (int i = 1; i <= w.count; ++i) {
    const double p = w.lines[i - 1].luffPos;
    if (p != pos) {
      const double diff = std::fabs(p - pos);
      if ((up ? p > pos : p < pos) && diff < bestDiff) {
        bestDiff = diff;
        candidate = i;
      }
    } else if (i == (up ? s.current + 1 : s.current - 1)) {
      candidate = i;
    }
  }
  if (candidate == 0 || candidate == s.current) return false;
  s.current = candidate;
  return true;
}

bool StepLineIndex(EyeDiaState& s, bool forward) {
  // The inner max keeps the upper bound at 1 or more on an empty list, as std::clamp needs. At
  // either end next equals current, so the choice does not wrap round.
  const int next = std::clamp(s.current + (forward ? 1 : -1), 1, std::max(s.work->count, 1));
  if (s.work->count < 1 || next == s.current) return false;
  s.current = next;
  return true;
}

double EyeletSpacing(const EyeletLine& line) {
  // One eyelet has no gap to divide by; four over 3000 are 1000 apart.
  return line.number < 2 ? line.lastPos : line.lastPos / (line.number - 1);
}
