#pragma once
// Lengths are millimetres everywhere; this unit turns them into the user's unit and back.
// Texts are byte strings: the degree sign is the single byte DegreeChar of the preferences.
// Number text never depends on the locale: "." is the decimal point, and an entry's ","
// is read as ".".
#include <string>

// Unit codes: 0 mm, 1 cm, 2 m, 3 ft, 4 in, 5 feet and inches (the user's units), 6 percent
// of a reference length, 7 degrees, 8 plain number, 9 plain number whose range applies to
// its magnitude.

// Fixed-point text; small values get more decimals so they do not show as 0.
std::string RealToText(int decimals, double x);
// Drops trailing zeros and then a trailing point of a text that holds a point.
std::string TrimZeros(const std::string& text, int decimals);

std::string UnitSuffix(int code);
// 6 while percent display is on, else the user's length unit.
int CurrentUnit();
std::string CurrentUnitSuffix();
// Millimetres per unit; the percent unit takes a hundredth of the reference.
double UnitFactor(int code, double reference);

// The text of a length in a unit; a negative reference leaves `text` as it was.
void LengthToStr(int code, int decimals, double reference, double mm, std::string& text);
std::string FeetInchesText(int decimals, double feet);
// In the current unit; as a percentage of the reference when percent display is on and
// there is a reference.
std::string LengthToText(double mm, double reference);
std::string FractionToText(double fraction, double reference);
std::string ValueToText(int code, double x);

bool StrToRealChecked(const std::string& text, double& value);
bool ParseUnit(const std::string& token, int& code);

// Reads an entry of number-and-unit groups, summed, and checks it against min..max. A
// refusal shows the range message and leaves `value` as it was. In fraction mode min and
// max are percentages and the stored value is the fraction.
bool TextToValue(const std::string& text, bool fraction, double reference, double max, double min,
                 double& value);
bool TextToLength(const std::string& text, double reference, double max, double min, double& value);
bool TextToFraction(const std::string& text, double reference, double max, double min,
                    double& value);
// The entry in `code` in place of the user's unit, without percent display or reference.
bool TextToUnitValue(const std::string& text, int code, double max, double min, double& value);
