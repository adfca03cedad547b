/*
 * Runs one step test on a carriage drive and turns the recording into curves. PIDStepTest puts the
 * gains into the axis's CarrAxes entry for the length of CarrOpen, sends two command frames, then
 * reads an eight-byte header and a stream of ten-byte frames into a PIDResponse before closing the
 * link. The gains must be in place before the open, as they go over with the connect.
 * DrawPIDResponse later builds the display list from the response alone, without the drive.
 */
#include "machine/setup/PIDTuning.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Messages.h"
#include "machine/boards/CarrDrive.h"
#include "machine/boards/PlexoAccel.h"
#include "machine/link/CarrLink.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Canvas.h"

std::array<PIDTuningSet, 6> PIDTuning;
int PIDAxisSelector = 1;
bool PIDEncoderCompensate = false;

void PIDResponse::Clear() {
  time.clear();
  for (auto& c : channel)
    c.clear();
}

int PIDTimeScale(int axis) {
  return axis == 1 || axis == 2 ? 1 : 2;
}

// Words come low byte first. Bytes 4 to 7 holding 30000 give h = 30000 / 120000000 * 4 = 0.001.
// The fields are filled even when the result is false.
bool ReadPIDHeader(const uint8_t b[8], PIDHeader& header) {
  const uint32_t c = uint32_t(b[2] | b[3] << 8);
  const uint32_t lowWord = uint32_t(b[4] | b[5] << 8);
  const uint32_t highWord = uint32_t(b[6] | b[7] << 8);
  header.frames = int(c);
  header.h = (double(highWord) * 65536 + lowWord) / 120000000.0 * 4;
  return b[0] == 7 && header.h > 0;
}

namespace {

int Waiting() {
  SerialPort* port = ComHandle();
  return port ? port->InputCount() : 0;
}

// Waits until `count` bytes wait; the wait gives up once `quiet` hundredths pass with nothing
// new.
bool WaitForBytes(int count, int64_t quiet) {
  int last = Waiting();
  int64_t since = platform::ClockHundredths();
  while (last < count) {
    const int64_t now = platform::ClockHundredths();
    if (now - since > quiet) return false;
    LineWait(since + quiet + 1);
    const int n = Waiting();
    if (n != last) {
      last = n;
      since = platform::ClockHundredths();
    }
  }
  return true;
}

uint8_t Byte() {
  uint8_t b = 0;
  USBRead(b);
  return b;
}

uint16_t WordLowFirst() {
  // Two statements, because the operands of a single | expression may be evaluated in either
  // order, which could swap the bytes.
  const uint8_t lo = Byte();
  const uint8_t hi = Byte();
  return uint16_t(lo | hi << 8);
}

// The first byte counts the bytes after it (7 and 9 in the test), so it must change with a frame's
// length.
void Frame(std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes)
    carrWrite(b);
}

uint8_t Hi(int v) {
  return uint8_t((v >> 8) & 0xFF);
}
uint8_t Lo(int v) {
  return uint8_t(v & 0xFF);
}

} // namespace

PIDTestOutcome PIDStepTest(int axis, int, const PIDTestInput& in, PIDResponse& response) {
  PIDTestOutcome out;
  PIDTuning[size_t(axis)] = in.set;
  PIDTuning[size_t(axis)].fixed = 10;
  const int previousSelector = PIDAxisSelector;
  PIDAxisSelector = axis;
  PIDEncoderCompensate = in.encoderCompensate;
  // The drives take the gains with their configuration at the connect; the axis under test is
  // configured for the time of the open, so jobs keep the configuration of the start.
  CarrAxisConfig saved[6];
  std::copy(std::begin(CarrAxes), std::end(CarrAxes), saved);
  if (axis >= 1 && axis <= 5) {
    CarrAxisConfig& a = CarrAxes[axis];
    const PIDTuningSet& t = PIDTuning[size_t(axis)];
    a.present = true;
    // Clamped before the cast, which would otherwise wrap: a gain of 300 goes out as 255, not 44.
    a.p1 = uint8_t(std::clamp(t.gain, 0, 255));
    a.p2 = uint8_t(t.fixed);
    a.p3 = uint8_t(std::clamp(t.diff, 0, 255));
    a.p4 = uint8_t(std::clamp(t.anti, 0, 255));
    a.p5 = uint16_t(std::clamp(t.highGainTime, 0, 65535));
    a.p6 = t.maxCurrent;
  }
  const bool opened = CarrOpen(false, false);
  std::copy(std::begin(saved), std::end(saved), std::begin(CarrAxes));
  PIDAxisSelector = previousSelector;
  if (!opened) return out;

  carrSpeedToIndex(in.speed);
  Frame({7, 32, 20, uint8_t(axis), Hi(30000), Lo(30000), Hi(10000), Lo(10000)});
  // The B box moves the end value one word on: 4000, 7000, 0 without it and 4000, 0, 7000 with it.
  const int second = in.bChecked ? 0 : in.iterEnd;
  const int third = in.bChecked ? in.iterEnd : 0;
  Frame({9, 32, 21, uint8_t(axis), Hi(in.iterStart), Lo(in.iterStart), Hi(second), Lo(second),
         Hi(third), Lo(third)});

  WaitForBytes(8, 3000);
  out.count = "count=" + std::to_string(Waiting());
  response.Clear();
  int frames = 0;
  if (Waiting() >= 8) {
    uint8_t head[8];
    for (uint8_t& b : head)
      b = Byte();
    PIDHeader header;
    if (!ReadPIDHeader(head, header)) {
      ThreadMessageDlg("no response");
      out.speed = "no response";
      DiscardInput();
      CloseCarrDrive();
      return out;
    }
    // With h = 0.001 this is 1000 / 5.33, shown as 188.
    out.speed = "speed=" + std::to_string(std::lround(1 / header.h / 5.33));
    // A sample is five words but a frame carries four, so `slot` runs on across frames. The first
    // frame holds the time and channels 0 to 2; the second starts with channel 3 and goes on with
    // the next sample's time.
    int slot = 0;
    for (; frames < header.frames; ++frames) {
      if (!WaitForInput(10, 100)) break;
      if ((frames + 1) % 100 == 0) out.samples = "N=" + std::to_string(frames + 1);
      Byte();
      Byte();
      for (int w = 0; w < 4; ++w) {
        const uint16_t word = WordLowFirst();
        // time.size() is the index of the sample being added: period 2000, third sample, word 150
        // gives 4150.
        if (slot == 0)
          response.time.push_back(double(in.pwmPeriod) * double(response.time.size()) + word);
        else
          response.channel[size_t(slot - 1)].push_back(int16_t(word));
        slot = (slot + 1) % 5;
      }
    }
  }
  if (frames > 0) {
    out.samples =
        "N=" + std::to_string(frames) + "  CAN=" + std::to_string(frames / 2) + "  diff=0  TIME=0";
    DiscardInput();
    out.drawn = true;
  }
  CloseCarrDrive();
  return out;
}

void DrawPIDResponse(ViewRec& view, const PIDResponse& r, int pwmPeriod, int timeScale,
                     bool drawDuty, bool clipDuty, std::string& timeText) {
  NewDisplayList(&view, 4096, true);
  platform::Canvas* canvas = view.canvas;
  auto colour = [canvas](uint32_t c) {
    if (canvas) canvas->SetPenColor(c);
  };
  auto x = [&](size_t i) { return r.time[i] * timeScale * 10; };
  auto curve = [&](const std::vector<int16_t>& values, double factor) {
    // A stream that stops in mid-sample leaves a channel shorter than `time`.
    const size_t n = std::min(values.size(), r.time.size());
    for (size_t i = 0; i < n; ++i)
      DrawTo2D(&view, {x(i), values[i] * factor}, i > 0);
  };
  const double period = pwmPeriod > 0 ? pwmPeriod : 1;
  // m is the highest scaled point of channel 2, and duty is drawn so that a full period reaches
  // it: with m = 3000 and a period of 2000, duty 500 is drawn at 750.
  double m = 0;
  for (int16_t v : r.channel[2])
    m = std::max(m, std::fabs(v * 50.0));
  colour(0xFFFFFF);
  curve(r.channel[2], 50);
  const double end = r.time.empty() ? 0 : x(r.time.size() - 1);
  colour(0x808080);
  DrawTo2D(&view, {0, 0}, false);
  DrawTo2D(&view, {end, 0}, true);
  if (drawDuty) {
    colour(0x0000FF);
    for (double level : {m / period * period, -m / period * period}) {
      DrawTo2D(&view, {0, level}, false);
      DrawTo2D(&view, {end, level}, true);
    }
  }
  colour(0x000000);
  curve(r.channel[1], 50);
  // The two levels stand for plus and minus 32 in channel 0's own units, at its factor of 100.
  if (!r.channel[0].empty()) {
    colour(0x00FFFF);
    for (double level : {3200.0, -3200.0}) {
      DrawTo2D(&view, {0, level}, false);
      DrawTo2D(&view, {end, level}, true);
    }
    curve(r.channel[0], 100);
  }
  if (drawDuty) {
    colour(0x0000FF);
    const size_t n = std::min(r.channel[3].size(), r.time.size());
    for (size_t i = 0; i < n; ++i) {
      double duty = r.channel[3][i];
      if (clipDuty) duty = std::clamp(duty, -period, period);
      DrawTo2D(&view, {x(i), duty * m / period}, i > 0);
    }
  }
  // The last sample's time as recorded, without the plot's scale, or 0 when there are no samples.
  timeText = "TIME " + std::to_string(std::lround(r.time.empty() ? 0 : r.time.back()));
}
