/*
 * Applies a canopy order to the nest. The menu command reads two lines from the chosen file, and
 * ApplyCanopyOrder walks them in step, changing settings and panel colours as it goes. The field
 * ORDER_ID ends a usable order; running out of commas before it ends the work with an error,
 * though what was already applied stays. Scaling comes last and marks the panels through
 * scratchByte, so that a later order is refused. The selection serves as a checklist: panels are
 * selected early on, and colouring one deselects it.
 */
#include "nesting/CanopyOrder.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "nesting/NestDocuments.h"
#include "nesting/ScaleDialog.h"
#include "nesting/korvidScreen.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "platform/files/RtlFile.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

constexpr int32_t Rgb(int r, int g, int b) {
  // Red sits in the low byte: Rgb(255, 155, 45) gives 0x2D9BFF.
  return r | (g << 8) | (b << 16);
}

struct CanopyColourEntry {
  const char* name;
  int32_t colour;
  uint16_t style;
};

// The names must be in upper case, because NextCommaField upper-cases the values before they are
// looked up here.
const CanopyColourEntry CanopyColours[] = {
    {"WHITE", Rgb(255, 255, 255), 0},
    {"GREEN", Rgb(0, 255, 0), 0},
    {"JADE", Rgb(0, 128, 128), 0},
    {"LT BLUE", Rgb(0, 255, 255), 0},
    {"RL BLUE", Rgb(0, 0, 255), 0},
    {"NY BLUE", Rgb(0, 0, 128), 0},
    {"FL YELLO", Rgb(255, 255, 138), 0},
    {"YELLOW", Rgb(255, 255, 0), 0},
    {"GOLD", Rgb(170, 162, 0), 0},
    {"FL PINK", Rgb(255, 128, 255), 0},
    {"CRMSN", Rgb(255, 0, 255), 0},
    {"PURPLE", Rgb(128, 0, 255), 0},
    {"FL ORNG", Rgb(255, 155, 45), 0},
    {"WTRMLN", Rgb(224, 85, 1), 0},
    {"RED", Rgb(255, 0, 0), 0},
    {"SILVER", Rgb(192, 192, 192), 0},
    {"BLACK", Rgb(60, 60, 60), 0},
    {"S BLACK", Rgb(60, 60, 60), 7},
    {"S WHITE", Rgb(255, 255, 255), 7},
    {"S RED", Rgb(255, 0, 0), 7},
    {"S BLUE", Rgb(0, 0, 255), 7},
    {"BLUEBERRY", Rgb(0, 128, 255), 0},
    {"KELLY GR", Rgb(0, 128, 0), 0},
    {"S YELLOW", Rgb(255, 255, 0), 7},
    {"S KELLY GR", Rgb(0, 128, 0), 7},
    {"S CRMSN", Rgb(255, 0, 255), 7},
    {"LB WHITE ZP", Rgb(255, 255, 255), 6},
};

std::string Quoted(const std::string& s) {
  return "\"" + s + "\"";
}

// "Y" or "N" (with their quotes) into a setting.
void ReadFlag(const std::string& value, const prefs::ByteField& setting, const char* name) {
  // The value arrives upper-cased, so a small y or n in the file counts too. Other text leaves the
  // setting as it was.
  if (value == "\"Y\"")
    setting.set(1);
  else if (value == "\"N\"")
    setting.set(0);
  else
    ShowMsg("unable to read " + Quoted(name));
}

} // namespace

bool NextCommaField(const std::string& line, size_t& position, std::string& field) {
  size_t comma = line.find(',', position);
  // Text after the last comma is not a field: in "A,B" the first call gives A and the second
  // fails.
  if (comma == std::string::npos) {
    position = line.size();
    return false;
  }
  field = Upper(line.substr(position, comma - position));
  position = comma + 1;
  return true;
}

bool QuotedReal(const std::string& text, double& value) {
  if (text.size() < 3 || text.front() != '"' || text.back() != '"') return false;
  return StrToReal(text.substr(1, text.size() - 2), value);
}

bool CanopyColour(const std::string& value, int32_t& colour, uint16_t& style) {
  if (value == "\"\"") {
    colour = CanopyNoColour;
    style = 0;
    return true;
  }
  for (const CanopyColourEntry& e : CanopyColours)
    if (value == Quoted(e.name)) {
      colour = e.colour;
      style = e.style;
      return true;
    }
  return false;
}

// The full name is compared first and the family fields only when that fails. CANOPY_P takes in
// the names that begin with PAT as well, so where both fields occur the later one decides the
// colour of those panels.
void ColourCanopyPanels(const std::string& fieldName, int32_t colour, uint16_t style) {
  for (Panel2D* p = NestList; p; p = p->next) {
    const std::string name = p->name ? *p->name : std::string();
    const std::string upper = Upper(name);
    bool family = false;
    if ("CANOPY_" + upper == fieldName) {
      if (colour == CanopyNoColour) {
        ShowMsg(name + " has no colour");
        // The panel keeps its old colour and stays selected, so it is still among the highlighted
        // ones at the end.
        continue;
      }
      family = true;
    } else if (fieldName == "CANOPY_PAT") {
      family = upper.size() >= 3 && upper.compare(0, 3, "PAT") == 0;
    } else if (fieldName == "CANOPY_MO") {
      family = upper.size() >= 2 && upper.compare(0, 2, "MO") == 0;
    } else if (fieldName == "CANOPY_P") {
      family = !upper.empty() && upper[0] == 'P';
    }
    if (!family) continue;
    p->selected = 0;
    p->colour = colour;
    p->fillStyle = style;
  }
}

void ApplyCanopyOrder(const std::string& line1, const std::string& line2) {
  size_t at1 = 0, at2 = 0;
  std::string summary;
  double areaFactor = 1;
  bool usable = false;
  for (int k = 1;; ++k) {
    std::string name, value;
    if (!NextCommaField(line1, at1, name)) {
      DebugWarn1("premature end1: ", static_cast<double>(at1));
      break;
    }
    if (!NextCommaField(line2, at2, value)) {
      DebugWarn1("premature end2:" + name + ":", static_cast<double>(at2));
      break;
    }
    double number = 0;
    if (name == "ORDER_ID") {
      usable = true;
      break;
    } else if (name == "CUT_SEAMLINES_FLAG") {
      ReadFlag(value, PlotInternalLines, "Cut_SeamLines_Flag");
    } else if (name == "CUT_MATCHMARKS_FLAG") {
      ReadFlag(value, CheckMarks, "Cut_MatchMarks_Flag");
    } else if (name == "CUT_MATCHMARKS_LENGTH") {
      if (QuotedReal(value, number) && number >= -0.0001)
        CheckMarkMinSide.set(number);
      else
        ShowMsg("invalid Cut_MatchMarks_Length:" + Quoted(value));
    } else if (name == "SCALE_FACTOR") {
      if (QuotedReal(value, number) && number >= 0.1 && number <= 10)
        areaFactor = number;
      else
        ShowMsg("invalid Scale_Factor:" + Quoted(value));
    } else if (k <= 3) {
      // The first three fields are just quoted in the summary, unless one of the settings above
      // claims them. The third also selects the panels, before the colour fields from the fourth
      // place on start deselecting those they name.
      summary += name + ":" + value + "\n";
      if (k == 3) SelectAllPanels(true);
    } else {
      int32_t colour = 0;
      uint16_t style = 0;
      if (CanopyColour(value, colour, style))
        ColourCanopyPanels(name, colour, style);
      else
        ShowMsg("found unknown colour: " + value);
    }
  }
  if (!usable) {
    ShowMsg("ERROR: unable to use MER file");
    return;
  }
  // One marked panel is enough to refuse the order, since factors would multiply: an area factor
  // of 1.21 applied twice scales each side by 1.1 * 1.1 = 1.21. The settings and colours of this
  // order have been applied by this point.
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->scratchByte) {
      ShowMsg("ERROR: these panels have already been scaled by a MER file.  The PLT file needs "
              "to be opened again before opening MER file.");
      return;
    }
  summary += "\n";
  summary += PlotInternalLines.get() ? "Draw seamlines: ON\n" : "Draw seamlines: OFF\n";
  if (CheckMarks.get())
    summary += "MatchMarks: ON  " + RealToStr(0, CheckMarkMinSide.get()) + "mm\n";
  else
    summary += "MatchMarks: OFF\n";
  summary += "Area Scale factor: " + RealToStr(3, areaFactor) + "\n";
  ShowMsg(summary);
  // A factor of 1 scales nothing and leaves scratchByte clear, so another order can still follow.
  if (std::fabs(areaFactor - 1) > 0.000001) {
    // The factor is one of area, so the sides take its root: 1.21 gives 1.1.
    const double side = std::sqrt(areaFactor);
    for (Panel2D* p = NestList; p; p = p->next) {
      p->scratchByte = 1;
      ScalePanel(p, true, true, side);
    }
    SetNestModified();
  }
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) {
      ShowMsg("The highlighted panels were not mentioned in the MER file");
      break;
    }
}

void korvid::Vazo2Click() {
  OfferSmallPanelRemoval();
  NestFileDialog d;
  d.name = "OpenDialogVazo";
  d.title = "Open";
  d.filter = "data(*.MER)|*.MER";
  if (!RunNestFileDialog(d)) return;
  std::string line1, line2;
  {
    platform::RtlFile file(platform::RtlFile::Kind::Text);
    file.Assign(d.fileName);
    int error = platform::IOResult();
    if (error == 0) {
      file.Reset(platform::RtlFile::Access::ReadWrite);
      error = platform::IOResult();
    }
    // A file that cannot be opened for writing is tried again for reading only, and the new result
    // replaces the access error.
    if (error == platform::ioAccessDenied) {
      file.Reset(platform::RtlFile::Access::ReadOnly);
      error = platform::IOResult();
    }
    // An order's lines run long (one field per panel): they are read whole.
    constexpr size_t WholeLine = std::numeric_limits<size_t>::max();
    if (error == 0) {
      file.ReadLine(line1, WholeLine);
      error = platform::IOResult();
    }
    // A file of a single line leaves line2 empty; the order then ends at its first field and is
    // reported as unusable.
    if (error == 0 && !file.Eof()) {
      file.ReadLine(line2, WholeLine);
      error = platform::IOResult();
    }
    if (file.IsOpen()) file.Close();
    // The result is dropped, so that a failed close does not count as a read error.
    platform::IOResult();
    if (error != 0) {
      ShowMsg("unable to read file: " + d.fileName + "  error" + std::to_string(error));
      return;
    }
  }
  ApplyCanopyOrder(line1, line2);
  InvalidateShape1();
}
