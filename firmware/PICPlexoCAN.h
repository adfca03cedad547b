#pragma once
// The older PlexoCan board image, for boards of mark 0 to 2 (2,896 lines).
// Each line is 32 upper-case hex digits. A line routine sets `text` to line `line` of the
// image and leaves it as it was for a number it does not serve. An image whose file was not
// supplied to the build counts 0 lines and serves none.
#include <string>

int PlexoCanImageLineCount();
void GetPlexoCanImageLine(int line, std::string& text);
void GetPlexoCanImageLines2001To2896(int line, std::string& text);
