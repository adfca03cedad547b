#include "machine/FirmwareImages.h"

#include <cstdint>

namespace {

// A fixed line of an image: the same digits on every call and every machine.
void SyntheticLine(int image, int line, int count, std::string& text) {
  if (line < 1 || line > count) return;
  static const char digits[] = "0123456789ABCDEF";
  uint32_t x = static_cast<uint32_t>(image) * 2654435761u ^ static_cast<uint32_t>(line) * 40503u;
  text.assign(32, '0');
  for (int i = 0; i < 32; ++i) {
    x = x * 1103515245u + 12345u;
    text[i] = digits[(x >> 16) & 15];
  }
}

} // namespace

int SerialBoardImageLineCount() {
  return 553;
}
void GetSerialBoardImageLine(int line, std::string& text) {
  SyntheticLine(1, line, 553, text);
}
int CutterImageLineCount() {
  return 2688;
}
void GetCutterImageLine(int line, std::string& text) {
  SyntheticLine(2, line, 2688, text);
}
int PlexoImageLineCount() {
  return 3248;
}
void GetPlexoImageLine(int line, std::string& text) {
  SyntheticLine(3, line, 3248, text);
}
int DigitiserImageLineCount() {
  return 1040;
}
void GetDigitiserImageLine(int line, std::string& text) {
  SyntheticLine(4, line, 1040, text);
}
int PlexoCanImageLineCount() {
  return 2896;
}
void GetPlexoCanImageLine(int line, std::string& text) {
  SyntheticLine(5, line, 2896, text);
}
int PlexoCan3ImageLineCount() {
  return 2960;
}
void GetPlexoCan3ImageLine(int line, std::string& text) {
  SyntheticLine(6, line, 2960, text);
}
int USBCANImageLineCount() {
  return 896;
}
void GetUSBCANImageLine(int line, std::string& text) {
  SyntheticLine(7, line, 896, text);
}
int USBCAN3ImageLineCount() {
  return 896;
}
void GetUSBCAN3ImageLine(int line, std::string& text) {
  SyntheticLine(8, line, 896, text);
}
