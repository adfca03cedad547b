#pragma once
// Connecting the own controller boards: which board answers, its firmware against the one
// this program carries, the settings a session changes for the board, and the start-up of a
// connection (with or without homing).
#include <cstdint>
#include <vector>

// Expected firmware of the board of the configured type (set by InitLinkVersions).
extern uint8_t ExpectedMajor;
extern uint8_t ExpectedMinor;
extern uint16_t ExpectedBoardLevel;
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
// True when the board is ready. The cutter, Plexo, PlexoCan and digitiser connections are not
// part of this program yet: for those boards the answer is false.
bool ConnectController(int connectionMode, bool loadFirmware);
void PicClosePlotter();

bool PicOpen(bool withHoming, int connectionMode, double tableWidth, double frameLength);
bool OpenController(int mode);
void CloseController();
void PicSendStartupSettings();
void PicJog(bool blade, double a, double b);
void ResetPicState();
