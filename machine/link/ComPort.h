#pragma once
// The machine link's serial port: one process-wide open port with the line settings of the
// machine type and the byte primitives with time-outs that every protocol uses.
//
// A port is reached through one interface with two forms: termios on the serial device that
// the port table gives for COMn, and an in-process fake that records every setting. Reads
// never block; every wait polls the input count against the clock in hundredths, and the
// delay and the line-wait hook are the clock's (platform/clock/Clock.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock/Clock.h"

// What the machine type asks of the line.
struct PortSettings {
  int baud = 57600;
  char parity = 'N'; // 'N', 'E' or 'O'
  // The flag word of the line: 0x01 binary, 0x04 CTS output flow control, 0x02 parity
  // checking, 0x80 transmit continues after XOFF.
  uint32_t flags = 0x85;
  int inputBuffer = 1048;
  int outputBuffer = 128000;
  int dataBits = 8;
  int stopBits = 1;
};

// Write time-outs in milliseconds: per byte and constant; 0 and 0 blocks until done.
struct PortTimeouts {
  int writePerByte = 0;
  int writeConstant = 0;
};

class SerialPort {
public:
  virtual ~SerialPort() = default;
  virtual bool Apply(const PortSettings& settings) = 0;
  virtual void SetTimeouts(const PortTimeouts& timeouts) = 0;
  // Discards what is waiting in both directions.
  virtual void Purge() = 0;
  // Bytes waiting to be read.
  virtual int InputCount() = 0;
  // Reads at most n waiting bytes; never blocks.
  virtual int Read(uint8_t* buffer, int n) = 0;
  // The far end is gone for good (the device hung up): nothing more will come, so a wait for
  // a reply can end at once.
  virtual bool HungUp() { return false; }
  // The number of bytes written, or -1.
  virtual int Write(const uint8_t* buffer, int n) = 0;
  virtual void SetRTS(bool on) = 0;
  virtual bool CTS() = 0;
};

// The device path of COMn: the port table (the file COMPORTS.TXT in the data folder, lines
// "COM5=/dev/ttyUSB0"), entries set by SetComPortDevice, else /dev/ttyS(n-1).
std::string ComPortDevicePath(int n);
// The COM numbers the port table names (its file and SetComPortDevice's entries) whose device
// is there now, ascending: a board on a pseudo-terminal or a cable the table names.
std::vector<int> PortTableComPorts();
// Sets (or with an empty path removes) the in-memory entry of COMn, which wins over the file.
void SetComPortDevice(int n, const std::string& path);

// Opens the device for reading and writing, exclusively, raw; nullptr when it cannot.
std::unique_ptr<SerialPort> OpenTermiosPort(const std::string& path);

// Modem lines of a device that has none (a pseudo-terminal): the simulator at the other end
// sets CTS and sees RTS through this side channel.
struct ModemLines {
  std::function<bool()> cts;
  std::function<void(bool)> rts;
};
void SetModemSideChannel(const std::string& path, const ModemLines& lines);
void ClearModemSideChannel(const std::string& path);
// CTS of a device through its side channel; false when it has none.
bool SideChannelCTS(const std::string& path, bool& cts);

// The fake form: records every setting, keeps what was written, and hands out what a test
// queued as input.
class FakeSerialPort : public SerialPort {
public:
  std::vector<PortSettings> applied;
  std::vector<PortTimeouts> timeouts;
  int purges = 0;
  std::vector<uint8_t> written;
  std::vector<uint8_t> input;
  std::vector<bool> rtsChanges;
  bool cts = true;
  bool failWrites = false;
  // Called after each write with the bytes written, so a test can queue a reply.
  std::function<void(FakeSerialPort&, const uint8_t*, int)> onWrite;
  // A shared log of what happened to the port, in order ("rts 0", "close").
  std::shared_ptr<std::vector<std::string>> events = std::make_shared<std::vector<std::string>>();

  ~FakeSerialPort() override;
  bool Apply(const PortSettings& settings) override;
  void SetTimeouts(const PortTimeouts& t) override;
  void Purge() override;
  int InputCount() override;
  int Read(uint8_t* buffer, int n) override;
  int Write(const uint8_t* buffer, int n) override;
  void SetRTS(bool on) override;
  bool CTS() override;
};

// How ports are opened (COM number 1..300 to an open port, or nullptr); tests install one
// that returns a fake. Returns the opener it replaced. The default opens the termios form.
using PortOpener = std::function<std::unique_ptr<SerialPort>(int comNumber)>;
PortOpener SetPortOpener(PortOpener opener);

// The process-wide open port, or nullptr.
SerialPort* ComHandle();

// Settings of the configured machine type.
PortSettings PortSettingsOf(int machineType);

// Opens COM(index + 1) with the settings of the machine type of the preference record.
bool OpenCommPort(int index);
// Clears RTS, waits 0.1 s and closes the open port.
void CloseCommPort();
// True when the configured port opens (it is closed again at once).
bool ComPortExists();

// Bytes moved through the termios ports since the program started: read (a purge or a
// close counts what it discards unread) and written. A simulated board at the far end
// compares them with its own counts to tell whether anything is still on its way.
struct LineTraffic {
  int64_t read = 0;
  int64_t written = 0;
};
LineTraffic TermiosLineTraffic();

// The port's device hung up, so a wait for its reply can end at once (on the real clock; a
// virtual clock's waits keep their own time).
bool ReplyNeverComes(SerialPort& port);
// Waits up to `hundredths` for `count` bytes to be waiting; true when they are.
bool WaitForInput(int count, int hundredths);

// The byte primitives. Each does nothing while the screen-only flag is set (reads answer
// that nothing came).
bool USBRead(uint8_t& value);
bool USBReadWithin(uint8_t& value, int hundredths);
bool PicUSBRead(uint8_t& value);
bool PicUSBReadWithin(uint8_t& value, int hundredths);
void USBWrite(uint8_t value);
bool WriteBytes(const uint8_t* buffer, int count);
// Discards all waiting input.
void DiscardInput();
