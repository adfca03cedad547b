#pragma once
// Canopy orders (".MER"): a two-line text file that names each panel of a canopy just opened
// with its fabric colour, switches the plotting of internal lines and check marks, and gives
// an area scale factor. Line 1 holds the field names, line 2 the values at the same places,
// every field ended by a comma.
#include <cstdint>
#include <string>

// The colour value of "no colour".
constexpr int32_t CanopyNoColour = 0x1FFFFFFF;

// The next field after `position`: the characters up to the next comma, upper-cased, and
// the position just past that comma. False, with the position at the end, when no comma
// follows.
bool NextCommaField(const std::string& line, size_t& position, std::string& field);
// A number written in double-quote characters ("12.5").
bool QuotedReal(const std::string& text, double& value);
// Colours (and fill style) the panels that the field "CANOPY_" + name names, and those the
// three family fields "CANOPY_PAT", "CANOPY_MO" and "CANOPY_P" name by their first letters.
void ColourCanopyPanels(const std::string& fieldName, int32_t colour, uint16_t style);
// The colour and fill style of a colour value as the file writes it (quotes included);
// false for a colour the table does not hold. Two quotes with nothing between: no colour.
bool CanopyColour(const std::string& value, int32_t& colour, uint16_t& style);

// Applies the order of the two lines to the nest (no dialog, no file): what the command does
// once the file is read. The panels are matched by name.
void ApplyCanopyOrder(const std::string& line1, const std::string& line2);

namespace korvid {
// The menu item "Vazo".
void Vazo2Click();
} // namespace korvid
