#pragma once
// The USB link: the 'U','U',LF handshake of the USB serial boards and the USB-CAN adapter,
// the adapter's identification, version check and firmware update, the mode byte that names
// the family behind it, and the CAN frames over the serial line.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/FirmwareImages.h"

// Expected adapter firmware (set with the other expected versions when a session opens).
extern uint8_t ExpectedUsbMajor;
extern uint8_t ExpectedUsbMinor;

// The Communication dialog, which lets the user pick another port; false on Cancel. The
// program installs it; without one the choice is cancelled.
using ComDialogRunner = std::function<bool()>;
ComDialogRunner SetComDialogRunner(ComDialogRunner runner);

// '1'..'9' and 'A'..'F'; every other character (also '0') counts 0.
int HexDigitValue(char c);
// Word `word` (0..3) of an image line: b0, b1, b2 (b3 is not used); 255s for a line beyond
// the image.
struct ImageWord {
  uint8_t b0 = 255, b1 = 255, b2 = 255;
};
ImageWord DecodeImageWord(const std::string& text, int word, bool beyondImage);
// The twelve bytes of a line as they travel: b2, b0, b1 of each word.
std::vector<uint8_t> ImageLineBytes(const FirmwareImage& image, int line);
// The 16-bit sum of b0 + 256 b1 + b2 over the words of lines `first` to `last`.
uint16_t ImageSum(const FirmwareImage& image, int first, int last);

bool OpenUSBPort();
bool ConnectUSBAdapter(bool force, bool& updated, uint8_t mode);
bool readCanArray(int& count, std::vector<uint8_t>& frame);
bool CanRead(uint8_t& value);
bool CanReadWord(uint16_t& word);
void SendCanCommand(uint8_t b);
void SendCanWord(uint16_t w);
bool WaitBoardIdle();
void DrainUntilIdleFrame();
bool BurnUSBCAN(uint8_t adapterType, int skipLimit);
