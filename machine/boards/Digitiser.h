#pragma once
// The digitiser: a carriage on the table whose encoders report where it is. The user traces
// paper patterns with its puck; the clicks become points of traced panels, which the window
// edits and finally turns into nest panels. A reader thread polls the board for position
// packets while the window is open; the main thread edits the same panels only while the
// reader is held in its pause.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/PrefMachine.h"

struct Panel2D;
namespace platform {
class Canvas;
}

inline constexpr int DigitisedMaxPoints = 1000;
inline constexpr int DigitisedMaxCircles = 100;
inline constexpr int DigitisedStackSize = 20;
inline constexpr int DigitisedNameLength = 50;

// Point kinds.
inline constexpr uint8_t CornerPoint = 0;
inline constexpr uint8_t SplinePoint = 1;
inline constexpr uint8_t FinalPoint = 2; // ends a group

struct DigitisedPoint {
  int32_t x = 0; // encoder counts
  int32_t y = 0;
  uint8_t kind = CornerPoint;
};
struct DigitisedCircle {
  int32_t x = 0; // centre, counts
  int32_t y = 0;
  double radius = 0; // mm
  uint8_t outline = 0;
};
struct RemovedPoint {
  DigitisedPoint point;
  int32_t index = 0; // where it was (0-based)
};

// One traced panel. A group is a run of points ending at a final point or at the last point.
struct DigitisedPanel {
  std::string name;
  int32_t count = 0;
  DigitisedPoint points[DigitisedMaxPoints];
  int32_t circleCount = 0;
  DigitisedCircle circles[DigitisedMaxCircles];
  int32_t removedCount = 0;
  RemovedPoint removed[DigitisedStackSize];
  DigitisedPanel* next = nullptr;
};

// ---- Rules of one panel (indexes 0-based).
// The group holding point i: its first and last index.
void DigitisedGroupOf(const DigitisedPanel& p, int i, int& first, int& last);
bool DigitisedGroupClosed(const DigitisedPanel& p, int first, int last);
// The last group's first index and size (size 0 on an empty panel).
int DigitisedLastGroupSize(const DigitisedPanel& p, int& first);
// At least 2 counts from the last point in X or Y; the first point is always new.
bool IsNewDigitisedPosition(const DigitisedPanel& p, int32_t x, int32_t y);
// Appends (when there is room) and empties the removed-point stack.
bool AppendDigitisedPoint(DigitisedPanel& p, int32_t x, int32_t y, uint8_t kind);
// After a final point: a group of at least 4 points whose end lies within the gap of its
// first point snaps onto it.
void ApplyClosingRule(DigitisedPanel& p, double gapMm, double xScale, double yScale);
// Between the two neighbours of the nearest segment (within 10^7 squared counts, foot on the
// segment); false when there is none.
bool InsertDigitisedPoint(DigitisedPanel& p, int32_t x, int32_t y, uint8_t kind);
// Removes point i; it is remembered only while the stack holds fewer than 20.
void RemoveDigitisedPoint(DigitisedPanel& p, int i);
bool UndoDigitisedRemove(DigitisedPanel& p);
// The last group's last point takes the first point's place and ends the group; false (and
// nothing changes) with fewer than 4 points in the group.
bool CloseLastDigitisedPoint(DigitisedPanel& p);
// Corner or final becomes spline, spline becomes corner (only with more than 2 points).
void ToggleDigitisedPoint(DigitisedPanel& p, int i);
// The smallest whole number that no panel of the list bears.
std::string NewDigitisedPanelName(const DigitisedPanel* list);
DigitisedPanel* NewDigitisedPanel(const DigitisedPanel* list);
void FreeDigitisedPanels(DigitisedPanel*& list);

// ---- The board's packets.
// Y is a 16-bit count that wraps; the unwrapping follows it across the wrap.
struct EncoderUnwrap {
  bool started = false;
  int32_t previous = 0;
  int32_t wraps = 0;
  int32_t Apply(uint16_t raw);
};
// A 7-byte position packet (byte 0 = 50): its buttons and the corrected position.
bool DecodePositionPacket(const std::vector<uint8_t>& frame, EncoderUnwrap& unwrap, double skew,
                          uint8_t& buttons, int32_t& x, int32_t& y);
// The frames of the calibration, as the board takes them.
std::vector<uint8_t> XCalibrationFrame(double xScale);
std::vector<uint8_t> YCalibrationFrame(double yScale, double skew);
// Writes a byte to the digitiser's link at once; the result is not checked.
void DigitiserSendByte(uint8_t b);

// ---- Calibration arithmetic: the scale from the counts between A and B and the measured
// distance, accepted within 2 % of the nominal scale; else the message to show.
bool CalibrationScale(int32_t counts, double distance, double nominal, double& scale,
                      std::string& refusal);

// ---- Turning a traced panel into a nest panel (appended to the nest and selected).
Panel2D* DigitisedToNestPanel(const DigitisedPanel& d, double xScale, double yScale);

// ---- The window's state, owned by the main thread and read by the reader.
enum DigitiseMode {
  AddMode = 1,
  InsertMode = 2,
  ToggleMode = 3,
  RemoveMode = 4,
  CircleMode = 5,
  CalibrationMode = 6
};
struct DigitiseWindow {
  DigitisedPanel* list = nullptr;
  DigitisedPanel* current = nullptr;
  std::atomic<int32_t> puckX{0}, puckY{0};
  int32_t originX = 0, originY = 0;
  std::atomic<int> mode{AddMode};
  std::atomic<uint8_t> previousButtons{0};
  std::atomic<int> pauseCounter{0};
  std::atomic<bool> paused{false};
  std::atomic<bool> readerWaiting{false}; // in a call into the main thread
  std::atomic<int> failures{0};
  std::atomic<bool> redrawRequest{false};
  // Position packets the reader has finished with.
  std::atomic<int> packetsHandled{0};
  EncoderUnwrap unwrap;
  bool bold = true;
  // Panel selector (1-based).
  int selectorMax = 1, selectorPosition = 1;
  bool selectorEnabled = true;
  // View: pixels per mm and the centre in pixels; the drawing rectangle.
  double viewScale = 1, centreX = 0, centreY = 0;
  int rectLeft = 0, rectTop = 0, rectWidth = 0, rectHeight = 0;
  // What the last full redraw drew with, and the cross-hair drawn (XOR) since.
  double drawnScale = 0, drawnCentreX = -1e9, drawnCentreY = -1e9;
  bool crossShown = false;
  int crossX = 0, crossY = 0;
  int mouseX = 0, mouseY = 0;
  std::string statusX, statusY, statusL;
  std::string failedText; // "failed" after the fifth failed read in a row
};
extern DigitiseWindow Digitise;

// What the reader hands to the main thread; the window installs them. Each runs there.
struct DigitiseCallbacks {
  void (*redraw)(bool full) = nullptr;
  void (*tools)() = nullptr;
  void (*panelEnded)() = nullptr; // Edit1 and the selector after a new panel
  void (*failed)() = nullptr;
};
extern DigitiseCallbacks DigitiseHooks;

void PauseReader();
// A full redraw by the reader when it runs, else at once.
void RequestDigitiseRedraw();
void ResumeReader();
// Ending the current panel: a new empty panel after it becomes current (only when the
// current one has points).
void EndDigitisedPanel();
// What a position packet does to the current panel (the reader calls it; tests too).
void HandleDigitiserButtons(uint8_t buttons, int32_t x, int32_t y);

class TReadEncoderThread {
public:
  TReadEncoderThread();
  ~TReadEncoderThread();
  void Start();
  void Terminate();
  void WaitFor();
  std::atomic<bool> redrawRequest{false};

private:
  void Execute();
  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{true};
};

// The view that fits the current panel into the drawing rectangle.
void FitDigitiseView();
platform::Canvas& DigitiseCanvas();
// Draws the panel on the window's canvas (the main thread only).
void DrawDigitiser(bool full);
// The tool buttons' enabling: toggle, circles, insert, remove.
struct DigitiseTools {
  bool toggle = false, circles = false, insert = false, remove = false;
};
DigitiseTools DigitiseToolState();
// The point nearest to a screen position, -1 when the panel has none.
int NearestDigitisedPoint(int sx, int sy);
// The mouse edits of modes 3 to 5 at a screen position.
void DigitiseMouseEdit(int sx, int sy);
// Menu commands.
void DigitiseMakeOrigin();
void DigitiseUndoRemove();
void DigitiseCloseLastPoint();
std::string DigitiseInfoText();
void DigitiseSelectPanel(int position);
void DigitiseRename(const std::string& text);
// The calibration of one axis; `waitForPoint` runs the main thread's pending calls until the
// temporary panel holds a point and says whether it did (false: the user closed the window).
bool DigitiseCalibrate(bool yAxis, bool (*waitForPoint)(), void (*instruction)(const std::string&));
// "Add to nesting": every traced panel becomes a nest panel.
void DigitiseStore();

// The digitiser window; true when it was closed with "Add to nesting".
bool ShowDigitiser();
// The window's form (in the form file).
bool RunDigitiseWindow();
// The device version the digitiser reported when its link opened; 4 and above have a laser.
extern uint8_t DigitiserDeviceVersion;
