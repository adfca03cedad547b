#pragma once
// The digitiser board's image (1,040 lines).
// Each line is 32 upper-case hex digits. A line routine sets `text` to line `line` of the
// image and leaves it as it was for a number it does not serve. An image whose file was not
// supplied to the build counts 0 lines and serves none.
#include <string>

int DigitiserImageLineCount();
void GetDigitiserImageLine(int line, std::string& text);
