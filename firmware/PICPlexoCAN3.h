#pragma once
// The newer PlexoCan board image, for boards of mark 3 and above (2,960 lines).
// Each line is 32 upper-case hex digits. A line routine sets `text` to line `line` of the
// image and leaves it as it was for a number it does not serve. An image whose file was not
// supplied to the build counts 0 lines and serves none.
#include <string>

int PlexoCan3ImageLineCount();
void GetPlexoCan3ImageLine(int line, std::string& text);
void GetPlexoCan3ImageLines2001To2960(int line, std::string& text);
