#pragma once
// Every message of the system goes through ShowMsg, the system's own message box placed at
// the mouse; the same box asks Yes/No, Yes/Cancel and Yes/No/Cancel questions. Also the
// diagnostic value boxes and the two small entry dialogs.
#include <cstdint>
#include <string>

#include "platform/ui/Ui.h"

// Shows the message box at the mouse with one button "Ok".
void ShowMsg(const std::string& text);
// Yes 6, No 7, Cancel 2 (also for the single "Ok" button).
int MessageBoxAt(const std::string& text, bool withCancel, bool withNo, int mode, int y, int x);
// A standard information box with OK (and Cancel): returns mrOk or mrCancel.
int InformationBox(const std::string& text, bool withCancel = false);

// Where PlaceDialog puts a form: the pure rule, for a form of size (w, h) now at
// (left, top), with its OK button's centre at okCentre relative to the form (hasOk false:
// no OK button), around the point (x, y), in the given work area.
struct Placement {
  int left;
  int top;
};
Placement PlaceRect(int left, int top, int w, int h, bool hasOk, platform::ScreenPoint okCentre,
                    int x, int y, int mode, const platform::ScreenRect& workArea);

// The geometry of the message box for a message `textWidth` pixels wide, its label at
// `labelLeft`, the Cancel button `cancelWidth` wide.
struct MessageButton {
  bool visible = false;
  int left = 0;
  int width = 0;
};
struct MessageBoxGeometry {
  int width = 0;
  int labelWidth = 0;
  MessageButton yes, no, cancel;
  std::string cancelCaption;
};
MessageBoxGeometry MessageBoxLayout(int textWidth, int labelLeft, int cancelWidth, bool withCancel,
                                    bool withNo, const platform::ScreenRect& workArea);
// The box's height for a wrapped label `labelHeight` high, at most the work area's.
int MessageBoxHeight(int labelHeight, const platform::ScreenRect& workArea);

// The run routine of the message box; `clearMark` lets it be placed afresh.
int ShowMessageBox(const std::string& text, bool withCancel, bool withNo, int mode, int y, int x,
                   bool clearMark);

// The font applied to every dialog.
extern platform::FontSpec DialogFont;

// Diagnostics: off unless switched on; they gate every diagnostic box.
bool DebugOn();
void SetDebugOn(bool on);
extern int64_t DebugEventCounter;
extern int32_t DebugStopCount;
extern bool DebugOptions[6];

void DebugWarn(const std::string& text);
void DebugWarn1(const std::string& text, double a);
void DebugWarn2(const std::string& text, double a, double b);
void DebugWarn3(const std::string& text, double a, double b, double c);
void DebugWarn5(const std::string& text, double a, double b, double c, double d, double e);

// The run routine of the diagnostic box: shows the text with the stop count and the option
// flags and reads them back on OK.
void ShowDebugBox(const std::string& text);
// Reads a whole number as the stop count is typed (blanks around it, an optional sign);
// false leaves `value` as it was.
bool ReadWholeNumber(const std::string& text, int32_t& value);

bool AskString(const std::string& prompt, int width, const std::string& help, std::string& value);
bool AskReal(const std::string& prompt, const std::string& help, int timeoutSeconds, double& value,
             double min, double max, int unit);
