#pragma once
// The display side of the preference record: the colour and window preferences dialog
// ("Preferences"), the 3-D view settings window and the "check preferences" report. What
// the dialogs decide lives here; their forms are in DisplayPrefsForms.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include "core/PrefRecord.h"
#include "platform/ui/Ui.h"

// The cutting program sets this at start; the options that only the design programs have
// are hidden then.
extern bool CuttingProgram;

// The two light angles of the 3-D view in degrees, and those that "Default Light" returns
// to; the design window sets both when it is created.
struct LightAngles {
  double a = 0;
  double b = -150;
};
extern LightAngles ViewLightAngles;
extern LightAngles DefaultLightAngles;
// A 3-D setting changed: the design window's idle handler redraws the view and clears it.
extern bool ModelViewRedraw;

// The pop-up hints of the whole application.
void SetApplicationHints(bool on);
bool ApplicationHints();

// ---- The colour and window preferences dialog

// What the dialog edits while it is open; the record is changed only by OK.
struct ColorPrefChoices {
  uint32_t window = 0;
  uint32_t luff = 0;
  uint32_t leech = 0;
  uint32_t line = 0;
  bool largeText = false;
  int degreeChar = 0;
  bool fixedFolder = false; // keep the preferences in the fixed data folder
  bool fullScreen = false;
  bool scrollBars360 = false;
  bool hints = false;
  bool centre = false;
  // "Default Settings" was pressed: the shape editor colours, and with diagnostics on the
  // service preset of the machine settings, are set when OK stores the choices.
  bool shapeEditorDefaults = false;
  bool machinePreset = false;
};

ColorPrefChoices ColorPrefFromRecord();
// "Default Settings": the dialog's choices and the dialog font.
void ColorPrefDefaults(ColorPrefChoices& c);
std::string DegreeLabel(int degreeChar);
// OK: the choices and the dialog font go into the record (the dialog then writes the
// preferences file). True when the centring choice changed, so that every form is placed anew.
bool StoreColorPrefs(const ColorPrefChoices& c);
// The service preset of the machine and fabric settings.
void ApplyMachinePreset();
extern const char* const FixedFolderNotice;
extern const char* const OtherFontsNotice;
// The question asked before a dialog font other than Calibri is taken.
extern const char* const FontNameQuestion;
// Calibri, or the metric twin that stands in for it on this system.
bool IsCalibri(const std::string& fontName);

// The form's run routine: true after OK.
bool RunColorPrefDialog(const std::string& luffCaption, const std::string& leechCaption);

// ---- The 3-D view settings window

// A track bar position (0..20) into the record; false when the stored value is close
// enough to stay.
bool StoreLightSetting(const prefs::RealField& field, int position);
int LightSettingPosition(double value);

// The custom colour entries of a colour dialog ("colorA=" and the stored text) and back.
using CustomColourList = prefs::StringArrayField<8, 16>;
std::vector<std::string> CustomColourEntries(const CustomColourList& list);
void StoreCustomColourEntries(const std::vector<std::string>& entries,
                              const CustomColourList& list);
// An entry's colour (red in the low byte); white when its text is no hex number.
uint32_t CustomColourValue(const std::string& entry);
std::string CustomColourEntry(int index, uint32_t colour);

// Where the window of the given size stands on the screen by its stored fractions.
platform::ScreenPoint ViewPrefPosition(const platform::ScreenRect& screen, int width, int height);
bool ViewPrefWanted();
void PlaceViewPrefWindow();

// ---- The check preferences report: one memo line per text.
void RunCheckPrefDialog(const std::vector<std::string>& lines);
