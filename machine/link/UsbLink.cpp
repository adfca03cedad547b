/*
 * Brings up the serial link to a board or USB-CAN adapter, replaces the adapter's firmware when
 * its version differs, and carries CAN frames. ConnectUSBAdapter opens the port through
 * OpenUSBPort, exchanges fixed byte sequences with the adapter, then writes one decision byte and,
 * if the link goes on, the mode byte. Both sides follow this byte order without any framing, so an
 * added or dropped read or write shifts all that follows. Frames after that start with a length
 * byte which counts the bytes behind it.
 */
#include "machine/link/UsbLink.h"

#include <mutex>

#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/FirmwareImages.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "platform/clock/Clock.h"

uint8_t ExpectedUsbMajor = 1;
uint8_t ExpectedUsbMinor = 5;

namespace {

// Guards comDialogRunner only. RunComDialog copies the runner under the lock and calls it after
// release, so a dialog that stays open, or itself calls SetComDialogRunner, does not block on this
// mutex.
std::mutex runnerLock;
ComDialogRunner comDialogRunner;

void Info(const std::string& text) {
  ThreadMessageDlg(text, 2, 4);
}

bool Ask(const std::string& text, int boxType = 2) {
  return ThreadMessageDlg(text, boxType, 3) == 6;
}

bool RunComDialog() {
  ComDialogRunner runner;
  {
    std::lock_guard<std::mutex> hold(runnerLock);
    runner = comDialogRunner;
  }
  return runner && runner();
}

void Raw(uint8_t b) {
  WriteBytes(&b, 1);
}

} // namespace

// Hands back the runner that was installed before, so a caller can put it back later.
ComDialogRunner SetComDialogRunner(ComDialogRunner runner) {
  std::lock_guard<std::mutex> hold(runnerLock);
  std::swap(comDialogRunner, runner);
  return runner;
}

int HexDigitValue(char c) {
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

ImageWord DecodeImageWord(const std::string& text, int word, bool beyondImage) {
  ImageWord w;
  if (beyondImage) return w;
  auto byte = [&](int k) {
    // Each word takes eight hex digits, two per byte: b2 of word 1 starts at 1 * 8 + 2 * 2 = 12.
    // Digits past the end of a short line count as 0, unlike a line beyond the image, which keeps
    // its 255s.
    size_t at = static_cast<size_t>(word) * 8 + k * 2;
    int hi = at < text.size() ? HexDigitValue(text[at]) : 0;
    int lo = at + 1 < text.size() ? HexDigitValue(text[at + 1]) : 0;
    return static_cast<uint8_t>(hi * 16 + lo);
  };
  w.b0 = byte(0);
  w.b1 = byte(1);
  w.b2 = byte(2);
  return w;
}

std::vector<uint8_t> ImageLineBytes(const FirmwareImage& image, int line) {
  std::string text;
  image.line(line, text);
  bool beyond = line > image.lineCount();
  std::vector<uint8_t> bytes;
  for (int w = 0; w < 4; ++w) {
    ImageWord d = DecodeImageWord(text, w, beyond);
    // The text "12345600" decodes to b0 = 0x12, b1 = 0x34, b2 = 0x56 and leaves as 56 12 34.
    bytes.insert(bytes.end(), {d.b2, d.b0, d.b1});
  }
  return bytes;
}

uint16_t ImageSum(const FirmwareImage& image, int first, int last) {
  uint32_t sum = 0;
  for (int line = first; line <= last; ++line) {
    std::string text;
    image.line(line, text);
    bool beyond = line > image.lineCount();
    for (int w = 0; w < 4; ++w) {
      ImageWord d = DecodeImageWord(text, w, beyond);
      sum += d.b0 + 256u * d.b1 + d.b2;
    }
  }
  // Keeps the sum modulo 65536. A line beyond the image adds 4 * (255 + 65280 + 255), which leaves
  // 1016 after the cut.
  return static_cast<uint16_t>(sum);
}

// Loops until a port answers the handshake or the user gives up. A port that cannot be opened ends
// the attempt at once; one that opens but stays silent leads to the dialog, and the next round
// reads ComPortIndex again to pick up a new choice.
bool OpenUSBPort() {
  // A lost board tried again quietly is the one of the port it was lost on.
  if (!ComPortExists() && (InformationQuiet() || !RunComDialog())) return false;
  for (;;) {
    int port = ComPortIndex.get() + 1;
    if (!OpenCommPort(ComPortIndex.get())) {
      CloseCommPort();
      Info("Problem with COM" + std::to_string(port));
      return false;
    }
    // Old input must go before the handshake, or a leftover byte would be read as the answer.
    DiscardInput();
    if (SerialPort* p = ComHandle()) p->SetTimeouts({10, 10});
    Raw('U');
    DelayHundredths(1);
    Raw('U');
    DelayHundredths(1);
    Raw(10);
    uint8_t answer = 0;
    if (USBReadWithin(answer, 100) && answer == 'c') return true;
    Info("COM" + std::to_string(port) + " is not communicating.");
    CloseCommPort();
    if (InformationQuiet() || !RunComDialog()) return false;
  }
}

bool ConnectUSBAdapter(bool force, bool& updated, uint8_t mode) {
  updated = false;
  if (!OpenUSBPort()) return false;
  auto notResponding = [] {
    Info("USB port not responding.  Please remove the cable from the computer and then "
         "re-insert.");
    CloseCommPort();
    return false;
  };
  uint8_t b = 0;
  if (!USBReadWithin(b, 100)) return notResponding();
  // Only the first byte is required; this second read may time out without ending the connection.
  USBReadWithin(b, 20);
  for (int v = 11; v <= 40; ++v)
    USBWrite(static_cast<uint8_t>(v));
  uint8_t type = 0;
  // An adapter that falls silent here is not one of another version: it is not there.
  if (!USBRead(type)) return notResponding();
  if (type != '2' && type != '3') {
    Info("code:" + std::to_string(type) +
         "; You need a more recent version of the PC software to connect to this machine.");
    CloseCommPort();
    return false;
  }
  uint8_t major = 0, minor = 0, third = 0;
  // A version byte that does not arrive counts as 0, so against an expected 1.5 a silent adapter
  // reads as 0.0 and is offered the update.
  if (!USBRead(major)) major = 0;
  if (!USBRead(minor)) minor = 0;
  if (!USBRead(third)) third = 0;
  const BoardImage image = type == '2' ? BoardImage::usbCan : BoardImage::usbCan3;
  const bool wanted = force || major != ExpectedUsbMajor || minor != ExpectedUsbMinor || third != 0;
  if (wanted && !FirmwareAvailable(image)) {
    // Without the adapter's image the adapter keeps its program and the link goes on.
    NoFirmwareNotice(image, force);
  } else if (wanted) {
    // The decision byte is 0 to keep the firmware, 1 to update and 2 to refuse. After a refusal
    // the port is closed, so the caller has no link.
    auto refuse = [] {
      USBWrite(2);
      DelayHundredths(5);
      CloseCommPort();
      return false;
    };
    if (!Ask("USB version : " + std::to_string(major) + "." + std::to_string(minor) +
             ".  Press OK to update USB firmware to version : " + std::to_string(ExpectedUsbMajor) +
             "." + std::to_string(ExpectedUsbMinor) + ".  This will take about 15 seconds."))
      return refuse();
    // Packs the version into one number for comparison: 1.5 becomes 261 and 2.0 becomes 512, so an
    // adapter at 2.0 brings up the second question.
    if (ExpectedUsbMajor * 256 + ExpectedUsbMinor < major * 256 + minor &&
        !Ask("You are upgrading to an older version of the firmware.  It is not recommended you "
             "run this older version of the software.  Are you sure you want to continue?",
             0))
      return refuse();
    USBWrite(1);
    // Takes the one byte that comes before the transfer; its value is not examined.
    USBRead(b);
    updated = BurnUSBCAN(type, 769);
    if (updated) {
      USBWrite(mode);
      return true;
    }
    DelayHundredths(5);
    CloseCommPort();
    return false;
  }
  USBWrite(0);
  USBWrite(mode);
  return true;
}

// Returns true for a complete frame, including one of length 0 with nothing in it, so callers must
// test count before indexing. A frame that breaks off returns false with the bytes that did
// arrive.
bool readCanArray(int& count, std::vector<uint8_t>& frame) {
  frame.clear();
  uint8_t n = 0;
  if (!USBReadWithin(n, 100)) {
    count = 0;
    return false;
  }
  // These two values are codes in themselves and no bytes are read behind them.
  if (n == 127 || n == 128) {
    count = 1;
    frame.push_back(n);
    return true;
  }
  if (n >= 10) {
    SerialPort* port = ComHandle();
    int waiting = port ? port->InputCount() : 0;
    Info("readCanArray count=" + std::to_string(waiting) + "." + std::to_string(n));
    if (DebugOn() && waiting > 0) {
      uint8_t sid = 0;
      USBReadWithin(sid, 1);
      Info("readCanArray SID=" + std::to_string(sid));
    }
    // Here count carries the rejected length while frame stays empty.
    count = n;
    return false;
  }
  // The wait for the whole frame happens here, so the reads below can use a zero wait.
  WaitForInput(n, 50);
  count = 0;
  for (int i = 0; i < n; ++i) {
    uint8_t b = 0;
    if (!USBReadWithin(b, 0)) break;
    frame.push_back(b);
    ++count;
  }
  return count == n;
}

bool CanRead(uint8_t& value) {
  uint8_t n = 0, id = 0;
  if (!USBReadWithin(n, 100)) return false;
  if (n != 2) {
    USBRead(id);
    USBRead(id);
    return false;
  }
  return USBRead(id) && USBRead(value);
}

// The low byte comes first: 0x34 then 0x12 gives 0x1234. The word keeps its old value unless all
// four bytes arrive.
bool CanReadWord(uint16_t& word) {
  uint8_t n = 0, id = 0, lo = 0, hi = 0;
  if (!USBReadWithin(n, 100)) return false;
  if (!USBRead(id) || !USBRead(lo) || !USBRead(hi)) return false;
  word = static_cast<uint16_t>(lo | hi << 8);
  return true;
}

// The leading 2 is the length: 30 and b follow it.
void SendCanCommand(uint8_t b) {
  USBWrite(2);
  USBWrite(30);
  USBWrite(b);
}

// Length 3, then 30, low byte, high byte: 769 goes out as 3, 30, 1, 3.
void SendCanWord(uint16_t w) {
  USBWrite(3);
  USBWrite(30);
  USBWrite(static_cast<uint8_t>(w & 0xFF));
  USBWrite(static_cast<uint8_t>(w >> 8));
}

bool WaitBoardIdle() {
  // Without a link there is no board to wait for (and nothing that would end the wait early).
  if (!ComHandle()) return false;
  const int64_t start = platform::ClockHundredths();
  while (platform::ClockHundredths() - start <= 100) {
    USBWrite(18);
    int count = 0;
    std::vector<uint8_t> frame;
    // Idle is the frame 255, 0, 0. The count test must stand before the index accesses, since a
    // valid frame can be shorter.
    if (readCanArray(count, frame) && count == 3 && frame[0] == 255 &&
        (frame[1] | frame[2] << 8) == 0)
      return true;
  }
  return false;
}

// Discards frames until one starts with 10, the line falls silent or the time is up. The caller is
// not told which of these ended it.
void DrainUntilIdleFrame() {
  const int64_t start = platform::ClockHundredths();
  while (platform::ClockHundredths() - start <= 100) {
    uint8_t n = 0;
    if (!USBReadWithin(n, 100)) return;
    std::vector<uint8_t> frame;
    for (int i = 0; i < n && i < 9; ++i) {
      uint8_t b = 0;
      if (!USBReadWithin(b, 20)) break;
      frame.push_back(b);
    }
    if (!frame.empty() && frame[0] == 10) return;
  }
}

// Sends the image in blocks of 16 lines (192 bytes), then compares what the adapter sends back.
// skipLimit bounds a range of lines left out of the comparison.
bool BurnUSBCAN(uint8_t adapterType, int skipLimit) {
  FirmwareImage image =
      BoardFirmware(adapterType == '2' ? BoardImage::usbCan : BoardImage::usbCan3);
  int n = image.lineCount();
  // The adapter takes whole blocks only: an image of no blocks or of a part block would leave
  // its program memory part written.
  if (n <= 0 || n % 16 != 0) {
    Info("1 in BurnUSBCAN");
    return false;
  }
  SyncProgress(0, "updating USB firmware", 0);
  // The block count goes high byte first, the reverse of SendCanWord: 1024 lines are 64 blocks,
  // sent as 0, 64.
  USBWrite(static_cast<uint8_t>((n / 16) >> 8));
  USBWrite(static_cast<uint8_t>((n / 16) & 0xFF));
  bool failed = false;
  std::string remembered;
  for (int line = 1; line <= n && !failed; ++line) {
    SyncProgress(2, "", static_cast<double>(line) / n);
    std::vector<uint8_t> bytes = ImageLineBytes(image, line);
    if (!WriteBytes(bytes.data(), static_cast<int>(bytes.size()))) Info("1 in burn USB");
    // The adapter returns two bytes after each block; waiting for both keeps the next block from
    // being sent too early.
    if (line % 16 == 0) {
      uint8_t a = 0;
      if (!USBRead(a)) {
        Info("11 in BurnUSBCAN " + std::to_string(line));
        failed = true;
      } else if (!USBRead(a)) {
        Info("112 in BurnUSBCAN " + std::to_string(line));
        failed = true;
      }
      DelayHundredths(2);
    }
  }
  if (!failed) {
    SyncProgress(1, "verifying USB firmware", 0);
    static const char* missing[] = {"not verify up ", "not verify low ", "not verify hi "};
    static const char* wrong[] = {"not verify up2 ", "not verify low2 ", "not verify hi2 "};
    bool stop = false;
    for (int line = 1; line <= n && !stop; ++line) {
      std::vector<uint8_t> want = ImageLineBytes(image, line);
      bool compare = !(line > 127 && line < skipLimit);
      for (int w = 0; w < 4 && !stop; ++w)
        for (int k = 0; k < 3; ++k) {
          uint8_t got = 0;
          if (!USBRead(got)) {
            remembered = missing[k] + std::to_string(line) + ", " + std::to_string(w);
            failed = stop = true;
            break;
          }
          // Only the first difference is kept for the message. Reading goes on after it, so the
          // rest of the returned image does not stay in the input; only a missing byte stops the
          // loop.
          if (compare && got != want[w * 3 + k] && remembered.empty()) {
            remembered = wrong[k] + std::to_string(line) + ", " + std::to_string(w);
            failed = true;
          }
        }
    }
  }
  SyncProgress(3, "", 0);
  DelayHundredths(2);
  if (!failed) {
    // Success is reported with 25 even numbers followed by the version; the final 0 matches the
    // third version byte that ConnectUSBAdapter accepts without an update. Failure sends four 1s
    // instead.
    for (int v = 2; v <= 50; v += 2)
      USBWrite(static_cast<uint8_t>(v));
    USBWrite(ExpectedUsbMajor);
    USBWrite(ExpectedUsbMinor);
    USBWrite(0);
    uint8_t closing = 0;
    if (USBRead(closing)) return true;
    Info("verify failed");
    return false;
  }
  if (!remembered.empty()) Info(remembered);
  for (int i = 0; i < 4; ++i)
    USBWrite(1);
  Info("verify failed");
  return false;
}
