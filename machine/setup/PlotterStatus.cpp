/*
 * Polls the machine for the status window and turns the replies into text and colour in a view.
 * The switch and knife rows remember the last reply in `tag`, so an unchanged state is not written
 * again. Temperature takes at least two passes, one to request a reading and a later one to fetch
 * it, with StatusTempFilter holding the state in between. PreparePlotterStatusView resets both
 * memories and so belongs before the first pass of a show. A missing reply ends a serial or CAN
 * pass early, while the carriage pass goes on to its next query.
 */
#include "machine/setup/PlotterStatus.h"

#include <cmath>

#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/boards/PicConnect.h"
#include "machine/boards/QelPic.h"
#include "machine/link/CarrLink.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/UsbLink.h"
#include "machine/setup/Hardware.h"
#include "platform/clock/Clock.h"

StatusTemperatureFilter StatusTempFilter;

PlotterStatusView::PlotterStatusView() {
  DefaultCaptions();
}

void PlotterStatusView::DefaultCaptions() {
  // The order must match PlotterStatusRow, because the enum value is the index.
  static const char* const captions[PlotterStatusRowCount] = {
      "xy-limit switches", "z-limit switch", "stop button", "knife",
      "auxiliary 1",       "auxiliary 2",    "auxiliary 3", "temperature"};
  for (int i = 0; i < PlotterStatusRowCount; ++i)
    rows[size_t(i)].caption = captions[i];
}

bool StatusTemperatureFilter::Add(double value, double step) {
  if (samples.size() >= 10) samples.erase(samples.begin());
  samples.push_back(value);
  if (samples.size() <= 5) return false;
  const double mean = Mean();
  // The mean is compared with the value on show, not with the previous mean, so a slow drift adds
  // up until it exceeds `step`. Six samples of 20 against the initial -100 show 20; with a step of
  // 0.75 a later mean of 20.5 changes nothing, while 20.8 is taken over.
  if (std::fabs(mean - shown) <= step) return false;
  shown = mean;
  return true;
}

double StatusTemperatureFilter::Mean() const {
  double sum = 0;
  for (double s : samples)
    sum += s;
  return samples.empty() ? 0 : sum / double(samples.size());
}

int SerialCutterTemperature(int reading) {
  // A reading of 88 gives 600 / 1024.0 * 500 - 273 = 19.97, so 20. A byte can yield -23 to 102,
  // and PicPassBody drops the implausible ends.
  return int(std::lround((reading + 512) / 1024.0 * 5 * 100 - 273));
}

double PlexoCanTemperature(int low, int high) {
  // The two bytes form one number, high byte first: high 2 and low 168 make 680, about 2.19 volts
  // and 20 degrees. A higher voltage means a lower temperature.
  const double volts = (high * 256 + low) * 3.3 / 1024;
  return 96 - 34.7 * volts;
}

void PreparePlotterStatusView(PlotterStatusView& view) {
  // Every row's state is forgotten, so a row whose text is cleared here is drawn again by the
  // first reply even when the state has not changed since the last show.
  for (auto& row : view.rows)
    row.tag = 10;
  for (int r : {StatusTemperature, StatusOther1, StatusOther2, StatusOther3})
    view.rows[size_t(r)].text.clear();
  const MachineKind type = CurrentMachine();
  // PicStatusPassCAN asks for the temperature under the same generation test, so the two
  // conditions have to change together.
  view.rows[StatusTemperature].visible =
      type == MachineKind::CutterMkIII || (type == MachineKind::PlexoCan && PlexoCanGeneration > 1);
  const bool auxiliary =
      (DebugOn() && type == MachineKind::CutterMkIII) || type == MachineKind::Cut2;
  view.rows[StatusOther1].visible = auxiliary;
  view.rows[StatusOther2].visible = auxiliary;
  view.rows[StatusOther3].visible = type == MachineKind::Cut2;
  // A fresh filter forgets a request still pending and the samples of the last show. Its `shown`
  // of -100 lets the first full mean through.
  StatusTempFilter = StatusTemperatureFilter{};
}

namespace {

// Text and colour must follow from `state` alone, since a repeated state returns before either is
// stored.
void Draw(PlotterStatusLine& line, int state, const std::string& text, uint32_t colour) {
  if (line.tag == state) return;
  line.tag = state;
  line.text = text;
  line.colour = colour;
}

void DrawOnOff(PlotterStatusLine& line, int state, bool on) {
  Draw(line, state, on ? "on" : "off", on ? StatusOnColour : StatusOffColour);
}

std::string Whole(double v) {
  return std::to_string(std::lround(v));
}

std::string OneDecimal(double v) {
  // Rounding to whole tenths first carries correctly, so 19.96 becomes 20.0. The sign is added
  // separately because -0.4 has a whole part of 0, which would lose it.
  const long tenths = std::lround(v * 10);
  const long whole = std::labs(tenths) / 10;
  return (tenths < 0 ? "-" : "") + std::to_string(whole) + "." +
         std::to_string(std::labs(tenths) % 10);
}

// The serial boards' query: 0 and the code, one byte back.
bool PicQuery(uint8_t code, uint8_t& reply) {
  picNonBufferWrite(0);
  picNonBufferWrite(code);
  return PicUSBReadWithin(reply, QuintarUSB.get() ? 200 : 50);
}

void PicSend(uint8_t code) {
  picNonBufferWrite(0);
  picNonBufferWrite(code);
}

// The PlexoCan board's query: a direct frame to its bus identifier, the first data byte back.
void CanSend(uint8_t code) {
  for (uint8_t b : {uint8_t(3), uint8_t(30), uint8_t(0), code})
    picNonBufferWrite(b);
}

bool CanValue(uint8_t& value) {
  int count = 0;
  std::vector<uint8_t> frame;
  // The first byte is the identifier, so a frame without a second byte carries no value and counts
  // as a failure.
  if (!readCanArray(count, frame) || frame.size() < 2) return false;
  value = frame[1];
  return true;
}

bool CanQuery(uint8_t code, uint8_t& value) {
  CanSend(code);
  return CanValue(value);
}

// A direct frame to the carriage drives and their reply frame (identifier first).
bool DriveQuery(uint8_t command, uint8_t axis, std::vector<uint8_t>& frame) {
  for (uint8_t b : {uint8_t(3), uint8_t(30), command, axis})
    carrWrite(b);
  int count = 0;
  return readCanArray(count, frame);
}

bool ElapsedSinceRequest() {
  return platform::ClockHundredths() - StatusTempFilter.requestTime > 10;
}

bool PicPassBody(PlotterStatusView& view) {
  const bool cutter = CurrentMachine() == MachineKind::CutterMkIII;
  uint8_t b = 0;
  if (cutter) {
    if (StatusTempFilter.pending) {
      if (ElapsedSinceRequest()) {
        // Cleared before the query, so a missing reply leads to a new request on the next pass.
        StatusTempFilter.pending = false;
        if (!PicQuery(75, b)) return false;
        const int t = SerialCutterTemperature(b);
        // The range is tested first, so a reading such as 102 never enters the mean.
        if (t > -10 && t < 80 && StatusTempFilter.Add(t, 0.75))
          view.rows[StatusTemperature].text = Whole(StatusTempFilter.shown);
      }
    } else {
      SpinDelayTimes(170);
      PicSend(73);
      StatusTempFilter.requestTime = platform::ClockHundredths();
      StatusTempFilter.pending = true;
    }
    for (int row : {StatusOther1, StatusOther2}) {
      if (!PicQuery(row == StatusOther1 ? 82 : 83, b)) return false;
      // These two inputs read the other way round from the limit switches: a reply of 1 is off,
      // anything else on.
      DrawOnOff(view.rows[size_t(row)], b, b != 1);
      SpinDelayTimes(170);
    }
  }
  if (!PicQuery(25, b)) return false;
  DrawOnOff(view.rows[StatusXyLimits], b, b != 0);
  if (cutter) SpinDelayTimes(170);
  if (!PicQuery(26, b)) return false;
  // This must come before DrawOnOff stores the new tag. The comparison reports an odd reply once
  // when it appears, not on every pass.
  if (view.rows[StatusZLimit].tag != b && DebugOn() && b != 0 && b != 1)
    ThreadMessageDlg("z error : " + std::to_string(b));
  DrawOnOff(view.rows[StatusZLimit], b, b != 0);
  if (cutter) SpinDelayTimes(170);
  if (!PicQuery(27, b)) return false;
  Draw(view.rows[StatusKnife], b, b != 0 ? "up" : "down",
       b != 0 ? StatusOnColour : StatusOffColour);
  if (cutter) SpinDelayTimes(170);
  if (!PicQuery(28, b)) return false;
  // Normally a reply of 0 means the button is on; with StopReplyInverted it is 1.
  DrawOnOff(view.rows[StatusStopButton], b, b == (StopReplyInverted() ? 1 : 0));
  return true;
}

} // namespace

void PicStatusPass(PlotterStatusView& view, bool& done) {
  // After a missing reply `done` keeps the value the caller gave it, unlike in the other two
  // passes, which clear it at the start.
  if (PicPassBody(view)) done = false;
}

void PicStatusPassCAN(PlotterStatusView& view, bool& done) {
  done = false;
  uint8_t b = 0;
  if (PlexoCanGeneration > 1) {
    if (StatusTempFilter.pending) {
      if (ElapsedSinceRequest()) {
        StatusTempFilter.pending = false;
        uint8_t low = 0, high = 0;
        CanSend(75);
        // One request brings two frames, the low byte first. If the first is missing the second is
        // not waited for, and the pass ends.
        if (!CanValue(low) || !CanValue(high)) return;
        if (StatusTempFilter.Add(PlexoCanTemperature(low, high), 0.1))
          view.rows[StatusTemperature].text = OneDecimal(StatusTempFilter.shown);
      }
    } else {
      SpinDelayTimes(170);
      CanSend(73);
      StatusTempFilter.requestTime = platform::ClockHundredths();
      StatusTempFilter.pending = true;
    }
  }
  // Only the two limit rows are polled here; the stop button and knife rows keep the text they
  // had.
  if (!CanQuery(25, b)) return;
  DrawOnOff(view.rows[StatusXyLimits], b, b != 0);
  if (!CanQuery(26, b)) return;
  DrawOnOff(view.rows[StatusZLimit], b, b != 0);
}

void CarrStatusPass(PlotterStatusView& view, bool& done) {
  done = false;
  std::vector<uint8_t> frame;
  auto flags = [&](uint8_t axis, int& value) {
    // A flags reply is exactly the identifier and one byte. Any other length leaves that row alone
    // and the pass continues.
    if (!DriveQuery(13, axis, frame) || frame.size() != 2) return false;
    value = frame[1];
    return true;
  };
  int f = 0;
  if (flags(3, f)) DrawOnOff(view.rows[StatusKnife], f & 1, (f & 1) != 0);
  if (flags(1, f)) DrawOnOff(view.rows[StatusXyLimits], f & 1, (f & 1) != 0);
  if (flags(2, f)) {
    DrawOnOff(view.rows[StatusZLimit], f & 1, (f & 1) != 0);
    // One reply serves two rows: bit 0 is the z limit and bit 3 the stop button, so a value of 9
    // turns both on.
    DrawOnOff(view.rows[StatusStopButton], (f >> 3) & 1, (f & 8) != 0);
  }
  const std::pair<int, uint8_t> encoders[] = {
      {StatusOther1, 2}, {StatusOther2, 1}, {StatusOther3, 3}};
  for (const auto& [row, axis] : encoders) {
    if (!DriveQuery(21, axis, frame) || frame.size() != 7) continue;
    // The count arrives low byte first. Assembling it unsigned keeps the top byte's shift out of
    // the sign bit, and the final cast restores negative counts: FE FF FF FF becomes -2.
    const int32_t count = int32_t(uint32_t(frame[1]) | uint32_t(frame[2]) << 8 |
                                  uint32_t(frame[3]) << 16 | uint32_t(frame[4]) << 24);
    PlotterStatusLine& line = view.rows[size_t(row)];
    // Written directly, without Draw and its tag, so the count and its colour are refreshed by
    // every complete reply.
    line.text = std::to_string(count);
    line.colour = (frame[5] & 1) ? StatusOffColour : StatusOnColour;
  }
}

bool MotorsHoldExpired(int64_t start, int64_t now) {
  // Both times are in hundredths of a second, so the limit is one minute: a difference of 6000
  // still holds and 6001 has expired.
  return !DebugOn() && now - start > MotorsHoldTimeout;
}
