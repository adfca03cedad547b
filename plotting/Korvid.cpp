/*
 * Each operation finds the family of the current machine type, converts its coordinates and calls
 * the matching hook in that family's device table; an empty hook is skipped. The pen and knife
 * flags filter out repeated tool commands, so they must be reset before a job, which OpenPlotJob
 * does. The job sequences at the job level combine these operations into opening, closing, parking
 * and feeding to the next frame. The last part is a device that records its calls as text and can
 * be installed in place of a real one.
 */
#include "plotting/Korvid.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/PrefMachine.h"
#include "platform/ui/Ui.h"
#include "plotting/PlotList.h"

uint8_t KorvidPenIsDown = 1;
uint8_t KorvidKnifeIsOn = 1;

namespace {

// A null entry is allowed and is answered with EmptyDevice.
const KorvidDevice* Installed[KorvidFamilyCount] = {};
bool InstalledLoaded = false;

const KorvidDevice EmptyDevice{};

// The defaults are fetched on first use and only once, so a device installed later by
// SetKorvidDevice is not overwritten.
void LoadDefaults() {
  if (InstalledLoaded) return;
  for (int f = 0; f < KorvidFamilyCount; ++f)
    Installed[f] = DefaultKorvidDevice(static_cast<KorvidFamily>(f));
  InstalledLoaded = true;
}

KorvidFamily Family() {
  return KorvidFamilyOf(MachineType.get());
}

const KorvidDevice& Device() {
  return KorvidDeviceOf(Family());
}

bool IsBoardFamily(KorvidFamily f) {
  return f == KorvidFamily::OwnBoards || f == KorvidFamily::CarriageDrives;
}

// The writers that take device units rather than millimetres.
bool ScaledOutput() {
  KorvidFamily f = Family();
  // These families receive millimetres unchanged; for Zkt a preference decides, and the remaining
  // families are scaled.
  if (f == KorvidFamily::None || IsBoardFamily(f) || f == KorvidFamily::HpDialect) return false;
  if (f == KorvidFamily::Zkt) return ScaleZktOutput.get() != 0;
  return true;
}

// Only the boards are mirrored, and they are never scaled, so at most one of the two conversions
// applies to a point.
bool RailSideMirror() {
  return NegativeHomeOption.get() != 0 && IsBoardFamily(Family());
}

// With a table width of 1800, a mirrored y of 300 is sent as 1500.
Point2D ToDevice(Point2D p) {
  if (ScaledOutput()) {
    p.x *= XScale.get();
    p.y *= YScale.get();
  }
  if (RailSideMirror()) p.y = TableWidth.get() - p.y;
  return p;
}

// A radius has no axis, so it takes the mean of both scales: with 40 and 42 a radius of 10 becomes
// 410.
double RadiusToDevice(double r) {
  if (ScaledOutput()) r *= 0.5 * (XScale.get() + YScale.get());
  return r;
}

void Internal(const char* routine) {
  PlotMessage(std::string("1 in ") + routine);
}

// The families whose label is the standard HP comment line.
void StandardHpComment(const std::string& text) {
  const KorvidDevice& hp = KorvidDeviceOf(KorvidFamily::StandardHp);
  if (hp.label) hp.label(text);
}

// Hook parameters and arguments are deduced separately, so that a temporary such as the result of
// ToDevice can bind to a hook's const reference. The temporary lives until the hook returns; a
// hook that needs the point later must copy it.
template <class... P, class... A> void Forward(void (*hook)(P...), A&&... args) {
  if (hook) hook(std::forward<A>(args)...);
}

double MoveSpeedNow() {
  return ::MoveSpeed.get();
}

void MoveTo(const Point2D& p, double speed) {
  KorvidSendPoint(p, speed);
}

// Lets the mechanics finish a step of the feed before the next one starts; the length is a fabric
// setting in milliseconds.
void FeedPause() {
  KorvidDelay(Fabric1038.get());
}

} // namespace

// A machine kind not listed here falls to None, which makes KorvidOpen fail, so a new kind needs a
// case before it can plot.
KorvidFamily KorvidFamilyOf(int machineType) {
  const MachineKind kind = MachineKindOf(machineType);
  switch (kind) {
  case MachineKind::PlotterMkI:
  case MachineKind::PlotterMkII:
  case MachineKind::CutterMkI:
  case MachineKind::CutterMkII:
  case MachineKind::HotKnifeMkI:
  case MachineKind::HotKnifeMkII:
  case MachineKind::CutterMkIII:
  case MachineKind::Plexo:
  case MachineKind::OtherCutter:
  case MachineKind::PlexoCan:
    return KorvidFamily::OwnBoards;
  case MachineKind::Plot2:
  case MachineKind::Cut2:
    return KorvidFamily::CarriageDrives;
  case MachineKind::TandrelAnc:
  case MachineKind::UlmekAnc:
    return KorvidFamily::Anc;
  case MachineKind::StandardHp:
    return KorvidFamily::StandardHp;
  case MachineKind::TandrelHp:
  case MachineKind::UlmekHp:
  case MachineKind::UlmekHpCutter:
    return KorvidFamily::HpDialect;
  case MachineKind::VerarovPlotter:
  case MachineKind::VerarovCutter:
    return KorvidFamily::Verarov;
  case MachineKind::ZktCutter:
    return KorvidFamily::Zkt;
  case MachineKind::DxfCutter:
    return KorvidFamily::DxfCutter;
  default:
    return KorvidFamily::None;
  }
}

const KorvidDevice& KorvidDeviceOf(KorvidFamily family) {
  LoadDefaults();
  const KorvidDevice* d = Installed[static_cast<int>(family)];
  return d ? *d : EmptyDevice;
}

// Passing null restores the family's default. Only the pointer is kept, so the table must outlive
// its installation; the returned pointer lets the caller put the former device back.
const KorvidDevice* SetKorvidDevice(KorvidFamily family, const KorvidDevice* device) {
  LoadDefaults();
  const KorvidDevice* old = Installed[static_cast<int>(family)];
  Installed[static_cast<int>(family)] = device ? device : DefaultKorvidDevice(family);
  return old;
}

// Both flags claim an active tool, so the first pen-up or knife-off reaches the device whatever
// position the tool was left in. A pen-down straight after the reset would be skipped as a repeat,
// so a job has to raise the pen first.
void KorvidResetToolState() {
  KorvidPenIsDown = 1;
  KorvidKnifeIsOn = 1;
}

bool KorvidOpen(double frameLength, double tableWidth) {
  if (Family() == KorvidFamily::None) {
    Internal("KorvidOpen");
    return false;
  }
  const KorvidDevice& d = Device();
  // A family without an open hook counts as opened.
  return d.open ? d.open(frameLength, tableWidth) : true;
}

void KorvidClose() {
  Forward(Device().close);
}

void KorvidPenDown() {
  if (KorvidPenIsDown) return;
  if (Family() == KorvidFamily::None)
    Internal("KorvidPenDown");
  else
    Forward(Device().penDown);
  // The flag changes even if the hook is empty or a message was shown, so a repeated call stays
  // silent.
  KorvidPenIsDown = 1;
}

void KorvidPenUp() {
  if (!KorvidPenIsDown) return;
  if (Family() == KorvidFamily::None)
    Internal("KorvidPenUp");
  else
    Forward(Device().penUp);
  KorvidPenIsDown = 0;
}

namespace {
// Of the pen plotters among the dialect and Verarov machines only the cutters have a knife.
bool HasNoKnife() {
  const MachineKind t = CurrentMachine();
  return Family() == KorvidFamily::None || t == MachineKind::TandrelHp ||
         t == MachineKind::UlmekHp || t == MachineKind::VerarovPlotter;
}
} // namespace

void KorvidLaserOn() {
  // While the knife is inactive, neither call sends anything or changes the flag, so after a reset
  // it simply stays at 1.
  if (KorvidKnifeIsOn || KnifeActiveFlag.get() == 0) return;
  if (HasNoKnife())
    Internal("KorvidLaserOn");
  else
    Forward(Device().laserOn);
  KorvidKnifeIsOn = 1;
}

void KorvidLaserOff() {
  if (!KorvidKnifeIsOn || KnifeActiveFlag.get() == 0) return;
  if (HasNoKnife())
    Internal("KorvidLaserOff");
  else
    Forward(Device().laserOff);
  KorvidKnifeIsOn = 0;
}

void KorvidSendPoint(Point2D p, double speed) {
  if (Family() == KorvidFamily::None) {
    Internal("KorvidSendPoint");
    return;
  }
  Forward(Device().sendPoint, ToDevice(p), speed);
}

void KorvidSendArc(Point2D end, Point2D centre, uint8_t direction, double radius, double speed) {
  if (Family() == KorvidFamily::None) {
    Internal("KorvidSendArc");
    return;
  }
  // Mirroring y turns an anticlockwise arc into a clockwise one; without this swap the boards
  // would run the arc the wrong way round.
  if (RailSideMirror()) direction = direction ? 0 : 1;
  Point2D e = ToDevice(end);
  Point2D c = ToDevice(centre);
  const KorvidDevice& d = Device();
  if (d.sendArc) d.sendArc(e, c, direction, RadiusToDevice(radius), speed);
}

void KorvidSendCircle(Point2D centre, double radius, double speed) {
  if (Family() == KorvidFamily::None) return;
  Point2D c = ToDevice(centre);
  const KorvidDevice& d = Device();
  if (d.sendCircle) d.sendCircle(c, RadiusToDevice(radius), speed);
}

void KorvidBeginBlock() {
  Forward(Device().beginBlock);
}

void KorvidEndBlock() {
  Forward(Device().endBlock);
}

// Undoes ToDevice, so callers get millimetres in the unmirrored system: with an x scale of 40 a
// device x of 4000 returns as 100. Both scales must be non-zero for the scaled families.
void KorvidGetPenLocPt(Point2D& p) {
  if (Family() == KorvidFamily::None) {
    Internal("KorvidGetPenLocPt");
    p = ZeroPoint;
    return;
  }
  const KorvidDevice& d = Device();
  p = d.getPenLoc ? d.getPenLoc() : ZeroPoint;
  if (ScaledOutput()) {
    p.x /= XScale.get();
    p.y /= YScale.get();
  }
  if (RailSideMirror()) p.y = TableWidth.get() - p.y;
}

void KorvidSetSpeed(double speed) {
  Forward(Device().setSpeed, speed);
}

void KorvidDelay(int milliseconds) {
  Forward(Device().delay, milliseconds);
}

void KorvidStop() {
  Forward(Device().stop);
}

// Anc and Verarov use their own label hook. The other families with output go through the
// StandardHp device, even if their own table has a label hook.
void KorvidLabel(const std::string& text) {
  std::string t = text.substr(0, 100);
  switch (Family()) {
  case KorvidFamily::Anc:
  case KorvidFamily::Verarov:
    Forward(Device().label, t);
    break;
  case KorvidFamily::None:
    break;
  default:
    StandardHpComment(t);
    break;
  }
}

void KorvidVacuumOn() {
  Forward(Device().vacuumOn);
}
void KorvidVacuumOff() {
  Forward(Device().vacuumOff);
}
void KorvidGrippersOn() {
  Forward(Device().grippersOn);
}
void KorvidGrippersOff() {
  Forward(Device().grippersOff);
}
void KorvidClampsOn() {
  Forward(Device().clampsOn);
}
void KorvidClampsOff() {
  Forward(Device().clampsOff);
}
void KorvidSelectPen(int pen) {
  Forward(Device().selectPen, pen);
}

// The dialect's speed command is sent whatever the machine type; only type 2 asks for it.
void KorvidSetHPSpeed(double speed) {
  Forward(KorvidDeviceOf(KorvidFamily::HpDialect).setHpSpeed, speed);
}

// The machine type is checked here because the call goes to the dialect's table directly and not
// to the current family's.
void KorvidTandrelHome() {
  if (CurrentMachine() == MachineKind::TandrelHp)
    Forward(KorvidDeviceOf(KorvidFamily::HpDialect).tandrelHome);
}

void KorvidHome() {
  Forward(Device().home);
}

void KorvidStartCutting() {
  Forward(Device().startCutting);
}

void KorvidSetStart(int32_t moveCount, const Point2D& resumePoint) {
  const KorvidDevice& d = Device();
  if (d.setStart) d.setStart(moveCount, resumePoint);
}

bool KorvidFinishJob(int32_t& resumeCount, Point2D& resumePoint) {
  // Cleared first, so a family without the hook reports nothing to resume, with count 0 and the
  // origin.
  resumeCount = 0;
  resumePoint = ZeroPoint;
  const KorvidDevice& d = Device();
  return d.finishJob ? d.finishJob(resumeCount, resumePoint) : false;
}

void KorvidReHomeCheck() {
  Forward(Device().reHomeCheck);
}

void KorvidNextFrame(int32_t word, bool noQuestion) {
  const KorvidDevice& d = Device();
  if (d.nextFrame) d.nextFrame(word, noQuestion);
  const MachineKind t = CurrentMachine();
  if ((t == MachineKind::UlmekHp || t == MachineKind::UlmekHpCutter) && !noQuestion) {
    // 6 is Yes; any other answer sets the job state word to 2.
    if (PlotMessage("Continue next frame?", true) != 6) {
      SetJobStateWord(2);
    }
  }
}

void KorvidStartFrameFile() {
  Forward(Device().startFrameFile);
}

void KorvidEndFrameFile() {
  Forward(Device().endFrameFile);
}

// Clears what the previous job left behind before the device is opened: tool flags, both plot
// lists, the queue, the length total and the remembered points. A false result means that the
// device did not open, and then the vacuum is left alone.
bool OpenPlotJob() {
  KorvidResetToolState();
  KillPlotList(PlotPenList);
  KillPlotList(PlotCutList);
  // Cleared along with the lists so that it does not go on referring to one of them.
  CurrentPlotList = nullptr;
  KillPlotQueue();
  PlotLengthTotal = 0;
  CutLineOffset = ZeroPoint;
  LastSentPoint = ZeroPoint;
  LastArcPoint = ZeroPoint;
  // The usable part of the table: a factor of 0.8 on a length of 5000 gives 4000.
  double frameLength = FrameFactor.get() * TableLength.get();
  bool ok = KorvidOpen(frameLength, TableWidth.get());
  if (ok && VacuumOption.get()) {
    KorvidVacuumOn();
    KorvidStop();
  }
  return ok;
}

// The tools are released before the device closes, while it can still take commands. The flags
// make the first two calls send nothing if the tool is already up or off.
void ClosePlotJob() {
  KorvidPenUp();
  KorvidLaserOff();
  KorvidVacuumOff();
  KorvidClose();
}

// Leaves the head at a resting place that depends on the machine. Machines outside these branches
// stay where the job ended, with knife off and pen up.
void ParkAfterPlot() {
  KorvidLaserOff();
  KorvidPenUp();
  const MachineKind t = CurrentMachine();
  KorvidFamily f = Family();
  if (IsBoardFamily(f) || IsHpDialectMachine(t)) {
    // The no-question flag also keeps the operator prompt of KorvidNextFrame away at the end of a
    // job.
    if (!NoEndOfJobHoming.get()) KorvidNextFrame(0, true);
  } else if (IsVerarovMachine(t)) {
    MoveTo(ZeroPoint, MoveSpeedNow());
  } else if (t == MachineKind::UlmekAnc) {
    Point2D p;
    KorvidGetPenLocPt(p);
    p.x = 500;
    // A frame of 500 or less has no room for this parking place, so the head stays put. Otherwise
    // it moves to x 500 and keeps its y.
    if (FrameFactor.get() * TableLength.get() > 500) MoveTo(p, MoveSpeedNow());
  }
}

// Moves the fabric on, or gives the operator the chance to, between two frames. The tools are
// lifted before anything else so that the moves below leave no mark, and the pen position is read
// before the first of them because they keep its y.
void AdvanceToNextFrame(int32_t word) {
  KorvidLaserOff();
  KorvidPenUp();
  Point2D p;
  KorvidGetPenLocPt(p);
  const MachineKind t = CurrentMachine();
  KorvidFamily f = Family();
  double frameLength = FrameFactor.get() * TableLength.get();
  double feedSpeed = Fabric1030.get();
  // With framing on, the machine pulls the fabric itself: the head goes to the far end of the
  // frame, grips the fabric and carries it back to x 0.
  if (FramingOption.get()) {
    if (t == MachineKind::TandrelAnc) {
      MoveTo({frameLength, p.y}, MoveSpeedNow());
      FeedPause();
      // The grippers close before the clamps open, and below the clamps close before the grippers
      // let go, so the fabric is held by one or the other throughout.
      KorvidGrippersOn();
      KorvidDelay(500);
      KorvidClampsOff();
      FeedPause();
      // The feed gets its own speed setting, which the call with 0 after the pull ends.
      KorvidSetSpeed(Fabric1060.get());
      MoveTo({0, p.y}, feedSpeed);
      KorvidSetSpeed(0);
      FeedPause();
      KorvidClampsOn();
      KorvidDelay(1000);
      KorvidGrippersOff();
      FeedPause();
    } else if (t == MachineKind::TandrelHp) {
      KorvidTandrelHome();
      KorvidSetHPSpeed(MoveSpeedNow());
    } else if (t == MachineKind::StandardHp) {
      KorvidNextFrame(word, false);
    } else {
      MoveTo({frameLength, p.y}, MoveSpeedNow());
      FeedPause();
      // The same sequence with the vacuum in the role of the clamps: it is released only once the
      // grippers hold, and is back on before they open.
      KorvidGrippersOn();
      FeedPause();
      KorvidVacuumOff();
      KorvidStop();
      KorvidSetSpeed(Fabric1060.get());
      MoveTo({0, p.y}, feedSpeed);
      KorvidSetSpeed(0);
      KorvidStop();
      KorvidVacuumOn();
      KorvidGrippersOff();
      KorvidStop();
      FeedPause();
    }
    // Framed feeding ends here; in this branch only StandardHp goes through KorvidNextFrame.
    return;
  }
  if (IsVerarovMachine(t) || t == MachineKind::UlmekHp || t == MachineKind::UlmekHpCutter) {
    MoveTo(ZeroPoint, MoveSpeedNow());
  } else if (!IsBoardFamily(f) && p.x < 1000) {
    // Brings a head that stopped near the start out to x 1000, or to the frame's end if that is
    // shorter: a frame of 800 gives 800. A head already at 1000 or beyond does not move.
    MoveTo({std::min(1000.0, frameLength), p.y}, MoveSpeedNow());
  }
  // The vacuum is dropped and restored with a stop after each switch; without the option a single
  // stop remains.
  if (VacuumOption.get()) {
    KorvidVacuumOff();
    KorvidStop();
    KorvidVacuumOn();
    KorvidStop();
  } else {
    KorvidStop();
  }
  KorvidNextFrame(word, false);
}

int PlotMessage(const std::string& text, bool yesNo) {
  // The lambda writes this local by reference, so the main thread must have finished with it
  // before the function returns. The preset 1 equals the OK result.
  int result = 1;
  platform::RunInMainThread(
      [&] { result = yesNo ? MessageBoxAt(text, false, true, 0, -1, -1) : InformationBox(text); });
  return result;
}

// ---- The recording device.

namespace {

// Grows over successive jobs: opening the recorder resets the pen position but not this text, so a
// caller wanting a fresh record clears it through KorvidRecording.
std::string Recording;
Point2D RecordedPen;

// Four significant digits keep the record short but round larger values: 1234.56 becomes 1235 and
// 123456 becomes 1.235e+05.
std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

void Rec(const std::string& line) {
  Recording += line;
  Recording += '\n';
}

// The lambdas capture nothing, which is what lets them convert to the table's plain function
// pointers; their state therefore lives in the two variables above. Coordinates are recorded after
// conversion, so the text shows what a real device of the family would receive.
const KorvidDevice Recorder = [] {
  KorvidDevice d;
  d.open = [](double l, double w) {
    RecordedPen = ZeroPoint;
    Rec("Open " + Num(l) + " " + Num(w));
    return true;
  };
  d.close = [] { Rec("Close"); };
  d.penDown = [] { Rec("PenDown"); };
  d.penUp = [] { Rec("PenUp"); };
  d.laserOn = [] { Rec("LaserOn"); };
  d.laserOff = [] { Rec("LaserOff"); };
  d.sendPoint = [](const Point2D& p, double s) {
    RecordedPen = p;
    Rec("Point " + Num(p.x) + " " + Num(p.y) + " " + Num(s));
  };
  d.sendArc = [](const Point2D& e, const Point2D& c, uint8_t dir, double r, double s) {
    RecordedPen = e;
    Rec("Arc " + Num(e.x) + " " + Num(e.y) + " " + Num(c.x) + " " + Num(c.y) + " " +
        std::to_string(dir) + " " + Num(r) + " " + Num(s));
  };
  // RecordedPen is left alone, since a full circle ends where it began.
  d.sendCircle = [](const Point2D& c, double r, double s) {
    Rec("Circle " + Num(c.x) + " " + Num(c.y) + " " + Num(r) + " " + Num(s));
  };
  d.beginBlock = [] { Rec("BeginBlock"); };
  d.endBlock = [] { Rec("EndBlock"); };
  d.getPenLoc = [] { return RecordedPen; };
  d.setSpeed = [](double s) { Rec("Speed " + Num(s)); };
  d.delay = [](int ms) { Rec("Delay " + std::to_string(ms)); };
  d.stop = [] { Rec("Stop"); };
  d.label = [](const std::string& t) { Rec("Label " + t); };
  d.vacuumOn = [] { Rec("VacuumOn"); };
  d.vacuumOff = [] { Rec("VacuumOff"); };
  d.grippersOn = [] { Rec("GrippersOn"); };
  d.grippersOff = [] { Rec("GrippersOff"); };
  d.clampsOn = [] { Rec("ClampsOn"); };
  d.clampsOff = [] { Rec("ClampsOff"); };
  d.selectPen = [](int p) { Rec("SelectPen " + std::to_string(p)); };
  d.setHpSpeed = [](double s) { Rec("HpSpeed " + Num(s)); };
  d.tandrelHome = [] { Rec("TandrelHome"); };
  d.home = [] { Rec("Home"); };
  d.startCutting = [] { Rec("StartCutting"); };
  d.setStart = [](int32_t n, const Point2D& p) {
    Rec("SetStart " + std::to_string(n) + " " + Num(p.x) + " " + Num(p.y));
  };
  // Returning false reports a completed job, and the count and point stay as the caller set them.
  d.finishJob = [](int32_t&, Point2D&) {
    Rec("FinishJob");
    return false;
  };
  d.reHomeCheck = [] { Rec("ReHomeCheck"); };
  d.nextFrame = [](int32_t w, bool nq) {
    Rec("NextFrame " + std::to_string(w) + (nq ? " noquestion" : ""));
  };
  d.startFrameFile = [] { Rec("StartFrameFile"); };
  d.endFrameFile = [] { Rec("EndFrameFile"); };
  return d;
}();

} // namespace

// The reference is writable, so the caller can read the text and also empty it between runs.
std::string& KorvidRecording() {
  return Recording;
}

const KorvidDevice& KorvidRecorderDevice() {
  return Recorder;
}
