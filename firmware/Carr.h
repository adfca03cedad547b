#pragma once
// The carriage-drive board's image (14,848 lines): lines 1 to 1,000 from the line routine's
// own table, every number above 1,000 through the range routine of its thousand.
// Each line is 32 upper-case hex digits. A line routine sets `text` to line `line` of the
// image and leaves it as it was for a number it does not serve. An image whose file was not
// supplied to the build counts 0 lines and serves none.
#include <string>

int CarriageImageLineCount();
void GetCarriageImageLine(int line, std::string& text);
void GetCarriageImageLines1001To2000(int line, std::string& text);
void GetCarriageImageLines2001To3000(int line, std::string& text);
void GetCarriageImageLines3001To4000(int line, std::string& text);
void GetCarriageImageLines4001To5000(int line, std::string& text);
void GetCarriageImageLines5001To6000(int line, std::string& text);
void GetCarriageImageLines6001To7000(int line, std::string& text);
void GetCarriageImageLines7001To8000(int line, std::string& text);
void GetCarriageImageLines8001To9000(int line, std::string& text);
void GetCarriageImageLines9001To10000(int line, std::string& text);
void GetCarriageImageLines10001To11000(int line, std::string& text);
void GetCarriageImageLines11001To12000(int line, std::string& text);
void GetCarriageImageLines12001To13000(int line, std::string& text);
void GetCarriageImageLines13001To14000(int line, std::string& text);
void GetCarriageImageLines14001To15000(int line, std::string& text);
void GetCarriageImageLines15001To16000(int line, std::string& text);
void GetCarriageImageLinesAbove16000(int line, std::string& text);
