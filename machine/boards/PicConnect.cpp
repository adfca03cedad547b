/*
 * Opens and closes the connection to the controller board. PicOpen serves a job: it overrides some
 * settings for the session, lets ConnectController run the handshake for the machine, derives the
 * planner's constants in PicPath.settings, then checks limits and knife and homes. OpenController
 * and CloseController give a plain connection without these constants or homing. The serial
 * board's handshake and its two-part firmware update (burn, then flash2) are carried out here. An
 * open that fails must put the session settings back, and the constants must wait until the board
 * has answered.
 */
#include "machine/boards/PicConnect.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/FirmwareImages.h"
#include "machine/boards/PathPlan.h"
#include "machine/boards/PicFinish.h"
#include "machine/boards/PicHome.h"
#include "machine/boards/PicMotion.h"
#include "machine/boards/QelPic.h"
#include "machine/boards/UsbBoards.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/link/UsbLink.h"
#include "machine/setup/Hardware.h"

uint8_t ExpectedMajor = 34;
uint8_t ExpectedMinor = 0;
uint16_t ExpectedBoardLevel = 0;
uint8_t ReportedFirmwareMajor = 0;
uint8_t ReportedFirmwareMinor = 0;
uint8_t ConfigSpeedValue = 20;
uint8_t PlexoCanGeneration = 0;
uint8_t PlexoCanFlag14 = 0;
uint8_t PlexoCanFlag15 = 0;
std::vector<double> ArcCosTable;
std::vector<double> ArcSinTable;
int32_t PicMaxZ = 62;
int32_t PicBladeTimeUnit = 32;
// Kept twice, here and as PicPath.settings.knifeUpSensor; change both together.
bool KnifeUpSensorInUse = false;

namespace {

// The user's values of the settings that ApplySessionSettings overrides. saved makes a second
// restore harmless, so closing paths may overlap.
struct SessionCopy {
  bool saved = false;
  uint8_t echo = 0;
  uint16_t tableWidth = 0;
  uint8_t mirror = 0;
} session;

uint8_t linkState[2];

std::mutex homingLock;
HomingSteps homingSteps;

// The homing unit's own steps unless a test has put others in their place.
HomingSteps Homing() {
  std::lock_guard<std::mutex> hold(homingLock);
  // One replaced step is enough for the whole set to count as replaced. Steps left empty in it are
  // then skipped, because PicOpen tests each one before calling it. A copy is returned, so the
  // lock isn't held while homing runs.
  if (homingSteps.limitsClear || homingSteps.knifeUp || homingSteps.home) return homingSteps;
  return {LimitsClear, IsKnifeUp, [](double xTravel, double yTravel) {
            int32_t xError = 0, yError = 0, bladeError = 0, extra = 0;
            lowlevelhome(xError, yError, bladeError, extra, xTravel, yTravel);
          }};
}

// The tool, speed and homing settings of the job's fabric and the machine, and the driver's
// machine options, as they stand when the connection opens.
void ReadToolAndHomingSettings(PicPlanSettings& s) {
  const bool straight = CutLineTool.get() == 2;
  s.cutUnderStart = straight ? StraightStartUnder.get() : RotaryStartUnder.get();
  s.cutUnderEnd = straight ? StraightEndUnder.get() : RotaryEndUnder.get();
  s.moveSpeed = MoveSpeed.get();
  s.knifeActive = KnifeActiveFlag.get() != 0;
  s.rotaryBlade = !straight;
  s.diagnostics = DebugOn();
  s.penDelay = PenDelay.get();
  s.knifeDelay = straight ? StraightDelay.get() : RotaryDelay.get();
  s.knifeUpDelay = Fabric1164.get();
  s.bounceDown = BounceDown.get() != 0;
  s.bounceDownValue = BounceDownValue.get();
  s.bounceUp = BounceUp.get() != 0;
  s.bounceUpValue = BounceUpValue.get();
  s.pneumatic = PneumaticPen.get() != 0;
  s.radiusCompensate = RadiusCompensation.get() != 0;
  // Stored as the plot options show it less 1,000 degrees.
  s.zHomeAngle = ZHomeAngle.get() + 1000;
  s.zOffset = ZOffset.get();
  s.dontHome = DontHome.get() != 0;
  s.dontHomeX = DontHomeX.get() != 0;
  s.tableLength = TableLength.get();
  s.tableWidth = TableWidth.get();
  s.xHomeOffset = PenOffsetX.get();
  // Copies the sine with its sign already set for negative X, so skewSine must be computed before
  // this function is called.
  s.skewTerm = s.skewSine;
  s.negX = NegativeXOption.get() != 0;
  s.plexoCanGeneration = PlexoCanGeneration;
  s.warnCutting = WarnBeforeCutting.get() != 0;
  s.separateKnifeDwell = SeparateKnifeDwell.get() != 0;
  s.noBladeRotation = NoBladeRotation.get() != 0;
  s.keepKnifeDownWhileTurning = KnifeDownWhileTurning.get() != 0;
  s.homingMode = HomingModeOption.get() != 0;
  s.askToContinue = NoContinueQuestion.get() == 0;
}

} // namespace

// Must run after the connection is made, since PlexoCanGeneration decides between the two PlexoCan
// boards and with that their tick rate.
void SetConnectionConstants(bool withHoming) {
  const MachineKind type = CurrentMachine();
  bool cutterBoard = type == MachineKind::CutterMkIII;
  const double stepsPerDegree = cutterBoard ? (AltCutterHeadGearing.get() ? 725.0 / 54 : 350.0 / 27)
                                            : (AltHeadGearing.get() ? 20.0 / 9 : 70.0 / 27);
  PicMaxZ = cutterBoard ? 15872 : 62;
  PicBladeTimeUnit = cutterBoard ? 6 : 32;
  BladeStepsPerDegree.set(stepsPerDegree);
  PicPlanSettings& s = PicPath.settings;
  s.board = cutterBoard                  ? PicBoard::Cutter
            : type == MachineKind::Plexo ? PicBoard::Plexo
            : type == MachineKind::PlexoCan
                ? (PlexoCanGeneration >= 3 ? PicBoard::PlexoCan : PicBoard::PlexoCanOld)
                : PicBoard::Serial;
  s.scaleX = XScale.get();
  s.scaleY = YScale.get();
  constexpr double degree = 3.14159265358979323846 / 180;
  s.skewSine = std::sin(SkewAngle.get() * degree) * (NegativeXOption.get() ? -1 : 1);
  double length = TableLength.get(), width = TableWidth.get();
  s.xDiffFactor = length > 0 && width > 0 ? XDiff.get() / length / width : 0;
  bool negX = NegativeXOption.get() != 0;
  // Early plotters take the opposite X direction, so negative X cancels their reversal instead of
  // causing it.
  s.xReversed = IsEarlyPlotter(type) ? !negX : negX;
  s.hotKnife = IsHotKnife();
  // The planner divides by this factor, so an unset one becomes 1.
  s.speedFactor = OscillatorSpeed.get() > 0 ? OscillatorSpeed.get() : 1;
  // A path may hold no turn above 6 degrees, or above what PicMaxZ blade steps cover if that is
  // less. 62 steps at 70/27 per degree cover 23.9 degrees, so 6 stands there.
  s.cornerLimit = std::sin(std::min(6.0, PicMaxZ / stepsPerDegree) * degree);
  s.bladeStepsPerDegree = stepsPerDegree;
  KnifeUpSensorInUse = withHoming && IsCutter() && !cutterBoard && KnifeUpSensorOption.get();
  s.knifeUpSensor = KnifeUpSensorInUse;
  // Stays last, as it reads the skewSine and the sensor-independent settings after the values
  // above are in place.
  ReadToolAndHomingSettings(s);
}

namespace {

// The acceleration table of the connection, from the fabric's acceleration and speeds.
void BuildConnectionAccelTable() {
  // The table has to reach the fastest speed used, because SpeedIndex answers a faster one with
  // its last index.
  double top = std::max<double>(MoveSpeed.get(), PenSpeed.get());
  if (KnifeActiveFlag.get()) top = std::max<double>(top, RotarySpeed.get());
  // A fabric without speeds, or a machine without scales, has no ramp to build.
  if (top <= 0 || std::max(PicPath.settings.scaleX, PicPath.settings.scaleY) <= 0) return;
  BuildPicAccelTable(PicPath, PicAcceleration(AccelStep.get(), AccelHalf.get()), top);
}

void Info(const std::string& text) {
  ThreadMessageDlg(text, 2, 4);
}

bool Ask(const std::string& text) {
  return ThreadMessageDlg(text, 2, 3) == 6;
}

void RawByte(uint8_t b) {
  WriteBytes(&b, 1);
}

bool ReadReply(uint8_t& b) {
  return PicReadByte(b);
}

} // namespace

// Sets the versions that the handshakes compare with the board's reply, so it must run before
// ConnectController.
void InitLinkVersions() {
  linkState[0] = linkState[1] = 0;
  ExpectedUsbMajor = 1;
  ExpectedUsbMinor = DebugOn() ? 6 : 5;
  ExpectedBoardLevel = 0;
  switch (MachineType.get()) {
  case 17:
    ExpectedMajor = 1, ExpectedMinor = 6, ExpectedBoardLevel = 3;
    break;
  case 19:
    ExpectedMajor = 1, ExpectedMinor = 2, ExpectedBoardLevel = 1;
    break;
  case 22:
    ExpectedMajor = 1, ExpectedMinor = 4;
    break;
  case 20:
  case 21:
    ExpectedMajor = 1, ExpectedMinor = 3;
    break;
  case 23:
  case 24:
    ExpectedMajor = 2, ExpectedMinor = 3, ExpectedBoardLevel = 1;
    break;
  default:
    ExpectedMajor = 34, ExpectedMinor = 0;
    break;
  }
}

void ApplySessionSettings() {
  // The copy is taken before the overrides. A second call without a restore in between would save
  // the overridden values as the user's own.
  session = {true, QuintarUSB.get(), TableWidth.get(), NegativeHomeOption.get()};
  // With the fabric at the rail side, the table counts as no wider than the fabric, rounded to
  // whole units, until the session ends.
  auto fabricWidthRule = [] {
    if (FabricToRailSide.get())
      TableWidth.set(static_cast<uint16_t>(std::lround(FabricWidth.get())));
  };
  switch (CurrentMachine()) {
  case MachineKind::Plexo:
    QuintarUSB.set(1);
    NegativeHomeOption.set(1);
    fabricWidthRule();
    break;
  case MachineKind::PlexoCan:
    QuintarUSB.set(0);
    NegativeHomeOption.set(DebugOn() ? !session.mirror : 1);
    fabricWidthRule();
    break;
  case MachineKind::Digitiser:
    QuintarUSB.set(0);
    break;
  case MachineKind::CutterMkIII:
    if (DebugOn()) QuintarUSB.set(1);
    break;
  default:
    break;
  }
}

void RestoreSessionSettings() {
  if (!session.saved) return;
  QuintarUSB.set(session.echo);
  TableWidth.set(session.tableWidth);
  NegativeHomeOption.set(session.mirror);
  session.saved = false;
}

void ResetLinkState() {
  ClearStaging();
  ThreadRunning = 0;
  QueuedValues = 0;
  StopWord = 0;
}

// Indexed in quarter degrees: entry 360 is 90 degrees. The 1441st entry lets a full turn be looked
// up without wrapping the index.
void BuildArcTables() {
  ArcCosTable.assign(1441, 0);
  ArcSinTable.assign(1441, 0);
  for (int i = 0; i <= 1440; ++i) {
    double a = i * 0.00436332305555555;
    ArcCosTable[i] = std::cos(a);
    ArcSinTable[i] = std::sin(a);
  }
}

// Leaves the port open and its index stored on success. Once the port has opened, every failure
// drops RTS and closes it again.
bool ProbeSerialBoard(int portIndex) {
  if (!OpenCommPort(portIndex)) return false;
  SerialPort* port = ComHandle();
  auto fail = [&] {
    port->SetRTS(false);
    CloseCommPort();
    return false;
  };
  if (!port->CTS()) {
    Info("Please turn controller power off and on and then click OK");
    DelayHundredths(30);
    if (!port->CTS()) {
      Info("unable to communicate");
      return fail();
    }
  }
  RawByte(0);
  RawByte(50);
  DelayHundredths(30);
  uint8_t b = 0;
  // Throws away what the board still had to say; a leftover byte would be taken for the answer to
  // the 10 sent next.
  while (PicUSBReadWithin(b, 5)) {
  }
  RawByte(10);
  if (!PicUSBReadWithin(b, 5) || b != 11) return fail();
  RawByte(12);
  ComPortIndex.set(portIndex);
  return true;
}

// A fixed exchange of single bytes, where one reply too many or too few shifts the meaning of all
// that follow. Most failures return with the port still open, and ConnectController closes it.
// Success means the board runs an accepted program and has received its mode bytes.
bool ConnectSerialBoard(bool force) {
  if (!ProbeSerialBoard(ComPortIndex.get())) {
    Info("Please check controller power is on and serial cable connected to COM" +
         std::to_string(ComPortIndex.get() + 1) + ".  " +
         "If this fails try turning controller power off and on.");
    return false;
  }
  ComHandle()->SetRTS(true);
  uint8_t b = 0;
  if (!ReadReply(b)) {
    Info("serial port timed out");
    return false;
  }
  RawByte(45);
  if (!ReadReply(b)) {
    Info("serial port timed out 2");
    return false;
  }
  // A 16 is followed by one more byte, which has to be read here or it would pass for a reply to
  // the bytes below. Other values are shown, but don't end the handshake.
  if (b == 16) {
    Info("return of 16");
    if (!ReadReply(b)) {
      Info("time out4");
      return false;
    }
  } else if (b != 13) {
    Info("return : " + std::to_string(b));
  }
  const char* silent[] = {"comm error1", "comm error2", "comm error3"};
  // Here silence is the right answer: the board must not reply to 46, 47 or 48, so each pass waits
  // for the read to time out.
  for (int i = 0; i < 3; ++i) {
    RawByte(static_cast<uint8_t>(46 + i));
    if (ReadReply(b)) {
      Info(silent[i]);
      return false;
    }
  }
  uint8_t major = 0, minor = 0;
  // Each half of the expected version is sent and the board answers with its own half. The closing
  // 0 must be answered too before the versions are stored.
  RawByte(ExpectedMajor);
  if (!ReadReply(major)) {
    Info("comm error4");
    return false;
  }
  RawByte(ExpectedMinor);
  if (!ReadReply(minor)) {
    Info("comm error5");
    return false;
  }
  RawByte(0);
  if (!ReadReply(b)) {
    Info("comm error6");
    return false;
  }
  ReportedFirmwareMajor = major;
  ReportedFirmwareMinor = minor;
  auto expect = [&](uint8_t want, const char* missing) {
    if (!ReadReply(b)) {
      Info(missing);
      return false;
    }
    if (b != want) {
      Info("temp error" + std::to_string(b));
      return false;
    }
    return true;
  };
  // force makes even a matching version count as outdated, which leads to the update question.
  const bool current = major == ExpectedMajor && minor == ExpectedMinor && !force;
  // Without the board's image the board keeps its program: it is answered as a current one.
  if (!current && !FirmwareAvailable(BoardImage::serialBoard))
    NoFirmwareNotice(BoardImage::serialBoard, force);
  if (current || !FirmwareAvailable(BoardImage::serialBoard)) {
    RawByte(0);
    // The text puts minor before major, so 34 and 0 read as 0.34.
    if (!expect(15, "time out3")) return false;
  } else if (Ask("firmware version : " + std::to_string(minor) + "." + std::to_string(major) +
                 ".  Press OK to update firmware to version : " + std::to_string(ExpectedMinor) +
                 "." + std::to_string(ExpectedMajor) + ".  This will take 45 seconds.")) {
    RawByte(1);
    if (!expect(14, "time out6")) return false;
    if (!burn()) return false;
  } else {
    // Declining the update also ends the connection, whether or not the board confirms with 23.
    RawByte(2);
    expect(23, "time out7");
    return false;
  }
  // The ready byte. The board gets a bound here: a board that never gets ready would hold the
  // connection for ever.
  if (!PicUSBReadWithin(b, 6000)) {
    Info("time out6 : controller not ready");
    return false;
  }
  if (b != 99) {
    // What else came is shown with it, in one box: noise on the line brings no box per byte.
    std::string text = "time out6 : " + std::to_string(b);
    for (int i = 0; i < 64 && ReadReply(b); ++i)
      text += "\nmore : " + std::to_string(b);
    Info(text);
    return false;
  }
  uint8_t mode;
  // On a cutter, 1 is added unless the stop reply is inverted and 2 when the knife is active. On
  // other machines a PlotterMkI with CurrentReduce set gives 9 + 16 = 25.
  if (IsCutter())
    mode = static_cast<uint8_t>((StopReplyInverted() ? 0 : 1) + (KnifeActiveFlag.get() ? 2 : 0));
  else
    mode = static_cast<uint8_t>((CurrentMachine() == MachineKind::PlotterMkI ? 9 : 8) +
                                (CurrentReduce.get() ? 16 : 0));
  RawByte(mode);
  RawByte(ConfigSpeedValue);
  RawByte(IsHotKnife() ? 30 : 50);
  ResetLinkState();
  return true;
}

bool burn() {
  const FirmwareImage image = BoardFirmware(BoardImage::serialBoard);
  // Part II ends at line 553: a shorter image would leave the board's program part written.
  if (image.lineCount() < 553) {
    Info("1 in burn");
    return false;
  }
  SyncProgress(0, "updating firmware I", 0);
  bool ok = true;
  int address = 0;
  for (int line = 1; line <= 448 && ok; ++line) {
    if (line % 10 == 0) SyncProgress(2, "", line / 448.0);
    std::string text;
    image.line(line, text);
    for (int w = 0; w < 8 && ok; ++w, ++address) {
      // The first two words are left out, but the loop still advances address, so the first word
      // sent is number 2.
      if (line == 1 && w < 2) continue;
      auto hex = [&](int k) {
        return HexDigitValue(k < static_cast<int>(text.size()) ? text[k] : '0');
      };
      // A word is four hex digits: "12AB" gives hi 0x12 and lo 0xAB. Digits past the end of a
      // short line count as 0.
      uint8_t hi = static_cast<uint8_t>(hex(w * 4) * 16 + hex(w * 4 + 1));
      uint8_t lo = static_cast<uint8_t>(hex(w * 4 + 2) * 16 + hex(w * 4 + 3));
      for (uint8_t v : {uint8_t(1), uint8_t(address & 0xFF), uint8_t(address >> 8), hi, lo})
        picFlashWrite(v);
      uint8_t b = 0;
      if (!PicWaitByte(b)) {
        Info("11 in burn");
        ok = false;
      } else if (b != 1) {
        Info("unable to write line : " + std::to_string(address));
        ok = false;
      }
    }
  }
  SyncProgress(3, "", 0);
  DelayHundredths(10);
  if (!ok) {
    Info("updating failed");
    return false;
  }
  // Ends part I; the board has to answer with 2.
  for (uint8_t v : {uint8_t(0), uint8_t(0), uint8_t(1)})
    picFlashWrite(v);
  uint8_t b = 0;
  if (!PicWaitByte(b) || b != 2) {
    Info(b == 0 ? "3 in burn" : "4 in burn");
    Info("updating failed");
    return false;
  }
  return true;
}

// Asks the board whether it needs part II of its program, writes it if so and then reads both
// parts back. It runs after each successful serial handshake, so a board whose part II is missing
// gets it at the next connection.
bool flash2() {
  uint8_t b = 0;
  for (int i = 0; i < 5 && PicUSBReadWithin(b, 0); ++i) {
  }
  picNonBufferWrite(0);
  picNonBufferWrite(65);
  if (!PicWaitByte(b)) {
    SayInWords("The controller did not answer when its firmware was checked. Check its cable and "
               "that it is switched on.",
               "0 in flash2 : ");
    return false;
  }
  // Only an answer of 1 means that part II is in place. The 55 goes out in both cases.
  bool needed = b != 1;
  picNonBufferWrite(55);
  if (!needed) return true;
  // The board asks for part II of its program, which only the image holds: without it the
  // board cannot be run.
  const FirmwareImage image = BoardFirmware(BoardImage::serialBoard);
  if (image.lineCount() < 553) {
    NoFirmwareNotice(BoardImage::serialBoard, true);
    Info("updating failed");
    return false;
  }
  // Part II and the verify of both parts.
  SyncProgress(0, "updating firmware II", 0);
  bool ok = true;
  int address = 4096;
  for (int line = 513; line <= 553 && ok; ++line) {
    if ((line - 513) % 10 == 0) SyncProgress(2, "", (line - 513) / 41.0);
    std::string text;
    image.line(line, text);
    for (int w = 0; w < 8 && ok; ++w, ++address) {
      // The order differs from burn: the board's 1 comes before a word and asks for it. This is
      // why one more 1 is read after the last word.
      if (!PicWaitByte(b)) {
        Info("1 in flash2 : ");
        ok = false;
        break;
      }
      if (b != 1) {
        Info("2 in flash2 : " + std::to_string(address) + " " + std::to_string(b));
        ok = false;
        break;
      }
      auto hex = [&](int k) {
        return HexDigitValue(k < static_cast<int>(text.size()) ? text[k] : '0');
      };
      picNonBufferWrite(1);
      picNonBufferWrite(static_cast<uint8_t>(address & 0xFF));
      picNonBufferWrite(static_cast<uint8_t>(address >> 8));
      picNonBufferWrite(static_cast<uint8_t>(hex(w * 4) * 16 + hex(w * 4 + 1)));
      picNonBufferWrite(static_cast<uint8_t>(hex(w * 4 + 2) * 16 + hex(w * 4 + 3)));
    }
  }
  DelayHundredths(10);
  if (ok && (!PicWaitByte(b) || b != 1)) ok = false;
  if (ok) picNonBufferWrite(0);
  if (ok && (!PicWaitByte(b) || b != 10)) ok = false;
  if (ok) {
    SyncProgress(1, "verifying firmware", 0);
    for (int line = 1; line <= 553 && ok; ++line) {
      // Neither part writes these lines, so there is nothing to compare.
      if (line >= 449 && line <= 512) continue;
      std::string text;
      image.line(line, text);
      for (int w = 0; w < 8 && ok; ++w) {
        // Word addresses run on over the lines: part II begins at 4,096, line 513's first.
        int addr = (line - 1) * 8 + w;
        if (line == 1 && w < 2) continue;
        auto hex = [&](int k) {
          return HexDigitValue(k < static_cast<int>(text.size()) ? text[k] : '0');
        };
        // Reads one word back: the address goes out low byte first, and the board returns the low
        // data byte before the high one, the reverse of the order used for writing.
        picNonBufferWrite(1);
        picNonBufferWrite(static_cast<uint8_t>(addr & 0xFF));
        picNonBufferWrite(static_cast<uint8_t>(addr >> 8));
        uint8_t lo = 0, hi = 0;
        if (!PicWaitByte(lo)) {
          Info("1 in burn");
          ok = false;
        } else if (!PicWaitByte(hi)) {
          Info("2 in burn");
          ok = false;
        } else if (lo != hex(w * 4 + 2) * 16 + hex(w * 4 + 3)) {
          Info("pcAddress  " + std::to_string(addr) + " lovalue  " + std::to_string(lo));
          ok = false;
        } else if (hi != hex(w * 4) * 16 + hex(w * 4 + 1)) {
          Info("pcAddress  " + std::to_string(addr) + " hivalue  " + std::to_string(hi));
          ok = false;
        }
      }
    }
  }
  picNonBufferWrite(0);
  SyncProgress(3, "", 0);
  if (ok) {
    // Sent only after a complete match; the board's reply is read but its value isn't checked.
    picNonBufferWrite(1);
    PicWaitByte(b);
    Info("firmware has been successfully updated");
    return true;
  }
  Info("updating failed");
  return false;
}

// Clears queues, counters and a pending operator stop, then runs the handshake that fits the
// machine. In screen-only mode it succeeds without opening a port, so callers can't take true as
// proof of a board.
bool ConnectController(int connectionMode, bool loadFirmware) {
  ResetLinkState();
  OperatorStopRequest = 0;
  FreeSendQueue();
  if (ScreenOnlyFlag) return true;
  bool ok = false;
  switch (CurrentMachine()) {
  case MachineKind::CutterMkIII:
    ok = ConnectCutterBoard(connectionMode, loadFirmware);
    break;
  case MachineKind::Plexo:
    ok = ConnectPlexoBoard(loadFirmware);
    break;
  case MachineKind::OtherCutter:
  case MachineKind::Digitiser:
    ok = ConnectDigitiser(loadFirmware);
    break;
  case MachineKind::PlexoCan:
    ok = InitPlexoCanBoard(loadFirmware, false, true);
    break;
  default:
    ok = ConnectSerialBoard(loadFirmware);
    if (ok) {
      Staging.groupCounter = 0;
      Staging.runningSum = 0;
      ok = flash2();
    }
    break;
  }
  // The one place that tidies up after a failed handshake. The port may be closed already, as
  // ProbeSerialBoard does it itself, hence the test before touching RTS.
  if (!ok) {
    if (ComHandle()) ComHandle()->SetRTS(false);
    CloseCommPort();
  }
  return ok;
}

// Ends a job: settings go back first, then the board gets the closing bytes of its kind and the
// port is closed. The OtherCutter, Digitiser and PlexoCan boards are given time to become idle
// before the final 16. The arc tables are emptied, so the next job needs BuildArcTables again.
void PicClosePlotter() {
  RestoreSessionSettings();
  FreeDrawnSegmentQueue();
  if (!ScreenOnlyFlag) {
    const MachineKind t = CurrentMachine();
    // A connection that failed has closed the port already: there is no board to say goodbye
    // to, and each closing byte would only report the closed port.
    const bool open = ComHandle() != nullptr;
    JobEndKept kept;
    if (!open) {
      // nothing to send
    } else if (t == MachineKind::OtherCutter || t == MachineKind::Digitiser) {
      for (uint8_t v : {uint8_t(2), uint8_t(4), uint8_t(0)})
        USBWrite(v);
      DrainUntilIdleFrame();
      USBWrite(16);
      DelayHundredths(2);
    } else if (t == MachineKind::PlexoCan) {
      for (uint8_t v : {uint8_t(3), uint8_t(30), uint8_t(0), uint8_t(50)})
        USBWrite(v);
      if (!WaitBoardIdle() && DebugOn()) Info("can not close plotter");
      USBWrite(16);
      DelayHundredths(2);
    } else {
      picNonBufferWrite(0);
      picNonBufferWrite(50);
    }
    FreeSendQueue();
    CloseCommPort();
  }
  ArcCosTable.clear();
  ArcSinTable.clear();
  OperatorStopRequest = 0;
}

void PicSendStartupSettings() {
  auto send = [](std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
      picNonBufferWrite(b);
  };
  switch (CurrentMachine()) {
  case MachineKind::CutterMkIII:
    send({0, 63, 0, 70, 2, 0, 69, 2, 0, 71, 200});
    break;
  case MachineKind::Plexo:
    send({0, 63, 0, 4, 100});
    break;
  case MachineKind::PlexoCan:
    // The first byte is the number of bytes that follow: 7 here and 4 for the older generation.
    // Change it along with the list. The two flags share one byte, so both set gives 3.
    if (PlexoCanGeneration >= 3)
      send({7, 30, 0, 4, static_cast<uint8_t>(PlexoCanFlag14 + 2 * PlexoCanFlag15), 0, 200, 100});
    else
      send({4, 30, 0, 4, 100});
    break;
  default:
    send({0, 63, 0, 4, 150});
    break;
  }
}

void PicJog(bool blade, double a, double b) {
  PicSendStartupSettings();
  if (blade) {
    // Limited to 32512 (0x7F00), so the high byte leaves its top bit free for the direction. 300
    // steps go out as 0x2C, 0x81 and -300 as 0x2C, 0x01.
    long steps = std::lround(b);
    long magnitude = std::min(std::labs(steps), 32512L);
    uint8_t hi = static_cast<uint8_t>((magnitude >> 8) | (steps > 0 ? 0x80 : 0));
    for (uint8_t v : {uint8_t(0), uint8_t(64), uint8_t(magnitude & 0xFF), hi})
      picNonBufferWrite(v);
  } else {
    // 5 counts the 30 and the four bytes sent below.
    if (CurrentMachine() == MachineKind::PlexoCan) {
      picNonBufferWrite(5);
      picNonBufferWrite(30);
    }
    // If b is within 1 of zero the jog is along Y, with its direction from the sign of a;
    // otherwise the sign of b gives the X direction.
    bool yAxis = std::fabs(b) <= 1;
    uint8_t dir = yAxis ? (a > 0 ? 39 : 40) : (b > 0 ? 37 : 38);
    for (uint8_t v : {uint8_t(0), dir, uint8_t(0), uint8_t(yAxis ? 58 : 57)})
      picNonBufferWrite(v);
  }
  PicSendEnd();
}

void ResetPicState() {
  ThreadRunning = 0;
  ConfigSpeedValue = 20;
}

// Turns screen-only mode off, so this call does reach for the board. On success the session
// settings stay overridden until CloseController puts them back.
bool OpenController(int mode) {
  ApplySessionSettings();
  InitLinkVersions();
  SetJobStateWord(0);
  ScreenOnlyFlag = 0;
  // Mode 1 is the firmware menu's open: it forces the update path of every board.
  if (ConnectController(mode, mode == 1)) return true;
  RestoreSessionSettings();
  return false;
}

void CloseController() {
  if (CurrentMachine() != MachineKind::PlexoCan) {
    picNonBufferWrite(0);
    picNonBufferWrite(50);
  }
  CloseCommPort();
  RestoreSessionSettings();
}

// Hands back the steps that were in place, so a caller can restore them later. An empty set brings
// the built-in steps back.
HomingSteps SetHomingSteps(HomingSteps steps) {
  std::lock_guard<std::mutex> hold(homingLock);
  std::swap(homingSteps, steps);
  return steps;
}

// Returns true with the board connected, checked, homed if asked for and the planner reset. The
// two last parameters aren't used.
bool PicOpen(bool withHoming, int connectionMode, double, double) {
  ApplySessionSettings();
  Staging.canFrames = 0;
  InitLinkVersions();
  SetJobStateWord(0);
  // Points left from an earlier job would otherwise be sent with the first flush of this one.
  PicPath.path.clear();
  PicPath.startX = PicPath.startY = 0;
  bool homing = withHoming && !ScreenOnlyFlag;
  if (!ConnectController(connectionMode, false)) {
    RestoreSessionSettings();
    return false;
  }
  // The PlexoCan board's generation is known only now.
  SetConnectionConstants(homing);
  HomingSteps steps = Homing();
  auto giveUp = [] {
    CloseCommPort();
    RestoreSessionSettings();
    return false;
  };
  // A board lost in the start-up before the job (its queries or its homing, which have said
  // so) is asked for again as one lost in the job; once it is back the start-up is made again.
  HomingLostBoard = false;
  for (bool again = true; again;) {
    again = false;
    // Three outcomes when the limits aren't clear: a board that was lost and is back repeats the
    // start-up, a lost one ends the open at once, and one still connected gets its closing bytes
    // first where its kind needs them here.
    if (homing && steps.limitsClear && !steps.limitsClear()) {
      if (HomingBoardBack()) {
        again = true;
        continue;
      }
      if (!ComHandle()) return giveUp(); // lost, and not brought back
      if (CurrentMachine() == MachineKind::Plexo) {
        picNonBufferWrite(0);
        picNonBufferWrite(50);
      } else if (CurrentMachine() == MachineKind::PlexoCan) {
        for (uint8_t v : {uint8_t(3), uint8_t(30), uint8_t(0), uint8_t(50)})
          USBWrite(v);
        if (!WaitBoardIdle() && DebugOn()) Info("can not close plotter");
        USBWrite(16);
        DelayHundredths(2);
      }
      return giveUp();
    }
    // Reset in each round, because a repeated start-up homes again and must not plan from the
    // position of the round before.
    PicPath.curX = PicPath.curY = 0;
    PicPath.lastX = PicPath.lastY = 0;
    PicPath.lastLength = 0;
    PicPath.accel.clear();
    PicPath.accelCount = 0;
    PicPath.knifeMode = false;
    BuildArcTables();
    if (homing && KnifeUpSensorInUse && steps.knifeUp && !steps.knifeUp()) {
      Info("Knife is not up. Please check that power and compressor are on");
      if (!OperatorStopRequest) return giveUp();
      KnifeUpSensorInUse = false;
      PicPath.settings.knifeUpSensor = false;
    }
    // The board gets its settings before the homing moves start.
    if (homing) PicSendStartupSettings();
    BuildConnectionAccelTable();
    if (homing && steps.home) steps.home(TableLength.get() + 100.0, TableWidth.get() + 100.0);
    // True if the board dropped out during the steps above and has been brought back; the whole
    // start-up then runs once more.
    again = HomingBoardBack();
  }
  // PicClosePlotter sends the closing bytes and restores the session settings itself, so nothing
  // more is undone here.
  if (JobStateWord() == 2) {
    PicClosePlotter();
    return false;
  }
  return true;
}
