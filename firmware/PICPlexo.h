#pragma once
// The Plexo motion board's image (3,248 lines; lines above 2,000 from the upper table).
// Each line is 32 upper-case hex digits. A line routine sets `text` to line `line` of the
// image and leaves it as it was for a number it does not serve. An image whose file was not
// supplied to the build counts 0 lines and serves none.
#include <string>

int PlexoImageLineCount();
void GetPlexoImageLine(int line, std::string& text);
void GetPlexoImageUpperLine(int line, std::string& text);
