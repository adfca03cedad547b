#pragma once
// The old serial controller board's image: eight 14-bit words a line. The table holds 555
// lines; the updates use the 553 that the count gives.
// Each line is 32 upper-case hex digits. A line routine sets `text` to line `line` of the
// image and leaves it as it was for a number it does not serve. An image whose file was not
// supplied to the build counts 0 lines and serves none.
#include <string>

int SerialBoardImageLineCount();
void GetSerialBoardImageLine(int line, std::string& text);
