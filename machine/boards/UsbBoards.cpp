#include "machine/boards/UsbBoards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "machine/FirmwareImages.h"
#include "machine/boards/Digitiser.h"
#include "machine/boards/PicConnect.h"
#include "machine/boards/QelPic.h"
#include "machine/link/ComPort.h"
#include "machine/link/ComThread.h"
#include "machine/link/ThreadLoops.h"
#include "machine/link/UsbLink.h"
#include "machine/setup/Hardware.h"
#include "platform/clock/Clock.h"

uint16_t ReburnCount = 0;

namespace {

std::mutex dateLock;
BoardDateSource dateSource;

double Today() {
  BoardDateSource source;
  {
    std::lock_guard<std::mutex> hold(dateLock);
    source = dateSource;
  }
  return source ? source() : platform::NowAsDateTime();
}

// "dd-mm-yy" of a day count since 30 December 1899.
std::string DateText(double when) {
  long days = static_cast<long>(std::floor(when));
  // Civil date from the day count (1 March based, proleptic Gregorian).
  long z = days - 25569 + 719468; // days since 0000-03-01 of 1 January 1970 plus the epoch gap
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  long d = doy - (153 * mp + 2) / 5 + 1;
  long m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", static_cast<int>(d), static_cast<int>(m),
                static_cast<int>(((y % 100) + 100) % 100));
  return text;
}

void Info(const std::string& text) {
  ThreadMessageDlg(text, 2, 4);
}

void Warn(const std::string& text) {
  ThreadMessageDlg(text, 0, 4);
}

bool Ask(const std::string& text, int boxType = 2) {
  return ThreadMessageDlg(text, boxType, 3) == 6;
}

void Raw(uint8_t b) {
  WriteBytes(&b, 1);
}

void Raw(std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes)
    Raw(b);
}

// One byte within 1 s.
bool Byte(uint8_t& b) {
  return PicUSBReadWithin(b, 100);
}

bool Word(uint16_t& w) {
  uint8_t lo = 0, hi = 0;
  if (!Byte(lo) || !Byte(hi)) return false;
  w = static_cast<uint16_t>(lo | hi << 8);
  return true;
}

bool Skip(int n) {
  uint8_t b = 0;
  for (int i = 0; i < n; ++i)
    if (!Byte(b)) return false;
  return true;
}

void SendLineWord(int lines) {
  int v = lines * 8;
  Raw(static_cast<uint8_t>(v >> 8));
  Raw(static_cast<uint8_t>(v & 0xFF));
}

std::string Dec2(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

std::string Version(int major, int minor) {
  return std::to_string(major) + "." + std::to_string(minor);
}

int PortNumber() {
  return ComPortIndex.get() + 1;
}

// What differs between the two boards.
struct UsbBoard {
  bool plexo;
  BoardImage image;
  int lines; // the image's size as the board is told it, whether the program carries it or not
  int sumFirst, sumLast;
  const char* portMessage;
  const char* notResponding;
  const char* powerOff; // the tail of the check message
  const char* power[3];
  const char* unable;
  const char* tooOld;
};

const UsbBoard Cutter{
    false,
    BoardImage::cutter,
    2688,
    609,
    2688,
    "Please check that the USB port for the cutter is configured as COM",
    "cutter not responding",
    "Otherwise try turning the power to the cutter off for at least 15 seconds and then on "
    "again.",
    {"Please turn the power to the cutter off for at least 15 seconds and then on again.  Then "
     "click ok to this message.",
     "Please turn the power to the cutter off again for at least 15 seconds and then on again.  "
     "Then click ok to this message.",
     "The cutter should now be working."},
    "Unable to communicate with cutter",
    "Please load a more recent version of the Quintar software.  This version is too old to "
    "communicate with the cutter"};

const UsbBoard Plexo{
    true,
    BoardImage::plexo,
    3248,
    1025,
    3248,
    "Please check that the USB port for Plexo is configured as COM",
    "Plexo not responding",
    "Otherwise try turning the power to Plexo off for 15 seconds and then on again.",
    {"Please turn the power to the plotter off for at least 20 seconds and then on again.  Then "
     "click ok to this message.",
     "Please turn the power to the plotter off again for at least 20 seconds and then on again.  "
     "Then click ok to this message.",
     "The plotter should now be working."},
    "Unable to communicate with Plexo",
    "Please load a more recent version of the Quintar software.  This version is too old to "
    "communicate with Plexo"};

void CheckMessage(const UsbBoard& board) {
  Info("Please check that the USB port is configured as COM" + std::to_string(PortNumber()) +
       ".  " + board.powerOff);
}

// The loader reset: the board restarts in its loader.
void LoaderReset(int pauseHundredths) {
  DelayHundredths(2);
  for (int v = 30; v >= 20; --v)
    Raw(static_cast<uint8_t>(v));
  DelayHundredths(pauseHundredths);
  CloseCommPort();
}

struct Loader {
  uint8_t fixed1 = 0, fixed2 = 0;
  uint16_t alt = 0;
  int got = 0; // bytes that came
};

Loader ReadLoaderBytes() {
  Loader l;
  uint8_t b[4] = {};
  while (l.got < 4 && Byte(b[l.got]))
    ++l.got;
  l.fixed1 = b[0];
  l.fixed2 = b[1];
  l.alt = static_cast<uint16_t>(b[2] | b[3] << 8);
  return l;
}

bool Identify(const UsbBoard& board, bool loaderMode, BoardIdentity& id) {
  int n = board.lines;
  bool ok = board.plexo ? (loaderMode ? IdentifyPlexoFixed(n, id) : IdentifyPlexoAlt(n, id))
                        : (loaderMode ? IdentifyCutterSafe(n, id) : IdentifyCutterNormal(n, id));
  ReportedFirmwareMajor = id.major;
  ReportedFirmwareMinor = id.minor;
  return ok;
}

bool Update(const UsbBoard& board, bool loaderMode) {
  if (board.plexo) return loaderMode ? BurnPicPlexo(769, true) : BurnPicPlexo(1025, false);
  return loaderMode ? BurnPic16(289, true) : BurnPic16(609, false);
}

bool Newer(const BoardIdentity& id) {
  return id.major * 256 + id.minor > ExpectedMajor * 256 + ExpectedMinor;
}

void CountDowngrade() {
  BurnOldVersionCount.set(static_cast<uint16_t>(BurnOldVersionCount.get() + 1));
}

std::string Expected() {
  return Version(ExpectedMajor, ExpectedMinor);
}

// The running-time checks of the cutter board (application mode).
void CheckRunningTime(const BoardIdentity& id) {
  double hours = CutterRunningHours(id.runningTime);
  double now = Today();
  double sinceMidnight = (now - std::floor(now)) * 24;
  auto count = [] {
    LeftOnOverNightCount.set(static_cast<uint16_t>(LeftOnOverNightCount.get() + 1));
  };
  if (hours > 20) {
    Warn("The cutter has been on for more than 20 hours.  It is recommended that the cutter is "
         "turned off at night.");
    count();
  } else if (hours > 6 && sinceMidnight - hours < 0) {
    Info("Please note : It is recommended that the cutter is turned off at night.");
    count();
  }
}

enum class Decision { identified, update, fail };

// The version decision after an identification; sends the board's answer byte. Without the
// board's image no update is offered and the board's program is not compared: a board in
// application mode is connected with the program it has, one that waits in its loader cannot
// be.
Decision Decide(const UsbBoard& board, bool loaderMode, bool forced, const BoardIdentity& id,
                uint16_t imageSum) {
  const char* which = board.plexo ? "plexo" : "cutter";
  const bool available = FirmwareAvailable(board.image);
  if (loaderMode && !available) {
    NoFirmwareNotice(board.image, forced);
    Raw(2);
    return Decision::fail;
  }
  if (loaderMode) {
    if (!forced &&
        !Ask(std::string(board.plexo ? "firmware version : " : "Firmware version : ") +
             Version(id.major, id.minor) + ".  Press OK to update " + which +
             " firmware to version : " + Expected() + ".  This will take at least 1 minute.")) {
      Raw(2);
      return Decision::fail;
    }
    if (Newer(id)) CountDowngrade();
    Raw(1);
    return Decision::update;
  }
  bool versionWrong = id.major != ExpectedMajor || id.minor != ExpectedMinor || id.third != 0;
  if (!available) {
    if ((board.plexo && forced) || versionWrong) NoFirmwareNotice(board.image, forced);
    Raw(0);
    return Decision::identified;
  }
  if ((board.plexo && forced) || versionWrong) {
    bool yes = Ask("firmware version : " + Version(id.major, id.minor) + ".  Press OK to update " +
                   (board.plexo ? "Plexo" : "cutter") + " firmware to version : " + Expected() +
                   ".  This will take at least 1 minute.");
    if (yes && Newer(id)) {
      yes = Ask(board.plexo ? "You are upgrading to an older version of the firmware.  This "
                              "probably means you are running and older version of Quintar.  Are "
                              "you sure you want to continue?"
                            : "You are upgrading to an older version of the firmware.  Are you "
                              "sure you want to continue?",
                0);
      if (yes) CountDowngrade();
    }
    if (!yes) {
      Raw(2);
      return Decision::fail;
    }
    Raw(1);
    return Decision::update;
  }
  if (id.imageSum == imageSum) {
    Raw(0);
    return Decision::identified;
  }
  if (Ask(std::string("need to re-burn ") + (board.plexo ? "Plexo" : "cutter") + " firmware")) {
    ++ReburnCount;
    Raw(1);
    return Decision::update;
  }
  Raw(2);
  return Decision::fail;
}

// A board word: 0, 80, address, value high byte, value low byte.
void WriteBoardWord(uint8_t address, int value) {
  DelayHundredths(2);
  Raw({0, 80, address, static_cast<uint8_t>((value >> 8) & 0xFF),
       static_cast<uint8_t>(value & 0xFF)});
}

bool DateParts(int& day, int& month, int& year) {
  std::string text = DateText(Today());
  if (text.size() != 8) {
    Info("date error " + text);
    return false;
  }
  day = std::stoi(text.substr(0, 2));
  month = std::stoi(text.substr(3, 2));
  year = std::stoi(text.substr(6, 2));
  return true;
}

bool FinishCutter(int connectionMode, const BoardIdentity& id) {
  DelayHundredths(2);
  Raw(static_cast<uint8_t>((StopReplyInverted() ? 0 : 1) + (KnifeActiveFlag.get() ? 2 : 0)));
  // The geared head has no setting of its own yet: only the hot knives take the slow values.
  if (IsHotKnife())
    Raw({0, 100});
  else
    Raw({1, 234});
  Raw(connectionMode || DontHome.get() ? 0 : 120);
  double g = id.oscillatorCount ? 765.0 / id.oscillatorCount : 0;
  if (g > 1.2 || g < 0.8) {
    CloseCommPort();
    Info("Oscillator problem : " + Dec2(g));
    return false;
  }
  ControllerBoardID.set(id.boardID);
  int scale100 = static_cast<int>(std::lround(g * 100));
  if (id.boardID == 0) {
    double entered = 1;
    ThreadAskReal("oscillator scale = " + Num(g) + "   BoardID?", entered);
    WriteBoardWord(18, scale100);
    WriteBoardWord(20, static_cast<int>(std::lround(entered)));
    int day = 0, month = 0, year = 0;
    if (DateParts(day, month, year)) {
      WriteBoardWord(22, day);
      WriteBoardWord(24, month);
      WriteBoardWord(26, year);
    }
  }
  double difference = std::fabs(g * 100 - id.scaleByte);
  if (difference > 3) {
    if (difference > 5 || DebugOn()) Info("new oscillator scale = " + Num(g));
    WriteBoardWord(18, scale100);
    OscillatorChangeCount.set(static_cast<uint16_t>(OscillatorChangeCount.get() + 1));
  }
  OscillatorSpeed.set(id.scaleByte / 100.0);
  return true;
}

bool FinishPlexo(const BoardIdentity& id) {
  DelayHundredths(2);
  Raw(0);
  ControllerBoardID.set(id.boardID);
  if (id.boardID == 0) {
    double entered = 1;
    double g = id.baudTime ? 32.0 / id.baudTime : 0;
    ThreadAskReal("oscillator scale = " + Num(g) + "   BoardID?", entered);
    int board = static_cast<int>(std::lround(entered));
    ControllerBoardID.set(board);
    DelayHundredths(2);
    Raw({0, 92, static_cast<uint8_t>((board >> 8) & 0xFF), static_cast<uint8_t>(board & 0xFF)});
    int day = 0, month = 0, year = 0;
    if (DateParts(day, month, year))
      Raw({0, static_cast<uint8_t>(day), 0, static_cast<uint8_t>(month), 0,
           static_cast<uint8_t>(year)});
  }
  OscillatorSpeed.set(1.00);
  return true;
}

// The board's opening bytes; false (with the messages shown) when a Plexo board is silent.
bool OpeningBytes(const UsbBoard& board) {
  if (!board.plexo) {
    DelayHundredths(2);
    Raw(0);
    DelayHundredths(2);
    Raw(77);
    DelayHundredths(10);
    for (int i = 0; i < 2; ++i) {
      Raw(0);
      DelayHundredths(2);
      Raw(77);
      DelayHundredths(2);
    }
    return true;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt) DelayHundredths(20);
    DelayHundredths(2);
    Raw('U');
    DelayHundredths(2);
    Raw('U');
    Raw(10);
    DelayHundredths(2);
    if (Skip(4)) return true;
  }
  Info("Plexo not responding-");
  DelayHundredths(2);
  CloseCommPort();
  CheckMessage(board);
  return false;
}

// A board that keeps asking for a reset would be connected again for ever: a few resets are
// enough for any board that can connect at all.
constexpr int ResetLimit = 4;

bool ConnectUsbBoard(const UsbBoard& board, int connectionMode, bool loadFirmware) {
  bool forced = loadFirmware;
  bool forcedFailed = false;
  // The forced update would reset the board into its loader for an image the program does not
  // have: the board is connected as it is instead.
  if (forced && !FirmwareAvailable(board.image)) {
    NoFirmwareNotice(board.image, true);
    forced = false;
  }
  int loaderResets = 0, resets = 0;
  for (;;) {
    uint16_t imageSum = ImageSum(BoardFirmware(board.image), board.sumFirst, board.sumLast);
    if (!OpenCommPort(ComPortIndex.get())) {
      Info(board.portMessage + std::to_string(PortNumber()));
      return false;
    }
    DiscardInput();
    if (!OpeningBytes(board)) return false;
    for (int v = board.plexo ? 11 : 10; v <= 40; ++v)
      Raw(static_cast<uint8_t>(v));
    if (forced) {
      Loader l = ReadLoaderBytes();
      if (l.got < 4) {
        Info("sorry, unable to force burn");
        forced = false;
        forcedFailed = true;
      } else if (loaderResets == 0) {
        ++loaderResets;
        LoaderReset(30);
        Info(board.power[0]);
        continue;
      } else {
        BoardIdentity id;
        if (Identify(board, true, id)) {
          Raw(1);
          Update(board, true);
        }
        DelayHundredths(10);
        CloseCommPort();
        Info(board.power[1]);
        Info(board.power[2]);
        return false;
      }
    }
    if (board.plexo) DelayHundredths(2);
    Loader l = ReadLoaderBytes();
    if (l.got == 0) {
      Info(board.notResponding);
      DelayHundredths(2);
      CloseCommPort();
      CheckMessage(board);
      return false;
    }
    bool identified = false;
    bool loaderMode = false;
    BoardIdentity id;
    if (l.got < 4) {
      if (!board.plexo) {
        if (DebugOn()) {
          Info("BootLoaderFixed1/, BootLoaderFixed2      " + std::to_string(l.fixed1) + ", " +
               std::to_string(l.fixed2));
          Info("BootLoaderAlt1, BootLoaderAlt2       " + std::to_string(l.alt & 0xFF) + ", " +
               std::to_string(l.alt >> 8));
        }
        Info("There is a possible problem with the cutter controller");
      }
    } else if (l.alt != 0) {
      if (l.alt != ExpectedBoardLevel) {
        if (++resets > ResetLimit) {
          DelayHundredths(2);
          CloseCommPort();
          Info(board.unable);
          return false;
        }
        LoaderReset(10);
        continue;
      }
      identified = Identify(board, false, id);
    } else if (l.fixed2 != 0) {
      Info(board.tooOld);
    } else {
      loaderMode = true;
      identified = Identify(board, true, id);
    }
    if (identified && DebugOn() && board.plexo && std::abs(id.baudTime - 32) > 5) {
      Info("baudtimelo" + std::to_string(id.baudTime & 0xFF));
      Info("baudtimeHI" + std::to_string(id.baudTime >> 8));
    }
    if (identified && !loaderMode && !board.plexo) {
      CheckRunningTime(id);
      DelayHundredths(2);
    }
    if (identified) {
      Decision d = Decide(board, loaderMode, forcedFailed, id, imageSum);
      if (d == Decision::fail) identified = false;
      if (d == Decision::update && !Update(board, loaderMode)) identified = false;
      if (!identified) {
        DelayHundredths(2);
        CloseCommPort();
        return false;
      }
    }
    if (!identified) {
      DelayHundredths(2);
      CloseCommPort();
      Info(board.unable);
      return false;
    }
    uint8_t ready = 0;
    bool came = Byte(ready);
    if (!came || !(ready == 'c' || (board.plexo && DebugOn() && ready == 'd'))) {
      if (DebugOn()) Info(came ? "Did not read 99" : "Unable to read 99");
      CloseCommPort();
      // A line lost this late in the handshake (its last bytes written into a pulled cable)
      // fails here: the operator must still hear that the board is not connected.
      Info(board.unable);
      return false;
    }
    return board.plexo ? FinishPlexo(id) : FinishCutter(connectionMode, id);
  }
}

bool BurnPicFamily(const UsbBoard& board, int firstLine, bool loaderMode) {
  const int group = board.plexo ? 16 : 8;
  const int compareFrom = board.plexo ? 128 : 33;
  const int progressEvery = board.plexo ? 10 : 50;
  const char* name = board.plexo ? "BURNPlexo " : "BURN16 ";
  std::string mode = board.plexo ? (loaderMode ? "(fixed mode)" : "(alt mode)")
                                 : (loaderMode ? "(safe mode)" : "(normal mode)");
  std::string what = board.plexo ? "Plexo" : "cutter";
  const FirmwareImage image = BoardFirmware(board.image);
  int n = image.lineCount();
  // Only whole groups can be written: an image of no groups or of a part group would leave the
  // board's program part written.
  if (n <= 0 || n % group != 0) {
    Info(std::string("1 in ") + (board.plexo ? "BurnPicPlexo" : "BurnPic16"));
    return false;
  }
  SyncProgress(0, "updating " + what + " firmware " + mode, 0);
  int groups = n / group;
  DelayHundredths(2);
  Raw(static_cast<uint8_t>(groups >> 8));
  Raw(static_cast<uint8_t>(groups & 0xFF));
  bool failed = false;
  std::string remembered;
  // Only the application's loader counts the groups down.
  bool checkCount = !loaderMode;
  bool echoed = board.plexo || QuintarUSB.get();
  for (int line = 1; line <= n && !failed; ++line) {
    if (line % progressEvery == 0) SyncProgress(2, "", static_cast<double>(line) / n);
    std::vector<uint8_t> bytes = ImageLineBytes(image, line);
    for (int w = 0; w < 4; ++w)
      WriteBytes(bytes.data() + w * 3, 3);
    if (line % group != 0) continue;
    if (echoed) {
      int want = group * 12, got = 0;
      uint8_t b = 0;
      while (got < want && PicUSBRead(b))
        ++got;
      if (got < want) Info(std::string("32 in ") + name + std::to_string(got));
    }
    uint8_t hi = 0, lo = 0;
    if (!PicUSBRead(hi)) {
      Info(std::string("11 in ") + name + std::to_string(line));
      failed = true;
    } else if (!PicUSBRead(lo)) {
      Info(std::string("112 in ") + name + std::to_string(line));
      failed = true;
    } else {
      int value = hi << 8 | lo;
      int toCome = groups - (line / group - 1);
      if (checkCount && value != toCome) {
        Info(std::string("111 in ") + name + std::to_string(line) + " " +
             std::to_string(line / group) + " " + std::to_string(value));
        failed = true;
      }
    }
    DelayHundredths(2);
  }
  if (!failed) {
    SyncProgress(1, "verifying " + what + " firmware " + mode, 0);
    static const char* missing[] = {"not verify up ", "not verify low ", "not verify hi "};
    static const char* wrong[] = {"not verify up2 ", "not verify low2 ", "not verify hi2 "};
    bool stop = false;
    for (int line = 1; line <= n && !stop; ++line) {
      std::vector<uint8_t> want = ImageLineBytes(image, line);
      bool compare = !(line >= compareFrom && line < firstLine);
      for (int w = 0; w < 4 && !stop; ++w)
        for (int k = 0; k < 3; ++k) {
          uint8_t got = 0;
          if (!PicUSBRead(got)) {
            remembered = missing[k] + std::to_string(line) + ", " + std::to_string(w);
            failed = stop = true;
            break;
          }
          if (compare && got != want[w * 3 + k] && remembered.empty()) {
            remembered = wrong[k] + std::to_string(line) + ", " + std::to_string(w);
            failed = true;
          }
        }
    }
  }
  SyncProgress(3, "", 0);
  DelayHundredths(2);
  if (failed) {
    if (!remembered.empty()) Info(remembered);
    Raw({1, 1, 1, 1});
    Info("verify failed");
    return false;
  }
  for (int v = 2; v <= 50; v += 2)
    Raw(static_cast<uint8_t>(v));
  Raw({ExpectedMajor, ExpectedMinor, 0, static_cast<uint8_t>(ExpectedBoardLevel & 0xFF),
       static_cast<uint8_t>(ExpectedBoardLevel >> 8)});
  if (board.plexo) Raw(15);
  Info("successful");
  DelayHundredths(50);
  return true;
}

} // namespace

BoardDateSource SetBoardDateSource(BoardDateSource source) {
  std::lock_guard<std::mutex> hold(dateLock);
  std::swap(dateSource, source);
  return source;
}

double CutterRunningHours(const uint8_t t[4]) {
  return ((t[3] * 256.0 + t[2]) * 65536.1 + t[1] * 256.0 + t[0]) / 3600;
}

bool IdentifyCutterNormal(int lines, BoardIdentity& id) {
  DelayHundredths(2);
  Raw(20);
  bool ok = Word(id.boardID) && Word(id.oscillatorCount) && Byte(id.scaleByte);
  for (int i = 0; i < 4 && ok; ++i)
    ok = Byte(id.runningTime[i]);
  ok = ok && Byte(id.major) && Byte(id.minor) && Byte(id.third) && Skip(4) && Skip(6);
  if (!ok) return false;
  DelayHundredths(2);
  SendLineWord(lines);
  return Word(id.imageSum);
}

bool IdentifyCutterSafe(int lines, BoardIdentity& id) {
  if (!Word(id.boardID) || !Skip(3) || !Skip(4)) return false;
  DelayHundredths(2);
  Raw({0, 0, 0});
  if (!Skip(4) || !Word(id.oscillatorCount) || !Byte(id.scaleByte) || !Skip(4) || !Byte(id.major) ||
      !Byte(id.minor) || !Skip(5) || !Skip(4) || !Skip(6))
    return false;
  DelayHundredths(2);
  SendLineWord(lines);
  if (!Skip(2)) return false;
  DelayHundredths(2);
  Raw({0, 0, 0});
  return true;
}

bool IdentifyPlexoAlt(int lines, BoardIdentity& id) {
  DelayHundredths(2);
  Raw(20);
  if (!Word(id.boardID) || !Skip(3) || !Skip(4)) return false;
  DelayHundredths(2);
  Raw({0, 0, 0});
  if (!Skip(4) || !Word(id.baudTime) || !Byte(id.scaleByte) || !Skip(4) || !Byte(id.major) ||
      !Byte(id.minor) || !Byte(id.third) || !Skip(4) || !Skip(4) || !Skip(2) || !Skip(4))
    return false;
  DelayHundredths(2);
  SendLineWord(lines);
  if (!Word(id.imageSum)) return false;
  DelayHundredths(2);
  Raw({0, 0, 0});
  return true;
}

bool IdentifyPlexoFixed(int lines, BoardIdentity& id) {
  if (!Word(id.boardID) || !Skip(3) || !Skip(4)) return false;
  DelayHundredths(2);
  Raw({0, 0, 0});
  if (!Skip(4) || !Word(id.baudTime) || !Byte(id.scaleByte) || !Skip(4) || !Byte(id.major) ||
      !Byte(id.minor) || !Skip(1) || !Skip(4) || !Skip(4) || !Skip(6))
    return false;
  DelayHundredths(2);
  SendLineWord(lines);
  if (!Skip(2)) return false;
  DelayHundredths(2);
  Raw({0, 0, 0});
  return true;
}

bool BurnPic16(int firstLine, bool safeMode) {
  return BurnPicFamily(Cutter, firstLine, safeMode);
}

bool BurnPicPlexo(int firstLine, bool fixedMode) {
  return BurnPicFamily(Plexo, firstLine, fixedMode);
}

bool ConnectCutterBoard(int connectionMode, bool loadFirmware) {
  return ConnectUsbBoard(Cutter, connectionMode, loadFirmware);
}

bool ConnectPlexoBoard(bool loadFirmware) {
  return ConnectUsbBoard(Plexo, 0, loadFirmware);
}

// ---- boards behind the USB-CAN adapter ---------------------------------------------------

namespace {

// The first word of the board data block, over the start of the real at 15695.
constexpr prefs::WordField DigitiserBoardWord{15695};

// The twenty data words the PlexoCan board keeps for the PC; written back unchanged.
uint16_t plexoCanData[20];

void CanShutdown(const std::string& text) {
  SendCanCommand(0);
  DelayHundredths(10);
  USBWrite(16);
  DelayHundredths(5);
  Info(text);
  CloseCommPort();
}

bool Words(uint16_t* out, int n) {
  for (int i = 0; i < n; ++i)
    if (!CanReadWord(out[i])) return false;
  return true;
}

// Reads a reply frame of `count` bytes with identifier `id`, skipping frames of other
// identifiers; the messages name what was missing.
bool CanReply(int count, uint8_t id, std::vector<uint8_t>& data, const char* countText,
              const char* idText, std::string& remembered) {
  for (int skipped = 0; skipped < 16; ++skipped) {
    uint8_t n = 0, sid = 0;
    if (!USBRead(n)) {
      remembered = countText;
      if (DebugOn()) Info(count == 3 ? "NOT READ COUNT3" : "NOT READ COUNT");
      return false;
    }
    if (!USBRead(sid)) {
      remembered = idText;
      if (DebugOn()) Info(count == 3 ? "NOT READ SID49" : "NOT READ SID");
      return false;
    }
    data.clear();
    for (int i = 1; i < n; ++i) {
      uint8_t b = 0;
      if (!USBRead(b)) {
        remembered = idText;
        return false;
      }
      data.push_back(b);
    }
    if (sid != id) {
      if (DebugOn()) Info(id == 49 ? "<>49" : "<>51");
      continue;
    }
    if (n != count) {
      if (DebugOn()) Info(count == 3 ? "COUNT NOT 3" : "COUNT NOT 4");
      remembered = countText;
      return false;
    }
    return true;
  }
  remembered = idText;
  return false;
}

// The image of the board behind the adapter: the newer PlexoCan image for a board of mark 3
// and above.
BoardImage CanImage(bool digitiser) {
  if (digitiser) return BoardImage::digitiser;
  return PlexoCanGeneration > 2 || ExpectedMinor > 4 ? BoardImage::plexoCan3 : BoardImage::plexoCan;
}

bool BurnCanFamily(bool digitiser, int skipLimit) {
  bool second = CanImage(digitiser) == BoardImage::plexoCan3;
  FirmwareImage image = BoardFirmware(CanImage(digitiser));
  std::string what = digitiser ? "Digitiser" : "PlexoCan";
  int n = image.lineCount();
  // Only whole blocks can be written: an image of no blocks or of a part block would leave the
  // board's program part written.
  if (n <= 0 || n % 16 != 0) {
    Info(digitiser ? "1 in BurnDigitise" : "1 in BurnPlexoCan");
    return false;
  }
  SyncProgress(0,
               digitiser ? "updating Digitiser firmware"
               : second  ? "updating PlexoCan firmware 3"
                         : "updating PlexoCan firmware",
               0);
  SendCanCommand(static_cast<uint8_t>((n / 16) >> 8));
  SendCanCommand(static_cast<uint8_t>((n / 16) & 0xFF));
  const uint8_t dataId = digitiser ? 50 : 49;
  bool failed = false;
  std::string remembered;
  for (int line = 1; line <= n && !failed; ++line) {
    if (line % 10 == 0) SyncProgress(2, "", static_cast<double>(line) / n);
    std::vector<uint8_t> bytes = ImageLineBytes(image, line);
    for (int half = 0; half < 2; ++half) {
      std::vector<uint8_t> frame{7, dataId};
      frame.insert(frame.end(), bytes.begin() + half * 6, bytes.begin() + half * 6 + 6);
      WriteBytes(frame.data(), static_cast<int>(frame.size()));
    }
    if (line % 16 == 0) {
      std::vector<uint8_t> data;
      if (!CanReply(3, 49, data, "not verify count3  ", "not verify sid49 ", remembered)) {
        failed = true;
      }
      DelayHundredths(2);
    }
  }
  if (!failed) {
    SyncProgress(1, "verifying " + what + " firmware", 0);
    static const char* wrong[] = {"not verify up2 ", "not verify low2 ", "not verify hi2 "};
    bool stop = false;
    for (int line = 1; line <= n && !stop; ++line) {
      std::vector<uint8_t> want = ImageLineBytes(image, line);
      bool compare = !(line > 127 && line < skipLimit);
      for (int w = 0; w < 4 && !stop; ++w) {
        std::vector<uint8_t> data;
        std::string missing;
        if (!CanReply(4, 51, data, "not verify count  ", "not verify sid ", missing)) {
          remembered = missing + std::to_string(line) + ", " + std::to_string(w);
          failed = stop = true;
          break;
        }
        for (int k = 0; k < 3 && compare; ++k)
          if (data[k] != want[w * 3 + k] && remembered.empty()) {
            remembered = wrong[k] + std::to_string(line) + ", " + std::to_string(w);
            failed = true;
          }
      }
    }
  }
  SyncProgress(3, "", 0);
  DelayHundredths(2);
  if (!failed) {
    for (int v = 2; v <= 50; v += 2)
      SendCanCommand(static_cast<uint8_t>(v));
    for (uint8_t v : {ExpectedMajor, ExpectedMinor, uint8_t(0)}) {
      if (digitiser)
        SendCanCommand(v);
      else
        SendCanWord(v);
    }
    uint8_t closing = 0;
    if (CanRead(closing)) return true;
    Info("verify failed");
    return false;
  }
  if (!remembered.empty()) Info(remembered);
  for (int i = 0; i < 4; ++i)
    SendCanCommand(1);
  Info("verify failed");
  return false;
}

// The firmware question of the CAN boards; false when the user declines (the board is then
// told and disconnected).
enum class CanFirmware { right, updated, refused };
CanFirmware CanFirmwareCheck(bool force, bool digitiser, uint16_t major, uint16_t minor,
                             uint16_t third) {
  if (!force && major == ExpectedMajor && minor == ExpectedMinor && third == 0) {
    SendCanCommand(0);
    return CanFirmware::right;
  }
  // Without the board's image the board keeps its program and the connection goes on.
  if (!FirmwareAvailable(CanImage(digitiser))) {
    NoFirmwareNotice(CanImage(digitiser), force);
    SendCanCommand(0);
    return CanFirmware::right;
  }
  uint8_t b = 0;
  if (!Ask("Firmware version : " + Version(major, minor) + ".  Press OK to update " +
           (digitiser ? "Digitiser" : "Plexo") + " firmware to version : " + Expected() +
           (digitiser ? ".  This will take about 15 seconds."
                      : ".  This will take about 30 seconds."))) {
    SendCanCommand(2);
    CanRead(b);
    DisconnectCanBoard();
    return CanFirmware::refused;
  }
  if (major * 256 + minor > ExpectedMajor * 256 + ExpectedMinor &&
      !Ask("You are upgrading to an older version of the firmware.  Are you sure you want to "
           "continue?",
           0)) {
    SendCanCommand(2);
    DelayHundredths(5);
    DisconnectCanBoard();
    return CanFirmware::refused;
  }
  SendCanCommand(1);
  CanRead(b);
  if (!(digitiser ? BurnDigitise(769) : BurnPlexoCan(769))) {
    DisconnectCanBoard();
    return CanFirmware::refused;
  }
  return CanFirmware::updated;
}

} // namespace

void SendCanLong(double value) {
  long long v = std::llround(value * 1e11);
  bool negative = v < 0;
  unsigned long long m = static_cast<unsigned long long>(negative ? -v : v);
  SendCanWord(static_cast<uint16_t>(m & 0xFFFF));
  SendCanWord(static_cast<uint16_t>((m >> 16) & 0xFFFF));
  SendCanWord(static_cast<uint16_t>(((m >> 32) & 0x7FFF) | (negative ? 0x8000 : 0)));
}

double JoinCanLong(uint16_t w0, uint16_t w1, uint16_t w2) {
  unsigned long long m = w0 | static_cast<unsigned long long>(w1) << 16 |
                         static_cast<unsigned long long>(w2 & 0x7FFF) << 32;
  double v = static_cast<double>(m) / 1e11;
  return (w2 & 0x8000) ? -v : v;
}

void DisconnectCanBoard() {
  USBWrite(16);
  DelayHundredths(5);
  CloseCommPort();
}

bool BurnPlexoCan(int skipLimit) {
  return BurnCanFamily(false, skipLimit);
}

bool BurnDigitise(int skipLimit) {
  return BurnCanFamily(true, skipLimit);
}

bool InitPlexoCanBoard(bool force, bool write, bool allowed) {
  bool updated = false;
  if (!ConnectUSBAdapter(force, updated, 5)) return false;
  SendCanCommand(10);
  uint8_t kind = 0;
  bool answered = CanRead(kind);
  if (!answered || (kind != 98 && kind != 99)) {
    CanShutdown("Plexo not responding.  Please turn the power to Plexo off for at least 15 "
                "seconds and then on again.");
    return false;
  }
  if (kind == 99) {
    CanShutdown("The digitiser is connected, please connect the plotter");
    return false;
  }
  uint8_t generation = 0, more = 0;
  CanRead(generation);
  CanRead(more);
  PlexoCanGeneration = generation;
  if (generation <= 1) {
    SendCanCommand(3);
  } else {
    SendCanCommand(4);
    uint16_t unused[4];
    Words(unused, 4);
  }
  uint16_t signature[6] = {};
  Words(signature, 6);
  PlexoCanSignatureWord.set(signature[0]);
  uint8_t fifty = 0;
  if (!CanRead(fifty) || fifty != 50) {
    // The board stopped answering in the middle of its report: the operator must hear why
    // the connection failed.
    if (DebugOn()) Info("not read 50 Plexo");
    Info("Plexo not responding.  Please turn the power to Plexo off for at least 15 seconds "
         "and then on again.");
    USBWrite(16);
    CloseCommPort();
    return false;
  }
  uint16_t version[3] = {};
  Words(version, 3);
  ReportedFirmwareMajor = static_cast<uint8_t>(version[0]);
  ReportedFirmwareMinor = static_cast<uint8_t>(version[1]);
  const prefs::RealField calibration[4] = {XScale, YScale, SkewAngle, XDiff};
  for (const auto& field : calibration) {
    uint16_t w[3] = {};
    Words(w, 3);
    if (!write) field.set(JoinCanLong(w[0], w[1], w[2]));
  }
  uint16_t lmark[3], option = 0;
  Words(lmark, 3);
  Words(&option, 1);
  if (!DebugOn()) NegativeHomeOption.set(1);
  NegativeXOption.set(0);
  MachineOptions.set(static_cast<uint16_t>((MachineOptions.get() & ~0x10) | 0x08));
  Words(plexoCanData, 20);
  PlexoCanDataWord.set(plexoCanData[1]);
  PlexoCanFlag14 = static_cast<uint8_t>(plexoCanData[7] & 0xFF);
  PlexoCanFlag15 = static_cast<uint8_t>(plexoCanData[7] >> 8);
  const uint16_t fresh[6] = {1, 2, 3, 4, 5, 6};
  double lmarkValue = JoinCanLong(lmark[0], lmark[1], lmark[2]);
  if (std::equal(signature, signature + 6, fresh)) {
    Info("initialising plexoCan board");
    std::fill(signature, signature + 6, 0);
    XScale.set(7.8);
    YScale.set(8.0);
    SkewAngle.set(0);
    XDiff.set(0);
    lmarkValue = 10.0;
    MachineOptions.set(0);
    NegativeHomeOption.set(0);
    NegativeXOption.set(0);
    KnifeUpSensorOption.set(1);
    FabricToRailSide.set(0);
    write = true;
  }
  if (write) {
    for (uint8_t c : {2, 11, 21})
      SendCanCommand(c);
    SendCanWord(static_cast<uint16_t>(signature[0] + 1));
    PlexoCanSignatureWord.set(signature[0] + 1);
    for (int i = 1; i < 6; ++i)
      SendCanWord(signature[i]);
    for (double v : {XScale.get(), YScale.get(), SkewAngle.get(), XDiff.get(), lmarkValue})
      SendCanLong(v);
    SendCanWord(MachineOptions.get());
    for (uint16_t w : plexoCanData)
      SendCanWord(w);
    uint8_t reply = 0;
    if (!CanRead(reply) || reply != 2) {
      if (DebugOn()) Info("<>2 in plexoCan");
      DisconnectCanBoard();
      return false;
    }
  } else {
    SendCanCommand(0);
  }
  if (allowed) {
    CanFirmware f = CanFirmwareCheck(force, false, version[0], version[1], version[2]);
    if (f == CanFirmware::refused) return false;
    if (f == CanFirmware::updated) {
      updated = true;
      if (force) {
        SendCanWord(34 << 8);
        DelayHundredths(5);
        DisconnectCanBoard();
      }
    }
  } else {
    SendCanCommand(2);
    DelayHundredths(5);
    DisconnectCanBoard();
  }
  if (updated) Info("successful");
  return true;
}

bool ConnectDigitiser(bool force) {
  bool updated = false;
  if (!ConnectUSBAdapter(force, updated, 5)) return false;
  SendCanCommand(10);
  uint8_t kind = 0;
  bool answered = CanRead(kind);
  if (!answered || (kind != 'c' && kind != 'b')) {
    CanShutdown("Digitiser not responding.  Please turn the power to the Digitiser off for at "
                "least 15 seconds and then on again.");
    return false;
  }
  if (kind == 'b') {
    CanShutdown("The plotter is connected, please connect the digitiser");
    return false;
  }
  uint8_t a = 0, b = 0;
  CanRead(a);
  CanRead(b);
  DigitiserDeviceVersion = b;
  if (a > 1 || b > 1) SendCanCommand(3);
  uint8_t last = 0;
  for (int i = 0; i < 7; ++i)
    CanRead(last);
  if (last != '2') {
    if (DebugOn()) Info("not read 50 digitiser");
    CloseCommPort();
    return false;
  }
  uint16_t version[3] = {};
  Words(version, 3);
  CanFirmware f = CanFirmwareCheck(force, true, version[0], version[1], version[2]);
  if (f == CanFirmware::refused) return false;
  if (f == CanFirmware::updated) updated = true;
  for (uint8_t v : {3, 3, 11, 12})
    USBWrite(v);
  uint16_t w[21] = {};
  Words(w, 21);
  DigitiserBuzzerPref.set(w[0]);
  DigitiserLedPref.set(w[1]);
  DigitiserXScalePref.set((w[3] * 65536.0 + w[2]) / 1e8);
  DigitiserYScalePref.set((w[5] * 65536.0 + w[4]) / 1e8);
  DigitiserSkewPref.set(w[6] / 1e5);
  DigitiserBoardWord.set(w[7]);
  if (updated) Info("successful");
  return true;
}

// ---- the send loops of the communication thread ------------------------------------------

namespace {
using namespace commloop;

// The Plexo and cutter boards take the job stream in frames of 127 bytes with a sum; a
// frame is answered before the next goes.

// A reading position in the queue.
struct Cursor {
  SendBlock* block = nullptr;
  int pos = 0;
  // The traces of the blocks before the cursor that it passed whole (TracesRetired at the
  // start): once the board took the frames up to here, the most it can have finished.
  int32_t wholeThrough = 0;
};

// Takes up to `want` bytes from the cursor on. Mid-job it waits for blocks not yet queued;
// after the final block the frame is completed with bytes of that block from its start. The
// answer is false when the job stopped while waiting.
bool FillFrame(Cursor& at, int want, std::vector<uint8_t>& out, bool& last) {
  out.clear();
  SendBlock* final = nullptr;
  while (static_cast<int>(out.size()) < want) {
    if (final) {
      out.push_back(static_cast<uint8_t>(final->entries[at.pos]));
      at.pos = (at.pos + 1) % final->count;
      continue;
    }
    if (at.pos < at.block->count) {
      out.push_back(static_cast<uint8_t>(at.block->entries[at.pos++]));
      continue;
    }
    SendBlock* next = WaitForSuccessor(at.block);
    at.wholeThrough = std::max(at.wholeThrough, at.block->tracesThrough);
    if (next) {
      at = {next, 0, at.wholeThrough};
    } else {
      if (JobStateWord() == 2 || TerminateRequested()) return false;
      final = at.block;
      at.pos = 0;
    }
  }
  if (final) at = {final, final->count, at.wholeThrough};
  if (at.pos >= at.block->count)
    at.wholeThrough = std::max(at.wholeThrough, at.block->tracesThrough);
  // A frame that ends exactly with its block is the last one only when no block follows;
  // mid-job the producer may simply not have queued the next one yet.
  if (at.pos >= at.block->count && !WaitForSuccessor(at.block)) {
    if (JobStateWord() == 2 || TerminateRequested()) return false;
    last = true;
  } else {
    last = false;
  }
  return true;
}

// Each byte is written and its echo read back within 2 s. The board echoes in the order it
// reads: an echo that did not come in time may still be on its way, ahead of the echo of the
// next byte and of anything the board answers, so it is read with the next echo and never
// taken for what follows. `late` gets the number of echoes still owed at the end, those of the
// last bytes written.
bool WriteEchoed(const uint8_t* bytes, int n, int& echoErrors, int& late) {
  // A board that echoes nothing for three bytes running is gone: waiting two seconds for each
  // echo of a frame would keep a lost board for minutes.
  int missing = 0, owed = 0;
  late = 0;
  for (int i = 0; i < n; ++i) {
    if (!ThreadWrite(bytes + i, 1)) return false;
    ++owed;
    const int64_t deadline = platform::ClockHundredths() + 200;
    for (uint8_t echo; owed > 0; --owed) {
      const int64_t left = std::max<int64_t>(0, deadline - platform::ClockHundredths());
      if (!ThreadReadByte(echo, static_cast<int>(left), false)) break;
    }
    if (owed == 0) {
      missing = 0;
    } else {
      ++echoErrors;
      if (++missing == 3) return false;
    }
  }
  late = owed;
  return true;
}

bool StartHandshake(bool echoed, int& echoErrors) {
  const uint8_t start[] = {0, 67};
  int late = 0;
  bool ok = echoed ? WriteEchoed(start, 2, echoErrors, late) : ThreadWrite(start, 2);
  uint8_t answer = 0;
  // A board that does not take the job has not run it: the link is as good as lost, and the
  // job must not end as if the board had finished it.
  bool heard = ok && ThreadReadByte(answer, 500, false);
  // The echoes still owed come first, each the byte it echoes; one that never came leaves
  // the board's answer next.
  for (int i = 2 - late; heard && i < 2 && answer == start[i]; ++i)
    heard = ThreadReadByte(answer, 500, false);
  if (!heard) {
    SayInWords(NoJobStartText, "cutter not responding 00");
    StopWord = LinkLostStopWord;
    return false;
  }
  if (answer != 0) {
    SayInWords(OddJobStartText, "cutter not responding 11 " + std::to_string(answer));
    StopWord = LinkLostStopWord;
    return false;
  }
  return true;
}

// Writes with the echo check of the cutter: an echo of 'x' is a resend request.
enum class WriteResult { ok, failed, resend };
WriteResult KivWriteFile(const uint8_t* bytes, int n) {
  if (!QuintarUSB.get()) return ThreadWrite(bytes, n) ? WriteResult::ok : WriteResult::failed;
  DiscardInput();
  for (int i = 0; i < n; ++i) {
    if (!ThreadWrite(bytes + i, 1)) return WriteResult::failed;
    uint8_t echo = 0;
    if (!ThreadReadByte(echo, 200, false)) return WriteResult::failed;
    // A data byte 'x' comes back as itself; only an echo that differs asks for a resend.
    if (echo == bytes[i]) continue;
    return echo == 'x' ? WriteResult::resend : WriteResult::failed;
  }
  return WriteResult::ok;
}

// The cutter's stop reply after its 'G': the stop word (128 a normal end), the segments
// finished meanwhile, the minimum buffer and the extra word.
void ReadCutterStop(int& owed) {
  if (!ReadStopWord()) return;
  uint8_t count = 0;
  int32_t minBuffer = 0, extra = 0;
  if (ThreadReadByte(count, 100, false)) owed += count;
  if (ReadWord(minBuffer, 100)) MinBufferValue = minBuffer;
  if (ReadWord(extra, 100)) ExtraResultWord = extra;
}

} // namespace

void PlexoLoop() {
  using namespace commloop;
  CommRunStats stats;
  StopWord = 0;
  int owed = 0, echoErrors = 0;
  if (!Head() || !StartHandshake(true, echoErrors)) {
    EndOfLoop(0, stats);
    return;
  }
  int total = 0;
  int expectedToggle = 1;
  bool afterResend = false;
  Cursor at{Head(), 0, TracesRetired()};
  // What the board counts as done is retired no further than the frames it answered.
  int32_t taken = at.wholeThrough;
  std::vector<uint8_t> frame;
  bool last = false, finished = false, framePending = false;
  while (!TerminateRequested() && !finished) {
    if (!framePending) {
      if (!FillFrame(at, 127, frame, last)) break;
      uint8_t flag = static_cast<uint8_t>((last ? 2 : 0) | (OperatorStopRequest ? 1 : 0));
      frame.push_back(flag);
      int sum = 0;
      for (uint8_t b : frame)
        sum += b;
      frame.push_back(static_cast<uint8_t>(sum & 0xFF));
      frame.push_back(static_cast<uint8_t>((sum >> 8) & 0xFF));
      framePending = true;
    }
    // An echo of the frame's end that comes late is read among the replies, where a byte out
    // of its group's place is passed over.
    int late = 0;
    if (!WriteEchoed(frame.data(), static_cast<int>(frame.size()), echoErrors, late)) {
      DiagMessage("unable to write to serial port 3");
      ThreadMessage(LostBoardText);
      StopWord = LinkLostStopWord;
      break;
    }
    // Replies until this frame is answered.
    bool answered = false;
    int group = 0, payload = 0;
    while (!answered && !finished) {
      RetireOwed(owed, stats, taken);
      uint8_t b = 0;
      if (!BoardReply(b, 12000, "Plexo not responding 1")) {
        finished = true;
        break;
      }
      int top = b >> 6, p = b & 63;
      if (group > 0 && p != payload) {
        group = top == 0 ? 1 : 0;
        payload = p;
        continue;
      }
      if (top != group) continue;
      if (group == 0) payload = p;
      if (++group < 4) continue;
      group = 0;
      int diff = ((payload & 15) - total) & 15;
      total += diff;
      owed += diff;
      int kind = (payload >> 4) & 3;
      if (kind == 0) continue;
      if (kind == 1) {
        // The stop answers the frame: the board read it.
        taken = at.wholeThrough;
        if (!ReadStopWord()) {
          finished = true;
          break;
        }
        uint8_t count = 0, resend = 0;
        int32_t minBuffer = 0;
        if (ThreadReadByte(count, 100, false)) {
          int d = (count - total) & 0xFF;
          total += d;
          owed += d;
        }
        if (ReadWord(minBuffer, 100)) MinBufferValue = minBuffer;
        // The board's own count of the frames it asked for again, kept over all jobs.
        if (ThreadReadByte(resend, 100, false))
          PlexoResendTotal.set(PlexoResendTotal.get() + resend);
        finished = true;
        break;
      }
      answered = true;
      if ((kind & 1) == expectedToggle) {
        if (afterResend) ++stats.successfulResends;
        afterResend = false;
        expectedToggle ^= 1;
        framePending = false;
        StopWord = 0;
        taken = at.wholeThrough;
        if (at.pos >= at.block->count && NextOf(at.block))
          at = {NextOf(at.block), 0, at.wholeThrough};
        FreeBlocksBefore(at.block);
        SpinDelayTimes(170);
        // After the final frame only the board's stop reply is left to read.
        if (last) {
          answered = false;
          group = 0;
        }
      } else {
        // The same frame goes again; the cursor already stands behind it.
        ++stats.resends;
        afterResend = true;
        StopWord = 0;
        SpinDelayTimes(170);
      }
    }
  }
  EndOfLoop(owed, stats, taken);
}
void CutterLoop() {
  using namespace commloop;
  CommRunStats stats;
  StopWord = 0;
  int owed = 0, echoErrors = 0;
  if (!Head() || !StartHandshake(QuintarUSB.get() != 0, echoErrors)) {
    EndOfLoop(0, stats);
    return;
  }
  bool stopPassed = false, afterResend = false, last = false, finished = false;
  Cursor at{Head(), 0, TracesRetired()};
  // What the board counts as done is retired no further than the frames it accepted.
  int32_t taken = at.wholeThrough;
  Cursor resendPoint = at;
  std::vector<uint8_t> frame;
  while (!TerminateRequested() && !finished) {
    resendPoint = at;
    if (!FillFrame(at, 127, frame, last)) break;
    int sum = 0;
    for (uint8_t b : frame)
      sum += b;
    sum %= 32768;
    if (OperatorStopRequest && !stopPassed) {
      sum += 32768;
      stopPassed = true;
    }
    frame.push_back(static_cast<uint8_t>(sum & 0xFF));
    frame.push_back(static_cast<uint8_t>(sum >> 8));
    WriteResult w = KivWriteFile(frame.data(), static_cast<int>(frame.size()));
    if (w == WriteResult::failed) {
      DiagMessage("unable to write to serial port 0");
      ThreadMessage(LostBoardText);
      StopWord = LinkLostStopWord;
      break;
    }
    bool accepted = false, resend = w == WriteResult::resend;
    while (!accepted && !resend && !finished) {
      RetireOwed(owed, stats, taken);
      uint8_t b = 0;
      if (!BoardReply(b, 500, "cutter not responding 1")) {
        finished = true;
        break;
      }
      int top = b >> 6, hi = (b >> 3) & 7, lo = b & 7;
      if (b == 'G') {
        // The stop answers the frame: the board read it.
        taken = at.wholeThrough;
        StopWord = 128;
        ReadCutterStop(owed);
        finished = true;
      } else if (b == 'x') {
        DiagMessage("resend in ComThread");
        resend = true;
      } else if ((top == 0 || top == 2) && hi == lo) {
        owed += lo;
        if (afterResend) ++stats.successfulResends;
        afterResend = false;
        if (top == 2) {
          accepted = true;
          taken = at.wholeThrough;
        }
      } else if (!DebugOn()) {
        ThreadMessage("cutter not responding 1");
        StopWord = LinkLostStopWord;
        finished = true;
      }
    }
    if (finished) break;
    if (accepted) {
      StopWord = 0;
      if (at.pos >= at.block->count && NextOf(at.block))
        at = {NextOf(at.block), 0, at.wholeThrough};
      FreeBlocksBefore(at.block);
      SpinDelayTimes(170);
      if (last) {
        // Only the stop reply is left: read on until it or a time-out.
        frame.clear();
        while (!finished) {
          RetireOwed(owed, stats, taken);
          uint8_t b = 0;
          if (!BoardReply(b, 500, "cutter not responding 1")) break;
          if ((b >> 6) == 0 && ((b >> 3) & 7) == (b & 7)) {
            owed += b & 7;
            continue;
          }
          if (b != 'G') continue;
          ReadCutterStop(owed);
          break;
        }
        finished = true;
      }
    } else if (resend) {
      ++stats.resends;
      afterResend = true;
      StopWord = 0;
      at = resendPoint;
      SpinDelayTimes(170);
    }
  }
  EndOfLoop(owed, stats, taken);
}
PlexoCanReply CheckPlexoCanFrame(int count, const std::vector<uint8_t>& frame, int32_t unreported) {
  PlexoCanReply r;
  if (count != static_cast<int>(frame.size()) || frame.empty()) return r;
  if (count == 1 && (frame[0] == 127 || frame[0] == 128)) {
    r.kind = frame[0] == 127 ? PlexoCanReply::pause : PlexoCanReply::resume;
    return r;
  }
  auto word = [&](int at) { return static_cast<int32_t>(frame[at] | frame[at + 1] << 8); };
  if (frame[0] == 10 && count == 3) {
    r.segments = word(1);
    if (r.segments <= unreported) r.kind = PlexoCanReply::finished;
    return r;
  }
  if (frame[0] == 11 && count == 7) {
    r.stopWord = word(1);
    r.segments = word(3);
    r.minBuffer = word(5);
    // 128 is the normal end; the stop reasons are the bits from 0x20 up.
    const bool known = r.stopWord != 0 && (r.stopWord & 0x1F) == 0;
    if (known && r.segments <= unreported) r.kind = PlexoCanReply::stop;
    return r;
  }
  return r;
}

// The PlexoCan board takes the stream through the USB-CAN adapter as it comes, paused and
// resumed by the adapter's flow marks; its frames report the segments done and the end.
void PlexoCanLoop() {
  using namespace commloop;
  CommRunStats stats;
  StopWord = 0;
  int owed = 0;
  if (!Head()) {
    EndOfLoop(0, stats);
    return;
  }
  const uint8_t start[] = {3, 3, 0, 67};
  for (uint8_t b : start)
    if (!ThreadWrite(&b, 1)) {
      DiagMessage("unable to write to serial port nonBuff " + std::to_string(b));
      ThreadMessage(LostBoardText);
      StopWord = LinkLostStopWord;
      EndOfLoop(0, stats);
      return;
    }
  int count = 0;
  std::vector<uint8_t> frame;
  if (!ReadCanFrame(count, frame, 100) || frame.size() < 2) {
    SayInWords(NoJobStartText, "PlexoCAN respond 00  ");
    StopWord = LinkLostStopWord;
    EndOfLoop(0, stats);
    return;
  }
  if (frame[1] != 67) {
    SayInWords(OddJobStartText, "PlexoCAN respond 11  " + std::to_string(frame[1]));
    StopWord = LinkLostStopWord;
    EndOfLoop(0, stats);
    return;
  }
  bool stopPassed = false, paused = false, done = false;
  Cursor at{Head(), 0};
  int64_t lastHeard = platform::ClockHundredths();
  // The segments of the blocks written whole: the most the board can have finished. Line
  // noise that reads as a count must not mark as cut what the board never had, or a resume
  // would skip it.
  int32_t sentThrough = TracesRetired();
  int badRun = 0; // bad frames since the last good report
  while (!done && !TerminateRequested()) {
    if (OperatorStopRequest && !stopPassed) {
      uint8_t b = 17;
      ThreadWrite(&b, 1);
      stopPassed = true;
    }
    if (AdapterFrameIn(count, frame, lastHeard, false)) {
      const int32_t unreported = std::max(0, sentThrough - TracesRetired() - owed);
      const PlexoCanReply reply = CheckPlexoCanFrame(count, frame, unreported);
      switch (reply.kind) {
      case PlexoCanReply::bad:
        // A run of bad frames is one fault of the line: what it was is a diagnostic, said
        // once when it begins; the operator hears of it only when it ends the job.
        if (badRun++ == 0) {
          if (frame.empty() || frame[0] == 10 || frame[0] == 11)
            DiagMessage("NOT read CAN ");
          else
            DiagMessage("read other data COUNT, SID " + std::to_string(count) + " , " +
                        std::to_string(frame[0]));
        }
        if (badRun >= AdapterGarbageLimit) {
          ThreadMessage("PlexoCAN sends unreadable data");
          StopWord = LinkLostStopWord;
          SetJobStateWord(2);
          done = true;
        }
        break;
      case PlexoCanReply::pause:
        paused = true;
        break;
      case PlexoCanReply::resume:
        paused = false;
        break;
      case PlexoCanReply::finished:
        badRun = 0;
        owed += reply.segments;
        RetireOwed(owed, stats);
        break;
      case PlexoCanReply::stop:
        if (reply.stopWord == 128) {
          StopWord = 0;
        } else {
          StopWord = reply.stopWord;
          SetJobStateWord(2);
        }
        owed += reply.segments;
        MinBufferValue = reply.minBuffer;
        done = true;
        break;
      }
      continue;
    }
    bool sent = false;
    if (!stopPassed && !paused && at.block) {
      std::vector<uint8_t> buffer;
      int32_t wholeThrough = sentThrough;
      for (;;) {
        if (at.pos >= at.block->count) {
          wholeThrough = std::max(wholeThrough, at.block->tracesThrough);
          SendBlock* next = NextOf(at.block);
          if (!next) break;
          at = {next, 0};
          FreeBlocksBefore(at.block);
          if (at.block->count == 0) ThreadMessage("22 in serialPlexoCAN");
          continue;
        }
        uint16_t entry = at.block->entries[at.pos];
        if (buffer.size() >= 50 && (entry >> 8) != 0) break;
        buffer.push_back(static_cast<uint8_t>(entry));
        ++at.pos;
      }
      if (at.block && at.pos >= at.block->count)
        wholeThrough = std::max(wholeThrough, at.block->tracesThrough);
      if (!buffer.empty()) {
        // A link that takes nothing more is lost: one message and the job ends, instead of
        // the same message for every buffer that follows.
        if (!ThreadWrite(buffer.data(), static_cast<int>(buffer.size()))) {
          ThreadMessage(LostBoardText);
          StopWord = LinkLostStopWord;
          SetJobStateWord(2);
          break;
        }
        sentThrough = wholeThrough;
        sent = true;
      }
    }
    if (!sent) {
      const bool owed = !stopPassed && !paused && at.block && at.pos >= at.block->count;
      if (!QuietPass(owed, at.block, stopPassed, lastHeard, "PlexoCAN not responding")) break;
    }
  }
  EndOfLoop(owed, stats);
}
