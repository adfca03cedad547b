/*
 * Declares a second set of image tables whose line routines share one signature with the program's
 * own, so a test can hold both sets at once and call either through the same kind of pointer. A
 * caller asks the count, then fetches lines by number, counting from 1. The larger images also
 * expose range routines, which take the line number within the whole image, not an offset into
 * their range.
 */
#pragma once
// The test images: every image built from its fixture file, in which each word that the
// image's layout does not fix has a made-up value. Only the tests carry them.
#include <string>

namespace fixture {

// PIC
int SerialBoardImageLineCount();
void GetSerialBoardImageLine(int line, std::string& text);
// EncoderPIC
void GetSerialBoardImage2Line(int line, std::string& text);
// PIC16
int CutterImageLineCount();
void GetCutterImageLine(int line, std::string& text);
// PICPlexo
int PlexoImageLineCount();
// Reads the whole image, 1 to 3,248, including the lines that the upper routine serves.
void GetPlexoImageLine(int line, std::string& text);
// Serves 2,001 to 3,248; 2,000 and 3,249 leave `text` alone.
void GetPlexoImageUpperLine(int line, std::string& text);
// PicDigitise
int DigitiserImageLineCount();
void GetDigitiserImageLine(int line, std::string& text);
// PICPlexoCAN
int PlexoCanImageLineCount();
void GetPlexoCanImageLine(int line, std::string& text);
void GetPlexoCanImageLines2001To2896(int line, std::string& text);
// PICPlexoCAN3
int PlexoCan3ImageLineCount();
void GetPlexoCan3ImageLine(int line, std::string& text);
void GetPlexoCan3ImageLines2001To2960(int line, std::string& text);
// PICUSBCAN
int USBCANImageLineCount();
void GetUSBCANImageLine(int line, std::string& text);
// PICUSBCAN3
int USBCAN3ImageLineCount();
void GetUSBCAN3ImageLine(int line, std::string& text);
// Carr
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
// Serves 14,001 to 14,848, where the image ends.
void GetCarriageImageLines14001To15000(int line, std::string& text);
// The image ends before this range, so `text` stays as it was.
void GetCarriageImageLines15001To16000(int line, std::string& text);
void GetCarriageImageLinesAbove16000(int line, std::string& text);

} // namespace fixture
