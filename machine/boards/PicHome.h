#pragma once
// Homing of the controller boards (the blade against its switch, then X and Y against their
// limit switches), and the limit-switch and stop-button queries. All exchanges are direct
// writes and replies while the communication thread is not running.
#include <cstdint>
#include <string>

// Homing before a job: waits for the stop button and limits, sends the start-up settings and
// homes with the table's travels.
void PicHomeTable();
// Blade, then X and Y; the errors in steps, and the PlexoCan board's extra value.
void lowlevelhome(int32_t& xError, int32_t& yError, int32_t& bladeError, int32_t& extra,
                  double xTravel, double yTravel);
void homez(int32_t& bladeError);
bool HomeX(int32_t& xError, int32_t& extra, double travel);
bool HomeY(int32_t& yError, double travel);
bool OnLimits(const std::string& message);
bool StopButtonPressed(const std::string& message);
bool LimitsClear();

// The longest a homing of `travelMm` can take at the boards' homing speed, in hundredths; a
// board that has not answered by then is taken as lost.
int64_t HomingWaitHundredths(double travelMm);
// Gives the connection's start-up (PicOpen) these homing steps: the limit and stop test, the
// knife-up query and lowlevelhome over the travels it passes.
void InstallPicHoming();
// Set when a homing, or the limit and stop-button queries before a job, found no reply from
// the board (it was lost): they have said so, and the homing has stopped the job. Cleared by
// whoever takes it up.
extern bool HomingLostBoard;
// The boards' slowest homing speed, mm/s.
constexpr double HomingSpeed = 25;
