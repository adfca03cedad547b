#pragma once
// The "Dimensions" dialog of the sail: the measured dimensions and the modes that say how
// luff, foot and leech are measured. The dialog edits copies; OK writes them back.
#include <cstdint>
#include <string>

// The values the dialog edits, taken from the sail when it opens.
struct DimensCopies {
  uint8_t sailType = 0;
  double I = 0, J = 0;
  double luffLength = 0, luffFactor = 1, enteredLuff = 0;
  double foot = 0, LP = 0, leech = 0, clewRise = 0, head = 0, diagonal = 0;
  double gaffAngle = 90, footAngle = 90;
  uint8_t modeFlag = 0, clewUpMode = 0, gaffAngleMode = 0, footAngleMode = 0;
  double headboardWidth = 0, headAngle = 90;
};

DimensCopies TakeDimensCopies();
// OK: a changed foot scales E and, on a mainsail, the batten lengths; then every copy is
// written back and the sail is marked modified and for recalculation.
void StoreDimensCopies(const DimensCopies& c);

// Which of the dialog's controls a sail type shows, and the captions its modes give them.
struct DimensLayout {
  bool IJ = false;
  bool diagonal = false;
  bool headboard = false;
  bool headAngle = false;
  bool luffIcons = false;  // forestay component or around the luff: gennaker
  bool footIcons = false;  // foot or LP: jib
  bool leechIcons = false; // leech or clew rise: all but the gaff sail
  bool gaffBoxes = false;  // "high aspect ratio", "gaff angle", "foot angle"
  std::string footLabel, headLabel, diagonalLabel, leechLabel, luffNote, leechNote;
};
DimensLayout DimensDiaLayout(const DimensCopies& c);

// What the leech field holds for these modes.
enum class LeechField { Leech, BoomDroop, ClewRise, GaffAngle };
LeechField DimensLeechField(const DimensCopies& c);

// The question OK asks of a gaff sail whose gaff angle does not suit its aspect ratio;
// empty when there is none.
std::string GaffAspectQuestion(const DimensCopies& c);

// True on OK.
bool RunDimensDia();
