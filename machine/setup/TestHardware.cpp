/*
 * Drives the machine by hand over a link that is already open, for the test dialog. There are two
 * sets of routines: those for controller boards write short codes through Send, those for the
 * carriage drives write frames through DriveBytes, and the caller must pick the set that matches
 * the open session. Table jogs and blade turns on a controller board go through the shared TestJog
 * request, which is filled first and then run by RunJogThread. The remaining functions prepare and
 * restore the job state and choose buttons, captions and status rows from the current machine
 * kind.
 */
#include "machine/setup/TestHardware.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <thread>
#include <vector>

#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "machine/boards/PicConnect.h"
#include "machine/boards/PlexoAccel.h"
#include "machine/boards/QelPic.h"
#include "machine/link/CarrLink.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "machine/link/UsbLink.h"
#include "machine/setup/Hardware.h"
#include "platform/clock/Clock.h"
#include "platform/ui/MainThreadWait.h"
#include "platform/ui/Ui.h"

TestJogRequest TestJog;
uint8_t TestHardwareBusy = 0;

namespace {

void Send(std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes)
    picNonBufferWrite(b);
}

// The stop-button reply of the serial boards, with the time-out of their status queries.
bool StopReply(uint8_t& reply) {
  // The query goes out before the read, and a nonzero QuintarUSB raises the read limit from 50 to
  // 200. The result says whether a reply came at all; the pressed state is in the reply byte.
  Send({0, 28});
  return PicUSBReadWithin(reply, QuintarUSB.get() ? 200 : 50);
}

bool PlexoCanFan() {
  return CurrentMachine() == MachineKind::PlexoCan && PlexoCanGeneration > 1;
}

// A direct frame to the carriage drives, byte by byte.
void DriveBytes(std::initializer_list<uint8_t> bytes) {
  // The first byte of every frame sent here counts the bytes after it, including words written
  // separately. The frame {7, 42} followed by three signed words is 1 + 3 * 2 = 7, so a change to
  // a frame's contents must change its first byte too.
  for (uint8_t b : bytes)
    carrWrite(b);
}

uint8_t High(uint16_t w) {
  return uint8_t(w >> 8);
}
uint8_t Low(uint16_t w) {
  return uint8_t(w & 0xFF);
}
uint16_t Word(int32_t v) {
  // Keeps the low 16 bits, so a value above 65535 wraps: 70000 becomes 4464. High and Low then
  // split the word, 1000 going out as 3 and 232.
  return uint16_t(v & 0xFFFF);
}

} // namespace

void RunJogThread() {
  std::atomic<bool> finished{false};
  // The board takes the jog from this worker while the dialog waits; a message the jog shows
  // comes to this thread to be shown.
  std::thread worker([&finished] {
    // The request holds the move as (x, y); the jog takes its across-the-table distance first
    // and the along-the-table one (or the blade turn) second, so a literal (x, y) would move
    // the other axis and never turn the blade.
    if (IsPicMachine()) PicJog(TestJog.mode == 1, TestJog.y, TestJog.x);
    finished = true;
  });
  // The worker refers to the local flag and to TestJog, so this function must not return before
  // the join. Since callers block here too, they cannot overwrite the request during a jog.
  platform::JoinServingMainThread(worker, finished);
  DelayHundredths(300);
}

uint8_t BeginTestHardware() {
  TestHardwareBusy = 0;
  SetJobStateWord(0);
  ScreenOnlyFlag = 0;
  KnifeActiveFlag.set(1);
  // The preference is read before it is cleared; the caller must hand this value to
  // EndTestHardware even when the session fails to open, or the backup stays switched off.
  const uint8_t saved = BackupPlot.get();
  BackupPlot.set(0);
  return saved;
}

void EndTestHardware(uint8_t savedBackup) {
  BackupPlot.set(savedBackup);
  TestHardwareBusy = 0;
}

TestHardwareButtons TestHardwareButtonsFor(bool carriageDrives) {
  TestHardwareButtons shown;
  if (carriageDrives) {
    // On the carriage drives only Cut2 gets the blade and knife buttons; the fan keeps its default
    // of hidden.
    shown.rotate = shown.knife = CurrentMachine() == MachineKind::Cut2;
    shown.encoder = true;
    return shown;
  }
  shown.rotate = shown.knife = IsCutter();
  // The encoder test speaks the carriage drives' frames, which a controller board would take
  // as motion codes, so it is never offered there.
  shown.encoder = false;
  shown.fan = CurrentMachine() == MachineKind::CutterMkIII || PlexoCanFan();
  return shown;
}

std::string TestHardwareCaption(bool carriageDrives) {
  auto joined = [](int a, int b) { return std::to_string(a) + "." + std::to_string(b); };
  if (carriageDrives) return "Test Hardware  " + joined(ExpectedMajor, ExpectedMinor);
  const MachineKind type = CurrentMachine();
  if (type == MachineKind::PlexoCan)
    return "Test Hardware(mk" + std::to_string(PlexoCanGeneration) + ")  " +
           joined(ReportedFirmwareMajor, ReportedFirmwareMinor);
  if (type == MachineKind::CutterMkIII || type == MachineKind::Plexo || IsCarrMachine(type))
    return "Test Hardware  " + joined(ReportedFirmwareMajor, ReportedFirmwareMinor);
  // The remaining types show the two reported numbers in the opposite order: 2 in
  // ReportedFirmwareMajor and 5 in ReportedFirmwareMinor give "5.2".
  return "Test Hardware  " + joined(ReportedFirmwareMinor, ReportedFirmwareMajor);
}

void PrepareStatusRowsAfterTest(PlotterStatusView& view, bool carriageDrives) {
  // The view outlives one test, so captions renamed for an earlier machine are reset before the
  // new ones are applied.
  view.DefaultCaptions();
  const MachineKind type = CurrentMachine();
  const bool cutter = IsCutter();
  view.rows[StatusStopButton].visible = cutter;
  auto caption = [&view](int row) -> std::string& { return view.rows[size_t(row)].caption; };
  if (carriageDrives) {
    view.rows[StatusKnife].visible = cutter;
    if (cutter) {
      const char* names[] = {"y-limit",   "x-limit channel", "x-limit flat", "z-limit",
                             "x-encoder", "y-encoder",       "z-encoder"};
      // Relies on the row order: the seven names replace rows 0 to 6, and later rows keep their
      // default captions.
      for (int i = 0; i < 7; ++i)
        caption(i) = names[i];
    } else {
      caption(StatusXyLimits) = "y-limit switch";
      caption(StatusZLimit) = "x-limit switch";
    }
    return;
  }
  view.rows[StatusKnife].visible = cutter && type != MachineKind::CutterMkIII;
  if (IsEarlyPlotter(type) || IsRailSideMachine(type)) {
    caption(StatusXyLimits) = "y-limit switch";
    caption(StatusZLimit) = "x-limit switch";
  }
  if (IsCarrMachine(type)) caption(StatusKnife) = "z-limit switch";
}

void PicTestJog(double x, double y) {
  TestJog = {0, x, y};
  RunJogThread();
  if (CurrentMachine() == MachineKind::PlexoCan) {
    Send({3, 30, 0, 28});
    int count = 0;
    std::vector<uint8_t> frame;
    // Takes the answering frame off the link so that a later read does not find it; its contents
    // are not used.
    readCanArray(count, frame);
  } else {
    // The answer comes once the board has finished the move; a board that never answers
    // must not hold the dialog for ever.
    Send({0, 28});
    uint8_t reply = 0;
    PicUSBReadWithin(reply, 1000);
  }
}

bool PicTestRotate(double degrees) {
  uint8_t reply = 0;
  if (StopReply(reply) && reply == (StopReplyInverted() ? 1 : 0)) {
    ThreadMessageDlg("stop button down");
    return false;
  }
  // The blade turn travels in x as steps, not degrees: at 10 steps per degree, -90 becomes -900.
  // Mode 1 makes the worker turn the blade instead of moving the table.
  TestJog = {1, BladeStepsPerDegree.get() * degrees, 0};
  RunJogThread();
  StopReply(reply);
  return true;
}

void PicTestPenDown() {
  const MachineKind type = CurrentMachine();
  if (type == MachineKind::PlexoCan) Send({4, 30});
  if (IsPlexoFamily(type) && PneumaticPen.get())
    Send({0, 2, 30});
  else
    Send({0, 6, 30});
}

void PicTestPenUp() {
  if (CurrentMachine() == MachineKind::PlexoCan) Send({4, 30});
  Send({0, 7, 1});
}

void PicTestKnifeDown() {
  Send({0, 8, 1});
}

void PicTestKnifeUp() {
  Send({0, 9, 1});
}

void PicTestMotorsHold() {
  const MachineKind type = CurrentMachine();
  // Codes 78 and 79 are the ones PicTestFan sends for on and off. They enclose the hold on the
  // same machines that offer the fan buttons.
  if (type == MachineKind::CutterMkIII) Send({0, 78});
  if (type == MachineKind::PlexoCan) {
    if (PlexoCanGeneration > 1) Send({3, 30, 0, 78});
    if (PlexoCanGeneration < 3)
      Send({4, 30});
    else
      Send({7, 30});
  }
  Send({0, 4});
  if (type == MachineKind::PlexoCan && PlexoCanGeneration > 2) Send({PlexoCanFlag14, 0, 200});
  Send({150});
  ShowMotorsHold();
  if (type == MachineKind::PlexoCan) {
    if (PlexoCanGeneration > 1) Send({3, 30, 0, 79});
    Send({3, 30});
  }
  // Sent only after ShowMotorsHold returns, as the counterpart of the {0, 4} before it; sending it
  // earlier would end the hold while the window is still up.
  Send({0, 5});
  if (type == MachineKind::CutterMkIII) Send({0, 79});
}

void PicTestFan(bool on) {
  const uint8_t code = on ? 78 : 79;
  if (PlexoCanFan())
    Send({3, 30, 0, code});
  else if (CurrentMachine() == MachineKind::CutterMkIII)
    Send({0, code});
}

void CarrTestMove(int32_t x, int32_t y, int32_t z) {
  // Callers pass one nonzero axis. The distance adds up all three, but only the first nonzero one
  // is sent below, so the two agree only for a single-axis move.
  const int32_t d = std::abs(x) + std::abs(y) + std::abs(z);
  int32_t a = int32_t(std::trunc(0.9 * d)) / 2;
  a = std::min(a, int32_t(carrSpeedToIndex(2000)));
  // For 1000 steps, a is 900 / 2 = 450 unless the speed index caps it lower, and deceleration
  // starts at 1000 - 450 + 1 = 551. A move of -1000 gives the same figures, as the sign travels
  // only in the signed word.
  const int32_t decelerationStart = d - a + 1;
  int32_t moved[3] = {0, 0, 0};
  if (x != 0)
    moved[0] = x;
  else if (y != 0)
    moved[1] = y;
  else
    moved[2] = z;
  CarrBeginCommands();
  DriveBytes({4, 42, 1, High(Word(d)), Low(Word(d))});
  DriveBytes({7, 42});
  for (int32_t v : moved)
    carrWriteSignedWord(v);
  DriveBytes({3, 42});
  carrWriteSignedWord(0);
  DriveBytes({6, 42, High(Word(a)), Low(Word(a)), High(Word(decelerationStart)),
              Low(Word(decelerationStart)), 0});
  DriveBytes({3, 42, 14, 0});
  DriveBytes({2, 42, 4});
  CarrEndCommands();
  WaitForInput(1, 100);
  DelayHundredths(20);
  // Nothing here reads the drives' answer, so it is dropped before the next action could take it
  // for its own.
  DiscardInput();
}

void CarrTestMotorsHold() {
  CarrBeginCommands();
  DelayHundredths(50);
  DriveBytes({5, 42, 20, 2, 0, 100});
  WaitForInput(1, 5);
  int count = 0;
  std::vector<uint8_t> frame;
  readCanArray(count, frame);
  // An empty frame must not be indexed, so it counts as identifier 0. Only 7 bytes starting with
  // 34 pass; 6 bytes starting with 34 show "failed1: 6 34".
  const int identifier = frame.empty() ? 0 : frame[0];
  if (count != 7 || identifier != 34)
    ThreadMessageDlg("failed1: " + std::to_string(count) + " " + std::to_string(identifier));
  CarrEndCommands();
}

void CarrTestEncoder() {
  CarrBeginCommands();
  // The 30000 goes out as the bytes 117 and 48, and the leading 9 counts everything after it.
  DriveBytes({9, 42, 7, 1, 0, High(30000), Low(30000), 1, 1, 100});
  DriveBytes({3, 42});
  carrWriteSignedWord(1000);
  CarrEndCommands();
}
