/*
 * Connects the developer entries of the menu and the two zoom images to their actions: zooming the
 * nest, plotting or cutting a random test path, showing group numbers, drawing an import's
 * tracing, applying a machine preset, adding a square and streaming a wave file to a device behind
 * the USB adapter. InstallDeveloperMenu registers the handlers, and the rest runs from them. A
 * test path travels in TestPathPoints, TestPathLength and TestPathWidth, which are filled before
 * StartPlotJob, and the points are dropped after it. Adapter work starts with ConnectAdapter,
 * exchanges commands and replies, and closes with EndAdapterSession.
 */
#include "nesting/DeveloperMenu.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <string>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/KivTrace.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/link/ComPort.h"
#include "machine/link/LegacyUart.h"
#include "machine/link/UsbLink.h"
#include "machine/setup/PIDTuning.h"
#include "nesting/NestDocuments.h"
#include "nesting/NestUndo.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "plotting/PlotStart.h"
#include "plotting/TestPlots.h"

// A relative name, so the file is looked for and written in the current working directory.
std::string RandomPathFile = "random.dat";
// Null until somebody sets it; kivPref1Click tests it before the call.
void (*DeveloperPresetEditorHook)() = nullptr;
DxfDrawTrace DxfDrawGrouping;

namespace {

// The test path holds at most this many points.
constexpr int MaxTestPoints = 5000;
// The sound device's number on the adapter's bus.
constexpr uint8_t SoundDevice = 30;

// The kept path is rounded to five decimals, so a repeated path can differ from the one first
// plotted by up to 0.000005 in each coordinate.
std::string Fixed5(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.5f", v);
  return buf;
}

// Reads the kept path; false when the file is missing, not a path, or the user wants a new
// one.
bool RepeatLastPath(const Point2D& area) {
  // The file holds a flag that must be 1, the number of points, then an x and a y for each point.
  // Any return of false makes MakeRandomTestPath go on to ask for a new path.
  std::ifstream in(RandomPathFile);
  if (!in) return false;
  int flag = 0;
  if (!(in >> flag) || flag != 1) return false;
  int count = 0;
  if (!(in >> count) || count < 1 || count > MaxTestPoints) return false;
  platform::ScreenPoint m = platform::MousePos();
  if (MessageBoxAt("repeat last plot(" + std::to_string(count) + " lines)?", false, true, 6, m.y,
                   m.x) != platform::mrYes)
    return false;
  // Read into a local list first: a file that ends early returns false with TestPathPoints
  // untouched.
  std::vector<Point2D> points;
  points.reserve(count);
  for (int i = 0; i < count; ++i) {
    Point2D p;
    if (!(in >> p.x >> p.y)) return false;
    points.push_back(p);
  }
  TestPathPoints = std::move(points);
  TestPathLength = area.x;
  TestPathWidth = area.y;
  return true;
}

// The answer to "number of lines" last time.
double LastLineCount = 100;

// NestFitMode is true while the whole nest is fitted to the window, so one click handler can serve
// both images: the first click starts a zoom, the next one returns to the fitted view.
void ZoomOrUnzoom() {
  if (NestFitMode)
    Zoom1Click();
  else
    Unzoom1Click();
}

// Sends the bytes one at a time, as the adapter expects them.
void SendBytes(std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes)
    USBWrite(b);
}

// Tries up to five times and stops at the first success; false means that all five attempts
// failed.
bool ConnectAdapter() {
  bool updated = false;
  for (int attempt = 0; attempt < 5; ++attempt)
    if (ConnectUSBAdapter(false, updated, 5)) return true;
  return false;
}

// Low byte first, as wave files store numbers, whatever the byte order of the host.
uint16_t Word(const unsigned char* b) {
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

// Each byte is widened to unsigned before its shift, because a top byte of 128 or more would not
// fit a signed int when shifted by 24. The bytes 0x44 0xAC 0 0 give 44100.
uint32_t Long(const unsigned char* b) {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// A read that hits the end of the file returns false and may leave the buffer partly overwritten,
// so its content counts only after true.
bool ReadExactly(std::istream& in, unsigned char* buffer, int n) {
  in.read(reinterpret_cast<char*>(buffer), n);
  return in.gcount() == n;
}

} // namespace

// ---- Zoom

void Zoom1Click() {
  KorvidWindow& k = Korvid;
  k.Panel[3].Visible = false;
  k.Panel[4].Visible = true;
  ReleaseToolPanel(3);
  NestFitMode = false;
  // A box still showing from an earlier pick would stay behind on the nest.
  if (k.zoomPick) DrawZoomBox(k.currentPoint);
  // Set only after the earlier pick has been tested, and currentPoint is replaced only after the
  // old box was drawn at its old place.
  k.zoomPick = true;
  k.currentPoint = {k.Panel[3].Left, k.Panel[3].Top};
  DrawZoomBox(k.currentPoint);
  EnableToolImages(false);
  if (KorvidHost* host = GetKorvidHost()) host->CanvasChanged();
}

void Unzoom1Click() {
  KorvidWindow& k = Korvid;
  k.Panel[4].Visible = false;
  k.Panel[3].Visible = true;
  ReleaseToolPanel(4);
  NestFitMode = true;
  // The scale is calculated on both sides of LayoutDrawingArea, and the polygons are dropped each
  // time, so the redraw below rests on the scale that belongs to the new layout and not on the
  // first one.
  CalcNestViewScale();
  KillAllPanelPolygons();
  NestView.originX = 0;
  LayoutDrawingArea();
  CalcNestViewScale();
  KillAllPanelPolygons();
  InvalidateShape1();
  FitNestView();
  RedrawPanelsInRect(k.drawingArea, true);
  DrawNestRuler(KorvidCanvas, k.rulerArea, true, false);
  PushNestUndo();
  if (KorvidHost* host = GetKorvidHost()) host->CanvasChanged();
}

void Image3Click() {
  ZoomOrUnzoom();
}

// ---- The random test path

Point2D RandomTestArea(int machineType) {
  // Gives the x and y extent of the test path for the machine; a kind without a case of its own,
  // such as CutterMkII, gets 1130 by 1385.
  const MachineKind kind = MachineKindOf(machineType);
  switch (kind) {
  case MachineKind::CutterMkIII:
    return {1065, 1385};
  case MachineKind::Plexo:
  case MachineKind::PlexoCan:
    return {1350, 1500};
  case MachineKind::Plot2:
  case MachineKind::Cut2:
    return {900, 1000};
  default:
    return {1130, 1385};
  }
}

bool MakeRandomTestPath() {
  const Point2D area = RandomTestArea(MachineNumber(CurrentMachine()));
  if (RepeatLastPath(area)) return true;
  double answer = LastLineCount;
  if (!AskReal("number of lines", "", 120, answer, 1, 1000000, 8)) return false;
  // The answer is kept before the cap: after 7000 the path has 5000 points, but the next question
  // offers 7000 again.
  LastLineCount = answer;
  const int count = static_cast<int>(std::min<double>(std::lround(answer), MaxTestPoints));
  std::ofstream out(RandomPathFile, std::ios::trunc);
  // A file that cannot be opened does not stop the test; the path is still made in memory and just
  // cannot be repeated later.
  if (out) out << "1\n" << count << "\n";
  // The seed counts whole seconds, so two paths of equal size made within the same second are
  // identical.
  std::mt19937 random(static_cast<uint32_t>(std::time(nullptr)));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  TestPathPoints.clear();
  TestPathPoints.reserve(count);
  for (int i = 0; i < count; ++i) {
    // Keeps each point at least 0.01 inside the area. With an x extent of 1065, a random 0 gives
    // 0.01, 0.5 gives 532.5, and the largest stays below about 1064.99.
    Point2D p{unit(random) * (area.x - 0.02) + 0.01, unit(random) * (area.y - 0.02) + 0.01};
    TestPathPoints.push_back(p);
    if (out) out << Fixed5(p.x) << "\n     " << Fixed5(p.y) << "\n";
  }
  TestPathLength = area.x;
  TestPathWidth = area.y;
  return true;
}

void FreeRandomTestPath() {
  TestPathPoints.clear();
  // clear alone would keep the capacity of up to 5000 points; this asks for the memory back.
  TestPathPoints.shrink_to_fit();
}

// The points are dropped as soon as StartPlotJob returns, so the job must have finished with
// TestPathPoints by then. randomCutClick differs only in the job number.
void Yorv3Click() {
  if (!MakeRandomTestPath()) return;
  StartPlotJob(6);
  FreeRandomTestPath();
}

void randomCutClick() {
  if (!MakeRandomTestPath()) return;
  StartPlotJob(7);
  FreeRandomTestPath();
}

// ---- Diagnostics of the nest

void yorv1Click() {
  if (!NestList || !NestList->firstCurve) return;
  DebugWarn1("group", NestList->firstCurve->contour);
}

void Yorv2Click() {}

void groupid1Click() {
  // Two passes: the first reports the panels that belong to a group, the second the group of each
  // selected panel, including 0 for an ungrouped one.
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->group > 0) DebugWarn2("group>0  ", p->group, p->panelNumber);
  for (Panel2D* p = NestList; p; p = p->next)
    if (p->selected) DebugWarn1("group", p->group);
}

namespace {

// A curve the tracing of an import tries, drawn in the window where the first panel stood
// when the trace was chosen, in the colour of what became of it.
void DrawTracedCurve(const Curve* curve, uint32_t colour) {
  DxfDrawTrace& trace = DxfDrawGrouping;
  const PointArrayHeader* a = CurvePoints(curve);
  if (!trace.on || !trace.view.canvas || !a || a->count < 1) return;
  platform::Canvas& canvas = *trace.view.canvas;
  // The canvas is shared with the other drawing, so its pen colour is kept here and put back after
  // the curve.
  uint32_t pen = canvas.PenColor();
  canvas.SetPenColor(colour);
  // The first point only positions the pen (i > 0 is false); each later one draws a line to it.
  // The origin is added because the traced points are not yet placed on the nest.
  for (int32_t i = 0; i < a->count; ++i)
    ForceDrawTo2D(&trace.view, Add2D(a->points[i], trace.origin), i > 0);
  canvas.SetPenColor(pen);
  if (KorvidHost* host = GetKorvidHost()) host->CanvasChanged();
}

} // namespace

// Choosing the entry again does not switch the tracing off; it takes the present view and the
// first panel's origin anew. With an empty nest the origin is a default point.
void dxfDrawClick() {
  DxfDrawGrouping.on = true;
  DxfDrawGrouping.view = NestView;
  DxfDrawGrouping.origin = NestList ? NestList->origin : Point2D{};
  KivTraceDrawer = DrawTracedCurve;
}

// ---- The developer preset

void kivPref1Click() {
  double frameLength;
  // Only CutterMkII keeps its machine type; every other machine is switched to CutterMkIII before
  // its values are set.
  if (CurrentMachine() == MachineKind::CutterMkII) {
    ComPortIndex.set(2);
    frameLength = 700;
    AccelStep.set(1);
  } else {
    SetCurrentMachine(MachineKind::CutterMkIII);
    ComPortIndex.set(9);
    frameLength = 1800;
    AccelStep.set(2);
  }
  // The factor is a share of the table length: 700 on a table of 1400 gives 0.5. Without a table
  // length the old factor stays, which avoids a division by zero; ParkX below follows the same
  // rule.
  if (TableLength.get() > 0) FrameFactor.set(frameLength / TableLength.get());
  LengthUnit.set(0);
  Decimals.set(1);
  XScale.set(5.3);
  YScale.set(5.7);
  SkewAngle.set(0);
  XDiff.set(0);
  ZOffset.set(310);
  CentreOffset.set(0);
  LMarkOption.set(0);
  NegativeHomeOption.set(0);
  NegativeXOption.set(0);
  KnifeUpSensorOption.set(0);
  CurrentPen.set(1);
  PenXOffset(1).set(78);
  PenYOffset(1).set(0);
  for (auto field : {PlotInternalLines, PlotSeamLines, NumberSeamedPanels, NumberUnseamedPanels,
                     MoveNumbersInside})
    field.set(1);
  for (auto field : {HomeOffFabric, StartAtTableEnd, OutwardPlotting, CheckMarks, BackupPlot,
                     PanelsInPanels, EliminateDoubleCut})
    field.set(0);
  if (TableLength.get() > 0) ParkX.set(100.0 / TableLength.get());
  ParkY.set(1.0 / 15);
  WindowColour.set(0xC0C0C0);
  // Runs in the middle of the preset, so the fields set below overwrite whatever the hook gave
  // them, while its changes to the fields above remain.
  if (DeveloperPresetEditorHook) DeveloperPresetEditorHook();
  MoveSpeed.set(1000);
  PenSpeed.set(1000);
  RotarySpeed.set(1000);
  PenDelay.set(300);
  RotaryDelay.set(100);
  BounceDown.set(0);
  BounceUp.set(0);
  BounceDownValue.set(0);
  BounceUpValue.set(0);
  for (auto field : {EdgeShift, Fabric1078, PanelGap, PenLift, RotaryKnifeLift, RotaryStartUnder,
                     RotaryEndUnder, PlotSectionLength})
    field.set(0);
  CutSectionLength.set(100000);
  ZHomeAngle.set(999000);
  Fabric1147.set(10.0);
  Fabric1164.set(0);
  AllJoins = 0;
  // Comes after the fields are set and ahead of the two file calls, so a setting added to the
  // preset belongs above this line.
  PackOptions();
  // The preset leaves the machine type 14 or 17, so no board keeps this calibration.
  ReadWriteFabricFile(false);
  ReadWritePrefsFile(false);
}

// ---- "add square"

void addsquare1Click() {
  KorvidWindow& k = Korvid;
  // Stays 0 while the panel is in the list without its curves, envelopes or polygon points. A
  // return added before the line that sets it to 1 would have to restore it.
  k.paintReady = 0;
  Panel2D* panel = NewPanel2D();
  if (!panel) OutOfRam();
  // Taken before the panel joins the list, so the maximum is that of the other panels and the
  // square gets the next number.
  panel->drawingOrder = static_cast<uint16_t>(GetMaxDrawingOrder() + 1);
  PrependPanel(NestList, panel);
  MakeShapeCurves(panel, 0, 500, 500);
  panel->panelNumber = 1;
  UpdatePanelEnvelopes(panel, 0);
  // Must precede RegroupSelectedPanels, which works on the selection.
  panel->selected = 1;
  SetNestModified();
  NestBackupPending = true;
  RegroupSelectedPanels();
  MovePanel(panel, 100, 100);
  KeepAllPanelsOnFabric();
  FitNestView();
  CalcAllPanel2DPolyPoints();
  k.paintReady = 1;
  InvalidateShape1();
  InvalidateStatusBar();
  InvalidateRuler();
  UpdateColourSwatch();
}

// ---- The sound device behind the USB adapter

bool ReadAdapterByte(uint8_t& value, int hundredths) {
  // In screen-only mode this fails at once, without waiting for the time limit and without
  // touching value.
  if (ScreenOnlyFlag != 0) return false;
  return USBReadWithin(value, hundredths);
}

// A reply is three bytes: a 2, a byte that is read and ignored, and the value. After another first
// byte, up to two more are read with short waits, so that the rest of a strange reply does not
// stand in front of the next one. On failure value keeps what the caller put in it, which is why
// callers start it at 0.
bool ReadAdapterReply(uint8_t& value, int hundredths) {
  uint8_t first = 0;
  if (!ReadAdapterByte(first, hundredths)) return false;
  uint8_t a = 0, b = 0;
  if (first != 2) {
    ReadAdapterByte(a, 20);
    ReadAdapterByte(b, 20);
    return false;
  }
  if (!ReadAdapterByte(a, 100)) {
    DebugWarn("CanRead3");
    return false;
  }
  if (!ReadAdapterByte(b, 100)) {
    DebugWarn("CanRead4");
    return false;
  }
  value = b;
  return true;
}

// The leading byte is the number of bytes that follow it: 2 here for the device and the value, 3
// in the word command.
void SendAdapterByteCommand(uint8_t value) {
  SendBytes({2, SoundDevice, value});
}

void SendAdapterWordCommand(uint16_t value) {
  // Low byte first: 1000 goes out as 3, 30, 232, 3.
  SendBytes({3, SoundDevice, static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)});
}

void EndAdapterSession() {
  SendBytes({2, SoundDevice, 12, 16});
  // Leaves the last bytes time to go out before the port is closed.
  DelayHundredths(2);
  CloseCommPort();
}

void ultraSound1Click() {
  if (!ConnectAdapter()) return;
  DebugWarn("HERE US");
  SendAdapterByteCommand(10);
  uint8_t temperature = 0;
  // The result is not tested, so a reply that never came shows as temperature 0.
  ReadAdapterReply(temperature, 100);
  DebugWarn1("temp", temperature);
  EndAdapterSession();
}

void wavClick() {
  if (!ConnectAdapter()) return;
  SendAdapterByteCommand(10);
  uint8_t reply = 0;
  ReadAdapterReply(reply, 200);
  // The device must answer 100 before a file is asked for; no answer leaves reply at 0 and ends
  // here too.
  if (reply != 100) return;
  NestFileDialog d;
  d.name = "OpenDialogWav";
  d.filter = "wave(*.WAV)|*.WAV";
  d.initialDir = DataFolder();
  d.mustExist = true;
  // When the dialog is cancelled, a zero goes out in the place where SendWaveFile would send its
  // packet count.
  if (RunNestFileDialog(d))
    OpenWaveFile(d.fileName);
  else
    SendAdapterWordCommand(0);
  // Waits up to 100 seconds for the first byte of the device's closing reply, then only a tenth of
  // a second for that of a second one.
  ReadAdapterReply(reply, 10000);
  ReadAdapterReply(reply, 10);
  EndAdapterSession();
}

void OpenWaveFile(const std::string& name) {
  // Binary mode, because text mode on Windows would alter line-end bytes and could stop at a 0x1A
  // among the samples.
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    ShowMsg("unable to read file: " + name + "  error" + std::to_string(errno));
    return;
  }
  SendWaveFile(in);
}

// Checks the whole header before the first word goes to the adapter, so a rejected file sends
// nothing. False can also come later, when the samples run out early and part of the sound has
// already been sent.
bool SendWaveFile(std::istream& in) {
  unsigned char b[16];
  if (!ReadExactly(in, b, 4) || std::string(reinterpret_cast<char*>(b), 4) != "RIFF") {
    ShowMsg("sorry - this is not a wave file");
    return false;
  }
  // The RIFF size, "WAVE" and the format chunk's name.
  if (!ReadExactly(in, b, 12) || !ReadExactly(in, b, 4)) {
    ShowMsg("error - end of file encountered early");
    return false;
  }
  // The 12 bytes read before are passed over without a comparison, and the second read starts at b
  // again, so b now holds the four-byte size of the format chunk. It is tested in two halves: the
  // low one must be 16, the high one 0.
  const uint16_t chunkLow = Word(b);
  if (chunkLow != 16) {
    ShowMsg("sorry, read ChunkSize of " + std::to_string(chunkLow) +
            " when it should have been 16");
    return false;
  }
  if (Word(b + 2) != 0) {
    ShowMsg("sorry, wrong ChunkSize");
    return false;
  }
  if (!ReadExactly(in, b, 16)) {
    ShowMsg("error - end of file encountered early");
    return false;
  }
  // Offsets in the format chunk: the format at 0, the channels at 2, the sample rate at 4, the
  // bits per sample at 14.
  if (Word(b) != 1) {
    ShowMsg("sorry - wrong format.  file needs to be uncompressed");
    return false;
  }
  if (Word(b + 2) != 1) {
    ShowMsg("sorry - needs to be a mono file");
    return false;
  }
  const uint32_t rate = Long(b + 4);
  // b + 8: the byte rate and the block size are not needed.
  const int bitsLow = b[14];
  if (bitsLow != 8 && bitsLow != 16) {
    ShowMsg("sorry this is " + std::to_string(bitsLow) + " bits per sample - needs to be 8 or 16");
    return false;
  }
  if (b[15] != 0) {
    ShowMsg("sorry - needs to be 8 or 16 bits per sample");
    return false;
  }
  const bool wide = bitsLow == 16;
  int rateCode;
  if (rate == 44100)
    rateCode = 1792;
  else if (rate == 22050)
    rateCode = wide ? 1536 : 1792;
  else if (rate == 11025)
    rateCode = wide ? 1280 : 1536;
  else {
    ShowMsg("unsupported frequency: " + std::to_string(rate) + " samples per second");
    return false;
  }
  // The data chunk must follow the format chunk directly; a file with another chunk in between,
  // such as LIST, is turned away. The name is compared in capitals, so the usual "data" matches.
  if (!ReadExactly(in, b, 8)) {
    ShowMsg("error - end of file encountered early");
    return false;
  }
  std::string name(reinterpret_cast<char*>(b), 4);
  for (char& c : name)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name != "DATA") {
    ShowMsg("sorry - DATA not found");
    return false;
  }
  const uint32_t size = Long(b + 4);
  ShowMsg(std::to_string(size));
  const long samples = wide ? size / 2 : size;
  const long total = samples + 2;
  // Always leaves room for the two extra slots: 1000 samples make a total of 1002 and 4 packets,
  // that is 1024 slots, 24 of them silent. A total that is an exact multiple of 256 gets one more
  // packet, so 254 samples make 2.
  const long packets = total / 256 + 1;
  ShowMsg(std::to_string(packets) + " , " + std::to_string(total));
  SendAdapterWordCommand(static_cast<uint16_t>(packets));
  uint8_t low = 0, high = 0;
  ReadAdapterReply(low, 500);
  ReadAdapterReply(high, 500);
  // The device returns the count in two replies, low byte first: 4 and 1 stand for 260. It is
  // shown to the user, then the count is sent once more ahead of the rate.
  ShowMsg("packetCount " + std::to_string(low + 256 * high));
  SendAdapterWordCommand(static_cast<uint16_t>(packets));
  // For 16-bit samples the subtraction goes negative and wraps in the cast, which sets the top
  // bit: 1792 + 27 is 1819 for 8 bits and becomes 34587 for 16.
  SendAdapterWordCommand(static_cast<uint16_t>(rateCode + 27 - (wide ? 32768 : 0)));
  for (long slot = 0; slot < packets * 256; ++slot) {
    uint8_t lo = 0, hi = 0;
    // The two slots past the data's own samples and the rest of the last packet are
    // silence: the data chunk is often the file's last, so nothing stands behind it.
    if (slot < samples) {
      char c;
      if (!in.get(c)) {
        ShowMsg("error - end of file encountered early");
        return false;
      }
      // A 16-bit sample is stored low byte first. An 8-bit sample takes the high byte and leaves
      // the low one 0, so 0x80 goes out as 0x8000.
      if (wide) {
        lo = static_cast<uint8_t>(c);
        if (!in.get(c)) {
          ShowMsg("error - end of file encountered early2");
          return false;
        }
      }
      hi = static_cast<uint8_t>(c);
    }
    SendBytes({3, SoundDevice, lo, hi});
    // After each packet of 256 slots the sender waits for two replies, which paces it to the
    // device. A missing reply only costs the waiting time; the next packet is sent all the same.
    // The slots are a multiple of 256, so the last packet is waited for too.
    if ((slot + 1) % 256 == 0) {
      uint8_t r = 0;
      ReadAdapterReply(r, 1000);
      ReadAdapterReply(r, 500);
    }
  }
  return true;
}

// ---- The window's events

void PID1Click() {
  ShowPIDDialog();
}

void InstallDeveloperMenu() {
  KorvidEvents& events = KorvidEventHandlers;
  // Both images share one handler, since NestFitMode and not the image clicked decides between
  // zooming and returning.
  events.ImageClick[3] = Image3Click;
  events.ImageClick[4] = Image3Click;
  events.ImageMouseDown[3] = [] { PressToolPanel(3); };
  events.ImageMouseUp[3] = [] { ReleaseToolPanel(3); };
  events.ImageMouseDown[4] = [] { PressToolPanel(4); };
  events.ImageMouseUp[4] = [] { ReleaseToolPanel(4); };
  // The strings are the keys under which the menu entries find their handlers, so renaming an
  // entry means changing its string here as well.
  SetKorvidMenuHandler("Zoom1", Zoom1Click);
  SetKorvidMenuHandler("Unzoom1", Unzoom1Click);
  SetKorvidMenuHandler("yorv1", yorv1Click);
  SetKorvidMenuHandler("Yorv2", Yorv2Click);
  SetKorvidMenuHandler("Yorv3", Yorv3Click);
  SetKorvidMenuHandler("randomCut", randomCutClick);
  SetKorvidMenuHandler("kivPref1", kivPref1Click);
  SetKorvidMenuHandler("dxfDraw", dxfDrawClick);
  SetKorvidMenuHandler("addsquare1", addsquare1Click);
  SetKorvidMenuHandler("ultraSound1", ultraSound1Click);
  SetKorvidMenuHandler("wav", wavClick);
  SetKorvidMenuHandler("groupid1", groupid1Click);
  SetKorvidMenuHandler("PID1", PID1Click);
}
