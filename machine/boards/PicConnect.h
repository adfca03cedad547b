#pragma once
// Connecting the own controller boards: which board answers, its firmware against the one
// this program carries, the settings a session changes for the board, and the start-up of a
// connection (with or without homing).
#include <cstdint>
#include <functional>
#include <vector>

// Expected firmware of the board of the configured type (set by InitLinkVersions).
extern uint8_t ExpectedMajor;
extern uint8_t ExpectedMinor;
extern uint16_t ExpectedBoardLevel;
// The firmware the connected board reported (the PlexoCan board: its first two version words).
extern uint8_t ReportedFirmwareMajor;
extern uint8_t ReportedFirmwareMinor;
// The speed value sent to the serial boards after connecting (set once at start).
extern uint8_t ConfigSpeedValue;
// What the PlexoCan board reported at connection (its firmware generation and two stored flag
// bytes), used by its start-up settings.
extern uint8_t PlexoCanGeneration;
extern uint8_t PlexoCanFlag14;
extern uint8_t PlexoCanFlag15;

// Cosine and sine of i quarter-degrees, i = 0 .. 1,440 (empty while no session is open).
extern std::vector<double> ArcCosTable;
extern std::vector<double> ArcSinTable;

void InitLinkVersions();
void ApplySessionSettings();
void RestoreSessionSettings();
void ResetLinkState();
void BuildArcTables();

bool ProbeSerialBoard(int portIndex);
bool ConnectSerialBoard(bool force);
bool burn();
bool flash2();
// True when the board is ready; every failure has shown its message.
bool ConnectController(int connectionMode, bool loadFirmware);
void PicClosePlotter();

// Per-connection constants of the motion encoding (set by PicOpen): the largest blade count
// per code, the blade time unit in ticks, and whether the knife-up sensor is watched.
extern int32_t PicMaxZ;
extern int32_t PicBladeTimeUnit;
extern bool KnifeUpSensorInUse;

// The homing steps of a connection opened with homing: the limits and stop button clear, the
// knife up, and the homing run over the given travels (mm). By default the homing unit's own
// (LimitsClear, IsKnifeUp, lowlevelhome); a test sets others (a step left empty then counts as
// passed), and setting none at all goes back to the default.
struct HomingSteps {
  std::function<bool()> limitsClear;
  std::function<bool()> knifeUp;
  std::function<void(double xTravel, double yTravel)> home;
};
HomingSteps SetHomingSteps(HomingSteps steps);

// The constants of the motion encoding for the configured board, and the settings of the
// fabric and the machine the connection takes (PicOpen, before its start-up).
void SetConnectionConstants(bool withHoming);
bool PicOpen(bool withHoming, int connectionMode, double tableWidth, double frameLength);
bool OpenController(int mode);
void CloseController();
void PicSendStartupSettings();
void PicJog(bool blade, double a, double b);
void ResetPicState();
