#pragma once
// Connecting the boards on a USB serial link of their own (the cutter board, type 17, and the
// Plexo board, type 19): the bootloader bytes, the loader resets, identification in loader
// or application mode, the firmware check with its update, and the board's identity data.
#include <cstdint>
#include <functional>
#include <vector>

bool ConnectCutterBoard(int connectionMode, bool loadFirmware);
bool ConnectPlexoBoard(bool loadFirmware);

// What a board reported when it was identified.
struct BoardIdentity {
  uint16_t boardID = 0;
  uint16_t oscillatorCount = 0; // cutter board
  uint16_t baudTime = 0;        // Plexo board
  uint8_t scaleByte = 0;
  uint8_t runningTime[4] = {}; // cutter board, application mode
  uint8_t major = 0, minor = 0, third = 0;
  uint16_t imageSum = 0; // application mode
};
// `lines` is the image's line count; false when a byte did not come.
bool IdentifyCutterNormal(int lines, BoardIdentity& id);
bool IdentifyCutterSafe(int lines, BoardIdentity& id);
bool IdentifyPlexoAlt(int lines, BoardIdentity& id);
bool IdentifyPlexoFixed(int lines, BoardIdentity& id);

// The firmware updates of the two boards: the image from `firstLine` on is the part the
// board's mode writes; lines from the loader's end up to it are not compared in the verify.
bool BurnPic16(int firstLine, bool safeMode);
bool BurnPicPlexo(int firstLine, bool fixedMode);

// The hours a cutter board has been on, from its four running-time bytes.
double CutterRunningHours(const uint8_t t[4]);

// Today's date and time as a day count with the time as the fraction (the clock of the
// running-time checks and the first-time date words). Tests set their own.
using BoardDateSource = std::function<double()>;
BoardDateSource SetBoardDateSource(BoardDateSource source);

// Re-burns of the cutter and Plexo firmware asked for by the boards' image sums, this run.
extern uint16_t ReburnCount;

// The boards behind the USB-CAN adapter: the PlexoCan board (type 22) and the digitiser
// (types 20 and 21).
bool InitPlexoCanBoard(bool forceUpdate, bool writeMode, bool updateAllowed);
bool ConnectDigitiser(bool forceUpdate);
bool BurnPlexoCan(int skipLimit);
bool BurnDigitise(int skipLimit);
// Ends the session with a board behind the adapter: 16, a pause, the port closed.
void DisconnectCanBoard();
// A calibration value as the PlexoCan board keeps it: value × 10^11, 48-bit sign-magnitude, in
// three words least significant first (bit 15 of the third is the sign).
void SendCanLong(double value);
double JoinCanLong(uint16_t w0, uint16_t w1, uint16_t w2);

// A frame from the PlexoCan board during a job (count byte, then identifier and data, as the
// adapter reader gives it), checked before it is believed: the identifier, the length, a stop
// word with no bit outside those the board reports, and counts of finished segments no greater
// than `unreported`, the segments the board was sent whole and has not yet reported done.
struct PlexoCanReply {
  enum Kind { bad, pause, resume, finished, stop };
  Kind kind = bad;
  int32_t segments = 0; // finished (count frame) or still owed (stop frame)
  int32_t stopWord = 0;
  int32_t minBuffer = 0;
};
PlexoCanReply CheckPlexoCanFrame(int count, const std::vector<uint8_t>& frame, int32_t unreported);
