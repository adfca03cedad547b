#pragma once
// The firmware images of the controller boards and USB-CAN adapters, each a line count and
// its lines as 32 hexadecimal digits (four program words of four bytes). Asked for a line
// beyond the count, a routine leaves the text as it was.
//
// The images themselves belong to the firmware tables; until they are here, each image is a
// fixed synthetic program of its stated line count, so that the update protocols can be
// driven end to end.
#include <string>

int SerialBoardImageLineCount();
void GetSerialBoardImageLine(int line, std::string& text);
int CutterImageLineCount();
void GetCutterImageLine(int line, std::string& text);
int PlexoImageLineCount();
void GetPlexoImageLine(int line, std::string& text);
int DigitiserImageLineCount();
void GetDigitiserImageLine(int line, std::string& text);
int PlexoCanImageLineCount();
void GetPlexoCanImageLine(int line, std::string& text);
int PlexoCan3ImageLineCount();
void GetPlexoCan3ImageLine(int line, std::string& text);
int USBCANImageLineCount();
void GetUSBCANImageLine(int line, std::string& text);
int USBCAN3ImageLineCount();
void GetUSBCAN3ImageLine(int line, std::string& text);
