#pragma once
// The second version of the old serial controller board's image (623 lines, eight 14-bit
// words a line); it has no count routine.
// Each line is 32 upper-case hex digits. A line routine sets `text` to line `line` of the
// image and leaves it as it was for a number it does not serve. An image whose file was not
// supplied to the build counts 0 lines and serves none.
#include <string>

void GetSerialBoardImage2Line(int line, std::string& text);
