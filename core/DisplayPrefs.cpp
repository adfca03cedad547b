/*
 * Carries the display settings between the preference record and the plain values the forms edit.
 * For the preferences dialog, ColorPrefFromRecord copies the record out, ColorPrefDefaults may
 * overwrite that copy, and StoreColorPrefs writes it back. The dialog font travels beside the copy
 * in the global DialogFont, which changes before OK. The 3-D view helpers turn stored fractions
 * into track bar and screen positions, and custom colours into texts and back; StoreLightSetting
 * writes to the record at once and asks for a redraw.
 */
#include "core/DisplayPrefs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/FabricData.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"

bool CuttingProgram = false;
LightAngles ViewLightAngles;
LightAngles DefaultLightAngles;
bool ModelViewRedraw = false;

const char* const FixedFolderNotice =
    "You will need to leave Quintar for the \"c:\\quintarw\" change to take effect";
const char* const OtherFontsNotice =
    "Menu text size (and some other preferences) can only be changed by going to the "
    "\"Display\" or \"Personalization\" icon in the \"Control Panel\" of MS-Windows.  Then "
    "Click on the \"Appearance\" tab. ";
const char* const FontNameQuestion =
    "Are you sure you want to change the font name.  Normally \"Calibri\" is used?";

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The program runs in the fixed data folder already, so switching to it changes nothing
// that a restart would.
bool RunningInFixedFolder() {
  // The error code keeps a folder that does not exist from throwing; the comparison then yields
  // false and the notice about leaving the program is shown.
  std::error_code ec;
  return std::filesystem::equivalent(std::filesystem::current_path(ec), FixedDataFolder(), ec);
}

double Fraction(double v) {
  return v >= 0 ? std::min(v, 1.0) : 0.0; // also for a stored value that is no number
}

} // namespace

bool IsCalibri(const std::string& fontName) {
  std::string name = Upper(fontName);
  return name == "CALIBRI" || name == "CARLITO";
}

// ---- The colour and window preferences dialog

ColorPrefChoices ColorPrefFromRecord() {
  // A fresh struct starts with shapeEditorDefaults and machinePreset false, so a press of "Default
  // Settings" in an earlier, cancelled dialog is forgotten here.
  ColorPrefChoices c;
  c.window = WindowColour.get();
  c.luff = LuffColour.get();
  c.leech = LeechColour.get();
  c.line = LineColour.get();
  c.largeText = LargeWindowText.get() != 0;
  c.degreeChar = DegreeChar.get();
  c.fixedFolder = UseFixedDataFolder();
  c.fullScreen = FullScreenStart.get() != 0;
  c.scrollBars360 = ScrollBars360.get() != 0;
  c.hints = ShowHints.get() != 0;
  c.centre = CentreAllWindows.get() != 0;
  return c;
}

void ColorPrefDefaults(ColorPrefChoices& c) {
  // This replaces the live font, not a copy, so the caller must have kept the old one to be able
  // to cancel.
  DialogFont = platform::FontSpec{"Calibri", 12, false, 1};
  c.window = 0xC0C0C0;
  // Colours hold red in the low byte: 0xFF0000 is blue and 0x00FFFF below is yellow.
  c.luff = 0xFF0000;
  c.leech = 0x00FFFF;
  c.line = 0xFFFFFF;
  c.largeText = true;
  c.degreeChar = 248;
  c.fixedFolder = true;
  c.fullScreen = true;
  c.scrollBars360 = true;
  c.hints = true;
  c.centre = false;
  c.shapeEditorDefaults = true;
  // The preset is for the service engineer, who works with diagnostics on.
  if (DebugOn()) c.machinePreset = true;
}

std::string DegreeLabel(int degreeChar) {
  return std::string("degree symbol : ") + static_cast<char>(degreeChar);
}

void ApplyMachinePreset() {
  SetCurrentMachine(MachineKind::CutterMkI);
  XScale.set(5.3);
  YScale.set(5.7);
  TableLength.set(700);
  TableWidth.set(1500);
  SkewAngle.set(0);
  // Without skew nothing is taken off the table length, so the file stores 700 as well.
  SkewCorrection = 0;
  CompletePanelsOnly.set(1);
  ScreenPlotOnly.set(0);
  PlotCutLines.set(1);
  PlotPlotLines.set(1);
  UsePenForKnife.set(0);
  BackupPlot.set(0);
  KnifeUpSensorOption.set(0);
  ComPortIndex.set(1);
  MoveSpeed.set(800);
  PenSpeed.set(800);
  RotarySpeed.set(800);
  PenDelay.set(300);
  RotaryDelay.set(100);
  Fabric1038.set(1000);
  Fabric1040.set(2000);
  for (const fabric::RealField& f : {Fabric1042, Fabric1048, Fabric1054, Fabric1060, Fabric1066})
    f.set(0.1);
}

bool StoreColorPrefs(const ColorPrefChoices& c) {
  WindowColour.set(c.window);
  LargeWindowText.set(c.largeText ? 1 : 0);
  LuffColour.set(c.luff);
  LeechColour.set(c.leech);
  LineColour.set(c.line);
  DegreeChar.set(static_cast<uint8_t>(c.degreeChar));
  FullScreenStart.set(c.fullScreen ? 1 : 0);
  ScrollBars360.set(c.scrollBars360 ? 1 : 0);
  ShowHints.set(c.hints ? 1 : 0);
  SetApplicationHints(c.hints);
  // Compared before the new value is written, and as on or off, so any stored value other than 0
  // counts as on.
  bool centreChanged = (CentreAllWindows.get() != 0) != c.centre;
  CentreAllWindows.set(c.centre ? 1 : 0);
  if (c.fixedFolder != UseFixedDataFolder()) {
    SetUseFixedDataFolder(c.fixedFolder);
    if (!RunningInFixedFolder()) ShowMsg(FixedFolderNotice);
  }
  DialogFontCharset.set(static_cast<uint8_t>(DialogFont.charset));
  DialogFontSize.set(static_cast<uint8_t>(DialogFont.size));
  DialogFontBold.set(DialogFont.bold ? 1 : 0);
  // At most 49 bytes of the name are kept; a shorter name is stored whole.
  DialogFontName.set(DialogFont.name.substr(0, 49));
  if (c.shapeEditorDefaults) {
    ShapeEditorLineColour.set(0x008C00);
    ShapeEditorGroupColour.set(0xDC00DC);
  }
  if (c.machinePreset) ApplyMachinePreset();
  return centreChanged;
}

// ---- The 3-D view settings window

bool StoreLightSetting(const prefs::RealField& field, int position) {
  // Set before the early return, so the view is redrawn even when the stored value stays.
  ModelViewRedraw = true;
  double v = position / 20.0;
  // One step of the bar is 0.05. At position 8 (0.40) a stored 0.405 is kept, while a stored 0.42
  // is replaced.
  if (std::fabs(v - field.get()) <= 0.01) return false;
  field.set(v);
  return true;
}

int LightSettingPosition(double value) {
  // The value is held to 0..1 first, so the result lies in 0..20: 0.33 gives 6.6 and so position
  // 7.
  return static_cast<int>(std::lround(Fraction(value) * 20));
}

std::vector<std::string> CustomColourEntries(const CustomColourList& list) {
  std::vector<std::string> entries;
  for (int i = 0; i < CustomColourList::count; ++i)
    entries.push_back(std::string("color") + static_cast<char>('A' + i) + "=" + list.item(i).get());
  return entries;
}

void StoreCustomColourEntries(const std::vector<std::string>& entries,
                              const CustomColourList& list) {
  // "colorA=" is 7 characters; what follows is the stored text.
  for (size_t i = 0; i < entries.size() && i < CustomColourList::count; ++i) {
    const std::string& e = entries[i];
    // Sizes 8 to 15 mean one to eight characters of text. An entry outside that leaves the stored
    // text at its index as it was.
    if (e.size() >= 8 && e.size() <= 15) list.item(static_cast<int>(i)).set(e.substr(7, 8));
  }
}

uint32_t CustomColourValue(const std::string& entry) {
  size_t eq = entry.find('=');
  std::string hex = eq == std::string::npos ? "" : entry.substr(eq + 1);
  if (hex.empty() || hex.size() > 8 ||
      !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(uint8_t(c)); }))
    return 0xFFFFFF;
  // The checks above leave one to eight hex digits, so stoul neither throws nor overflows. The
  // mask drops the top byte: "colorA=01FF0000" gives 0xFF0000.
  return static_cast<uint32_t>(std::stoul(hex, nullptr, 16)) & 0xFFFFFF;
}

std::string CustomColourEntry(int index, uint32_t colour) {
  // Eight digits and the closing zero. Index 1 with colour 0xFF gives "colorB=000000FF".
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", colour);
  return std::string("color") + static_cast<char>('A' + index) + "=" + hex;
}

platform::ScreenPoint ViewPrefPosition(const platform::ScreenRect& screen, int width, int height) {
  // The corrected fractions go back into the record as well. They divide the free room, not the
  // screen: width 1920, window 220 and fraction 0.5 give (1920 - 220) * 0.5 = 850 from the left
  // edge.
  ViewPrefLeft.set(Fraction(ViewPrefLeft.get()));
  ViewPrefTop.set(Fraction(ViewPrefTop.get()));
  return {
      screen.left + static_cast<int>(std::lround((screen.Width() - width) * ViewPrefLeft.get())),
      screen.top + static_cast<int>(std::lround((screen.Height() - height) * ViewPrefTop.get()))};
}

bool ViewPrefWanted() {
  return ViewPrefOpen.get() != 0 && ViewPrefAtStart.get() != 0;
}
