#pragma once
// The four maximum girths a mainsail built to the IMS rule may not exceed, each a share of
// the foot measurement E: measured on the designed sail from the leech points at 7/8, 3/4,
// 1/2 and 1/4 of the leech to the luff, shown against their limits, and met by scaling the
// roach of the battens.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/maths.h"

enum IMSGirth : int { MGT = 0, MGU = 1, MGM = 2, MGL = 3 };
constexpr int IMSGirthCount = 4;

// The ends of the four girth lines; the length of a girth is the running length of its
// leech point.
struct IMSGirthLines {
  SurfacePoint leech[IMSGirthCount];
  SurfacePoint luff[IMSGirthCount];
};

const char* IMSGirthName(int g);
// The rule's limit, its share of E.
double IMSGirthLimit(int g);
// The factor of the limit the sailmaker aims at (1 = at the limit), kept in the dimensions.
double& IMSGirthFactor(int g);
double IMSDesiredMax(int g);
// A girth switched off in the sail's girthRuleOff is neither measured nor enforced.
bool IMSGirthOn(int g);

// Measures the girths that are on; mode 0 ends each girth square to the luff, mode 1 at the
// girth's own share of the luff.
void MeasureIMSGirths(IMSGirthLines& lines, uint8_t mode);
// How far a girth that is on stays under its desired maximum; under 1 mm either way is 0.
double IMSGirthMargin(const IMSGirthLines& lines, int g);
// True when a girth that is on is 1 mm or more away from its desired maximum.
bool IMSEnforceUseful(const IMSGirthLines& lines);
// Scales the roach of the inner roach-curve points until the worst girth is within 1 mm of
// its desired maximum (at most three secant steps), measuring into `lines`; `progress` runs
// after each step. Returns the factor the roach was scaled by.
double EnforceIMSGirths(IMSGirthLines& lines, const std::function<void()>& progress = {});

// The rule's shares as the information window lists them.
std::vector<std::string> AboutIMSLines();

// The girth-limits dialog: true on OK with `lines` measured; Cancel puts back the factors,
// the mode and the girths switched off (a roach already scaled by Enforce stays).
bool RunIMSGirthDialog(IMSGirthLines& lines);
void ShowAboutIMS();
